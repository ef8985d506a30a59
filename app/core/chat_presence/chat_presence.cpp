#include "core/chat_presence/chat_presence.h"

#include "core/api/json_values.h"
#include "core/session/session.h"

namespace kivo {

ChatPresence::ChatPresence(Session* session, std::function<bool()> shouldPoll, QObject* parent)
    : QObject(parent), session_(session), shouldPoll_(std::move(shouldPoll)) {}

ChatPresence::~ChatPresence() = default;

std::optional<qint64> ChatPresence::peer(const QCborMap& conversation) {
  if (JsonValues::text(conversation, QStringLiteral("type")) != QLatin1String("direct")) return std::nullopt;
  if (JsonValues::flag(conversation, QStringLiteral("is_self_note"))) return std::nullopt;
  const qint64 id = JsonValues::number(conversation, QStringLiteral("peer_id"));
  if (id <= 0) return std::nullopt;
  return id;
}

std::optional<QString> ChatPresence::statusFor(const QCborMap& conversation) const {
  const std::optional<qint64> id = peer(conversation);
  if (!id) return std::nullopt;
  const auto it = statuses_.constFind(*id);
  if (it == statuses_.constEnd()) return std::nullopt;
  return *it;
}

QCoro::Task<> ChatPresence::reload() { co_return; }

void ChatPresence::dispose() {
  active_ = false;
  disconnect(this, &ChatPresence::changed, nullptr, nullptr);
}

}  // namespace kivo
