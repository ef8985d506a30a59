#include "core/start_at_login/start_at_login.h"

#include "core/start_at_login_io/start_at_login_io.h"

#include <kivo/channel.h>

#include <QPointer>
#include <QtDebug>

namespace kivo {

namespace start_at_login_detail {
// Outside the coroutine: the logging macro's locals cannot live in its frame.
void logFailure(const char* what) { qWarning().noquote() << "Start at login failed:" << what; }
}  // namespace start_at_login_detail

StartAtLogin::StartAtLogin(channel::Messenger* messenger, Platform platform, QObject* parent)
    : QObject(parent), messenger_(messenger), platform_(platform) {}

StartAtLogin::Platform StartAtLogin::defaultPlatform() {
#if defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
  // The Linux host keeps an XDG autostart entry as its login item.
  return Platform::NativeChannel;
#elif defined(Q_OS_WIN)
  return Platform::LoginIo;
#else
  return Platform::None;
#endif
}

StartAtLogin::Status StartAtLogin::statusFromText(const QString& text) {
  if (text == QLatin1String("enabled")) return Status::Enabled;
  if (text == QLatin1String("disabled")) return Status::Disabled;
  if (text == QLatin1String("requiresApproval")) return Status::RequiresApproval;
  return Status::Unsupported;
}

QCoro::Task<> StartAtLogin::refresh() { return perform(std::nullopt); }

QCoro::Task<> StartAtLogin::setEnabled(bool enabled) { return perform(enabled); }

QCoro::Task<QString> StartAtLogin::statusText(std::optional<bool> wanted) {
  switch (platform_) {
    case Platform::NativeChannel: {
      if (!messenger_) throw channel::MissingHandlerError(channel::channelName(QStringLiteral("/native")), {});
      const channel::MethodChannel native(messenger_, channel::channelName(QStringLiteral("/native")),
                                          channel::Side::App);
      QVariant reply;
      if (wanted) {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("enabled"), *wanted);
        reply = co_await native.invokeMethod(QStringLiteral("setStartAtLogin"), arguments);
      } else {
        reply = co_await native.invokeMethod(QStringLiteral("getStartAtLogin"));
      }
      // Null or another type names no status.
      co_return reply.typeId() == QMetaType::QString ? reply.toString() : QString();
    }
    case Platform::LoginIo: {
      auto task = start_at_login_io::startAtLogin(wanted);
      co_return co_await std::move(task);
    }
    case Platform::None:
      break;
  }
  co_return QStringLiteral("unsupported");
}

QCoro::Task<> StartAtLogin::perform(std::optional<bool> wanted) {
  if (busy_) co_return;
  busy_ = true;
  errorKey_.clear();
  Q_EMIT changed();
  QPointer<StartAtLogin> self(this);
  std::optional<Status> answered;
  try {
    auto task = statusText(wanted);
    answered = statusFromText(co_await std::move(task));
  } catch (const std::exception& e) {
    // The host's own text is logged, never shown.
    start_at_login_detail::logFailure(e.what());
  }
  if (!self) co_return;
  if (answered) status_ = *answered;
  else errorKey_ = QString::fromLatin1(kFailedKey);
  busy_ = false;
  Q_EMIT changed();
}

}  // namespace kivo
