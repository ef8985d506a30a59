#include "core/desktop_updates/desktop_updates.h"

#include "core/api/api_exception.h"
#include "core/session/shared_completion.h"

#include <kivo/channel.h>

#include <QVariantMap>
#include <QtDebug>
#include <array>

namespace kivo {

namespace desktop_updates_detail {

const QString kChannelSuffix = QStringLiteral("/desktop-updates");

constexpr std::array<const char*, 10> kPhaseNames = {"unavailable", "idle",      "checking",  "current",
                                                     "downloading", "verifying", "available", "ready",
                                                     "restarting",  "error"};

QString channelName() { return channel::channelName(kChannelSuffix); }

}  // namespace desktop_updates_detail

using desktop_updates_detail::channelName;

DesktopUpdates::DesktopUpdates(channel::Messenger* messenger, QObject* parent)
    : QObject(parent), messenger_(messenger) {}

DesktopUpdates::~DesktopUpdates() { dispose(); }

QString DesktopUpdates::phaseName(DesktopUpdatePhase phase) {
  return QString::fromLatin1(desktop_updates_detail::kPhaseNames.at(std::size_t(phase)));
}

DesktopUpdatePhase DesktopUpdates::phaseNamed(const QString& name) {
  for (std::size_t i = 0; i < desktop_updates_detail::kPhaseNames.size(); ++i)
    if (name == QLatin1String(desktop_updates_detail::kPhaseNames.at(i))) return DesktopUpdatePhase(i);
  return DesktopUpdatePhase::Unavailable;
}

QString DesktopUpdates::errorFromNative(const QString& text) {
  if (text == QLatin1String("Updates are temporarily unavailable. Try again later."))
    return QStringLiteral("desktopUpdates.nativeUnavailable");
  if (text == QLatin1String("Could not update Kivo. Your current version is unchanged. Try again later."))
    return QStringLiteral("desktopUpdates.nativeFailed");
  if (text == QLatin1String("Could not save your work. Please try again."))
    return QStringLiteral("desktopUpdates.saveFailed");
  return text;
}

bool DesktopUpdates::busy() const {
  switch (phase_) {
    case DesktopUpdatePhase::Checking:
    case DesktopUpdatePhase::Downloading:
    case DesktopUpdatePhase::Verifying:
    case DesktopUpdatePhase::Restarting:
      return true;
    default:
      return installing_;
  }
}

void DesktopUpdates::notify() {
  if (!disposed_) Q_EMIT changed();
}

QCoro::Task<> DesktopUpdates::start() {
  if (!started_) {
    started_ = std::make_shared<SharedCompletion>();
    SharedCompletion::run(started_, run());
  }
  return SharedCompletion::wait(started_, false);
}

QCoro::Task<> DesktopUpdates::run() {
  if (disposed_ || !messenger_) co_return;
  QPointer<DesktopUpdates> self(this);
  channel::MethodChannel(messenger_, channelName(), channel::Side::App)
      .setMethodCallHandler([self](const channel::MethodCall& call, const channel::Reply& reply) {
        if (self) {
          self->handle(call.method, call.arguments, reply);
        } else {
          reply.success(false);
        }
      });
  handlerInstalled_ = true;
  try {
    const QVariant state = co_await channel::MethodChannel(messenger_, channelName(), channel::Side::App)
                               .invokeMethod(QStringLiteral("start"));
    if (self) self->receive(state);
  } catch (const channel::MissingHandlerError&) {
    // No update plug-in: the update views stay hidden.
  } catch (const std::exception& e) {
    if (!self || self->disposed_) co_return;
    qWarning().noquote() << "Desktop updates could not start:" << e.what();
    self->phase_ = DesktopUpdatePhase::Error;
    self->error_ = QStringLiteral("desktopUpdates.unavailable");
    self->notify();
  }
}

void DesktopUpdates::receive(const QVariant& value) {
  if (disposed_ || value.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap state = value.toMap();
  const QVariant phase = state.value(QStringLiteral("phase"));
  phase_ = phase.typeId() == QMetaType::QString ? phaseNamed(phase.toString()) : DesktopUpdatePhase::Unavailable;
  const QVariant version = state.value(QStringLiteral("version"));
  version_ = version.typeId() == QMetaType::QString ? version.toString() : QString();
  const QVariant error = state.value(QStringLiteral("error"));
  error_ = error.typeId() == QMetaType::QString ? errorFromNative(error.toString()) : QString();
  notify();
}

QCoro::Task<> DesktopUpdates::invoke(QString method) {
  if (disposed_ || !messenger_) co_return;
  QPointer<DesktopUpdates> self(this);
  const bool install = method == QLatin1String("install");
  try {
    const QVariant state =
        co_await channel::MethodChannel(messenger_, channelName(), channel::Side::App).invokeMethod(method);
    if (self) self->receive(state);
  } catch (const std::exception& e) {
    // Any failure of the call (no plug-in, an error reply, no answer)
    // keeps the phase and shows why.
    if (!self || self->disposed_) co_return;
    qWarning().noquote() << "Desktop updates:" << method << "failed:" << e.what();
    self->error_ = install ? QStringLiteral("desktopUpdates.restartFailed") : QStringLiteral("desktopUpdates.checkFailed");
    self->notify();
  }
}

QCoro::Task<> DesktopUpdates::check() {
  if (phase_ == DesktopUpdatePhase::Unavailable || busy() || phase_ == DesktopUpdatePhase::Ready ||
      phase_ == DesktopUpdatePhase::Available)
    co_return;
  co_await invoke(QStringLiteral("check"));
}

QCoro::Task<> DesktopUpdates::restart() {
  if (installing_ || busy() || (phase_ != DesktopUpdatePhase::Ready && phase_ != DesktopUpdatePhase::Available))
    co_return;
  QPointer<DesktopUpdates> self(this);
  installing_ = true;
  notify();
  std::exception_ptr failure;
  try {
    co_await invoke(QStringLiteral("install"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    self->installing_ = false;
    self->notify();
  }
  if (failure) std::rethrow_exception(failure);
}

void DesktopUpdates::handle(const QString& method, const QVariant& arguments, const channel::Reply& reply) {
  if (disposed_) {
    reply.success(false);
  } else if (method == QLatin1String("state")) {
    receive(arguments);
    reply.success();
  } else if (method == QLatin1String("prepareForRestart")) {
    answerPrepare(this, reply);
  } else {
    reply.success();
  }
}

QCoro::Task<> DesktopUpdates::answerPrepare(QPointer<DesktopUpdates> self, channel::Reply reply) {
  // A copy: clearing the action meanwhile does not end the run.
  const std::function<QCoro::Task<>()> action = self ? self->prepareForRestart : nullptr;
  if (!action) {
    reply.success(QStringLiteral("desktopUpdates.stillStarting"));
    co_return;
  }
  try {
    QCoro::Task<> task = action();
    co_await std::move(task);
    reply.success(true);
  } catch (const KeyedStateError& e) {
    reply.success(e.key());
  } catch (const std::exception& e) {
    qWarning().noquote() << "Preparing for the update restart failed:" << e.what();
    reply.success(QStringLiteral("desktopUpdates.saveFailed"));
  }
}

void DesktopUpdates::dispose() {
  if (disposed_) return;
  disposed_ = true;
  prepareForRestart = nullptr;
  if (handlerInstalled_ && messenger_)
    channel::MethodChannel(messenger_, channelName(), channel::Side::App).setMethodCallHandler({});
}

}  // namespace kivo
