// Demo chat: conversations, their messages and thread replies in one store
// that the inbox, the message lists, the changes feed and the posts share.
#include "workspace/demo_chat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>

#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_detail {

const char kChatObjectName[] = "kivo-demo-chat";
constexpr int kDefaultPage = 50;
constexpr int kLargestPage = 100;
constexpr int kLargestChanges = 100;
constexpr int kLongestBody = 10000;  // user-perceived characters

QDateTime demoChatEpoch() { return QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC); }

QJsonObject demoChatAuthor(const WorkspaceServer& server, qint64 userId) {
  const DemoUser* user = server.demo().user(userId);
  return {{QStringLiteral("id"), userId}, {QStringLiteral("name"), user ? user->name : QString()}};
}

Reply demoChatForbidden() { return Reply::error(403, QStringLiteral("This action is unauthorized.")); }
Reply demoChatNotFound() { return Reply::error(404, QStringLiteral("Not found.")); }

qint64 demoChatId(const QJsonObject& message) { return message.value(QStringLiteral("id")).toInteger(); }

bool demoChatOnTimeline(const QJsonObject& message) {
  return message.value(QStringLiteral("parent_message_id")).isNull() ||
         message.value(QStringLiteral("broadcast")).toBool();
}

// Inbox order: self notes first, then the latest message, then the highest id.
bool demoChatInboxBefore(const DemoConversation& a, const DemoConversation& b) {
  if (a.selfNote != b.selfNote) return a.selfNote;
  if (a.lastMessageAt != b.lastMessageAt) return a.lastMessageAt > b.lastMessageAt;
  return a.id > b.id;
}

}  // namespace demo_chat_detail

using namespace demo_chat_detail;

DemoChat::DemoChat(WorkspaceServer* server)
    : QObject(server), m_server(server), m_epoch(demoChatEpoch()), m_now([] { return QDateTime::currentDateTimeUtc(); }) {
  setObjectName(QString::fromLatin1(kChatObjectName));
  m_conversations = {
      {5, QStringLiteral("Notes to self"), {1}, true, QStringLiteral("2026-01-01 08:00:00"), 0, 0},
      {12, QStringLiteral("General"), {1, 2}, false, QString(), 2, 0},
      {14, QStringLiteral("Finance"), {2}, false, QStringLiteral("2026-01-03 10:00:00"), 0, 0},
      {16, QStringLiteral("Product"), {1, 2}, false, QString(), 0, 0},
  };
  m_presence = {{1, QStringLiteral("online")}, {2, QStringLiteral("away")}, {3, QStringLiteral("busy")}};
  m_conversations[1].topic = QStringLiteral("Announcements for everyone");
  m_conversations[3].topic = QStringLiteral("Roadmap and releases");
  auto seed = [&](qint64 id, qint64 conversationId, qint64 author, const QString& body) {
    m_nextId = id;
    store({{QStringLiteral("id"), id},
           {QStringLiteral("conversation_id"), conversationId},
           {QStringLiteral("parent_message_id"), QJsonValue::Null},
           {QStringLiteral("author"), demoChatAuthor(*server, author)},
           {QStringLiteral("type"), QStringLiteral("text")},
           {QStringLiteral("body"), body},
           {QStringLiteral("client_ref"), QJsonValue::Null},
           {QStringLiteral("urgent"), false},
           {QStringLiteral("broadcast"), false},
           {QStringLiteral("attachments"), QJsonArray{}},
           {QStringLiteral("reply_count"), 0}});
  };
  seed(7, 12, 2, QStringLiteral("Welcome to the demo workspace."));
  seed(8, 12, 1, QStringLiteral("Thanks, glad to be here."));
  m_nextId = 101;
  addMessages(16, 60);
}

DemoChat* DemoChat::of(WorkspaceServer& server) {
  return server.findChild<DemoChat*>(QString::fromLatin1(kChatObjectName), Qt::FindDirectChildrenOnly);
}

