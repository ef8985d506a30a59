#pragma once
// The demo organisation's chat, kept per server (a child object of the
// WorkspaceServer): conversations with their members, and one store of
// messages and thread replies that every chat route reads. A posted message
// is at once in its conversation's messages list, in the changes feed and in
// the inbox delta.
//
// Routes (installDemoChat); every one needs a member of the conversation
// (403 otherwise, 404 for an unknown one):
//   GET  /api/v1/chat/conversations                 the inbox: the user's
//        conversations ("conversations", "cursor", "unread_total": the sum of
//        their "unread"); with "changed_since" (a cursor of an earlier reply)
//        only those changed since, "ids" (every id the user still has),
//        "delta": true, a new "cursor" and the "unread_total" of them all
//   GET  /api/v1/chat/conversations/{id}            {"conversation": the
//        conversation as the inbox lists it}; 404 once it is removed; "id" 0
//        for a conversation marked `shownWithoutId`
//   GET  /api/v1/chat/conversations/{id}/messages   the main timeline
//        (top-level messages and replies also sent to it), oldest first:
//        the newest "limit" (default 50), or with "after" the first "limit"
//        after that id; "has_more": older messages exist before the page
//   GET  /api/v1/chat/conversations/{id}/changes    "after", "since": timeline
//        messages after that id ("messages", at most 100, "has_more" when
//        more), earlier ones changed at or after "since" ("updated"), and
//        "touched_at" (the server time now)
//   POST /api/v1/chat/conversations/{id}/messages   a new top-level message
//   POST /api/v1/chat/messages/{id}/replies         a reply in a message's thread
//   GET  /api/v1/chat/messages/{id}/thread          {"parent", "replies", "readers"}
//   GET  /api/v1/chat/presence?user_ids[]=..         {"presence": {"<id>":
//        {"status"}}} for the listed users that have a status (others left
//        out); 400 above 200 ids (demo_chat_presence.cpp)
//
// A conversation of type "direct" (not a self note) is listed with
// "peer_id": its first member other than the reader; a self note's
// "peer_id" is the reader.
//
// Posts honour "Idempotency-Key" (IdempotentReplies): the same key (per user)
// answers with the first answer, the message as stored then, and never
// stores a second one.
//
// Server time is virtual: it starts at 2026-01-05 09:00:00 UTC and moves one
// second with every change, so changes are ordered without a real clock.
// "last_message_at", "since" and "touched_at" are written "yyyy-MM-dd
// HH:mm:ss"; a message's "created_at" is ISO 8601 UTC.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "workspace/demo_idempotency.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

struct DemoConversation {
  qint64 id = 0;
  QString title;
  QList<qint64> members;  // user ids allowed to read and post
  bool selfNote = false;
  QString lastMessageAt;  // server time of the latest timeline message
  int unread = 0;
  qint64 changedAt = 0;  // change counter of the last change (set by the chat)
  QString type = QStringLiteral("channel");  // a self note is listed as "direct"
  QString topic;
  // GET .../{id} answers the conversation with "id": 0, as for one the
  // server can no longer hand out.
  bool shownWithoutId = false;
  // The inbox row's flags and counts (one value for every member here).
  bool favorite = false;
  bool muted = false;
  bool markedUnread = false;
  int mentions = 0;
  int threadUnread = 0;
};

class DemoChat : public QObject {
  Q_OBJECT
 public:
  // The standard demo chat:
  //  conversation 5 "Notes to self" (user 1; a self note, no messages);
  //  conversation 12 "General" (users 1 and 2) with message 7 by user 2 and
  //  message 8 by user 1;
  //  conversation 14 "Finance" (user 2 only);
  //  conversation 16 "Product" (users 1 and 2) with messages 101..160.
  // New messages take the next id after the highest one stored (161 first).
  explicit DemoChat(WorkspaceServer* server);

  // The chat installed on `server`; null when it has none (Seed::Empty).
  static DemoChat* of(WorkspaceServer& server);

  QList<DemoConversation> conversations() const { return m_conversations; }
  // Adds or replaces a conversation (a change the inbox delta reports).
  void putConversation(const DemoConversation& conversation);
  void removeConversation(qint64 id);

  // Top-level messages of a conversation, oldest first.
  QList<QJsonObject> messages(qint64 conversationId) const;
  // Replies to a message, oldest first.
  QList<QJsonObject> replies(qint64 parentId) const;
  // Every stored message and reply, in the order stored.
  QList<QJsonObject> allMessages() const;
  // Messages and replies carrying that client reference.
  QList<QJsonObject> withClientRef(const QString& clientRef) const;
  // Appends `count` top-level messages by `author` ("Message <id>"); returns
  // the last id added.
  qint64 addMessages(qint64 conversationId, int count, qint64 author = 2);
  // Changes a message's body (the changes feed reports it as "updated").
  void editMessage(qint64 messageId, const QString& body);

  // The presence status of a user; empty (the default for user 4 and any
  // unknown user) leaves the user out of presence answers. Users 1, 2 and 3
  // start "online", "away" and "busy".
  QString presence(qint64 userId) const { return m_presence.value(userId); }
  void setPresence(qint64 userId, const QString& status);

  QString serverTime() const { return timeOf(m_counter); }
  qint64 changeCounter() const { return m_counter; }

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
  struct StoredMessage {
    QJsonObject message;
    qint64 changedAt = 0;  // change counter of the last change after it was stored; 0: never
  };

  Reply inbox(const Request& request) const;
  Reply showConversation(const Request& request) const;
  Reply listMessages(const Request& request) const;
  Reply changes(const Request& request) const;
  Reply post(const Request& request, qint64 conversationId, qint64 parentId);
  Reply storeMessage(const Request& request, qint64 conversationId, qint64 parentId);
  Reply thread(const Request& request) const;
  // The conversation when `request`'s user may use it, else the refusal.
  const DemoConversation* readable(const Request& request, qint64 id, Reply* refusal) const;
  const DemoConversation* conversation(qint64 id) const;
  DemoConversation* conversation(qint64 id);
  StoredMessage* stored(qint64 id);
  const StoredMessage* stored(qint64 id) const;
  // The conversation's main timeline, ids ascending.
  QList<const StoredMessage*> timeline(qint64 conversationId) const;
  // Stores a message at a new server time and touches its conversation.
  const QJsonObject& store(QJsonObject message);
  QString timeOf(qint64 counter) const;
  // The conversation as `viewer` sees it.
  QJsonObject conversationJson(const DemoConversation& c, qint64 viewer) const;
  Reply answered(const Reply& reply);

  WorkspaceServer* m_server;
  QList<DemoConversation> m_conversations;
  QList<StoredMessage> m_messages;  // in the order stored (ids ascending)
  IdempotentReplies m_replies;
  qint64 m_counter = 0;
  qint64 m_nextId = 1;
  QList<std::function<Reply(const Reply&)>> m_afterStore;
  QHash<qint64, QString> m_presence;
};

}  // namespace kivo::workspace
