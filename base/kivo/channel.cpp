#include "kivo/channel.h"

#include "kivo/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QCoro/QCoroSignal>

namespace kivo::channel {

QString applicationId() { return QStringLiteral("com.kivo.desktop"); }

QString channelName(const QString& suffix) { return applicationId() + suffix; }

ChannelError::ChannelError(QString code, QString message, QVariant details)
    : code_(std::move(code)), message_(std::move(message)), details_(std::move(details)) {
  what_ = (code_ + QStringLiteral(": ") + message_).toUtf8();
}

MissingHandlerError::MissingHandlerError(QString channel, QString method)
    : channel_(std::move(channel)), method_(std::move(method)) {
  what_ = QStringLiteral("No handler for %1 on %2").arg(method_, channel_).toUtf8();
}

namespace {

// Completion signal for one pending call; lives on the messenger's thread.
class PendingCall final : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { Pending, Value, Error, NotImplemented };
  Outcome outcome = Outcome::Pending;
  QVariant value;
  QString errorCode;
  QString errorMessage;
  QVariant errorDetails;

  void finish(Outcome o, QVariant v, QString code = {}, QString message = {}, QVariant details = {}) {
    if (outcome != Outcome::Pending) return;
    outcome = o;
    value = std::move(v);
    errorCode = std::move(code);
    errorMessage = std::move(message);
    errorDetails = std::move(details);
    Q_EMIT finished();
  }

 Q_SIGNALS:
  void finished();
};

}  // namespace

struct Reply::State {
  QPointer<QObject> messengerThreadAnchor;
  QPointer<PendingCall> pending;
  std::atomic_bool answered{false};

  // Delivers an outcome on the messenger's thread.
  void deliver(PendingCall::Outcome o, QVariant v, QString code = {}, QString message = {},
               QVariant details = {}) {
    if (answered.exchange(true)) return;
    QObject* anchor = messengerThreadAnchor.data();
    if (!anchor) return;
    QPointer<PendingCall> target = pending;
    QMetaObject::invokeMethod(
        anchor,
        [target, o, v = std::move(v), code = std::move(code), message = std::move(message),
         details = std::move(details)]() mutable {
          if (target) target->finish(o, std::move(v), std::move(code), std::move(message), std::move(details));
        },
        Qt::QueuedConnection);
  }
};

Reply::Reply(std::shared_ptr<State> state) : state_(std::move(state)), liveCopies_(std::make_shared<int>(0)) {}

Reply::~Reply() {
  // The last copy going away unanswered means no reply will ever come.
  if (liveCopies_.use_count() == 1 && state_ && !state_->answered) {
    state_->deliver(PendingCall::Outcome::Error, {}, QStringLiteral("no_reply"),
                    QStringLiteral("The handler finished without answering."));
  }
}

void Reply::success(const QVariant& value) const { state_->deliver(PendingCall::Outcome::Value, value); }

void Reply::error(const QString& code, const QString& message, const QVariant& details) const {
  state_->deliver(PendingCall::Outcome::Error, {}, code, message, details);
}

void Reply::notImplemented() const { state_->deliver(PendingCall::Outcome::NotImplemented, {}); }

bool Reply::answered() const { return state_->answered; }

struct Messenger::Private {
  Clock* clock = nullptr;
  QHash<QString, Handler> appHandlers;
  QHash<QString, Handler> hostHandlers;

  QHash<QString, Handler>& handlers(Side side) { return side == Side::App ? appHandlers : hostHandlers; }
};

Messenger::Messenger(QObject* parent, Clock* clock) : QObject(parent), d(std::make_unique<Private>()) {
  d->clock = clock;
}

Messenger::~Messenger() = default;

void Messenger::setHandler(Side side, const QString& channel, Handler handler) {
  if (handler) {
    d->handlers(side).insert(channel, std::move(handler));
  } else {
    d->handlers(side).remove(channel);
  }
}

bool Messenger::hasHandler(Side side, const QString& channel) const {
  return d->handlers(side).contains(channel);
}

QCoro::Task<QVariant> Messenger::invoke(Side from, QString channel, MethodCall call,
                                        std::chrono::milliseconds timeout) {
  const Side to = from == Side::App ? Side::Host : Side::App;
  auto pending = std::make_unique<PendingCall>();
  pending->moveToThread(thread());

  auto state = std::make_shared<Reply::State>();
  state->messengerThreadAnchor = this;
  state->pending = pending.get();

  // Dispatch on the messenger's thread, after the caller has started waiting.
  QPointer<Messenger> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, to, channel, call, state] {
        if (!self) return;
        const auto it = self->d->handlers(to).constFind(channel);
        Reply reply(state);
        if (it == self->d->handlers(to).constEnd()) {
          reply.notImplemented();
          return;
        }
        const Handler handler = it.value();  // copy: the handler may replace itself
        handler(call, reply);
      },
      Qt::QueuedConnection);

  Clock* clock = d->clock ? d->clock : Clock::instance();
  std::unique_ptr<Timer> limit(clock->createTimer());
  PendingCall* raw = pending.get();
  QObject::connect(limit.get(), &Timer::timeout, raw, [raw, timeout] {
    raw->finish(PendingCall::Outcome::Error, {}, QStringLiteral("channel_timeout"),
                QStringLiteral("No reply within %1 ms.").arg(timeout.count()));
  });
  limit->start(timeout);

  co_await qCoro(raw, &PendingCall::finished);
  limit->stop();

  switch (pending->outcome) {
    case PendingCall::Outcome::Value:
      co_return pending->value;
    case PendingCall::Outcome::NotImplemented:
      throw MissingHandlerError(channel, call.method);
    case PendingCall::Outcome::Error:
    case PendingCall::Outcome::Pending:
      break;
  }
  throw ChannelError(pending->errorCode, pending->errorMessage, pending->errorDetails);
}

MethodChannel::MethodChannel(Messenger* messenger, QString name, Side side)
    : messenger_(messenger), name_(std::move(name)), side_(side) {}

void MethodChannel::setMethodCallHandler(Handler handler) const {
  messenger_->setHandler(side_, name_, std::move(handler));
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments,
                                                  std::chrono::milliseconds timeout) const {
  return messenger_->invoke(side_, name_, MethodCall{std::move(method), std::move(arguments)}, timeout);
}

}  // namespace kivo::channel

#include "channel.moc"
