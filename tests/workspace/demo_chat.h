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
//        for a conversation marked `shownWithoutId`. Both carry, for the
//        reader: "my_role" ("" when not a member), "can_post", "can_manage",
//        "can_manage_members", "default_reaction", "visibility",
//        "notify_level", "first_unread_id" (null without unread) and
//        "members" ({"user_id", "name", "avatar_url", "avatar_hue", "role",
//        "last_read_message_id"})
//   GET  /api/v1/chat/conversations/{id}/messages   the main timeline
//        (top-level messages and replies also sent to it), oldest first, at
//        most "limit" (default 50, 1..100; 422 when not a number): the
//        newest; with "around" half a page before that message and the rest
//        after it (a page cut by either end takes more from the other side;
//        404 "message_deleted" for a deleted anchor, "message_unavailable"
//        for one not on this timeline); with "before" the newest before that
//        id; with "after" the first after that id. "has_more": older
//        messages exist before the page
//   GET  /api/v1/chat/conversations/{id}/changes    "after", "since": timeline
//        messages after that id ("messages", at most 100, "has_more" when
//        more), earlier ones changed at or after "since" ("updated"), and
//        "touched_at" (the server time now)
//   POST /api/v1/chat/conversations/{id}/messages   a new top-level message
//   POST /api/v1/chat/messages/{id}/replies         a reply in a message's thread
//   GET  /api/v1/chat/messages/{id}/thread          {"parent", "replies",
//        "readers" (members with "last_read_reply_id")}; for a reply the
//        reply itself as "parent" and no replies
// The conversation view's routes (demo_chat_conversation.cpp):
//   GET  .../conversations/{id}/read-status         {"members": as above}
//   GET  .../conversations/{id}/live                {"presence": {"<id>":
//        {"status"}} of the other members, "typing_users" ({"id", "name",
//        "first", "avatar_url"}), "typing_names"}
//   GET  .../conversations/{id}/mentions            {"message_ids": unseen
//        mentions of the reader, ascending}
//   POST .../conversations/{id}/mentions/seen       {"message_ids": [ids]}
//   POST .../conversations/{id}/typing              the reader types (6 s)
//   GET  .../conversations/{id}/member-candidates?q= {"users": non-members
//        whose name holds q}; owners and admins only
//   GET  .../conversations/{id}/members             {"members"}
//   POST .../conversations/{id}/members             {"user_id",
//        "history_scope"} → 201 {"member"}; owners and admins only
//   GET  .../conversations/{id}/messages/first-on?date=yyyy-MM-dd
//        {"message_id": the first timeline message from local midnight of
//        that day on, null when none}
//   POST .../conversations/{id}/scheduled           {"body", "attachments",
//        "scheduled_at" (future)} → 201 {"scheduled": {"id", "preview",
//        "scheduled_at"}}; GET lists the reader's; DELETE
//        /api/v1/chat/scheduled/{id}; all 404 while switched off
//   PATCH /api/v1/chat/messages/{id}                {"body", "picked"}: the
//        author's text messages; 422 "too_long" above 10,000 user-perceived
//        characters, "message_deleted" for a deleted one
//   DELETE /api/v1/chat/messages/{id}               the author or a manager
//   POST .../conversations/{id}/read (demo_chat_rows.cpp) moves the
//        reader's read position to the newest message (recordRead) and
//        clears the conversation's unread counts
// A stored post tells every member's socket: "message.sent" {"id",
// "conversation_id"} on "private-chat.user.<id>". Posted messages carry
// "mention_people" (from "picked"), "mentions_all", "is_urgent" and
// "quoted" (a quoted message of the same conversation).
// Reactions (demo_chat_receipts.cpp):
//   GET  /api/v1/chat/messages/{id}/reactions      {"reactions": [{"emoji",
//        "count", "users": [{"id", "name", "avatar_url"}]}]}
//   POST /api/v1/chat/messages/{id}/reactions      {"emoji"}: toggles the
//        reader's reaction; the message's "reactions" follow ("mine" as the
//        reader sees it) and the changes feed reports it; 422 without an emoji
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
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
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
  // Roles of members ("owner", "admin"); a member without one is "member".
  QHash<qint64, QString> roles;
  // Only owners and admins may post (an announcement channel).
  bool postingRestricted = false;
  QString defaultReaction;  // empty: "👍"
  QString visibility;       // empty: "open" for a channel, else "private"
  QString notifyLevel = QStringLiteral("all");
};

