#pragma once
// The user's VPN page: the state of the session's VpnController in a status
// card (phase, connected time and traffic, the assignment, the main
// button), the server cards of the current assignment, this device's line
// and its removal. The page holds no state of its own besides the 1 s
// ticker that keeps the connected time running; every change comes from
// the controller, which outlives the page.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_header.h"

#include <QCborMap>
#include <QDateTime>
#include <QPointer>

namespace kivo {
class Clock;
class Session;
class Timer;
class VpnController;
}  // namespace kivo
namespace kivo::ui {
class KivoPageBar;
class KivoPageList;
class KitIconButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

namespace vpn_screen {
// The time since the session record's "connected_at" as H:MM:SS (hours
// unpadded); empty when missing, unreadable or in the future.
KIVO_APP_EXPORT QString since(const QCborMap& vpnSession, const QDateTime& now);
// The flag of its "country_code" and its "name", empty parts left out,
// joined by two spaces.
KIVO_APP_EXPORT QString assignmentLabel(const QCborMap& assignment);
}  // namespace vpn_screen

class KIVO_APP_EXPORT VpnScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  VpnScreen(Session* session, QList<ui::KivoCrumb> breadcrumbs, QWidget* parent = nullptr);
  ~VpnScreen() override;

  VpnController* controller() const;
  ui::KivoPageList* body() const { return list_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void tick();
  QWidget* statusCard();
  QWidget* serverList();
  QWidget* deviceLine();
  void removeDevice();

  QPointer<Session> session_;
  QList<ui::KivoCrumb> breadcrumbs_;
  QPointer<VpnController> vpn_;
  Timer* ticker_ = nullptr;
  ui::KivoPageBar* bar_ = nullptr;
  QPointer<ui::KitIconButton> refresh_;
  ui::KivoPageList* list_ = nullptr;
  QPointer<ui::Label> detail_;
};

}  // namespace kivo::features
