#include "workspace/demo_chat_inbox.h"

#include <QDateTime>
#include <QJsonArray>

#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_inbox_detail {
const char kInboxObjectName[] = "kivo-demo-chat-inbox";
}

DemoChatInbox::DemoChatInbox(WorkspaceServer* server) : QObject(server) {
  setObjectName(QString::fromLatin1(demo_chat_inbox_detail::kInboxObjectName));
  putConversation({5, QStringLiteral("Notes to self"), true, QStringLiteral("2026-01-01 08:00:00"), 0, 0});
  putConversation({12, QStringLiteral("General"), false, QStringLiteral("2026-01-04 17:30:00"), 2, 0});
  putConversation({14, QStringLiteral("Finance"), false, QStringLiteral("2026-01-03 10:00:00"), 0, 0});
  addMessages(12, 60, 101);
  addMessages(14, 3, 201);
}

DemoChatInbox* DemoChatInbox::of(WorkspaceServer& server) {
  return server.findChild<DemoChatInbox*>(QString::fromLatin1(demo_chat_inbox_detail::kInboxObjectName),
                                          Qt::FindDirectChildrenOnly);
}

QString DemoChatInbox::timeOf(qint64 counter) const {
  return QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC).addSecs(counter).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DemoChatInbox::serverTime() const { return timeOf(m_counter); }

void DemoChatInbox::putConversation(const DemoInboxConversation& conversation) {
  DemoInboxConversation c = conversation;
  c.changedAt = ++m_counter;
  for (DemoInboxConversation& existing : m_conversations) {
    if (existing.id == c.id) {
      existing = c;
      return;
    }
  }
  m_conversations.append(c);
}

void DemoChatInbox::removeConversation(qint64 id) {
  m_conversations.removeIf([id](const DemoInboxConversation& c) { return c.id == id; });
  ++m_counter;
}

qint64 DemoChatInbox::addMessages(qint64 conversationId, int count, qint64 firstId) {
  QList<StoredMessage>& list = m_messages[conversationId];
  qint64 id = firstId > 0 ? firstId - 1 : (list.isEmpty() ? 0 : list.last().message.value(QStringLiteral("id")).toInteger());
  for (int i = 0; i < count; ++i) {
    ++id;
    const qint64 at = ++m_counter;
    list.append({QJsonObject{{QStringLiteral("id"), id},
                             {QStringLiteral("conversation_id"), conversationId},
                             {QStringLiteral("body"), QStringLiteral("Message %1").arg(id)},
                             {QStringLiteral("created_at"), timeOf(at)}},
                 at});
  }
  for (DemoInboxConversation& c : m_conversations) {
    if (c.id == conversationId) {
      c.lastMessageAt = timeOf(m_counter);
      c.changedAt = m_counter;
    }
  }
  return id;
}

void DemoChatInbox::editMessage(qint64 conversationId, qint64 messageId, const QString& body) {
  for (StoredMessage& m : m_messages[conversationId]) {
    if (m.message.value(QStringLiteral("id")).toInteger() == messageId) {
      m.message.insert(QStringLiteral("body"), body);
      m.changedAt = ++m_counter;
    }
  }
}

QList<QJsonObject> DemoChatInbox::messages(qint64 conversationId) const {
  QList<QJsonObject> out;
  for (const StoredMessage& m : m_messages.value(conversationId)) out.append(m.message);
  return out;
}

QJsonObject DemoChatInbox::conversationJson(const DemoInboxConversation& c) const {
  return {{QStringLiteral("id"), c.id},
          {QStringLiteral("title"), c.title},
          {QStringLiteral("is_self_note"), c.selfNote},
          {QStringLiteral("last_message_at"), c.lastMessageAt},
          {QStringLiteral("unread"), c.unread}};
}