// The conversations and notable messages of DemoChat::addConversationDemo.
struct DemoConversationSet {
  qint64 direct = 0;   // Dana and Tariq
  qint64 group = 0;    // "Launch crew": Dana (owner), Tariq, Mira (admin), Lee
  qint64 channel = 0;  // "engineering": Mira (owner), Dana, Tariq, Sam
  qint64 threadParent = 0;  // in the group, with five replies (one also sent to the group)
  QList<qint64> threadReplies;
  qint64 poll = 0;          // group
  qint64 call = 0;          // direct: an answered voice call
  qint64 system = 0;        // group: "Mira Manager added Lee Limited"
  qint64 sticker = 0;       // direct
  qint64 image = 0;         // group: one picture attachment
  qint64 edited = 0;        // channel
  qint64 deleted = 0;       // channel
  qint64 table = 0;         // channel: a Markdown table
  qint64 code = 0;          // channel: a fenced code block
  QList<qint64> mentions;   // channel: messages that mention Dana, not yet seen
  qint64 groupFirstUnread = 0;  // Dana's first unread message of the group
  QList<QDate> days;        // the local dates that have messages, oldest first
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
  // Lays `fields` over a stored message (the changes feed reports it as
  // "updated"); defined with the message action routes.
  void updateMessage(qint64 messageId, const QJsonObject& fields);

  // ---- The conversation view's demo (demo_chat_seed.cpp) -------------------
  // Adds a direct chat, a group and a channel with some 300 messages over
  // the ten days up to `now` (Markdown, code, a table, mentions of Dana, a
  // thread, a poll, a call, a system line, a sticker, a picture, an edited
  // and a deleted message; a weekend with little traffic), the same for the
  // same `now` and local time zone. The server time moves to `now` (see
  // setServerTime), so what is posted afterwards comes after them. The run
  // command adds it; tests that want it call it.
  DemoConversationSet addConversationDemo(const QDateTime& now);

  // One message stored now (at the server time) with `extra` laid over the
  // usual fields (e.g. "mention_people", "type", "poll", "parent_message_id");
  // the members' sockets are told ("message.sent"), as for a post.
  qint64 addMessage(qint64 conversationId, qint64 author, const QString& body, const QJsonObject& extra = {});
  // Marks a message deleted (no body, no attachments).
  void deleteMessage(qint64 messageId);
  // Pushes "message.sent" {"id", "conversation_id"} to every member's
  // "private-chat.user.<id>" channel; posts through the routes do it too.
  void announce(qint64 messageId);
  QJsonObject message(qint64 messageId) const;  // empty when unknown
  // Toggles `userId`'s reaction with `emoji` (demo_chat_receipts.cpp).
  void react(qint64 messageId, qint64 userId, const QString& emoji);

  // Server time: the moment of the change counter 0 moves so that the
  // server time is now `at` (posts are stamped after it).
  void setServerTime(const QDateTime& at);
  // The server's clock (the wall clock unless set): scheduled sends are
  // checked against it and typing notices run out on it.
  void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

  // Read state. `setUnread` sets the conversation's "unread" and puts the
  // user's read position right before the newest `count` timeline messages.
  void setUnread(qint64 conversationId, qint64 userId, int count);
  qint64 lastRead(qint64 conversationId, qint64 userId) const;
  void setLastRead(qint64 conversationId, qint64 userId, qint64 messageId);
  void setLastReadReply(qint64 parentId, qint64 userId, qint64 replyId);
  // A read posted by the user (POST ".../read"): the read position moves to
  // the newest timeline message, and the post is kept for readsPosted().
  void recordRead(qint64 conversationId, qint64 userId);
  struct ReadPost {
    qint64 conversationId = 0;
    qint64 userId = 0;
    qint64 messageId = 0;  // the newest timeline message when it was posted
    friend bool operator==(const ReadPost&, const ReadPost&) = default;
  };
  // Every POST ".../read", in order.
  QList<ReadPost> readsPosted() const { return m_readsPosted; }
  // Ids acknowledged through ".../mentions/seen" by a user, in order.
  QList<qint64> mentionsSeen(qint64 userId) const { return m_mentionsSeen.value(userId); }
  // Unseen mentions of `userId` in a conversation, ascending.
  QList<qint64> unseenMentions(qint64 conversationId, qint64 userId) const;

  // Typing: shown in ".../live" to the other members. A POST ".../typing"
  // lasts six seconds; this one until switched off or the user posts.
  void setTyping(qint64 conversationId, qint64 userId, bool typing);

