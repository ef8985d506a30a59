#pragma once
// What the desktop's alert feeds and notification actions read and write on
// the demo server: each user's focused unified mail inbox, a backlog of
// server notifications made on demand.
//
// Routes (installDemoAlerts):
//   GET  /api/v1/mail/unified/inbox/messages   "bucket" ("focused", the
//        default; any other bucket lists nothing) → {"messages": the user's
//        focused messages, newest first, each {"id", "is_seen",
//        "mailbox_id", "folder_id", "from_name", "from_email", "subject",
//        "snippet"}}. Users 1 and 2 start with messages 7 (seen) and 9.
//        A read with "page" is the mail screen's and gets the demo mail's
//        unified inbox (demo_mail.h).
// The read mark the notification actions post (POST
// /api/v1/chat/conversations/{id}/read) is the chat inbox's row action
// (demo_chat_rows.cpp), the one handler of that route.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoMailAlerts : public QObject {
  Q_OBJECT
 public:
  explicit DemoMailAlerts(WorkspaceServer* server);
  // The alerts installed on `server`; null when it has none.
  static DemoMailAlerts* of(WorkspaceServer& server);

  // The user's focused inbox, newest first (seeded on first use).
  QList<QJsonObject>& focused(qint64 userId);
  // Adds a message as the newest, with the next id (from 1001) unless it
  // has one; returns it as stored.
  QJsonObject addMail(qint64 userId, QJsonObject message);

 private:
  QHash<qint64, QList<QJsonObject>> m_inboxes;
  qint64 m_next = 1001;
};

// Adds `count` unread back-office notifications to the user's list (ids
// going on from the last one added), each leading to an expense claim
// approval; returns the highest id added.
qint64 addNotificationBacklog(WorkspaceServer& server, qint64 userId, int count);

}  // namespace kivo::workspace
