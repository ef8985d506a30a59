#pragma once
// The mutable part of the sign-in screen: the four text fields, the
// show-password, recovery and wide flags, the QR debounce timer and the
// screen's QR sign-in controller, with the operations the screen's controls
// call. The screen owns it (a child object), so "the screen is still shown"
// is "this object is alive and not disposed"; it rebuilds from `changed()`
// and from the AuthController's and the QR controller's notifications.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <chrono>

namespace kivo {
class AuthController;
class Clock;
class QrSignInController;
class Timer;
}  // namespace kivo

namespace kivo::ui {
class TextController;
}

namespace kivo::features {

class KIVO_APP_EXPORT LoginState : public QObject {
  Q_OBJECT
 public:
  // The screen is wide (QR sign-in beside the form) from this width on.
  static constexpr int kWideWidth = 700;
  // QR sign-in starts this long after the address stops changing.
  static constexpr std::chrono::milliseconds kQrDebounce{600};

  // `clock` defaults to the AuthController's.
  LoginState(AuthController* auth, const QString& suggestedWorkspace, Clock* clock = nullptr,
             QObject* parent = nullptr);
  ~LoginState() override;

  ui::TextController* workspace() const { return workspace_; }
  ui::TextController* username() const { return username_; }
  ui::TextController* password() const { return password_; }
  ui::TextController* code() const { return code_; }
  bool showPassword() const { return showPassword_; }
  bool recovery() const { return recovery_; }
  bool wide() const { return wide_; }
  // Whether the workspace field's text, trimmed, is non-empty.
  bool workspaceReady() const;
  bool qrDebouncePending() const;
  // The screen's QR controller, made on first use.
  QrSignInController* qr();
  AuthController* auth() const { return auth_; }

  // Password sign-in with the fields as typed (not awaited); abandons any
  // QR attempt first.
  void submit();
  // Answers the two-factor challenge; a failure clears the code and, when
  // the challenge is gone, leaves recovery mode.
  void verify();
  // Every edit of the address drops the code; on wide layouts a new one is
  // asked for once typing stops.
  void workspaceChanged();
  void startQr();
  // The screen's width changed: wide from kWideWidth on. A change is acted
  // on after the next frame, unless it changed back meanwhile.
  void setWidth(int width);
  void toggleRecovery();
  void toggleShowPassword();
  void back();
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  void cancelDebounce();
  bool busy() const;

  QPointer<AuthController> auth_;
  Clock* clock_;
  ui::TextController* workspace_;
  ui::TextController* username_;
  ui::TextController* password_;
  ui::TextController* code_;
  bool showPassword_ = false;
  bool recovery_ = false;
  bool wide_ = false;
  bool disposed_ = false;
  QPointer<Timer> debounce_;
  QrSignInController* qr_ = nullptr;
};

}  // namespace kivo::features
