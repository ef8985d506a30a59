#pragma once
// The demo activity notifications, kept per server (a child object of the
// WorkspaceServer) and per user. Each demo user's list is made on first use:
// six notifications, three of them unread, newest first (ids ascend with
// age, the newest highest): a project task and a policy update (read), a
// profile-change review (read; its "record_id" is a row of
// /api/v1/me/info-changes), a mail, an expense-claim approval and, when the
// user is a member of a conversation, a chat mention (unread). Users 1 to 4
// get ids user * 100 + 1 ... + 6.
//
// Added notifications (add) take ids from 100001 on.
//
// A notification: "id", "type", "app" (not for the chat one), "title",
// "body", "tone" ("info", "success", "warning"), "url" (a path of the web
// app), "read" (a flag), "created_at" (ISO 8601 UTC), and as it applies
// "record_id", "requester_app", "message_id", "conversation_id",
// "approval_type".
//
// Routes (installDemoNotifications); a notification of another user is
// unknown (404):
//   GET  /api/v1/notifications                 "per_page" (default 25, 1 to
//        100), "page" (from 1) or "cursor" (a "next_cursor" of an earlier
//        reply: the notifications after it), "unread_only" ("1" or "true")
//        → {"notifications", "unread" (the user's unread count, whatever the
//        filter), "has_more", "next_cursor" (a text when more follow, else
//        null), "latest_id" (the user's highest id, whatever the filter)};
//        "since" keeps ids above it and "until_id" ids up to it (the alert
//        feed's paging); a malformed cursor gets 422 "invalid_cursor"
//   GET  /api/v1/notifications/unread-count    {"unread"}
//   GET  /api/v1/notifications/{id}            {"notification"}
//   POST /api/v1/notifications/{id}/read       {"unread", "notification"}
//   POST /api/v1/notifications/{id}/unread     the same; honours Idempotency-Key
//   POST /api/v1/notifications/read-all        {"unread": 0, "marked": how many changed}
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include "workspace/demo_idempotency.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoNotifications : public QObject {
  Q_OBJECT
 public:
  explicit DemoNotifications(WorkspaceServer* server);

  // The notifications installed on `server`; null when it has none.
  static DemoNotifications* of(WorkspaceServer& server);

  // The user's notifications, newest first.
  QList<QJsonObject> notifications(qint64 userId);
  int unread(qint64 userId);
  // Adds a notification as the user's newest, with a new "id" (and
  // "created_at", "read" false, when it has none); returns it as stored.
  QJsonObject add(qint64 userId, QJsonObject notification);

 private:
  friend void installDemoNotifications(WorkspaceServer& server);

  Reply list(const Request& request);
  Reply unreadCount(const Request& request);
  Reply show(const Request& request);
  Reply mark(const Request& request, bool read);
  Reply markAll(const Request& request);
  // The user's list, made on first use.
  QList<QJsonObject>& listOf(qint64 userId);
  QJsonObject* find(qint64 userId, qint64 id);

  WorkspaceServer* m_server;
  QHash<qint64, QList<QJsonObject>> m_lists;  // user id -> notifications, newest first
  IdempotentReplies m_replies;
  qint64 m_added = 0;  // notifications added so far
};

}  // namespace kivo::workspace