QString DemoChat::timeOf(qint64 counter) const {
  return m_epoch.addSecs(counter).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---- The data model ----------------------------------------------------------

void DemoChat::putConversation(const DemoConversation& conversation) {
  DemoConversation c = conversation;
  c.changedAt = ++m_counter;
  for (DemoConversation& existing : m_conversations) {
    if (existing.id == c.id) {
      existing = c;
      return;
    }
  }
  m_conversations.append(c);
}

void DemoChat::setPresence(qint64 userId, const QString& status) {
  if (status.isEmpty())
    m_presence.remove(userId);
  else
    m_presence.insert(userId, status);
}

void DemoChat::removeConversation(qint64 id) {
  m_conversations.removeIf([id](const DemoConversation& c) { return c.id == id; });
  m_messages.removeIf([id](const StoredMessage& m) {
    return m.message.value(QStringLiteral("conversation_id")).toInteger() == id;
  });
  ++m_counter;
}

const QJsonObject& DemoChat::store(QJsonObject message, const QDateTime& createdAt) {
  const qint64 at = ++m_counter;
  const QDateTime stamp = createdAt.isValid() ? createdAt.toUTC() : m_epoch.addSecs(at);
  message.insert(QStringLiteral("created_at"), stamp.toString(Qt::ISODateWithMs));
  const qint64 id = demoChatId(message);
  m_nextId = std::max(m_nextId, id + 1);
  const qint64 parentId = message.value(QStringLiteral("parent_message_id")).toInteger();
  if (parentId > 0) {
    if (StoredMessage* parent = stored(parentId)) {
      const qint64 count = parent->message.value(QStringLiteral("reply_count")).toInteger() + 1;
      parent->message.insert(QStringLiteral("reply_count"), count);
      // A parent that shows a thread summary keeps it current.
      if (parent->message.value(QStringLiteral("thread_summary")).isObject()) {
        QJsonObject summary = parent->message.value(QStringLiteral("thread_summary")).toObject();
        summary.insert(QStringLiteral("reply_count"), count);
        summary.insert(QStringLiteral("last_reply_at"), message.value(QStringLiteral("created_at")));
        QJsonArray participants = summary.value(QStringLiteral("participants")).toArray();
        const QString name = message.value(QStringLiteral("author")).toObject().value(QStringLiteral("name")).toString();
        bool listed = false;
        for (const QJsonValue& p : participants)
          listed = listed || p.toObject().value(QStringLiteral("name")).toString() == name;
        if (!listed)
          participants.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("avatar_url"), QJsonValue::Null}});
        summary.insert(QStringLiteral("participants"), participants);
        parent->message.insert(QStringLiteral("thread_summary"), summary);
      }
      parent->changedAt = at;
    }
  }
  if (DemoConversation* c = conversation(message.value(QStringLiteral("conversation_id")).toInteger())) {
    if (demoChatOnTimeline(message))
      c->lastMessageAt = createdAt.isValid() ? stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : timeOf(at);
    c->changedAt = at;
  }
  m_messages.append({std::move(message), 0});
  return m_messages.last().message;
}

qint64 DemoChat::addMessages(qint64 conversationId, int count, qint64 author) {
  qint64 id = 0;
  for (int i = 0; i < count; ++i) {
    id = m_nextId;
    store({{QStringLiteral("id"), id},
           {QStringLiteral("conversation_id"), conversationId},
           {QStringLiteral("parent_message_id"), QJsonValue::Null},
           {QStringLiteral("author"), demoChatAuthor(*m_server, author)},
           {QStringLiteral("type"), QStringLiteral("text")},
           {QStringLiteral("body"), QStringLiteral("Message %1").arg(id)},
           {QStringLiteral("client_ref"), QJsonValue::Null},
           {QStringLiteral("urgent"), false},
           {QStringLiteral("broadcast"), false},
           {QStringLiteral("attachments"), QJsonArray{}},
           {QStringLiteral("reply_count"), 0}});
  }
  return id;
}

