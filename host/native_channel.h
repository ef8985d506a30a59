#pragma once
// The host's answers on "/native": start at login, opening and revealing
// files, the launcher badge and the incoming-call panel, and the host's own
// calls back into the app logic when the user answers or declines a call.
#include "native/xdg_autostart.h"

#include <kivo/channel.h>

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class QWidget;

namespace kivo::host {

class CallPanel;
class DesktopServices;

class NativeChannel : public QObject {
  Q_OBJECT
 public:
  // `window` is the main window, held weakly: once it is gone every call is
  // answered with null.
  NativeChannel(channel::Messenger* messenger, QWidget* window, DesktopServices* desktop,
                native::XdgAutostart autostart = native::XdgAutostart(), QObject* parent = nullptr);
  ~NativeChannel() override;

  int badgeCount() const { return badge_; }
  // The incoming call the panel shows, if any.
  const std::optional<QVariantMap>& incomingCall() const { return incomingCall_; }
  // The panel while it is shown.
  CallPanel* callPanel() const;

  // Shows the panel for `call`, replacing any shown one.
  void showCallPanel(const QVariantMap& call);
  void hideCallPanel();
  // Actions of the incoming-call panel's buttons.
  void answerCall();
  void declineCall();

 Q_SIGNALS:
  void badgeChanged(int count);
  void incomingCallChanged();

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);
  void startAtLogin(const channel::MethodCall& call, const channel::Reply& reply);

  channel::MethodChannel channel_;
  QPointer<QWidget> window_;
  DesktopServices* desktop_;
  native::XdgAutostart autostart_;
  int badge_ = 0;
  std::optional<QVariantMap> incomingCall_;
  QPointer<CallPanel> panel_;
};

}  // namespace kivo::host
