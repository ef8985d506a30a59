#pragma once
// The host's answers on "/native": start at login, opening and revealing
// files, the badge and the incoming-call panel, and the host's own calls back
// into the app logic when the user answers or declines a call.
#include <kivo/channel.h>

#include <QObject>
#include <QVariantMap>
#include <functional>

namespace kivo::host {

class DesktopServices;

class NativeChannel : public QObject {
  Q_OBJECT
 public:
  NativeChannel(channel::Messenger* messenger, DesktopServices* desktop, QObject* parent = nullptr);
  ~NativeChannel() override;

  int badgeCount() const { return badge_; }
  // The incoming call the panel shows, if any.
  const std::optional<QVariantMap>& incomingCall() const { return incomingCall_; }

  // Actions of the incoming-call panel's buttons.
  void answerCall();
  void declineCall();

 Q_SIGNALS:
  void badgeChanged(int count);
  void incomingCallChanged();

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);
  QString startAtLoginStatus();

  channel::MethodChannel channel_;
  DesktopServices* desktop_;
  int badge_ = 0;
  std::optional<QVariantMap> incomingCall_;
};

}  // namespace kivo::host