Reply DemoChatInbox::inbox(const Request& request) const {
  const QString cursor = QStringLiteral("c%1").arg(m_counter);
  if (request.hasQuery(QStringLiteral("changed_since"))) {
    const QString since = request.query(QStringLiteral("changed_since"));
    bool ok = false;
    const qint64 sinceCounter = since.mid(1).toLongLong(&ok);
    if (!since.startsWith(QLatin1Char('c')) || !ok)
      return Reply::error(422, QStringLiteral("The cursor is not valid."), QStringLiteral("invalid_cursor"));
    QJsonArray changed;
    QJsonArray ids;
    for (const DemoInboxConversation& c : m_conversations) {
      ids.append(c.id);
      if (c.changedAt > sinceCounter) changed.append(conversationJson(c));
    }
    return Reply::json(QJsonObject{{QStringLiteral("conversations"), changed},
                                   {QStringLiteral("ids"), ids},
                                   {QStringLiteral("delta"), true},
                                   {QStringLiteral("cursor"), cursor}});
  }
  QJsonArray all;
  for (const DemoInboxConversation& c : m_conversations) all.append(conversationJson(c));
  return Reply::json(QJsonObject{{QStringLiteral("conversations"), all}, {QStringLiteral("cursor"), cursor}});
}

Reply DemoChatInbox::listMessages(const Request& request) const {
  const qint64 id = request.paramInt(QStringLiteral("id"));
  if (!m_messages.contains(id)) return Reply::error(404, QStringLiteral("Not found."));
  const QList<StoredMessage>& list = m_messages[id];
  const int limit = request.hasQuery(QStringLiteral("limit")) ? request.query(QStringLiteral("limit")).toInt() : 50;
  QJsonArray out;
  bool hasMore = false;
  if (request.hasQuery(QStringLiteral("after"))) {
    const qint64 after = request.query(QStringLiteral("after")).toLongLong();
    for (const StoredMessage& m : list) {
      if (m.message.value(QStringLiteral("id")).toInteger() <= after) continue;
      if (out.size() >= limit) break;
      out.append(m.message);
    }
    hasMore = list.size() > 0 && list.first().message.value(QStringLiteral("id")).toInteger() <= after;
  } else {
    const qsizetype from = std::max<qsizetype>(0, list.size() - limit);
    for (qsizetype i = from; i < list.size(); ++i) out.append(list[i].message);
    hasMore = from > 0;
  }
  return Reply::json(QJsonObject{{QStringLiteral("messages"), out}, {QStringLiteral("has_more"), hasMore}});
}

Reply DemoChatInbox::changes(const Request& request) const {
  const qint64 id = request.paramInt(QStringLiteral("id"));
  if (!m_messages.contains(id)) return Reply::error(404, QStringLiteral("Not found."));
  const qint64 after = request.query(QStringLiteral("after")).toLongLong();
  const QString since = request.query(QStringLiteral("since"));
  QJsonArray fresh;
  QJsonArray updated;
  for (const StoredMessage& m : m_messages[id]) {
    const qint64 mid = m.message.value(QStringLiteral("id")).toInteger();
    if (mid > after)
      fresh.append(m.message);
    else if (timeOf(m.changedAt) >= since && m.message.value(QStringLiteral("created_at")).toString() != timeOf(m.changedAt))
      updated.append(m.message);
  }
  const bool hasMore = fresh.size() > 100;
  while (fresh.size() > 100) fresh.removeLast();
  return Reply::json(QJsonObject{{QStringLiteral("messages"), fresh},
                                 {QStringLiteral("updated"), updated},
                                 {QStringLiteral("touched_at"), serverTime()},
                                 {QStringLiteral("has_more"), hasMore}});
}

void installDemoChatInbox(WorkspaceServer& server) {
  DemoChatInbox* existing = DemoChatInbox::of(server);
  DemoChatInbox* inbox = existing ? existing : new DemoChatInbox(&server);
  QPointer<DemoChatInbox> guard(inbox);
  auto gone = [] { return Reply::error(503, QStringLiteral("Chat is not available.")); };
  server.route("GET", QStringLiteral("/api/v1/chat/conversations"),
               [guard, gone](const Request& r) { return guard ? guard->inbox(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/chat/conversations/{id}/messages"),
               [guard, gone](const Request& r) { return guard ? guard->listMessages(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/chat/conversations/{id}/changes"),
               [guard, gone](const Request& r) { return guard ? guard->changes(r) : gone(); });
}

}  // namespace kivo::workspace
