// The demo chat's routes of the conversation view (installDemoChatConversation,
// demo_chat.h lists them): read status, live state, mentions, typing, members,
// the date jump, message edits and deletions, and scheduled sends.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_conversation_detail {

constexpr qint64 kTypingLastsMs = 6000;
constexpr int kMostCandidates = 20;

Reply demoConversationOk() { return Reply::json(QJsonObject{{QStringLiteral("ok"), true}}); }
Reply demoConversationForbidden() { return Reply::error(403, QStringLiteral("This action is unauthorized.")); }
Reply demoConversationNotFound() { return Reply::error(404, QStringLiteral("Not found.")); }
Reply demoConversationInvalid(const QString& field, const QString& message) {
  return Reply::error(422, message, {}, {{field, QJsonArray{message}}});
}

qint64 demoConversationMessageId(const QJsonObject& message) { return message.value(QStringLiteral("id")).toInteger(); }

}  // namespace demo_chat_conversation_detail

// ---- Data helpers ----------------------------------------------------------

void DemoChat::recordRead(qint64 conversationId, qint64 userId) {
  const QList<const StoredMessage*> list = timeline(conversationId);
  const qint64 newest = list.isEmpty() ? 0 : list.last()->message.value(QStringLiteral("id")).toInteger();
  m_readsPosted.append({conversationId, userId, newest});
  // A read position only moves forwards.
  if (newest > m_lastRead.value({conversationId, userId})) m_lastRead.insert({conversationId, userId}, newest);
}

void DemoChat::setLastRead(qint64 conversationId, qint64 userId, qint64 messageId) {
  m_lastRead.insert({conversationId, userId}, messageId);
  if (DemoConversation* c = conversation(conversationId)) c->changedAt = ++m_counter;
}

void DemoChat::setLastReadReply(qint64 parentId, qint64 userId, qint64 replyId) {
  m_lastReadReply.insert({parentId, userId}, replyId);
}

void DemoChat::setUnread(qint64 conversationId, qint64 userId, int count) {
  DemoConversation* c = conversation(conversationId);
  if (!c) return;
  const QList<const StoredMessage*> list = timeline(conversationId);
  count = std::clamp<int>(count, 0, int(list.size()));
  const qsizetype before = list.size() - count - 1;
  m_lastRead.insert({conversationId, userId},
                    before >= 0 ? list[before]->message.value(QStringLiteral("id")).toInteger() : 0);
  c->unread = count;
  c->changedAt = ++m_counter;
}

