// Demo chat: conversation messages and thread replies, with posts that honour
// "Idempotency-Key".
#include "workspace/demo_chat.h"

#include <QDateTime>
#include <QJsonArray>

#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace {

QString demoChatTime(int minutesAfterNine) {
  return QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)
      .addSecs(qint64(minutesAfterNine) * 60)
      .toString(Qt::ISODateWithMs);
}

QJsonObject demoChatAuthor(const WorkspaceServer& server, qint64 userId) {
  const DemoUser* user = server.demo().user(userId);
  return {{QStringLiteral("id"), userId},
          {QStringLiteral("name"), user ? user->name : QString()}};
}

Reply demoChatForbidden() { return Reply::error(403, QStringLiteral("This action is unauthorized.")); }

}  // namespace

DemoChat::DemoChat(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QStringLiteral("kivo-demo-chat"));
  m_conversations = {{12, QStringLiteral("General"), {1, 2}}, {14, QStringLiteral("Finance"), {2}}};
  auto seed = [&](qint64 id, qint64 author, const QString& body, int minute) {
    m_messages.append({{QStringLiteral("id"), id},
                       {QStringLiteral("conversation_id"), 12},
                       {QStringLiteral("parent_message_id"), QJsonValue::Null},
                       {QStringLiteral("author"), demoChatAuthor(*server, author)},
                       {QStringLiteral("type"), QStringLiteral("text")},
                       {QStringLiteral("body"), body},
                       {QStringLiteral("created_at"), demoChatTime(minute)},
                       {QStringLiteral("client_ref"), QJsonValue::Null},
                       {QStringLiteral("urgent"), false},
                       {QStringLiteral("broadcast"), false},
                       {QStringLiteral("attachments"), QJsonArray{}},
                       {QStringLiteral("reply_count"), 0}});
  };
  seed(7, 2, QStringLiteral("Welcome to the demo workspace."), 0);
  seed(8, 1, QStringLiteral("Thanks, glad to be here."), 2);
}

DemoChat* DemoChat::of(WorkspaceServer& server) {
  return server.findChild<DemoChat*>(QString(), Qt::FindDirectChildrenOnly);
}

QList<QJsonObject> DemoChat::messages(qint64 conversationId) const {
  QList<QJsonObject> out;
  for (const QJsonObject& m : m_messages)
    if (m.value(QStringLiteral("conversation_id")).toInteger() == conversationId &&
        m.value(QStringLiteral("parent_message_id")).isNull())
      out.append(m);
  return out;
}

QList<QJsonObject> DemoChat::replies(qint64 parentId) const {
  QList<QJsonObject> out;
  for (const QJsonObject& m : m_messages)
    if (m.value(QStringLiteral("parent_message_id")).toInteger() == parentId) out.append(m);
  return out;
}

