#include "core/chat_presence/chat_presence.h"

#include <QSet>
#include <QUrl>
#include <exception>
#include <kivo/clock.h>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"

namespace kivo {

namespace chat_presence {

QString presenceLabel(const QString& status) {
  const QString trimmed = status.trimmed();
  if (trimmed.isEmpty()) return {};
  // The first code point, so a leading character outside the BMP stays whole.
  const qsizetype first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(first).toUpper() + trimmed.mid(first);
}

QString presencePath(const QList<qint64>& ids) {
  static const QString name = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("user_ids[]")));
  QString path = QStringLiteral("/api/v1/chat/presence?");
  for (qsizetype i = 0; i < ids.size(); ++i) {
    if (i > 0) path += QLatin1Char('&');
    path += name + QLatin1Char('=') + QString::number(ids[i]);
  }
  return path;
}

}  // namespace chat_presence

ChatPresence::ChatPresence(Session* session, std::function<bool()> shouldPoll, QObject* parent)
    : QObject(parent), session_(session), shouldPoll_(std::move(shouldPoll)) {
  if (session && !session->isClosed()) {
    inbox_ = session->inbox();
    if (inbox_) refreshes_ = connect(inbox_, &Resource::refreshes, this, &ChatPresence::updateCheck);
    polls_ = connect(session, &Session::polls, this, &ChatPresence::onTick);
  }
  updateCheck();
}

ChatPresence::~ChatPresence() { dispose(); }

std::optional<qint64> ChatPresence::peer(const QCborMap& conversation) {
  if (JsonValues::text(conversation, QStringLiteral("type")) != QLatin1String("direct")) return std::nullopt;
  if (JsonValues::flag(conversation, QStringLiteral("is_self_note"))) return std::nullopt;
  const qint64 id = JsonValues::number(conversation, QStringLiteral("peer_id"));
  if (id <= 0) return std::nullopt;
  return id;
}

QList<qint64> ChatPresence::peers(const QList<QCborMap>& conversations) {
  QList<qint64> out;
  QSet<qint64> seen;
  for (const QCborMap& conversation : conversations) {
    const std::optional<qint64> id = peer(conversation);
    if (!id || seen.contains(*id)) continue;
    seen.insert(*id);
    out.append(*id);
  }
  return out;
}

std::optional<QString> ChatPresence::statusFor(const QCborMap& conversation) const {
  const std::optional<qint64> id = peer(conversation);
  if (!id) return std::nullopt;
  const auto it = statuses_.constFind(*id);
  if (it == statuses_.constEnd()) return std::nullopt;
  return *it;
}

bool ChatPresence::sessionOpen() const { return session_ && !session_->isClosed(); }

void ChatPresence::updateCheck() {
  if (!active_ || !sessionOpen() || !session_->foreground()) return;
  if (shouldPoll_ && !shouldPoll_()) return;
  reload();
}

void ChatPresence::onTick() {
  if (!active_ || !sessionOpen()) return;
  if (lastReloadMs_ &&
      (session_->clock()->monotonicMs() - *lastReloadMs_) / 1000 < chat_presence::kTickSpacingSeconds)
    return;
  updateCheck();
}

void ChatPresence::replace(QHash<qint64, QString> statuses) {
  if (!active_ || !sessionOpen() || statuses == statuses_) return;
  statuses_ = std::move(statuses);
  Q_EMIT changed();
}

QCoro::Task<> ChatPresence::reload() {
  if (!active_ || !sessionOpen()) co_return;
  Resource* inbox = inbox_;
  if (!inbox || !inbox->data() || inbox->stale() || !inbox->error().isEmpty()) {
    pending_ = loading_;
    replace({});
    co_return;
  }
  if (loading_) {
    pending_ = true;
    co_return;
  }
  const QList<qint64> wanted = peers(JsonValues::list(*inbox->data(), QStringLiteral("conversations")));
  loading_ = true;
  lastReloadMs_ = session_->clock()->monotonicMs();
  const QPointer<ChatPresence> self(this);
  QHash<qint64, QString> result;
  bool complete = true;
  bool failed = false;
  for (qsizetype from = 0; from < wanted.size(); from += chat_presence::kBatch) {
    if (!active_ || !sessionOpen() || !session_->client()) {
      complete = false;
      break;
    }
    const QList<qint64> batch = wanted.mid(from, chat_presence::kBatch);
    QCborMap reply;
    try {
      auto request = session_->client()->request(chat_presence::presencePath(batch));
      reply = co_await std::move(request);
    } catch (const std::exception&) {
      failed = true;
    }
    if (!self) co_return;
    if (failed) break;
    const QCborMap presence = JsonValues::obj(reply, QStringLiteral("presence"));
    for (qint64 id : batch) {
      const QCborValue status = JsonValues::obj(presence, QString::number(id)).value(QStringLiteral("status"));
      const bool known = status.isString() && !status.toString().trimmed().isEmpty();
      result.insert(id, known ? status.toString() : QStringLiteral("offline"));
    }
  }
  if (failed) {
    replace({});
  } else if (complete && !pending_) {
    replace(std::move(result));
  }
  loading_ = false;
  if (pending_ && active_ && sessionOpen()) {
    pending_ = false;
    reload();
  }
}

void ChatPresence::dispose() {
  if (!active_) return;
  active_ = false;
  disconnect(refreshes_);
  disconnect(polls_);
  disconnect(this, &ChatPresence::changed, nullptr, nullptr);
}

}  // namespace kivo