  // Scheduled sends; off: the routes answer 404 as a server without them.
  void setScheduledAvailable(bool available) { m_scheduledAvailable = available; }
  QList<QJsonObject> scheduled(qint64 conversationId) const;

  // The next `times` requests of that method and path (a pattern with {name}
  // segments or exact) get `status` {"message", "code"} instead of the route.
  void failNext(const QByteArray& method, const QString& path, int status = 500, const QString& code = {},
                int times = 1);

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
  // demo_chat_conversation.cpp
  Reply readStatus(const Request& request) const;
  Reply live(const Request& request) const;
  Reply mentionList(const Request& request) const;
  Reply markMentionsSeen(const Request& request);
  Reply typing(const Request& request);
  Reply memberCandidates(const Request& request) const;
  Reply memberList(const Request& request) const;
  Reply addMember(const Request& request);
  Reply firstOn(const Request& request) const;
  Reply editRoute(const Request& request);
  Reply deleteRoute(const Request& request);
  Reply scheduleRoute(const Request& request);
  Reply scheduledList(const Request& request) const;
  Reply cancelScheduled(const Request& request);
  friend void installDemoChatConversation(WorkspaceServer& server);
  // demo_chat_receipts.cpp
  Reply reactionDetail(const Request& request);
  Reply toggleReaction(const Request& request);
  friend void installDemoChatReceipts(WorkspaceServer& server);
  QJsonObject memberJson(const DemoConversation& c, qint64 userId) const;
  QString roleOf(const DemoConversation& c, qint64 userId) const;
  bool manages(const DemoConversation& c, qint64 userId) const;
  qint64 firstUnreadId(const DemoConversation& c, qint64 viewer) const;
  QJsonArray mentionPeople(const QJsonArray& picked) const;
  // The message as answered: picture links on this server's address.
  QJsonObject shown(const QJsonObject& message) const;
  QDateTime epoch() const { return m_epoch; }
  // More than 10,000 user-perceived characters, and the server's refusal.
  static bool longerThanAllowed(const QString& text);
  static Reply tooLongReply();
  // The conversation when `request`'s user may use it, else the refusal.
  const DemoConversation* readable(const Request& request, qint64 id, Reply* refusal) const;
  const DemoConversation* conversation(qint64 id) const;
  DemoConversation* conversation(qint64 id);
  StoredMessage* stored(qint64 id);
  const StoredMessage* stored(qint64 id) const;
  // The conversation's main timeline, ids ascending.
  QList<const StoredMessage*> timeline(qint64 conversationId) const;
  // Stores a message at a new server time and touches its conversation.
  // `createdAt` (UTC) stamps it at that moment instead of the server time.
  const QJsonObject& store(QJsonObject message, const QDateTime& createdAt = {});
  QString timeOf(qint64 counter) const;
  // The conversation as `viewer` sees it.
  QJsonObject conversationJson(const DemoConversation& c, qint64 viewer) const;
  Reply answered(const Reply& reply);

  WorkspaceServer* m_server;
  QList<DemoConversation> m_conversations;
  QList<StoredMessage> m_messages;  // in the order stored (ids ascending)
  IdempotentReplies m_replies;
  // Who reacted with which emoji, per message, in the order of first use;
  // taken from the message's own "reactions" on first use.
  QHash<qint64, QList<QPair<QString, QList<qint64>>>> m_reactions;
  QList<QPair<QString, QList<qint64>>>& reactionsOf(const StoredMessage& message);
  qint64 m_counter = 0;
  qint64 m_nextId = 1;
  QList<std::function<Reply(const Reply&)>> m_afterStore;
  QHash<qint64, QString> m_presence;
  QDateTime m_epoch;
  std::function<QDateTime()> m_now;
  QHash<QPair<qint64, qint64>, qint64> m_lastRead;       // (conversation, user) -> message
  QHash<QPair<qint64, qint64>, qint64> m_lastReadReply;  // (thread parent, user) -> reply
  QList<ReadPost> m_readsPosted;
  QHash<qint64, QList<qint64>> m_mentionsSeen;  // user -> message ids
  // (conversation, user) -> expiry on m_now in ms since the epoch; -1: never.
  QHash<QPair<qint64, qint64>, qint64> m_typing;
  bool m_scheduledAvailable = true;
  QList<QJsonObject> m_scheduled;  // with "conversation_id" and "user_id"
  qint64 m_nextScheduled = 1;
};

}  // namespace kivo::workspace
