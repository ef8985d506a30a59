// Demo chat message actions, over the demo chat's stored messages:
//   POST /api/v1/chat/messages/{id}/save       flips "saved" → {"saved"}
//   POST /api/v1/chat/messages/{id}/pin        flips "pinned" → {"pinned"}
//   POST /api/v1/chat/messages/{id}/ack        "acknowledged" on → {"acknowledged": true}
//   (reactions: demo_chat_receipts.cpp)
//   POST /api/v1/chat/polls/{id}/vote          {"option_ids"}: the user's
//        votes become exactly those options → {"poll"}; 422 "poll_closed"
//        for a closed poll, 422 for an unknown option or several options on
//        a single-choice poll
//   POST /api/v1/chat/polls/{id}/close         the poll's author, an owner or
//        an admin → {"poll"} with "closed" true; 403 for anyone else
// Every route needs a member of the message's conversation (403 otherwise,
// 404 for an unknown message or poll); a deleted message answers 422
// "message_deleted". "saved", "pinned", "acknowledged", a reaction's "mine"
// and an option's "voted" are stored once for all members, as the user who
// changed them last sees them. Each change is an "updated" message of the
// changes feed.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

void DemoChat::updateMessage(qint64 messageId, const QJsonObject& fields) {
  StoredMessage* m = stored(messageId);
  if (!m) return;
  for (auto it = fields.begin(); it != fields.end(); ++it) m->message.insert(it.key(), it.value());
  m->changedAt = ++m_counter;
}

