#pragma once
// The presence status ("online", "away", "busy", "offline" or another text
// the server knows) of the peers of a session's direct conversations, for
// the chat inbox. Its owner (the home shell) gives a probe that says
// whether presence is worth loading now (its view is mounted and shows the
// chat app).
//
// It asks "/api/v1/chat/presence" for exactly the peers of the session's
// inbox, 200 ids per request, one request after the other: at once after
// every finished inbox load, and on the session's 6 s tick at most every
// 12 s, but only while the session is in the foreground and the probe says
// yes. One reload runs at a time; a reload asked for meanwhile (`pending`)
// makes the running one drop its answer and run once more after it, so the
// last word is always the newest. A failed request or an unusable inbox
// (no data, stale, failed) empties the statuses; an unchanged answer
// notifies nobody.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {

class Resource;
class Session;

namespace chat_presence {
// Peers per presence request.
inline constexpr int kBatch = 200;
// Least whole seconds between two reloads started by the session's tick.
inline constexpr int kTickSpacingSeconds = 12;

// The status trimmed, its first character in upper case and the rest as it
// is; empty for a blank status.
KIVO_APP_EXPORT QString presenceLabel(const QString& status);
// The request path for `ids`: "/api/v1/chat/presence?" and one "user_ids[]"
// parameter per id (the brackets percent-encoded).
KIVO_APP_EXPORT QString presencePath(const QList<qint64>& ids);
}  // namespace chat_presence

class KIVO_APP_EXPORT ChatPresence : public QObject {
  Q_OBJECT
 public:
  // Subscribes to the inbox's finished loads and the session's tick, then
  // checks once whether to load.
  ChatPresence(Session* session, std::function<bool()> shouldPoll, QObject* parent = nullptr);
  ~ChatPresence() override;

  // The "peer_id" of a "direct" conversation that is not a self note and
  // whose "peer_id" is above 0; none otherwise.
  static std::optional<qint64> peer(const QCborMap& conversation);
  // The peers of `conversations` in order of first appearance, each once.
  static QList<qint64> peers(const QList<QCborMap>& conversations);
  // The status of the conversation's peer; none when it has no peer or no
  // status is known.
  std::optional<QString> statusFor(const QCborMap& conversation) const;
  const QHash<qint64, QString>& statuses() const { return statuses_; }
  bool active() const { return active_; }
  bool loading() const { return loading_; }
  bool pending() const { return pending_; }

  // Loads the peers' statuses again; while a reload runs, only asks for one
  // more after it. Never fails.
  QCoro::Task<> reload();
  // Stops for good: no more loads, changes or notifications.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  void updateCheck();
  void onTick();
  bool sessionOpen() const;
  void replace(QHash<qint64, QString> statuses);

  QPointer<Session> session_;
  std::function<bool()> shouldPoll_;
  QPointer<Resource> inbox_;
  QHash<qint64, QString> statuses_;
  bool active_ = true;
  bool loading_ = false;
  bool pending_ = false;
  std::optional<qint64> lastReloadMs_;  // monotonic
  QMetaObject::Connection refreshes_;
  QMetaObject::Connection polls_;
};

}  // namespace kivo