void DemoChat::editMessage(qint64 messageId, const QString& body) {
  if (StoredMessage* m = stored(messageId)) {
    m->message.insert(QStringLiteral("body"), body);
    m->changedAt = ++m_counter;
  }
}

QList<QJsonObject> DemoChat::messages(qint64 conversationId) const {
  QList<QJsonObject> out;
  for (const StoredMessage& m : m_messages)
    if (m.message.value(QStringLiteral("conversation_id")).toInteger() == conversationId &&
        m.message.value(QStringLiteral("parent_message_id")).isNull())
      out.append(m.message);
  return out;
}

QList<QJsonObject> DemoChat::replies(qint64 parentId) const {
  QList<QJsonObject> out;
  for (const StoredMessage& m : m_messages)
    if (m.message.value(QStringLiteral("parent_message_id")).toInteger() == parentId) out.append(m.message);
  return out;
}

QList<QJsonObject> DemoChat::allMessages() const {
  QList<QJsonObject> out;
  for (const StoredMessage& m : m_messages) out.append(m.message);
  return out;
}

QList<QJsonObject> DemoChat::withClientRef(const QString& clientRef) const {
  QList<QJsonObject> out;
  for (const StoredMessage& m : m_messages)
    if (m.message.value(QStringLiteral("client_ref")).toString() == clientRef) out.append(m.message);
  return out;
}

void DemoChat::afterStore(std::function<Reply(const Reply&)> answer, int times) {
  for (int i = 0; i < times; ++i) m_afterStore.append(answer);
}

const DemoConversation* DemoChat::conversation(qint64 id) const {
  for (const DemoConversation& c : m_conversations)
    if (c.id == id) return &c;
  return nullptr;
}

DemoConversation* DemoChat::conversation(qint64 id) {
  for (DemoConversation& c : m_conversations)
    if (c.id == id) return &c;
  return nullptr;
}

DemoChat::StoredMessage* DemoChat::stored(qint64 id) {
  for (StoredMessage& m : m_messages)
    if (demoChatId(m.message) == id) return &m;
  return nullptr;
}

const DemoChat::StoredMessage* DemoChat::stored(qint64 id) const {
  for (const StoredMessage& m : m_messages)
    if (demoChatId(m.message) == id) return &m;
  return nullptr;
}

QList<const DemoChat::StoredMessage*> DemoChat::timeline(qint64 conversationId) const {
  QList<const StoredMessage*> out;
  for (const StoredMessage& m : m_messages)
    if (m.message.value(QStringLiteral("conversation_id")).toInteger() == conversationId &&
        demoChatOnTimeline(m.message))
      out.append(&m);
  std::stable_sort(out.begin(), out.end(),
                   [](const StoredMessage* a, const StoredMessage* b) { return demoChatId(a->message) < demoChatId(b->message); });
  return out;
}

const DemoConversation* DemoChat::readable(const Request& request, qint64 id, Reply* refusal) const {
  const DemoConversation* c = conversation(id);
  if (!c) {
    *refusal = demoChatNotFound();
    return nullptr;
  }
  if (!c->members.contains(request.userId)) {
    *refusal = demoChatForbidden();
    return nullptr;
  }
  return c;
}

// ---- Routes ------------------------------------------------------------------

