#pragma once
// The session's realtime socket: one Pusher-protocol (v7) WebSocket to the
// workspace's realtime service, subscribed to the signed-in user's private
// channel. It passes on "message.sent" and every "call." event, keeps the
// socket alive with its own pings and replaces it with a capped exponential
// backoff whenever anything goes wrong. Nothing it receives is shown: an
// event only tells the session what to reload.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <kivo/clock.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;

namespace kivo {

class ApiClient;

class KIVO_APP_EXPORT Realtime : public QObject {
  Q_OBJECT
 public:
  using ConnectedHandler = std::function<void()>;
  using EventHandler = std::function<void(const QString& event, const QCborMap& data)>;

  // The lifecycle as seen from outside (read-only).
  enum class State { Idle, Connecting, Subscribed, Closed };

  static constexpr std::chrono::milliseconds kConnectLimit{15'000};
  static constexpr std::chrono::milliseconds kPingInterval{30'000};
  static constexpr std::chrono::milliseconds kHealthyWindow{75'000};
  static constexpr char kAuthPath[] = "/api/v1/broadcasting/auth";
  static constexpr char kChannelPrefix[] = "private-chat.user.";

  // `settings` is the object "realtime" of the me record's "settings";
  // `client` is the session's REST client, used only to authorise the
  // private channel; it must outlive this object. `onConnected` runs after
  // every subscription of the private channel, `onEvent` for "message.sent"
  // and "call." events; both run on the UI thread and may call `close` (but
  // must not destroy this object). Nothing happens until `connect`.
  Realtime(ApiClient* client, QCborMap settings, qint64 userId, ConnectedHandler onConnected,
           EventHandler onEvent, Clock* clock = Clock::instance(), QObject* parent = nullptr);
  ~Realtime() override;

  Realtime(const Realtime&) = delete;
  Realtime& operator=(const Realtime&) = delete;

  // Opens a socket unless closed, already open, or the key is empty.
  void connect();
  // True while the private channel is subscribed and a frame arrived less
  // than 75 s ago.
  bool healthy() const;
  // When not closed and not healthy: drops the socket and connects at once
  // with the backoff reset.
  void resume();
  // Drops the socket and every timer; a later `connect` opens a new one.
  void disconnect();
  // Final: disconnects and never connects again.
  void close();

  State state() const;
  // Reconnects since the last successful subscription.
  int attempts() const { return m_attempts; }
  QString channelName() const;

  // The socket address for `settings`: scheme, host, port, "/app/" + key and
  // the Pusher query ("protocol", "client", "version", "flash" in that order).
  static QUrl socketAddress(const QCborMap& settings);
  // The wait before the reconnect that follows `attempt` earlier ones:
  // min(2^min(attempt, 5), 30) seconds.
  static std::chrono::seconds backoff(int attempt);

 private:
  void onFrame(quint64 generation, const QString& text);
  void onSubscribed();
  void onPingTick(quint64 generation);
  QCoro::Task<void> authorise(quint64 generation, QString socketId);
  void reconnect(bool broken = false);
  void drop(bool broken);
  bool sendFrame(const QString& event, const QCborMap& data);
  Timer* armTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> onTimeout);
  void cancelTimer(QPointer<Timer>& timer);

  ApiClient* const m_client;
  const QCborMap m_settings;
  const qint64 m_userId;
  const ConnectedHandler m_onConnected;
  const EventHandler m_onEvent;
  Clock* const m_clock;

  QPointer<QWebSocket> m_channel;
  QPointer<Timer> m_reconnectTimer;
  QPointer<Timer> m_pingTimer;
  QPointer<Timer> m_connectTimer;
  quint64 m_generation = 0;
  int m_attempts = 0;
  bool m_closed = false;
  bool m_subscribed = false;
  std::optional<qint64> m_lastActivityMs;  // monotonic time of the last frame
};

}  // namespace kivo
