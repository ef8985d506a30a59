// Message reactions of the demo chat (see demo_chat.h): who reacted with
// which emoji, and the reader's toggle. A message's stored "reactions" are
// where its reactions start; a seeded entry's people are the conversation's
// members, the demo reader (user 1) first when the entry is "mine".
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_receipts_detail {
constexpr qint64 kSeedReader = 1;
}  // namespace demo_chat_receipts_detail

QList<QPair<QString, QList<qint64>>>& DemoChat::reactionsOf(const StoredMessage& stored) {
  const qint64 id = stored.message.value(QStringLiteral("id")).toInteger();
  auto it = m_reactions.find(id);
  if (it != m_reactions.end()) return *it;
  QList<QPair<QString, QList<qint64>>> seeded;
  const DemoConversation* c = conversation(stored.message.value(QStringLiteral("conversation_id")).toInteger());
  for (const QJsonValue& value : stored.message.value(QStringLiteral("reactions")).toArray()) {
    const QJsonObject entry = value.toObject();
    const bool mine = entry.value(QStringLiteral("mine")).toBool();
    const int count = entry.value(QStringLiteral("count")).toInt();
    QList<qint64> users;
    if (mine) users.append(demo_chat_receipts_detail::kSeedReader);
    for (qint64 member : c ? c->members : QList<qint64>{}) {
      if (users.size() >= count) break;
      if (member != demo_chat_receipts_detail::kSeedReader) users.append(member);
    }
    seeded.append({entry.value(QStringLiteral("emoji")).toString(), users});
  }
  return *m_reactions.insert(id, seeded);
}

void DemoChat::react(qint64 messageId, qint64 userId, const QString& emoji) {
  StoredMessage* m = stored(messageId);
  if (!m || emoji.isEmpty()) return;
  auto& reactions = reactionsOf(*m);
  bool found = false;
  for (auto it = reactions.begin(); it != reactions.end(); ++it) {
    if (it->first != emoji) continue;
    found = true;
    if (!it->second.removeOne(userId)) it->second.append(userId);
    if (it->second.isEmpty()) reactions.erase(it);
    break;
  }
  if (!found) reactions.append({emoji, {userId}});
  QJsonArray entries;
  for (const auto& [e, users] : reactions)
    entries.append(QJsonObject{{QStringLiteral("emoji"), e},
                               {QStringLiteral("count"), int(users.size())},
                               {QStringLiteral("mine"), users.contains(userId)}});
  m->message.insert(QStringLiteral("reactions"), entries);
  m->changedAt = ++m_counter;
}

Reply DemoChat::reactionDetail(const Request& request) {
  StoredMessage* m = stored(request.paramInt(QStringLiteral("id")));
  if (!m) return Reply::error(404, QStringLiteral("Not found."));
  Reply refusal;
  const DemoConversation* c = readable(request, m->message.value(QStringLiteral("conversation_id")).toInteger(), &refusal);
  if (!c) return refusal;
  QJsonArray reactions;
  for (const auto& [emoji, users] : reactionsOf(*m)) {
    QJsonArray people;
    for (qint64 user : users) {
      const QJsonObject member = memberJson(*c, user);
      people.append(QJsonObject{{QStringLiteral("id"), user},
                                {QStringLiteral("name"), member.value(QStringLiteral("name"))},
                                {QStringLiteral("avatar_url"), QJsonValue::Null}});
    }
    reactions.append(QJsonObject{{QStringLiteral("emoji"), emoji},
                                 {QStringLiteral("count"), int(users.size())},
                                 {QStringLiteral("users"), people}});
  }
  return Reply::json(QJsonObject{{QStringLiteral("reactions"), reactions}});
}

Reply DemoChat::toggleReaction(const Request& request) {
  const qint64 id = request.paramInt(QStringLiteral("id"));
  StoredMessage* m = stored(id);
  if (!m) return Reply::error(404, QStringLiteral("Not found."));
  Reply refusal;
  if (!readable(request, m->message.value(QStringLiteral("conversation_id")).toInteger(), &refusal)) return refusal;
  const QString emoji = request.json().value(QStringLiteral("emoji")).toString().trimmed();
  if (emoji.isEmpty()) return Reply::error(422, QStringLiteral("An emoji is required."));
  react(id, request.userId, emoji);
  return Reply::json(QJsonObject{{QStringLiteral("message"), shown(stored(id)->message)}});
}

void installDemoChatReceipts(WorkspaceServer& server) {
  const QPointer<DemoChat> chat(DemoChat::of(server));
  const auto gone = [] { return Reply::error(503, QStringLiteral("Chat is not available.")); };
  server.route("GET", QStringLiteral("/api/v1/chat/messages/{id}/reactions"),
               [chat, gone](const Request& r) { return chat ? chat->reactionDetail(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/chat/messages/{id}/reactions"),
               [chat, gone](const Request& r) { return chat ? chat->toggleReaction(r) : gone(); });
}

}  // namespace kivo::workspace
