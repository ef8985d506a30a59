#pragma once
// The chat drafts and the count of unsent writes that the upgrade from the
// previous desktop app could not carry over (the recovery record
// "kivo.upgrade.recovery.v1"), each draft with a button that copies it. The
// record is read once when the page is made; the page writes nothing.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QColor>
#include <QList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {
class Store;
}
namespace kivo::ui {
class KitButton;
class KivoPageHeader;
struct KivoCrumb;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT UpgradeRecoveryScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  enum class Phase { Reading, Failed, Shown };

  UpgradeRecoveryScreen(std::shared_ptr<Store> store, QList<ui::KivoCrumb> crumbs, QWidget* parent = nullptr);
  explicit UpgradeRecoveryScreen(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~UpgradeRecoveryScreen() override;

  Phase phase() const { return phase_; }
  // The copy button of each draft, in the record's order.
  QList<ui::KitButton*> copyButtons() const { return copyButtons_; }

 protected:
  void environmentChanged() override;

 Q_SIGNALS:
  // The record has been read (or failed to be).
  void loaded();

 private:
  QCoro::Task<> read();
  void rebuild();
  QWidget* buildList();

  std::shared_ptr<Store> store_;
  Phase phase_ = Phase::Reading;
  QCborMap record_;
  ui::KivoPageHeader* header_;
  QWidget* body_ = nullptr;
  QList<ui::KitButton*> copyButtons_;
  QColor shownWith_;  // the theme colour the texts were styled with
};

}  // namespace kivo::features
