#include "host/native_channel.h"

#include "host/desktop_services.h"

#include <QDir>
#include <algorithm>
#include <limits>
#include <QFileInfo>
#include <QCoro/QCoroTask>

namespace kivo::host {

namespace {

QString pathArgument(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantMap) return {};
  const QVariant path = arguments.toMap().value(QStringLiteral("path"));
  return path.typeId() == QMetaType::QString ? path.toString() : QString();
}

// Fire-and-forget call into the app logic; the host ignores any answer.
QCoro::Task<void> notifyApp(channel::MethodChannel channel, QString method, QVariantMap arguments) {
  try {
    co_await channel.invokeMethod(std::move(method), std::move(arguments));
  } catch (const std::exception&) {
  }
}

}  // namespace

NativeChannel::NativeChannel(channel::Messenger* messenger, DesktopServices* desktop, QObject* parent)
    : QObject(parent),
      channel_(messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host),
      desktop_(desktop) {
  QPointer<NativeChannel> self(this);
  channel_.setMethodCallHandler([self](const channel::MethodCall& call, const channel::Reply& reply) {
    if (!self) {
      reply.success(QVariant());
      return;
    }
    self->handle(call, reply);
  });
}

NativeChannel::~NativeChannel() { channel_.setMethodCallHandler({}); }

QString NativeChannel::startAtLoginStatus() {
  return desktop_->startAtLoginEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

void NativeChannel::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  if (m == QLatin1String("getStartAtLogin")) {
    reply.success(startAtLoginStatus());
  } else if (m == QLatin1String("setStartAtLogin")) {
    const QVariantMap args = call.arguments.toMap();
    const QVariant enabled = args.value(QStringLiteral("enabled"));
    const bool enable = enabled.typeId() == QMetaType::Bool && enabled.toBool();
    if (!(enable && desktop_->startAtLoginEnabled())) {
      const QString error = desktop_->setStartAtLogin(enable);
      if (!error.isEmpty()) {
        reply.error(QStringLiteral("start_at_login"), error);
        return;
      }
    }
    reply.success(startAtLoginStatus());
  } else if (m == QLatin1String("openFile")) {
    const QString path = pathArgument(call.arguments);
    reply.success(!path.isEmpty() && desktop_->openFile(path));
  } else if (m == QLatin1String("revealInFolder")) {
    const QString path = pathArgument(call.arguments);
    if (path.isEmpty()) {
      reply.success(false);
    } else if (QFileInfo::exists(path)) {
      reply.success(desktop_->revealFile(path));
    } else {
      reply.success(desktop_->openFolder(QFileInfo(path).absolutePath()));
    }
  } else if (m == QLatin1String("badge")) {
    int count = 0;
    if (call.arguments.typeId() == QMetaType::QVariantMap) {
      const QVariant c = call.arguments.toMap().value(QStringLiteral("count"));
      const auto type = c.typeId();
      if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
          type == QMetaType::ULongLong) {
        count = int(std::clamp<qlonglong>(c.toLongLong(), 0, std::numeric_limits<int>::max()));
      }
    }
    badge_ = count > 0 ? count : 0;
    Q_EMIT badgeChanged(badge_);
    reply.success(QVariant());
  } else if (m == QLatin1String("showDesktopCall")) {
    incomingCall_ = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    Q_EMIT incomingCallChanged();
    reply.success(true);
  } else if (m == QLatin1String("hideDesktopCall")) {
    incomingCall_.reset();
    Q_EMIT incomingCallChanged();
    reply.success(QVariant());
  } else {
    reply.notImplemented();
  }
}

void NativeChannel::answerCall() {
  if (!incomingCall_) return;
  const QVariantMap call = *incomingCall_;
  incomingCall_.reset();
  Q_EMIT incomingCallChanged();
  notifyApp(channel_, QStringLiteral("answer"), call);
}

void NativeChannel::declineCall() {
  if (!incomingCall_) return;
  QVariantMap call = *incomingCall_;
  call.insert(QStringLiteral("action"), QStringLiteral("decline"));
  incomingCall_.reset();
  Q_EMIT incomingCallChanged();
  notifyApp(channel_, QStringLiteral("callAction"), call);
}

}  // namespace kivo::host
