#pragma once
// Named method channels between the app logic (App) and the host side (the
// Kivo executable and the kivo_native plug-ins). A channel is named by the
// application identifier followed by a suffix such as "/native". Each side
// installs at most one handler per channel; a call made on one side is
// answered by the other side's handler.
//
// Calls and replies are always delivered on the messenger's (UI) thread. A
// handler may answer later and from any thread; a call whose reply never
// comes fails with a ChannelError instead of hanging.
#include "kivo/base_export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace kivo {
class Clock;
}

namespace kivo::channel {

// The application identifier that prefixes every channel name.
KIVO_BASE_EXPORT QString applicationId();
// applicationId() + suffix, e.g. channelName("/native").
KIVO_BASE_EXPORT QString channelName(const QString& suffix);

inline constexpr std::chrono::milliseconds kDefaultTimeout{30000};

// Which end of a channel a handler or a caller sits on.
enum class Side { App, Host };

struct MethodCall {
  QString method;
  QVariant arguments;  // null, bool, number, text, QVariantList or QVariantMap
};

// A typed failure answered by the other side (code, message, details).
// Codes the channel itself raises: "channel_timeout" (no reply in time) and
// "no_reply" (the handler dropped the call without answering).
class KIVO_BASE_EXPORT ChannelError : public std::exception {
 public:
  ChannelError(QString code, QString message, QVariant details = {});
  const char* what() const noexcept override { return what_.constData(); }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const QVariant& details() const { return details_; }

 private:
  QString code_;
  QString message_;
  QVariant details_;
  QByteArray what_;
};

// No handler on the other side knows the method (or the channel has no
// handler at all): the not-implemented reply.
class KIVO_BASE_EXPORT MissingHandlerError : public std::exception {
 public:
  MissingHandlerError(QString channel, QString method);
  const char* what() const noexcept override { return what_.constData(); }
  const QString& channel() const { return channel_; }
  const QString& method() const { return method_; }

 private:
  QString channel_;
  QString method_;
  QByteArray what_;
};

class Messenger;

// The answer to one call. Copyable; answer exactly once (later answers are
// ignored). If every copy is destroyed unanswered the caller gets "no_reply".
class KIVO_BASE_EXPORT Reply {
 public:
  void success(const QVariant& value = {}) const;
  void error(const QString& code, const QString& message, const QVariant& details = {}) const;
  void notImplemented() const;
  bool answered() const;

  struct State;
  explicit Reply(std::shared_ptr<State> state);
  Reply(const Reply&) = default;
  Reply& operator=(const Reply&) = default;
  ~Reply();

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<int> liveCopies_;
};

using Handler = std::function<void(const MethodCall& call, Reply reply)>;

class KIVO_BASE_EXPORT Messenger : public QObject {
  Q_OBJECT
 public:
  explicit Messenger(QObject* parent = nullptr, Clock* clock = nullptr);
  ~Messenger() override;

  // Installs (or, with an empty handler, removes) the handler that answers
  // calls arriving at `side` on `channel`.
  void setHandler(Side side, const QString& channel, Handler handler);
  bool hasHandler(Side side, const QString& channel) const;

  // Calls `method` on the other side's handler of `channel`. Throws
  // MissingHandlerError or ChannelError.
  QCoro::Task<QVariant> invoke(Side from, QString channel, MethodCall call,
                               std::chrono::milliseconds timeout = kDefaultTimeout);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

// One end of a named channel, as the app logic or a plug-in holds it.
class KIVO_BASE_EXPORT MethodChannel {
 public:
  MethodChannel(Messenger* messenger, QString name, Side side);

  const QString& name() const { return name_; }
  Side side() const { return side_; }

  void setMethodCallHandler(Handler handler) const;
  QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {},
                                     std::chrono::milliseconds timeout = kDefaultTimeout) const;

 private:
  Messenger* messenger_;
  QString name_;
  Side side_;
};

}  // namespace kivo::channel
