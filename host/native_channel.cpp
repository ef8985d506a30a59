#include "host/native_channel.h"

#include "host/call_panel.h"
#include "host/desktop_services.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QPushButton>
#include <QWidget>
#include <QThreadPool>
#include <algorithm>
#include <limits>

namespace kivo::host {

namespace native_channel_detail {

QString pathArgument(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantMap) return {};
  const QVariant path = arguments.toMap().value(QStringLiteral("path"));
  return path.typeId() == QMetaType::QString ? path.toString() : QString();
}

// "count" when it is a whole number; 0 for anything else.
qint64 countArgument(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantMap) return 0;
  const QVariant c = arguments.toMap().value(QStringLiteral("count"));
  switch (c.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
      return c.toLongLong();
    case QMetaType::ULongLong:
      return qint64(std::min<qulonglong>(c.toULongLong(), qulonglong(std::numeric_limits<qint64>::max())));
    default:
      return 0;
  }
}

// Fire-and-forget call into the app logic; the host ignores any answer.
QCoro::Task<void> notifyApp(channel::MethodChannel channel, QString method, QVariantMap arguments) {
  try {
    co_await channel.invokeMethod(std::move(method), std::move(arguments));
  } catch (const std::exception&) {
  }
}

}  // namespace native_channel_detail

NativeChannel::NativeChannel(channel::Messenger* messenger, QWidget* window, DesktopServices* desktop,
                             native::XdgAutostart autostart, QObject* parent)
    : QObject(parent),
      channel_(messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host),
      window_(window),
      desktop_(desktop),
      autostart_(std::move(autostart)) {
  QPointer<NativeChannel> self(this);
  channel_.setMethodCallHandler([self](const channel::MethodCall& call, const channel::Reply& reply) {
    if (!self || !self->window_) {
      reply.success(QVariant());
      return;
    }
    self->handle(call, reply);
  });
}

NativeChannel::~NativeChannel() {
  channel_.setMethodCallHandler({});
  delete panel_;
}

CallPanel* NativeChannel::callPanel() const { return panel_; }

void NativeChannel::startAtLogin(const channel::MethodCall& call, const channel::Reply& reply) {
  // The entry's file work runs on a worker; the reply may come from there.
  std::optional<bool> wanted;
  if (call.method == QLatin1String("setStartAtLogin")) {
    const QVariant enabled = call.arguments.toMap().value(QStringLiteral("enabled"));
    wanted = enabled.typeId() == QMetaType::Bool && enabled.toBool();
  }
  const native::XdgAutostart autostart = autostart_;
  auto work = [autostart, wanted, reply] {
    using Status = native::XdgAutostart::Status;
    if (wanted) {
      const Status before = autostart.status();
      if (before == Status::Unsupported) {
        reply.success(native::XdgAutostart::statusText(before));
        return;
      }
      QString error;
      if (!*wanted) error = autostart.disable();
      else if (before != Status::Enabled) error = autostart.enable();
      if (!error.isEmpty()) {
        reply.error(QStringLiteral("start_at_login"), error);
        return;
      }
    }
    reply.success(native::XdgAutostart::statusText(autostart.status()));
  };
  QThreadPool::globalInstance()->start(std::move(work));
}

void NativeChannel::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  using namespace native_channel_detail;
  const QString& m = call.method;
  if (m == QLatin1String("getStartAtLogin") || m == QLatin1String("setStartAtLogin")) {
    startAtLogin(call, reply);
  } else if (m == QLatin1String("openFile")) {
    reply.success(desktop_->openFile(pathArgument(call.arguments)));
  } else if (m == QLatin1String("revealInFolder")) {
    reply.success(desktop_->revealInFolder(pathArgument(call.arguments)));
  } else if (m == QLatin1String("badge")) {
    const qint64 count = std::max<qint64>(countArgument(call.arguments), 0);
    badge_ = int(std::min<qint64>(count, std::numeric_limits<int>::max()));
    desktop_->setBadge(count);
    Q_EMIT badgeChanged(badge_);
    reply.success(QVariant());
  } else if (m == QLatin1String("showDesktopCall")) {
    showCallPanel(call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap());
    reply.success(true);
  } else if (m == QLatin1String("hideDesktopCall")) {
    hideCallPanel();
    reply.success(QVariant());
  } else {
    reply.notImplemented();
  }
}

void NativeChannel::showCallPanel(const QVariantMap& call) {
  hideCallPanel();
  incomingCall_ = call;
  auto* panel = new CallPanel(call);
  panel->place(window_);
  connect(panel, &CallPanel::answered, this, &NativeChannel::answerCall);
  connect(panel, &CallPanel::declined, this, &NativeChannel::declineCall);
  panel_ = panel;
  panel->show();
  Q_EMIT incomingCallChanged();
}

void NativeChannel::hideCallPanel() {
  if (panel_) {
    panel_->hide();
    // A button's own click may be what hides it.
    panel_->deleteLater();
  }
  panel_ = nullptr;
  const bool had = incomingCall_.has_value();
  incomingCall_.reset();
  if (had) Q_EMIT incomingCallChanged();
}

void NativeChannel::answerCall() {
  if (!incomingCall_) return;
  const QVariantMap call = *incomingCall_;
  hideCallPanel();
  if (window_) {
    if (window_->isMinimized()) window_->showNormal();
    else window_->show();
    window_->raise();
    window_->activateWindow();
  }
  native_channel_detail::notifyApp(channel_, QStringLiteral("answer"), call);
}

void NativeChannel::declineCall() {
  if (!incomingCall_) return;
  QVariantMap call = *incomingCall_;
  hideCallPanel();
  call.insert(QStringLiteral("action"), QStringLiteral("decline"));
  native_channel_detail::notifyApp(channel_, QStringLiteral("callAction"), call);
}

}  // namespace kivo::host
