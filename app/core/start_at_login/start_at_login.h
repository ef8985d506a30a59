#pragma once
// Whether the application starts when the user logs in: the app logic's
// view of the host's login item. The host's login items are the only
// record; this object keeps the last status read, whether a read or change
// is running, and the key of the last failure.
#include "app_export.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {
namespace channel {
class Messenger;
}

class KIVO_APP_EXPORT StartAtLogin : public QObject {
  Q_OBJECT
 public:
  // Each value's name is the status text the host answers.
  enum class Status { Unsupported, Disabled, Enabled, RequiresApproval };
  // How the status is read: through the host's "/native" channel (this
  // desktop's host keeps a login item), through start_at_login_io, or not
  // at all.
  enum class Platform { NativeChannel, LoginIo, None };

  static constexpr char kFailedKey[] = "desktop.login.failed";

  explicit StartAtLogin(channel::Messenger* messenger, Platform platform = defaultPlatform(),
                        QObject* parent = nullptr);

  static Platform defaultPlatform();
  // The status a text names exactly; Unsupported for any other text.
  static Status statusFromText(const QString& text);

  Status status() const { return status_; }
  bool busy() const { return busy_; }
  QString errorKey() const { return errorKey_; }
  // On: enabled, or waiting for the user's approval.
  bool on() const { return status_ == Status::Enabled || status_ == Status::RequiresApproval; }

  // Reads the status again. A call while a run is busy is dropped. Never
  // fails.
  QCoro::Task<> refresh();
  // Asks for start at login on or off, then keeps the status the host
  // answers. Dropped while busy; never fails: a failure sets errorKey() to
  // "desktop.login.failed" and keeps the previous status.
  QCoro::Task<> setEnabled(bool enabled);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> perform(std::optional<bool> wanted);
  QCoro::Task<QString> statusText(std::optional<bool> wanted);

  channel::Messenger* messenger_;
  Platform platform_;
  Status status_ = Status::Unsupported;
  bool busy_ = false;
  QString errorKey_;
};

}  // namespace kivo