QJsonObject DemoChat::conversationJson(const DemoConversation& c, qint64 viewer) const {
  QJsonObject out{{QStringLiteral("id"), c.id},
                  {QStringLiteral("title"), c.title},
                  {QStringLiteral("type"), c.selfNote ? QStringLiteral("direct") : c.type},
                  {QStringLiteral("topic"), c.topic},
                  {QStringLiteral("is_self_note"), c.selfNote},
                  {QStringLiteral("last_message_at"), c.lastMessageAt.isEmpty() ? QJsonValue() : QJsonValue(c.lastMessageAt)},
                  {QStringLiteral("unread"), c.unread},
                  {QStringLiteral("favorite"), c.favorite},
                  {QStringLiteral("muted"), c.muted},
                  {QStringLiteral("marked_unread"), c.markedUnread},
                  {QStringLiteral("mentions"), c.mentions},
                  {QStringLiteral("thread_unread"), c.threadUnread}};
  // What the conversation view reads: the viewer's role and rights, the
  // first unread message and the members with their read positions.
  const bool member = c.members.contains(viewer);
  const QString role = member ? roleOf(c, viewer) : QString();
  const bool leads = role == QLatin1String("owner") || role == QLatin1String("admin");
  out.insert(QStringLiteral("my_role"), role);
  out.insert(QStringLiteral("can_post"), member && (!c.postingRestricted || leads));
  out.insert(QStringLiteral("can_manage"), manages(c, viewer));
  out.insert(QStringLiteral("can_manage_members"),
             !c.selfNote && c.type != QLatin1String("direct") && manages(c, viewer));
  out.insert(QStringLiteral("default_reaction"),
             c.defaultReaction.isEmpty() ? QStringLiteral("\U0001F44D") : c.defaultReaction);
  out.insert(QStringLiteral("visibility"), !c.visibility.isEmpty()            ? c.visibility
                                           : c.type == QLatin1String("channel") ? QStringLiteral("open")
                                                                                : QStringLiteral("private"));
  out.insert(QStringLiteral("notify_level"), c.notifyLevel);
  out.insert(QStringLiteral("avatar_url"), QJsonValue::Null);
  const qint64 firstUnread = firstUnreadId(c, viewer);
  out.insert(QStringLiteral("first_unread_id"), firstUnread > 0 ? QJsonValue(firstUnread) : QJsonValue(QJsonValue::Null));
  QJsonArray members;
  for (qint64 m : c.members) members.append(memberJson(c, m));
  out.insert(QStringLiteral("members"), members);
  if (c.selfNote) {
    out.insert(QStringLiteral("peer_id"), viewer);
  } else if (c.type == QLatin1String("direct")) {
    qint64 peer = 0;
    for (qint64 member : c.members) {
      if (member != viewer) {
        peer = member;
        break;
      }
    }
    out.insert(QStringLiteral("peer_id"), peer);
  }
  return out;
}

Reply DemoChat::inbox(const Request& request) const {
  QList<DemoConversation> mine;
  for (const DemoConversation& c : m_conversations)
    if (c.members.contains(request.userId)) mine.append(c);
  std::stable_sort(mine.begin(), mine.end(), demoChatInboxBefore);
  const QString cursor = QStringLiteral("c%1").arg(m_counter);
  // The rail's chat badge reads the total; a delta carries it too, for the
  // conversations it leaves out count as well.
  qint64 unreadTotal = 0;
  qint64 mentionTotal = 0;
  qint64 threadTotal = 0;
  for (const DemoConversation& c : mine) {
    unreadTotal += c.unread;
    mentionTotal += c.mentions;
    threadTotal += c.threadUnread;
  }
  if (request.hasQuery(QStringLiteral("changed_since"))) {
    const QString since = request.query(QStringLiteral("changed_since"));
    bool ok = false;
    const qint64 sinceCounter = since.mid(1).toLongLong(&ok);
    if (!since.startsWith(QLatin1Char('c')) || !ok)
      return Reply::error(422, QStringLiteral("The cursor is not valid."), QStringLiteral("invalid_cursor"));
    QJsonArray changed;
    QJsonArray ids;
    for (const DemoConversation& c : mine) {
      ids.append(c.id);
      if (c.changedAt > sinceCounter) changed.append(conversationJson(c, request.userId));
    }
    return Reply::json(QJsonObject{{QStringLiteral("conversations"), changed},
                                   {QStringLiteral("ids"), ids},
                                   {QStringLiteral("delta"), true},
                                   {QStringLiteral("cursor"), cursor},
                                   {QStringLiteral("unread_total"), unreadTotal},
                                   {QStringLiteral("mention_total"), mentionTotal},
                                   {QStringLiteral("thread_unread_total"), threadTotal}});
  }
  QJsonArray all;
  for (const DemoConversation& c : mine) all.append(conversationJson(c, request.userId));
  return Reply::json(QJsonObject{{QStringLiteral("conversations"), all},
                                 {QStringLiteral("cursor"), cursor},
                                 {QStringLiteral("unread_total"), unreadTotal},
                                 {QStringLiteral("mention_total"), mentionTotal},
                                 {QStringLiteral("thread_unread_total"), threadTotal}});
}