QList<qint64> DemoChat::unseenMentions(qint64 conversationId, qint64 userId) const {
  using namespace demo_chat_conversation_detail;
  const QList<qint64> seen = m_mentionsSeen.value(userId);
  QList<qint64> out;
  for (const StoredMessage& m : m_messages) {
    const QJsonObject& message = m.message;
    if (message.value(QStringLiteral("conversation_id")).toInteger() != conversationId) continue;
    if (message.value(QStringLiteral("deleted")).toBool()) continue;
    if (message.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")).toInteger() == userId) continue;
    bool mentioned = message.value(QStringLiteral("mentions_all")).toBool();
    for (const QJsonValue& person : message.value(QStringLiteral("mention_people")).toArray())
      mentioned = mentioned || person.toObject().value(QStringLiteral("id")).toInteger() == userId;
    const qint64 id = demoConversationMessageId(message);
    if (mentioned && !seen.contains(id)) out.append(id);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void DemoChat::setTyping(qint64 conversationId, qint64 userId, bool typing) {
  if (typing)
    m_typing.insert({conversationId, userId}, -1);
  else
    m_typing.remove({conversationId, userId});
}

QList<QJsonObject> DemoChat::scheduled(qint64 conversationId) const {
  QList<QJsonObject> out;
  for (const QJsonObject& s : m_scheduled)
    if (s.value(QStringLiteral("conversation_id")).toInteger() == conversationId) out.append(s);
  return out;
}

void DemoChat::failNext(const QByteArray& method, const QString& path, int status, const QString& code, int times) {
  const QString message = status >= 500 ? QStringLiteral("Server Error") : QStringLiteral("The request failed.");
  m_server->script(method, path, Reply::error(status, message, code), times);
}

// ---- Routes ----------------------------------------------------------------

Reply DemoChat::readStatus(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  QJsonArray members;
  for (qint64 member : c->members) members.append(memberJson(*c, member));
  return Reply::json(QJsonObject{{QStringLiteral("members"), members}});
}

Reply DemoChat::live(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  const qint64 nowMs = m_now().toMSecsSinceEpoch();
  QJsonObject presence;
  QJsonArray typingUsers;
  QJsonArray typingNames;
  for (qint64 member : c->members) {
    if (member == request.userId) continue;
    const QString status = m_presence.value(member);
    if (!status.isEmpty()) presence.insert(QString::number(member), QJsonObject{{QStringLiteral("status"), status}});
    const auto typing = m_typing.constFind({c->id, member});
    if (typing == m_typing.cend() || (*typing >= 0 && *typing < nowMs)) continue;
    const DemoUser* user = m_server->demo().user(member);
    const QString name = user ? user->name : QString();
    typingUsers.append(QJsonObject{{QStringLiteral("id"), member},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("first"), name.section(QLatin1Char(' '), 0, 0)},
                                   {QStringLiteral("avatar_url"), QJsonValue::Null}});
    typingNames.append(name);
  }
  return Reply::json(QJsonObject{{QStringLiteral("presence"), presence},
                                 {QStringLiteral("typing_users"), typingUsers},
                                 {QStringLiteral("typing_names"), typingNames}});
}

Reply DemoChat::mentionList(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  QJsonArray ids;
  for (qint64 id : unseenMentions(c->id, request.userId)) ids.append(id);
  return Reply::json(QJsonObject{{QStringLiteral("message_ids"), ids}});
}

Reply DemoChat::markMentionsSeen(const Request& request) {
  using namespace demo_chat_conversation_detail;
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  const QJsonValue given = request.json().value(QStringLiteral("message_ids"));
  if (!given.isArray())
    return demoConversationInvalid(QStringLiteral("message_ids"), QStringLiteral("The message ids field is required."));
  QList<qint64> ids;
  for (const QJsonValue& v : given.toArray()) {
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()) || v.toInteger() < 1)
      return demoConversationInvalid(QStringLiteral("message_ids"),
                                     QStringLiteral("The message ids must be positive integers."));
    ids.append(v.toInteger());
  }
  QList<qint64>& seen = m_mentionsSeen[request.userId];
  for (qint64 id : ids)
    if (!seen.contains(id)) seen.append(id);
  if (DemoConversation* changed = conversation(c->id)) changed->changedAt = ++m_counter;
  return demoConversationOk();
}

Reply DemoChat::typing(const Request& request) {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  m_typing.insert({c->id, request.userId},
                  m_now().toMSecsSinceEpoch() + demo_chat_conversation_detail::kTypingLastsMs);
  return demo_chat_conversation_detail::demoConversationOk();
}

Reply DemoChat::memberCandidates(const Request& request) const {
  using namespace demo_chat_conversation_detail;
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  if (!manages(*c, request.userId) || c->type == QLatin1String("direct")) return demoConversationForbidden();
  const QString query = request.query(QStringLiteral("q")).trimmed();
  QJsonArray users;
  for (const DemoUser& user : m_server->demo().users) {
    if (c->members.contains(user.id) || users.size() >= kMostCandidates) continue;
    if (!query.isEmpty() && !user.name.contains(query, Qt::CaseInsensitive)) continue;
    users.append(QJsonObject{{QStringLiteral("id"), user.id},
                             {QStringLiteral("name"), user.name},
                             {QStringLiteral("avatar_url"), QJsonValue::Null}});
  }
  return Reply::json(QJsonObject{{QStringLiteral("users"), users}});
}

Reply DemoChat::memberList(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  QJsonArray members;
  for (qint64 member : c->members) members.append(memberJson(*c, member));
  return Reply::json(QJsonObject{{QStringLiteral("members"), members}});
}

Reply DemoChat::addMember(const Request& request) {
  using namespace demo_chat_conversation_detail;
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  if (!manages(*c, request.userId) || c->type == QLatin1String("direct") || c->selfNote)
    return demoConversationForbidden();
  const QJsonObject body = request.json();
  const QJsonValue userValue = body.value(QStringLiteral("user_id"));
  const qint64 userId = userValue.isDouble() ? userValue.toInteger() : userValue.toString().toLongLong();
  if (!m_server->demo().user(userId))
    return demoConversationInvalid(QStringLiteral("user_id"), QStringLiteral("The selected user is invalid."));
  const QString scope = body.value(QStringLiteral("history_scope")).toString(QStringLiteral("all"));
  if (scope != QLatin1String("all") && scope != QLatin1String("none"))
    return demoConversationInvalid(QStringLiteral("history_scope"), QStringLiteral("The history scope is invalid."));
  if (c->members.contains(userId))
    return demoConversationInvalid(QStringLiteral("user_id"), QStringLiteral("The user is already a member."));
  DemoConversation changed = *c;
  changed.members.append(userId);
  putConversation(changed);
  return Reply::json(201, QJsonObject{{QStringLiteral("member"), memberJson(changed, userId)}});
}

