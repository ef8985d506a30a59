#pragma once
// A section's hub page (the my-work hub): its title over the modules it
// offers, each with its title and blurb, opened by a click or Enter. A
// plain form until the section hubs arrive with their grid and glyphs.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QList>
#include <functional>

class QListView;
class QStandardItemModel;

namespace kivo::ui {

class Label;

struct KIVO_APP_EXPORT SectionHubModule {
  QString id;
  QString title;  // translated
  QString blurb;  // translated
  QString group;  // translated
  QString glyph;  // the module's glyph key
  std::function<void()> onOpen;
};

class KIVO_APP_EXPORT SectionHubPage : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString id;
    QString title;  // translated
    QList<SectionHubModule> modules;
  };
  explicit SectionHubPage(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  QListView* list() const { return list_; }
  // Opens the module with this id, as a click on it would.
  bool open(const QString& id);

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  Label* title_;
  QListView* list_;
  QStandardItemModel* model_;
};

}  // namespace kivo::ui