Reply DemoChat::showConversation(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  QJsonObject shown = conversationJson(*c, request.userId);
  if (c->shownWithoutId) shown.insert(QStringLiteral("id"), 0);
  return Reply::json(QJsonObject{{QStringLiteral("conversation"), shown}});
}

Reply DemoChat::listMessages(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  const QList<const StoredMessage*> list = timeline(c->id);
  int limit = kDefaultPage;
  if (request.hasQuery(QStringLiteral("limit"))) {
    bool ok = false;
    limit = request.query(QStringLiteral("limit")).toInt(&ok);
    if (!ok) return Reply::error(422, QStringLiteral("The limit must be an integer."), QStringLiteral("invalid_limit"));
    limit = std::clamp(limit, 1, kLargestPage);
  }
  // The message id of "around", "before" or "after"; the first one given wins.
  qint64 at = 0;
  QString mode;
  for (const char* name : {"around", "before", "after"}) {
    const QString key = QString::fromLatin1(name);
    if (!request.hasQuery(key)) continue;
    bool ok = false;
    at = request.query(key).toLongLong(&ok);
    if (!ok || at < 0)
      return Reply::error(422, QStringLiteral("The %1 id must be a message id.").arg(key), QStringLiteral("invalid_id"));
    mode = key;
    break;
  }
  // The page is list[from, to); "has_more": older messages exist before it.
  qsizetype from = 0;
  qsizetype to = 0;
  if (mode == QLatin1String("around")) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
      if (demoChatId(list[i]->message) == at) index = i;
    const StoredMessage* anchor = index >= 0 ? list[index] : stored(at);
    const bool here = anchor && anchor->message.value(QStringLiteral("conversation_id")).toInteger() == c->id;
    if (here && anchor->message.value(QStringLiteral("deleted")).toBool())
      return Reply::error(404, QStringLiteral("The message was deleted."), QStringLiteral("message_deleted"));
    if (index < 0)
      return Reply::error(404, QStringLiteral("The message is not available."), QStringLiteral("message_unavailable"));
    // Half a page before the anchor, the rest after it; a page that runs
    // past either end takes more from the other side.
    from = std::max<qsizetype>(0, index - limit / 2);
    to = std::min<qsizetype>(list.size(), from + limit);
    from = std::max<qsizetype>(0, to - limit);
  } else if (mode == QLatin1String("before")) {
    to = 0;
    while (to < list.size() && demoChatId(list[to]->message) < at) ++to;
    from = std::max<qsizetype>(0, to - limit);
  } else if (mode == QLatin1String("after")) {
    from = 0;
    while (from < list.size() && demoChatId(list[from]->message) <= at) ++from;
    to = std::min<qsizetype>(list.size(), from + limit);
  } else {
    to = list.size();
    from = std::max<qsizetype>(0, list.size() - limit);
  }
  QJsonArray out;
  for (qsizetype i = from; i < to; ++i) out.append(shown(list[i]->message));
  return Reply::json(QJsonObject{{QStringLiteral("messages"), out}, {QStringLiteral("has_more"), from > 0}});
}

