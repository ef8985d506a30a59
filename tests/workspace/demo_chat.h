#pragma once
// The demo organisation's chat: a few conversations with their messages and
// thread replies, kept per server (a child object of the WorkspaceServer).
//
// Routes (installDemoChat):
//   POST /api/v1/chat/conversations/{id}/messages   a new top-level message
//   POST /api/v1/chat/messages/{id}/replies         a reply in a message's thread
//   GET  /api/v1/chat/conversations/{id}/messages   {"messages" (oldest first), "has_more"}
//   GET  /api/v1/chat/messages/{id}/thread          {"parent", "replies", "readers"}
//
// Posts honour "Idempotency-Key": the same key (per user) answers with the
// message stored for it the first time and never stores a second one.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

struct DemoConversation {
  qint64 id = 0;
  QString title;
  QList<qint64> members;  // user ids allowed to read and post
};

class DemoChat : public QObject {
  Q_OBJECT
 public:
  // The standard demo chat:
  //  conversation 12 "General" (users 1 and 2) with message 7 by user 2 and
  //  message 8 by user 1;
  //  conversation 14 "Finance" (user 2 only).
  explicit DemoChat(WorkspaceServer* server);

  // The chat installed on `server`; null when it has none (Seed::Empty).
  static DemoChat* of(WorkspaceServer& server);

  QList<DemoConversation> conversations() const { return m_conversations; }
  // Top-level messages of a conversation, oldest first.
  QList<QJsonObject> messages(qint64 conversationId) const;
  // Replies to a message, oldest first.
  QList<QJsonObject> replies(qint64 parentId) const;
  // Every stored message and reply, in the order stored.
  QList<QJsonObject> allMessages() const { return m_messages; }
  // Messages and replies carrying that client reference.
  QList<QJsonObject> withClientRef(const QString& clientRef) const;

  // The next `times` posts (messages or replies) are handled as usual (the
  // message is stored, a repeated key still finds its message), then their
  // reply is passed through `answer`, e.g. to stall it, drop the connection
  // or delay it: a delivery the client cannot be sure of. Scripted replies
  // (WorkspaceServer::script) come before the route and store nothing.
  void afterStore(std::function<Reply(const Reply&)> answer, int times = 1);
  int pendingAfterStore() const { return int(m_afterStore.size()); }
  void clearAfterStore() { m_afterStore.clear(); }

 private:
  friend void installDemoChat(WorkspaceServer& server);

  Reply post(const Request& request, qint64 conversationId, qint64 parentId);
  Reply listMessages(const Request& request);
  Reply thread(const Request& request);
  const DemoConversation* conversation(qint64 id) const;
  QJsonObject* message(qint64 id);
  Reply answered(const Reply& reply);

  WorkspaceServer* m_server;
  QList<DemoConversation> m_conversations;
  QList<QJsonObject> m_messages;
  QHash<QString, qint64> m_idempotency;  // user id + "\n" + key -> message id
  qint64 m_nextId = 9;
  QList<std::function<Reply(const Reply&)>> m_afterStore;
};

}  // namespace kivo::workspace
