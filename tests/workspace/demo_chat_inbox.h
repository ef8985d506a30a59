#pragma once
// The demo organisation's chat inbox and conversation message windows, kept
// per server (a child object of the WorkspaceServer).
//
// Routes (installDemoChatInbox):
//   GET /api/v1/chat/conversations                 the inbox; with "changed_since"
//       (a cursor of an earlier reply) only the conversations changed since,
//       "ids" (every id that still exists), "delta": true and a new "cursor"
//   GET /api/v1/chat/conversations/{id}/messages   {"messages" (oldest first),
//       "has_more"}: the newest "limit" (default 50) messages, or with "after"
//       the first "limit" messages after that id
//   GET /api/v1/chat/conversations/{id}/changes    "after", "since": messages
//       after that id ("messages"), earlier ones edited at or after "since"
//       ("updated"), "touched_at" (the server time now) and "has_more" (more
//       than 100 new messages)
//
// Server time is virtual: it starts at 2026-01-05 09:00:00 UTC and moves one
// second with every change, so edits are ordered without a real clock.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

struct DemoInboxConversation {
  qint64 id = 0;
  QString title;
  bool selfNote = false;
  QString lastMessageAt;
  int unread = 0;
  qint64 changedAt = 0;  // change counter of the last change
};

class DemoChatInbox : public QObject {
  Q_OBJECT
 public:
  // The standard demo inbox: conversation 5 "Notes to self" (a self note),
  // 12 "General" with messages 101..160, 14 "Finance" with messages 201..203.
  explicit DemoChatInbox(WorkspaceServer* server);

  // The inbox installed on `server`; null when it has none.
  static DemoChatInbox* of(WorkspaceServer& server);

  // Adds or replaces a conversation (a change the delta reports).
  void putConversation(const DemoInboxConversation& conversation);
  void removeConversation(qint64 id);
  // Appends `count` messages after the conversation's last id (or from
  // `firstId` when given); returns the last id added. Touches the
  // conversation.
  qint64 addMessages(qint64 conversationId, int count, qint64 firstId = 0);
  // Changes a message's body (reported by the changes feed as "updated").
  void editMessage(qint64 conversationId, qint64 messageId, const QString& body);
  QList<QJsonObject> messages(qint64 conversationId) const;
  QString serverTime() const;
  qint64 changeCounter() const { return m_counter; }

 private:
  friend void installDemoChatInbox(WorkspaceServer& server);
  struct StoredMessage {
    QJsonObject message;
    qint64 changedAt = 0;
  };

  Reply inbox(const Request& request) const;
  Reply listMessages(const Request& request) const;
  Reply changes(const Request& request) const;
  QString timeOf(qint64 counter) const;
  QJsonObject conversationJson(const DemoInboxConversation& c) const;

  QList<DemoInboxConversation> m_conversations;
  QMap<qint64, QList<StoredMessage>> m_messages;  // conversation id -> ids ascending
  qint64 m_counter = 1;
};

}  // namespace kivo::workspace