Reply DemoChat::changes(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  const qint64 after = request.query(QStringLiteral("after")).toLongLong();
  const QString since = request.query(QStringLiteral("since"));
  QJsonArray fresh;
  QJsonArray updated;
  bool hasMore = false;
  for (const StoredMessage* m : timeline(c->id)) {
    if (demoChatId(m->message) > after) {
      if (fresh.size() < kLargestChanges)
        fresh.append(shown(m->message));
      else
        hasMore = true;
    } else if (m->changedAt > 0 && timeOf(m->changedAt) >= since) {
      updated.append(shown(m->message));
    }
  }
  return Reply::json(QJsonObject{{QStringLiteral("messages"), fresh},
                                 {QStringLiteral("updated"), updated},
                                 {QStringLiteral("touched_at"), serverTime()},
                                 {QStringLiteral("has_more"), hasMore}});
}

Reply DemoChat::answered(const Reply& reply) {
  if (m_afterStore.isEmpty()) return reply;
  const auto answer = m_afterStore.takeFirst();
  return answer(reply);
}

Reply DemoChat::post(const Request& request, qint64 conversationId, qint64 parentId) {
  // Messages and replies share their keys.
  const Reply reply = m_replies.answer(
      request, [&] { return storeMessage(request, conversationId, parentId); }, QStringLiteral("chat-post"));
  // Stored (or replayed) posts only: a refusal stored nothing.
  return reply.status == 201 ? answered(reply) : reply;
}

Reply DemoChat::storeMessage(const Request& request, qint64 conversationId, qint64 parentId) {
  Reply refusal;
  if (!readable(request, conversationId, &refusal)) return refusal;

  const QJsonObject body = request.json();
  const QString text = body.value(QStringLiteral("body")).toString().trimmed();
  const QJsonArray attachments = body.value(QStringLiteral("attachments")).toArray();
  if (text.isEmpty() && attachments.isEmpty()) {
    const QString message = QStringLiteral("The body field is required.");
    return Reply::error(422, message, {}, {{QStringLiteral("body"), QJsonArray{message}}});
  }
  if (longerThanAllowed(text)) return tooLongReply();

  const bool reply = parentId > 0;
  QJsonObject message{
      {QStringLiteral("id"), m_nextId},
      {QStringLiteral("conversation_id"), conversationId},
      {QStringLiteral("parent_message_id"), reply ? QJsonValue(parentId) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("author"), demoChatAuthor(*m_server, request.userId)},
      {QStringLiteral("type"), QStringLiteral("text")},
      {QStringLiteral("body"), text},
      {QStringLiteral("client_ref"), body.contains(QStringLiteral("client_ref"))
                                         ? body.value(QStringLiteral("client_ref"))
                                         : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("urgent"), !reply && body.value(QStringLiteral("urgent")).toBool()},
      {QStringLiteral("broadcast"), reply && body.value(QStringLiteral("broadcast")).toBool()},
      {QStringLiteral("picked"), body.value(QStringLiteral("picked")).toArray()},
      {QStringLiteral("attachments"), attachments},
      {QStringLiteral("reply_count"), 0},
  };
  message.insert(QStringLiteral("is_urgent"), message.value(QStringLiteral("urgent")));
  message.insert(QStringLiteral("mention_people"), mentionPeople(body.value(QStringLiteral("picked")).toArray()));
  message.insert(QStringLiteral("mentions_all"), text.contains(QStringLiteral("@everyone")));
  message.insert(QStringLiteral("edited_at"), QJsonValue::Null);
  message.insert(QStringLiteral("deleted"), false);
  message.insert(QStringLiteral("reactions"), QJsonArray{});
  if (body.contains(QStringLiteral("quoted_id"))) {
    const qint64 quotedId = body.value(QStringLiteral("quoted_id")).toInteger();
    message.insert(QStringLiteral("quoted_id"), body.value(QStringLiteral("quoted_id")));
    // Only a message of the same conversation can be quoted; another one is
    // left out rather than shown to people who may not read it.
    const StoredMessage* quoted = stored(quotedId);
    if (quoted && quoted->message.value(QStringLiteral("conversation_id")).toInteger() == conversationId)
      message.insert(QStringLiteral("quoted"), QJsonObject{{QStringLiteral("id"), quotedId},
                                                           {QStringLiteral("author"), quoted->message.value(QStringLiteral("author"))},
                                                           {QStringLiteral("body"), quoted->message.value(QStringLiteral("body"))},
                                                           {QStringLiteral("deleted"), quoted->message.value(QStringLiteral("deleted"))}});
  }
  m_typing.remove({conversationId, request.userId});
  const QJsonObject& kept = store(std::move(message));
  const qint64 keptId = demoChatId(kept);
  announce(keptId);
  return Reply::json(201, QJsonObject{{QStringLiteral("message"), shown(kept)}});
}