Reply DemoChat::firstOn(const Request& request) const {
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  const QDate date = QDate::fromString(request.query(QStringLiteral("date")), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid())
    return demo_chat_conversation_detail::demoConversationInvalid(QStringLiteral("date"),
                                                                  QStringLiteral("The date must be a date (YYYY-MM-DD)."));
  // The day begins at local midnight, as the person asking sees it.
  const QDateTime start = QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
  for (const StoredMessage* m : timeline(c->id)) {
    const QDateTime created =
        QDateTime::fromString(m->message.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
    if (created.isValid() && created >= start)
      return Reply::json(QJsonObject{{QStringLiteral("message_id"), m->message.value(QStringLiteral("id"))}});
  }
  return Reply::json(QJsonObject{{QStringLiteral("message_id"), QJsonValue::Null}});
}

Reply DemoChat::editRoute(const Request& request) {
  using namespace demo_chat_conversation_detail;
  StoredMessage* m = stored(request.paramInt(QStringLiteral("id")));
  if (!m) return demoConversationNotFound();
  Reply refusal;
  if (!readable(request, m->message.value(QStringLiteral("conversation_id")).toInteger(), &refusal)) return refusal;
  if (m->message.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")).toInteger() != request.userId)
    return demoConversationForbidden();
  if (m->message.value(QStringLiteral("deleted")).toBool())
    return Reply::error(422, QStringLiteral("The message was deleted."), QStringLiteral("message_deleted"));
  const QString type = m->message.value(QStringLiteral("type")).toString();
  if (!type.isEmpty() && type != QLatin1String("text"))
    return Reply::error(422, QStringLiteral("This message cannot be edited."), QStringLiteral("not_editable"));
  const QJsonObject body = request.json();
  const QString text = body.value(QStringLiteral("body")).toString().trimmed();
  if (text.isEmpty()) return demoConversationInvalid(QStringLiteral("body"), QStringLiteral("The body field is required."));
  if (longerThanAllowed(text)) return tooLongReply();
  m->message.insert(QStringLiteral("body"), text);
  if (body.contains(QStringLiteral("picked")))
    m->message.insert(QStringLiteral("mention_people"), mentionPeople(body.value(QStringLiteral("picked")).toArray()));
  m->message.insert(QStringLiteral("mentions_all"), text.contains(QStringLiteral("@everyone")));
  m->changedAt = ++m_counter;
  m->message.insert(QStringLiteral("edited_at"), m_epoch.addSecs(m_counter).toString(Qt::ISODateWithMs));
  return Reply::json(QJsonObject{{QStringLiteral("message"), shown(m->message)}});
}

Reply DemoChat::deleteRoute(const Request& request) {
  using namespace demo_chat_conversation_detail;
  StoredMessage* m = stored(request.paramInt(QStringLiteral("id")));
  if (!m) return demoConversationNotFound();
  Reply refusal;
  const DemoConversation* c =
      readable(request, m->message.value(QStringLiteral("conversation_id")).toInteger(), &refusal);
  if (!c) return refusal;
  const bool own =
      m->message.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")).toInteger() == request.userId;
  if (!own && !manages(*c, request.userId)) return demoConversationForbidden();
  deleteMessage(demoConversationMessageId(m->message));
  return demoConversationOk();
}

Reply DemoChat::scheduleRoute(const Request& request) {
  using namespace demo_chat_conversation_detail;
  if (!m_scheduledAvailable) return demoConversationNotFound();
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  const QJsonObject body = request.json();
  const QString text = body.value(QStringLiteral("body")).toString().trimmed();
  const QJsonArray attachments = body.value(QStringLiteral("attachments")).toArray();
  if (text.isEmpty() && attachments.isEmpty())
    return demoConversationInvalid(QStringLiteral("body"), QStringLiteral("The body field is required."));
  if (longerThanAllowed(text)) return tooLongReply();
  const QDateTime at =
      QDateTime::fromString(body.value(QStringLiteral("scheduled_at")).toString(), Qt::ISODateWithMs);
  if (!at.isValid())
    return demoConversationInvalid(QStringLiteral("scheduled_at"), QStringLiteral("The scheduled at field must be a date."));
  if (at <= m_now())
    return demoConversationInvalid(QStringLiteral("scheduled_at"),
                                   QStringLiteral("The scheduled time must be in the future."));
  const QJsonObject entry{{QStringLiteral("id"), m_nextScheduled++},
                          {QStringLiteral("conversation_id"), c->id},
                          {QStringLiteral("user_id"), request.userId},
                          {QStringLiteral("preview"), text.left(120)},
                          {QStringLiteral("body"), text},
                          {QStringLiteral("attachments"), attachments},
                          {QStringLiteral("scheduled_at"), at.toUTC().toString(Qt::ISODateWithMs)}};
  m_scheduled.append(entry);
  return Reply::json(201, QJsonObject{{QStringLiteral("scheduled"), entry}});
}

Reply DemoChat::scheduledList(const Request& request) const {
  if (!m_scheduledAvailable) return demo_chat_conversation_detail::demoConversationNotFound();
  Reply refusal;
  const DemoConversation* c = readable(request, request.paramInt(QStringLiteral("id")), &refusal);
  if (!c) return refusal;
  QJsonArray out;
  for (const QJsonObject& s : scheduled(c->id))
    if (s.value(QStringLiteral("user_id")).toInteger() == request.userId) out.append(s);
  return Reply::json(QJsonObject{{QStringLiteral("scheduled"), out}});
}

Reply DemoChat::cancelScheduled(const Request& request) {
  using namespace demo_chat_conversation_detail;
  if (!m_scheduledAvailable) return demoConversationNotFound();
  const qint64 id = request.paramInt(QStringLiteral("id"));
  for (qsizetype i = 0; i < m_scheduled.size(); ++i) {
    if (m_scheduled[i].value(QStringLiteral("id")).toInteger() != id) continue;
    if (m_scheduled[i].value(QStringLiteral("user_id")).toInteger() != request.userId) return demoConversationForbidden();
    m_scheduled.removeAt(i);
    return demoConversationOk();
  }
  return demoConversationNotFound();
}

void installDemoChatConversation(WorkspaceServer& server) {
  const QPointer<DemoChat> chat(DemoChat::of(server));
  const auto gone = [] { return Reply::error(503, QStringLiteral("Chat is not available.")); };
  const QString conv = QStringLiteral("/api/v1/chat/conversations/{id}");
  using Get = Reply (DemoChat::*)(const Request&) const;
  using Change = Reply (DemoChat::*)(const Request&);
  const auto get = [&](const QString& path, Get method) {
    server.route("GET", path, [chat, gone, method](const Request& r) { return chat ? (chat->*method)(r) : gone(); });
  };
  const auto change = [&](const QByteArray& verb, const QString& path, Change method) {
    server.route(verb, path, [chat, gone, method](const Request& r) { return chat ? (chat->*method)(r) : gone(); });
  };
  get(conv + QStringLiteral("/read-status"), &DemoChat::readStatus);
  get(conv + QStringLiteral("/live"), &DemoChat::live);
  get(conv + QStringLiteral("/mentions"), &DemoChat::mentionList);
  change("POST", conv + QStringLiteral("/mentions/seen"), &DemoChat::markMentionsSeen);
  change("POST", conv + QStringLiteral("/typing"), &DemoChat::typing);
  get(conv + QStringLiteral("/member-candidates"), &DemoChat::memberCandidates);
  get(conv + QStringLiteral("/members"), &DemoChat::memberList);
  change("POST", conv + QStringLiteral("/members"), &DemoChat::addMember);
  get(conv + QStringLiteral("/messages/first-on"), &DemoChat::firstOn);
  change("POST", conv + QStringLiteral("/scheduled"), &DemoChat::scheduleRoute);
  get(conv + QStringLiteral("/scheduled"), &DemoChat::scheduledList);
  change("DELETE", QStringLiteral("/api/v1/chat/scheduled/{id}"), &DemoChat::cancelScheduled);
  change("PATCH", QStringLiteral("/api/v1/chat/messages/{id}"), &DemoChat::editRoute);
  change("DELETE", QStringLiteral("/api/v1/chat/messages/{id}"), &DemoChat::deleteRoute);
}

}  // namespace kivo::workspace
