#pragma once
// The IT inventory and hosting page, as far as it exists so far: the IT
// areas the user may manage, each a row that opens its page. The VPN
// console ("VpnAdminPage", key "it-page-vpn") is listed for holders of
// "manage-infra"; without any area the page says there is nothing to
// manage yet ("it-page-empty").
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_header.h"

#include <QPointer>

namespace kivo {
class Session;
}
namespace kivo::ui {
class KivoPageBar;
class KivoPageList;
}  // namespace kivo::ui

namespace kivo::it_inventory {

class KIVO_APP_EXPORT ItInventoryPage : public ui::KitWidget {
  Q_OBJECT
 public:
  ItInventoryPage(Session* session, QList<ui::KivoCrumb> breadcrumbs, QWidget* parent = nullptr);
  ~ItInventoryPage() override;

  // The page keys of the areas listed, in order ("vpn").
  QStringList areas() const;
  // Opens the page of an area listed.
  void open(const QString& area);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QPointer<Session> session_;
  QList<ui::KivoCrumb> breadcrumbs_;
  ui::KivoPageBar* bar_ = nullptr;
  ui::KivoPageList* list_ = nullptr;
};

}  // namespace kivo::it_inventory
