#pragma once
// Reactions to chat messages without widgets: the entries a message carries
// ("emoji", "count", "mine"), the viewer's toggle of one emoji as shown
// before the server confirms it, and the reactions detail ("reactions" with
// "users") grouped by person. Also the detail's short-lived cache that every
// pill and panel of a message shares, and the toggle with its local copy.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class Session;

namespace chat::message_reactions {

// "/api/v1/chat/messages/<id>/reactions": GET the detail, POST {"emoji"} to toggle.
KIVO_APP_EXPORT QString reactionsPath(qint64 messageId);
// The JSON text of a reactions list: equal texts, equal reactions.
KIVO_APP_EXPORT QString revision(const QList<QCborMap>& reactions);
// The entries after the viewer's toggle of `emoji`: its count one lower
// (mine) or higher (not mine) and "mine" flipped, an entry below 1 dropped,
// a new entry of 1 (mine) when none has the emoji.
KIVO_APP_EXPORT QList<QCborMap> toggled(const QList<QCborMap>& reactions, const QString& emoji);
// The message with its "reactions" toggled for `emoji`.
KIVO_APP_EXPORT QCborMap withToggle(QCborMap message, const QString& emoji);

// The sum of the counts (a missing count is 0).
KIVO_APP_EXPORT qint64 total(const QList<QCborMap>& reactions);
// Who reacted: one entry per person, in the order first met, with the
// emojis of the reactions they are listed under, in the reactions' order.
struct KIVO_APP_EXPORT Reactor {
  QString key;  // the id when 1 or more, else the name
  QCborMap person;
  QStringList emojis;
};
// The people of the detail's reactions (all, or only the `selected` emoji's).
KIVO_APP_EXPORT QList<Reactor> reactors(const QList<QCborMap>& reactions, const std::optional<QString>& selected);

}  // namespace chat::message_reactions

// One request for a message's reactions detail, awaited by any number of
// views: pending until `settled`, then holding the detail or the error text.
class KIVO_APP_EXPORT ReactionDetailLoad : public QObject {
  Q_OBJECT
 public:
  // Starts the GET on the session's client.
  static std::shared_ptr<ReactionDetailLoad> start(Session* session, qint64 messageId);
  // A load that finishes with `detail` (or fails with `error` when not empty) at once.
  static std::shared_ptr<ReactionDetailLoad> finished(QCborMap detail, QString error = {});

  bool isFinished() const { return finished_; }
  bool failed() const { return finished_ && !error_.isEmpty(); }
  const QCborMap& detail() const { return detail_; }
  const QString& error() const { return error_; }
  void finish(QCborMap detail, QString error);

 Q_SIGNALS:
  void settled();

 private:
  bool finished_ = false;
  QCborMap detail_;
  QString error_;
};

using ReactionDetailLoader = std::function<std::shared_ptr<ReactionDetailLoad>()>;

// The session's cache of reactions details, one entry per message: a load is
// reused for 30 s after it started, forgotten when it fails or when the
// message's reactions change (another revision).
class KIVO_APP_EXPORT ReactionDetailCache : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kReuseFor{30};
  static constexpr int kMessages = 256;

  // The session's cache (made on first use, a child of the session).
  static ReactionDetailCache* of(Session* session);
  explicit ReactionDetailCache(Session* session);

  // The message's reactions as shown now: another revision forgets the
  // message's cached load.
  void given(qint64 messageId, const QString& revision);
  std::shared_ptr<ReactionDetailLoad> load(qint64 messageId);
  bool holds(qint64 messageId) const;

 private:
  struct Entry {
    std::optional<QString> revision;
    std::shared_ptr<ReactionDetailLoad> load;
    qint64 startedMs = 0;
  };
  Entry& entry(qint64 messageId);
  QPointer<Session> session_;
  QHash<qint64, Entry> entries_;
  QList<qint64> order_;  // least recently used first
};


}  // namespace kivo