Reply DemoChat::thread(const Request& request) const {
  const StoredMessage* parent = stored(request.paramInt(QStringLiteral("id")));
  if (!parent) return demoChatNotFound();
  Reply refusal;
  const DemoConversation* c =
      readable(request, parent->message.value(QStringLiteral("conversation_id")).toInteger(), &refusal);
  if (!c) return refusal;
  // A reply answers as its own "parent" (with its "parent_message_id"), so
  // a client can find the thread of any message it is asked to open.
  QJsonArray replies;
  QJsonArray readers;
  if (parent->message.value(QStringLiteral("parent_message_id")).isNull()) {
    const qint64 parentId = demoChatId(parent->message);
    for (const QJsonObject& m : this->replies(parentId)) replies.append(shown(m));
    for (qint64 member : c->members) {
      QJsonObject reader = memberJson(*c, member);
      reader.insert(QStringLiteral("last_read_reply_id"), m_lastReadReply.value({parentId, member}));
      readers.append(reader);
    }
  }
  return Reply::json(200, QJsonObject{{QStringLiteral("parent"), shown(parent->message)},
                                      {QStringLiteral("replies"), replies},
                                      {QStringLiteral("readers"), readers}});
}

bool DemoChat::longerThanAllowed(const QString& text) {
  // User-perceived characters: an emoji with its modifiers counts once.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) {
    if (++count > kLongestBody) return true;
  }
  return false;
}

Reply DemoChat::tooLongReply() {
  const QString message = QStringLiteral("The body may not be greater than 10000 characters.");
  return Reply::error(422, message, QStringLiteral("too_long"), {{QStringLiteral("body"), QJsonArray{message}}});
}

QString DemoChat::roleOf(const DemoConversation& c, qint64 userId) const {
  if (!c.members.contains(userId)) return {};
  const QString role = c.roles.value(userId);
  return role.isEmpty() ? QStringLiteral("member") : role;
}

bool DemoChat::manages(const DemoConversation& c, qint64 userId) const {
  const QString role = roleOf(c, userId);
  return role == QLatin1String("owner") || role == QLatin1String("admin");
}

QJsonObject DemoChat::memberJson(const DemoConversation& c, qint64 userId) const {
  const DemoUser* user = m_server->demo().user(userId);
  return {{QStringLiteral("user_id"), userId},
          {QStringLiteral("name"), user ? user->name : QString()},
          {QStringLiteral("avatar_url"), QJsonValue::Null},
          {QStringLiteral("avatar_hue"), int((userId * 67) % 360)},
          {QStringLiteral("role"), roleOf(c, userId)},
          {QStringLiteral("last_read_message_id"), lastRead(c.id, userId)}};
}

qint64 DemoChat::lastRead(qint64 conversationId, qint64 userId) const {
  return m_lastRead.value({conversationId, userId});
}

