#include "core/chat/message_reactions.h"

#include <QCborArray>
#include <QCborValue>
#include <exception>
#include <stdexcept>
#include <kivo/clock.h>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/text.h"
#include "core/session/session.h"

namespace kivo {

namespace chat::message_reactions {

namespace {

const QString kEmojiKey = QStringLiteral("emoji");
const QString kCountKey = QStringLiteral("count");
const QString kMineKey = QStringLiteral("mine");

// The person's "id" as an integer: a number, or a text of digits.
qint64 personId(const QCborMap& person) {
  const QCborValue id = person.value(QStringLiteral("id"));
  if (id.isInteger()) return id.toInteger();
  if (id.isDouble()) return qint64(id.toDouble());
  if (id.isString()) {
    bool ok = false;
    const qint64 parsed = id.toString().trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
  }
  return 0;
}

}  // namespace

QString reactionsPath(qint64 messageId) {
  return QStringLiteral("/api/v1/chat/messages/") + QString::number(messageId) + QStringLiteral("/reactions");
}

QString revision(const QList<QCborMap>& reactions) {
  QCborArray list;
  for (const QCborMap& entry : reactions) list.append(entry);
  return QString::fromUtf8(json::encode(list));
}

QList<QCborMap> toggled(const QList<QCborMap>& reactions, const QString& emoji) {
  QList<QCborMap> result;
  bool found = false;
  for (QCborMap entry : reactions) {
    // Only the first entry of the emoji changes (a list may repeat one).
    if (found || JsonValues::text(entry, kEmojiKey) != emoji) {
      result.append(entry);
      continue;
    }
    found = true;
    const bool mine = JsonValues::flag(entry, kMineKey);
    const qint64 count = JsonValues::number(entry, kCountKey) + (mine ? -1 : 1);
    if (count < 1) continue;
    entry.insert(kCountKey, count);
    entry.insert(kMineKey, !mine);
    result.append(entry);
  }
  if (!found) result.append(QCborMap{{kEmojiKey, emoji}, {kCountKey, 1}, {kMineKey, true}});
  return result;
}

QCborMap withToggle(QCborMap message, const QString& emoji) {
  QCborArray list;
  for (const QCborMap& entry : toggled(JsonValues::list(message, QStringLiteral("reactions")), emoji))
    list.append(entry);
  message.insert(QStringLiteral("reactions"), list);
  return message;
}

qint64 total(const QList<QCborMap>& reactions) {
  qint64 sum = 0;
  for (const QCborMap& entry : reactions) sum += JsonValues::number(entry, kCountKey);
  return sum;
}

QList<Reactor> reactors(const QList<QCborMap>& reactions, const std::optional<QString>& selected) {
  QList<Reactor> people;
  QHash<QString, int> index;
  for (const QCborMap& reaction : reactions) {
    const QString emoji = JsonValues::text(reaction, kEmojiKey);
    if (selected && *selected != emoji) continue;
    for (const QCborMap& person : JsonValues::list(reaction, QStringLiteral("users"))) {
      const qint64 id = personId(person);
      // People without a usable id are told apart by name only.
      const QString key = id >= 1 ? QString::number(id) : QStringLiteral("name:") + JsonValues::text(person, QStringLiteral("name"));
      auto it = index.constFind(key);
      if (it == index.constEnd()) {
        it = index.insert(key, int(people.size()));
        people.append(Reactor{key, person, {}});
      }
      people[*it].emojis.append(emoji);
    }
  }
  return people;
}

}  // namespace chat::message_reactions

// ---- ReactionDetailLoad

namespace {

// Outside the coroutines: GCC 12 cannot keep a string literal in a frame.
[[noreturn]] void throwSessionClosed() { throw std::runtime_error("The session is closed."); }

QCborMap reactionToggleBody(const QString& emoji) { return QCborMap{{QStringLiteral("emoji"), emoji}}; }

QCoro::Task<> fetchReactionDetail(std::shared_ptr<ReactionDetailLoad> load, QPointer<Session> session,
                                  qint64 messageId) {
  QCborMap detail;
  QString error;
  try {
    if (!session || session->isClosed() || !session->client()) throwSessionClosed();
    detail = co_await session->client()->request(chat::message_reactions::reactionsPath(messageId));
  } catch (const std::exception& e) {
    error = api::errorText(e, i18n::text);
    if (error.isEmpty()) error = api::errorText(std::current_exception());
  }
  load->finish(std::move(detail), std::move(error));
}

}  // namespace

std::shared_ptr<ReactionDetailLoad> ReactionDetailLoad::start(Session* session, qint64 messageId) {
  auto load = std::make_shared<ReactionDetailLoad>();
  async::runDetached(fetchReactionDetail(load, QPointer<Session>(session), messageId));
  return load;
}

std::shared_ptr<ReactionDetailLoad> ReactionDetailLoad::finished(QCborMap detail, QString error) {
  auto load = std::make_shared<ReactionDetailLoad>();
  load->finish(std::move(detail), std::move(error));
  return load;
}

void ReactionDetailLoad::finish(QCborMap detail, QString error) {
  if (finished_) return;
  finished_ = true;
  detail_ = std::move(detail);
  error_ = std::move(error);
  Q_EMIT settled();
}

// ---- ReactionDetailCache

ReactionDetailCache* ReactionDetailCache::of(Session* session) {
  if (!session) return nullptr;
  if (auto* cache = session->findChild<ReactionDetailCache*>(QString(), Qt::FindDirectChildrenOnly)) return cache;
  return new ReactionDetailCache(session);
}

ReactionDetailCache::ReactionDetailCache(Session* session) : QObject(session), session_(session) {}

ReactionDetailCache::Entry& ReactionDetailCache::entry(qint64 messageId) {
  order_.removeOne(messageId);
  order_.append(messageId);
  while (order_.size() > kMessages) entries_.remove(order_.takeFirst());
  return entries_[messageId];
}

bool ReactionDetailCache::holds(qint64 messageId) const {
  auto it = entries_.constFind(messageId);
  return it != entries_.constEnd() && it->load != nullptr;
}

void ReactionDetailCache::given(qint64 messageId, const QString& revision) {
  Entry& e = entry(messageId);
  if (e.revision && *e.revision == revision) return;
  // Reactions changed (or were first seen): the detail no longer holds.
  if (e.revision) {
    e.load.reset();
    e.startedMs = 0;
  }
  e.revision = revision;
}

std::shared_ptr<ReactionDetailLoad> ReactionDetailCache::load(qint64 messageId) {
  Clock* clock = session_ ? session_->clock() : Clock::instance();
  const qint64 now = clock->monotonicMs();
  Entry& e = entry(messageId);
  const qint64 reuseMs = std::chrono::milliseconds(kReuseFor).count();
  if (!e.load || now - e.startedMs >= reuseMs) {
    auto started = ReactionDetailLoad::start(session_, messageId);
    e.load = started;
    e.startedMs = now;
    // A failed request is not kept: the next look asks again.
    const std::weak_ptr<ReactionDetailLoad> weak = started;
    connect(started.get(), &ReactionDetailLoad::settled, this, [this, messageId, weak] {
      const auto done = weak.lock();
      if (!done || !done->failed()) return;
      auto it = entries_.find(messageId);
      if (it != entries_.end() && it->load == done) it->load.reset();
    });
  }
  return e.load;
}

}  // namespace kivo