QList<QJsonObject> DemoChat::withClientRef(const QString& clientRef) const {
  QList<QJsonObject> out;
  for (const QJsonObject& m : m_messages)
    if (m.value(QStringLiteral("client_ref")).toString() == clientRef) out.append(m);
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

QJsonObject* DemoChat::message(qint64 id) {
  for (QJsonObject& m : m_messages)
    if (m.value(QStringLiteral("id")).toInteger() == id) return &m;
  return nullptr;
}

Reply DemoChat::answered(const Reply& reply) {
  if (m_afterStore.isEmpty()) return reply;
  const auto answer = m_afterStore.takeFirst();
  return answer(reply);
}

Reply DemoChat::post(const Request& request, qint64 conversationId, qint64 parentId) {
  const QByteArray key = request.header("Idempotency-Key");
  const QString idempotency = QString::number(request.userId) + QLatin1Char('\n') + QString::fromUtf8(key);
  if (!key.isEmpty()) {
    const auto it = m_idempotency.constFind(idempotency);
    if (it != m_idempotency.cend()) {
      if (const QJsonObject* stored = message(*it))
        return answered(Reply::json(201, QJsonObject{{QStringLiteral("message"), *stored}})
                            .withHeader("Idempotent-Replayed", "true"));
    }
  }

  const DemoConversation* c = conversation(conversationId);
  if (!c) return Reply::error(404, QStringLiteral("Not found."));
  if (!c->members.contains(request.userId)) return demoChatForbidden();

  const QJsonObject body = request.json();
  const QString text = body.value(QStringLiteral("body")).toString().trimmed();
  const QJsonArray attachments = body.value(QStringLiteral("attachments")).toArray();
  if (text.isEmpty() && attachments.isEmpty()) {
    const QString message = QStringLiteral("The body field is required.");
    return Reply::error(422, message, {}, {{QStringLiteral("body"), QJsonArray{message}}});
  }

  const qint64 id = m_nextId++;
  const bool reply = parentId > 0;
  QJsonObject stored{
      {QStringLiteral("id"), id},
      {QStringLiteral("conversation_id"), conversationId},
      {QStringLiteral("parent_message_id"), reply ? QJsonValue(parentId) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("author"), demoChatAuthor(*m_server, request.userId)},
      {QStringLiteral("type"), QStringLiteral("text")},
      {QStringLiteral("body"), text},
      {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
      {QStringLiteral("client_ref"), body.contains(QStringLiteral("client_ref"))
                                         ? body.value(QStringLiteral("client_ref"))
                                         : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("urgent"), !reply && body.value(QStringLiteral("urgent")).toBool()},
      {QStringLiteral("broadcast"), reply && body.value(QStringLiteral("broadcast")).toBool()},
      {QStringLiteral("picked"), body.value(QStringLiteral("picked")).toArray()},
      {QStringLiteral("attachments"), attachments},
      {QStringLiteral("reply_count"), 0},
  };
  if (body.contains(QStringLiteral("quoted_id")))
    stored.insert(QStringLiteral("quoted_id"), body.value(QStringLiteral("quoted_id")));
  m_messages.append(stored);
  if (reply) {
    QJsonObject* parent = message(parentId);
    parent->insert(QStringLiteral("reply_count"), parent->value(QStringLiteral("reply_count")).toInteger() + 1);
  }
  if (!key.isEmpty()) m_idempotency.insert(idempotency, id);
  return answered(Reply::json(201, QJsonObject{{QStringLiteral("message"), stored}}));
}

Reply DemoChat::listMessages(const Request& request) {
  const DemoConversation* c = conversation(request.paramInt(QStringLiteral("id")));
  if (!c) return Reply::error(404, QStringLiteral("Not found."));
  if (!c->members.contains(request.userId)) return demoChatForbidden();
  // The main timeline: top-level messages and the replies also sent to it.
  QJsonArray out;
  for (const QJsonObject& m : std::as_const(m_messages)) {
    if (m.value(QStringLiteral("conversation_id")).toInteger() != c->id) continue;
    if (m.value(QStringLiteral("parent_message_id")).isNull() || m.value(QStringLiteral("broadcast")).toBool())
      out.append(m);
  }
  return Reply::json(200, QJsonObject{{QStringLiteral("messages"), out}, {QStringLiteral("has_more"), false}});
}

Reply DemoChat::thread(const Request& request) {
  const QJsonObject* parent = message(request.paramInt(QStringLiteral("id")));
  if (!parent || !parent->value(QStringLiteral("parent_message_id")).isNull())
    return Reply::error(404, QStringLiteral("Not found."));
  const DemoConversation* c = conversation(parent->value(QStringLiteral("conversation_id")).toInteger());
  if (!c || !c->members.contains(request.userId)) return demoChatForbidden();
  QJsonArray replies;
  for (const QJsonObject& m : this->replies(parent->value(QStringLiteral("id")).toInteger())) replies.append(m);
  return Reply::json(200, QJsonObject{{QStringLiteral("parent"), *parent},
                                      {QStringLiteral("replies"), replies},
                                      {QStringLiteral("readers"), QJsonArray{}}});
}

void installDemoChat(WorkspaceServer& server) {
  DemoChat* chat = new DemoChat(&server);
  const QPointer<DemoChat> guard(chat);
  server.route("POST", QStringLiteral("/api/v1/chat/conversations/{id}/messages"), [guard](const Request& request) {
    if (!guard) return Reply::error(404, QStringLiteral("Not found."));
    return guard->post(request, request.paramInt(QStringLiteral("id")), 0);
  });
  server.route("POST", QStringLiteral("/api/v1/chat/messages/{id}/replies"), [guard](const Request& request) {
    if (!guard) return Reply::error(404, QStringLiteral("Not found."));
    // A reply goes to the conversation of its top-level parent; an unknown
    // parent (or a reply as parent) leaves none, which answers 404 unless the
    // key was seen before.
    const QJsonObject* parent = guard->message(request.paramInt(QStringLiteral("id")));
    const qint64 conversationId =
        parent && parent->value(QStringLiteral("parent_message_id")).isNull()
            ? parent->value(QStringLiteral("conversation_id")).toInteger()
            : 0;
    return guard->post(request, conversationId, request.paramInt(QStringLiteral("id")));
  });
  server.route("GET", QStringLiteral("/api/v1/chat/conversations/{id}/messages"), [guard](const Request& request) {
    if (!guard) return Reply::error(404, QStringLiteral("Not found."));
    return guard->listMessages(request);
  });
  server.route("GET", QStringLiteral("/api/v1/chat/messages/{id}/thread"), [guard](const Request& request) {
    if (!guard) return Reply::error(404, QStringLiteral("Not found."));
    return guard->thread(request);
  });
}

}  // namespace kivo::workspace
