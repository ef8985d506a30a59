#pragma once
// What the communications hub and the calendar reminders use on the demo
// server.
//
// Routes (installDemoHub):
//   GET    /api/v1/chat/ping?since=<id>           {"items": the user's chat
//          messages above `since` written by others in conversations the
//          user belongs to, oldest first (at most 50), each {"id",
//          "message_id", "conversation_id", "parent_message_id" (replies),
//          "title": the author's name, "body", "tag"}, "latest_id": the
//          highest message id the user can read (integer)}
//   POST   /api/v1/chat/presence/heartbeat        {"ok": true}
//   POST   /api/v1/devices/push-token             {"ok": true} (phones)
//   DELETE /api/v1/devices/push-token             {"ok": true}
//   GET    /api/v1/meetings/reminders/due         {"alerts": the user's due
//          reminders as added; one with "starts_at" and no
//          "minutes_until_start" gets them counted from the calendar's now}
//   POST   /api/v1/meetings/reminders/{id}/dismiss   drops it; 404 unknown
//   POST   /api/v1/meetings/reminders/{id}/snooze    {"minutes"} one of 5,
//          10, 15, 30, 60 or -1: drops it; 422 for other minutes
// Scripted replies (WorkspaceServer::script) act out the failures: a reply
// without "latest_id", a text one, a 500, a delay.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoHub : public QObject {
  Q_OBJECT
 public:
  explicit DemoHub(WorkspaceServer* server);
  static DemoHub* of(WorkspaceServer& server);

  // Adds a due reminder for the user ("id" given, or the next one from 1).
  QJsonObject addReminder(qint64 userId, QJsonObject reminder);
  QList<QJsonObject>& reminders(qint64 userId) { return m_reminders[userId]; }

 private:
  QHash<qint64, QList<QJsonObject>> m_reminders;
  qint64 m_next = 1;
};

}  // namespace kivo::workspace