namespace demo_chat_actions_detail {

Reply demoActionsForbidden() { return Reply::error(403, QStringLiteral("This action is unauthorized.")); }
Reply demoActionsNotFound() { return Reply::error(404, QStringLiteral("Not found.")); }
Reply demoActionsInvalid(const QString& text) { return Reply::error(422, text); }
Reply demoActionsGone() { return Reply::error(503, QStringLiteral("Chat is not available.")); }

const DemoConversation* demoActionsConversation(const QList<DemoConversation>& all, qint64 id) {
  for (const DemoConversation& c : all)
    if (c.id == id) return &c;
  return nullptr;
}

// The message when the request's user may act on it, else the refusal.
std::optional<QJsonObject> demoActionsMessage(DemoChat& chat, const Request& request, qint64 id, Reply* refusal,
                                              QList<DemoConversation>* conversations) {
  const QJsonObject message = chat.message(id);
  if (message.isEmpty()) {
    *refusal = demoActionsNotFound();
    return std::nullopt;
  }
  *conversations = chat.conversations();
  const DemoConversation* c =
      demoActionsConversation(*conversations, message.value(QStringLiteral("conversation_id")).toInteger());
  if (!c || !c->members.contains(request.userId)) {
    *refusal = demoActionsForbidden();
    return std::nullopt;
  }
  if (message.value(QStringLiteral("deleted")).toBool()) {
    *refusal = Reply::error(422, QStringLiteral("The message was deleted."), QStringLiteral("message_deleted"));
    return std::nullopt;
  }
  return message;
}

// The message holding poll `pollId`; 0 when none.
qint64 demoActionsPollMessage(const DemoChat& chat, qint64 pollId) {
  for (const QJsonObject& m : chat.allMessages()) {
    const QJsonObject poll = m.value(QStringLiteral("poll")).toObject();
    if (!poll.isEmpty() && poll.value(QStringLiteral("id")).toInteger() == pollId)
      return m.value(QStringLiteral("id")).toInteger();
  }
  return 0;
}

Reply demoActionsFlip(DemoChat& chat, const Request& request, const QString& flag) {
  Reply refusal;
  QList<DemoConversation> all;
  const qint64 id = request.paramInt(QStringLiteral("id"));
  const std::optional<QJsonObject> message = demoActionsMessage(chat, request, id, &refusal, &all);
  if (!message) return refusal;
  const bool value = flag == QLatin1String("acknowledged") ? true : !message->value(flag).toBool();
  chat.updateMessage(id, QJsonObject{{flag, value}});
  return Reply::json(QJsonObject{{flag, value}});
}

Reply demoActionsPoll(DemoChat& chat, const Request& request, bool close) {
  const qint64 messageId = demoActionsPollMessage(chat, request.paramInt(QStringLiteral("id")));
  if (!messageId) return demoActionsNotFound();
  Reply refusal;
  QList<DemoConversation> all;
  const std::optional<QJsonObject> message = demoActionsMessage(chat, request, messageId, &refusal, &all);
  if (!message) return refusal;
  QJsonObject poll = message->value(QStringLiteral("poll")).toObject();
  if (close) {
    const DemoConversation* c =
        demoActionsConversation(all, message->value(QStringLiteral("conversation_id")).toInteger());
    const QString role = c ? c->roles.value(request.userId) : QString();
    const bool author =
        message->value(QStringLiteral("author")).toObject().value(QStringLiteral("id")).toInteger() == request.userId;
    if (!author && role != QLatin1String("owner") && role != QLatin1String("admin")) return demoActionsForbidden();
    poll.insert(QStringLiteral("closed"), true);
    chat.updateMessage(messageId, QJsonObject{{QStringLiteral("poll"), poll}});
    return Reply::json(QJsonObject{{QStringLiteral("poll"), poll}});
  }
  if (poll.value(QStringLiteral("closed")).toBool())
    return Reply::error(422, QStringLiteral("The poll is closed."), QStringLiteral("poll_closed"));
  QSet<qint64> chosen;
  for (const QJsonValue& v : request.json().value(QStringLiteral("option_ids")).toArray()) chosen.insert(v.toInteger());
  QJsonArray options = poll.value(QStringLiteral("options")).toArray();
  QSet<qint64> known;
  for (const QJsonValue& v : options) known.insert(v.toObject().value(QStringLiteral("id")).toInteger());
  if (!known.contains(chosen))
    return demoActionsInvalid(QStringLiteral("The selected option is invalid."));
  if (chosen.size() > 1 && !poll.value(QStringLiteral("multiple")).toBool())
    return demoActionsInvalid(QStringLiteral("Choose one option."));
  for (qsizetype i = 0; i < options.size(); ++i) {
    QJsonObject option = options[i].toObject();
    const bool was = option.value(QStringLiteral("voted")).toBool();
    const bool now = chosen.contains(option.value(QStringLiteral("id")).toInteger());
    option.insert(QStringLiteral("voted"), now);
    option.insert(QStringLiteral("vote_count"),
                  std::max<qint64>(0, option.value(QStringLiteral("vote_count")).toInteger() + (now ? 1 : 0) - (was ? 1 : 0)));
    options[i] = option;
  }
  poll.insert(QStringLiteral("options"), options);
  chat.updateMessage(messageId, QJsonObject{{QStringLiteral("poll"), poll}});
  return Reply::json(QJsonObject{{QStringLiteral("poll"), poll}});
}

}  // namespace demo_chat_actions_detail

void installDemoChatActions(WorkspaceServer& server) {
  namespace detail = demo_chat_actions_detail;
  const QPointer<DemoChat> chat(DemoChat::of(server));
  const QString message = QStringLiteral("/api/v1/chat/messages/{id}/");
  for (const auto& [action, flag] : {std::pair{QStringLiteral("save"), QStringLiteral("saved")},
                                     std::pair{QStringLiteral("pin"), QStringLiteral("pinned")},
                                     std::pair{QStringLiteral("ack"), QStringLiteral("acknowledged")}}) {
    const QString field = flag;
    server.route("POST", message + action, [chat, field](const Request& r) {
      return chat ? detail::demoActionsFlip(*chat, r, field) : detail::demoActionsGone();
    });
  }
  // Reactions are the receipts area's (demo_chat_receipts.cpp).
  server.route("POST", QStringLiteral("/api/v1/chat/polls/{id}/vote"), [chat](const Request& r) {
    return chat ? detail::demoActionsPoll(*chat, r, false) : detail::demoActionsGone();
  });
  server.route("POST", QStringLiteral("/api/v1/chat/polls/{id}/close"), [chat](const Request& r) {
    return chat ? detail::demoActionsPoll(*chat, r, true) : detail::demoActionsGone();
  });
}

}  // namespace kivo::workspace
