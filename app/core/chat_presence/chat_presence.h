#pragma once
// The presence status ("online", "away", "busy", "offline" or another text
// the server knows) of the peers of a session's direct conversations, for
// the chat inbox. Its owner (the home shell) gives a probe that says
// whether presence is worth loading now (its view is mounted and shows the
// chat app).
//
// So far a stand-in: it knows no statuses and loads nothing; the presence
// requests come with the chat core. `peer` is final.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {

class Session;

class KIVO_APP_EXPORT ChatPresence : public QObject {
  Q_OBJECT
 public:
  ChatPresence(Session* session, std::function<bool()> shouldPoll, QObject* parent = nullptr);
  ~ChatPresence() override;

  // The "peer_id" of a "direct" conversation that is not a self note and
  // whose "peer_id" is above 0; none otherwise.
  static std::optional<qint64> peer(const QCborMap& conversation);
  // The status of the conversation's peer; none when it has no peer or no
  // status is known.
  std::optional<QString> statusFor(const QCborMap& conversation) const;
  const QHash<qint64, QString>& statuses() const { return statuses_; }
  bool active() const { return active_; }

  // Loads the peers' statuses again (nothing yet).
  QCoro::Task<> reload();
  // Stops for good and lets the listeners go.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  QPointer<Session> session_;
  std::function<bool()> shouldPoll_;
  QHash<qint64, QString> statuses_;
  bool active_ = true;
};

}  // namespace kivo