qint64 DemoChat::firstUnreadId(const DemoConversation& c, qint64 viewer) const {
  if (c.unread <= 0) return 0;
  const QList<const StoredMessage*> list = timeline(c.id);
  if (m_lastRead.contains({c.id, viewer})) {
    const qint64 read = m_lastRead.value({c.id, viewer});
    for (const StoredMessage* m : list)
      if (demoChatId(m->message) > read) return demoChatId(m->message);
    return 0;
  }
  // No read position: the newest `unread` messages are the unread ones.
  const qsizetype index = list.size() - c.unread;
  return index >= 0 && index < list.size() ? demoChatId(list[index]->message) : 0;
}

QJsonArray DemoChat::mentionPeople(const QJsonArray& picked) const {
  QJsonArray out;
  for (const QJsonValue& v : picked) {
    const qint64 id = v.toInteger();
    if (const DemoUser* user = m_server->demo().user(id))
      out.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), user->name}});
  }
  return out;
}

QJsonObject DemoChat::shown(const QJsonObject& message) const {
  // Pictures are stored as "/storage/..." paths; the client gets them on
  // this server's address, which is known only once it listens.
  const auto absolute = [this](QJsonObject o, const QString& key) {
    const QString url = o.value(key).toString();
    if (url.startsWith(QLatin1Char('/'))) o.insert(key, m_server->baseUrl().toString() + url);
    return o;
  };
  QJsonObject out = message;
  const QJsonArray attachments = message.value(QStringLiteral("attachments")).toArray();
  if (!attachments.isEmpty()) {
    QJsonArray fixed;
    for (const QJsonValue& a : attachments)
      fixed.append(absolute(absolute(a.toObject(), QStringLiteral("url")), QStringLiteral("thumbnail_url")));
    out.insert(QStringLiteral("attachments"), fixed);
  }
  if (message.value(QStringLiteral("sticker")).isObject())
    out.insert(QStringLiteral("sticker"), absolute(message.value(QStringLiteral("sticker")).toObject(), QStringLiteral("url")));
  return out;
}

void installDemoChat(WorkspaceServer& server) {
  DemoChat* existing = DemoChat::of(server);
  const QPointer<DemoChat> chat(existing ? existing : new DemoChat(&server));
  auto gone = [] { return Reply::error(503, QStringLiteral("Chat is not available.")); };
  server.route("GET", QStringLiteral("/api/v1/chat/conversations"),
               [chat, gone](const Request& r) { return chat ? chat->inbox(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/chat/conversations/{id}"),
               [chat, gone](const Request& r) { return chat ? chat->showConversation(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/chat/conversations/{id}/messages"),
               [chat, gone](const Request& r) { return chat ? chat->listMessages(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/chat/conversations/{id}/changes"),
               [chat, gone](const Request& r) { return chat ? chat->changes(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/chat/conversations/{id}/messages"), [chat, gone](const Request& r) {
    return chat ? chat->post(r, r.paramInt(QStringLiteral("id")), 0) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/chat/messages/{id}/replies"), [chat, gone](const Request& r) {
    if (!chat) return gone();
    // A reply goes to the conversation of its top-level parent; an unknown
    // parent (or a reply as parent) leaves none, which answers 404 unless the
    // key was seen before.
    const auto* parent = chat->stored(r.paramInt(QStringLiteral("id")));
    const qint64 conversationId =
        parent && parent->message.value(QStringLiteral("parent_message_id")).isNull()
            ? parent->message.value(QStringLiteral("conversation_id")).toInteger()
            : 0;
    return chat->post(r, conversationId, r.paramInt(QStringLiteral("id")));
  });
  server.route("GET", QStringLiteral("/api/v1/chat/messages/{id}/thread"),
               [chat, gone](const Request& r) { return chat ? chat->thread(r) : gone(); });
}

}  // namespace kivo::workspace
