#include "core/chat_search/chat_search_controller.h"

#include <QUrl>
#include <algorithm>
#include <exception>
#include <kivo/clock.h>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/session/session.h"

namespace kivo {

namespace chat_search {

const QList<ChatSearchCategory>& categories() {
  static const QList<ChatSearchCategory> all = {ChatSearchCategory::messages, ChatSearchCategory::people,
                                                ChatSearchCategory::groups};
  return all;
}

QString categoryName(ChatSearchCategory category) {
  switch (category) {
    case ChatSearchCategory::messages:
      return QStringLiteral("messages");
    case ChatSearchCategory::people:
      return QStringLiteral("people");
    case ChatSearchCategory::groups:
      break;
  }
  return QStringLiteral("groups");
}

std::optional<int> limit(ChatSearchCategory) { return std::nullopt; }

QList<QCborMap> searchGroups(const QList<QCborMap>& conversations, const QList<QCborMap>& openChannels,
                             const QString& query) {
  // Entries by id in the order they were first seen.
  QList<qint64> order;
  QHash<qint64, QCborMap> entries;
  for (const QCborMap& channel : openChannels) {
    const auto id = JsonValues::wholeOf(channel.value(QStringLiteral("id")));
    if (!id || *id < 1) continue;
    QCborMap entry = channel;
    entry.insert(QStringLiteral("title"), JsonValues::text(channel, QStringLiteral("name")));
    entry.insert(QStringLiteral("type"), QStringLiteral("channel"));
    entry.insert(QStringLiteral("visibility"), QStringLiteral("open"));
    if (!entries.contains(*id)) order.append(*id);
    entries.insert(*id, entry);
  }
  for (const QCborMap& conversation : conversations) {
    if (JsonValues::text(conversation, QStringLiteral("type")) != QLatin1String("channel")) continue;
    const auto id = JsonValues::wholeOf(conversation.value(QStringLiteral("id")));
    if (!id || *id < 1) continue;
    QCborMap entry = entries.value(*id);
    for (auto it = conversation.cbegin(); it != conversation.cend(); ++it) entry.insert(it.key(), it.value());
    entry.insert(QStringLiteral("is_member"), true);
    if (!entries.contains(*id)) order.append(*id);
    entries.insert(*id, entry);
  }
  const QString needle = query.toLower();
  struct Ranked {
    int rank;
    QString title;
    QCborMap entry;
  };
  QList<Ranked> kept;
  for (qint64 id : order) {
    const QCborMap& entry = entries[id];
    const QString title = JsonValues::text(entry, QStringLiteral("title")).toLower();
    const QString topic = JsonValues::text(entry, QStringLiteral("topic")).toLower();
    if (!(title + QLatin1Char(' ') + topic).contains(needle)) continue;
    const int rank = title == needle ? 0 : title.startsWith(needle) ? 1 : title.contains(needle) ? 2 : 3;
    kept.append({rank, title, entry});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.title < b.title;
  });
  QList<QCborMap> out;
  out.reserve(kept.size());
  for (const Ranked& r : kept) out.append(r.entry);
  return out;
}

}  // namespace chat_search

ChatSearchController::ChatSearchController(Session* session, std::optional<qint64> conversationId, QObject* parent,
                                           Clock* clock)
    : QObject(parent),
      session_(session),
      clock_(clock ? clock : session ? session->clock() : Clock::instance()),
      conversationId_(conversationId) {}

ChatSearchController::~ChatSearchController() { cancelPause(); }

Session* ChatSearchController::session() const { return session_; }

bool ChatSearchController::limited() const {
  const auto max = chat_search::limit(category_);
  return max && results_.value(category_).size() >= *max;
}

QString ChatSearchController::resultKey(const QCborMap& record) const {
  return chat_search::categoryName(category_) + QLatin1Char(':') +
         QString::number(JsonValues::number(record, QStringLiteral("id")));
}

bool ChatSearchController::tooLong() const { return query_.toUcs4().size() > kMaxQuery; }

void ChatSearchController::cancelPause() {
  if (pause_) {
    pause_->stop();
    pause_->deleteLater();
  }
  pause_.clear();
}

void ChatSearchController::notify() {
  if (!disposed_) Q_EMIT changed();
}

void ChatSearchController::setQuery(const QString& text) {
  if (disposed_) return;
  const QString trimmed = text.trimmed();
  if (trimmed == query_) return;
  cancelPause();
  ++generation_;
  query_ = trimmed;
  results_.clear();
  errors_.clear();
  loadingCategories_.clear();
  openError_.clear();
  openedKey_.clear();
  waiting_ = !query_.isEmpty();
  if (tooLong()) {
    waiting_ = false;
    errors_.insert(category_, kTooLong);
  } else if (!query_.isEmpty()) {
    pause_ = clock_->createTimer(this);
    const QPointer<Timer> timer = pause_;
    connect(pause_, &Timer::timeout, this, [this, timer] {
      if (timer != pause_) return;
      pause_.clear();
      timer->deleteLater();
      waiting_ = false;
      load(category_);
    });
    pause_->start(std::chrono::milliseconds(kPauseMs));
  }
  notify();
}

void ChatSearchController::selectCategory(ChatSearchCategory category) {
  if (disposed_ || category == category_) return;
  if (conversationId_ && category != ChatSearchCategory::messages) return;
  category_ = category;
  openError_.clear();
  cancelPause();
  waiting_ = false;
  if (!query_.isEmpty()) load(category_);
  notify();
}

void ChatSearchController::retry() {
  if (disposed_) return;
  results_.remove(category_);
  load(category_);
}

QCoro::Task<> ChatSearchController::load(ChatSearchCategory category) {
  if (disposed_ || query_.isEmpty() || loadingCategories_.contains(category) || results_.contains(category)) co_return;
  if (tooLong()) {
    errors_.insert(category, kTooLong);
    notify();
    co_return;
  }
  const qint64 generation = generation_;
  const QPointer<ChatSearchController> self(this);
  loadingCategories_.insert(category);
  errors_.remove(category);
  notify();
  std::optional<QList<QCborMap>> found;
  QString failure;
  try {
    auto fetching = fetch(category, query_);
    found = co_await std::move(fetching);
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  }
  if (!self || disposed_ || generation != generation_) co_return;
  if (found) {
    results_.insert(category, *found);
  } else {
    errors_.insert(category, failure);
  }
  loadingCategories_.remove(category);
  notify();
}

QCoro::Task<QList<QCborMap>> ChatSearchController::fetch(ChatSearchCategory category, QString query) {
  Session* session = session_;
  if (!session || session->isClosed() || !session->client()) throw ApiException::closedClient();
  ApiClient* client = session->client();
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query));
  switch (category) {
    case ChatSearchCategory::messages: {
      QString path = QStringLiteral("/api/v1/chat/search?q=") + encoded;
      if (conversationId_) path += QStringLiteral("&conversation_id=") + QString::number(*conversationId_);
      auto search = client->request(path);
      const QCborMap reply = co_await std::move(search);
      co_return JsonValues::list(reply, QStringLiteral("results"));
    }
    case ChatSearchCategory::people: {
      auto people = client->request(QStringLiteral("/api/v1/chat/people?include_self=1&q=") + encoded);
      const QCborMap reply = co_await std::move(people);
      co_return JsonValues::list(reply, QStringLiteral("people"));
    }
    case ChatSearchCategory::groups:
      break;
  }
  // Both requests go out at once; both are awaited before either failure
  // is passed on, so neither outlives the search.
  auto joinedTask = client->request(QStringLiteral("/api/v1/chat/conversations"));
  auto openTask = client->request(QStringLiteral("/api/v1/chat/channels/open"));
  std::exception_ptr failure;
  QCborMap joined;
  QCborMap open;
  try {
    joined = co_await std::move(joinedTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    open = co_await std::move(openTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  co_return chat_search::searchGroups(JsonValues::list(joined, QStringLiteral("conversations")),
                                      JsonValues::list(open, QStringLiteral("channels")), query);
}

QCoro::Task<QCborMap> ChatSearchController::fetchConversation(ChatSearchCategory category, QCborMap record) {
  Session* session = session_;
  if (!session || session->isClosed() || !session->client()) throw ApiException::closedClient();
  ApiClient* client = session->client();
  QCborMap reply;
  if (category == ChatSearchCategory::people) {
    QCborMap body;
    body.insert(QStringLiteral("user_id"), JsonValues::number(record, QStringLiteral("id")));
    auto direct = client->request(QStringLiteral("/api/v1/chat/conversations/direct"), QStringLiteral("POST"), body);
    reply = co_await std::move(direct);
  } else {
    const QString idKey = category == ChatSearchCategory::groups ? QStringLiteral("id") : QStringLiteral("conversation_id");
    auto show = client->request(QStringLiteral("/api/v1/chat/conversations/") +
                                QString::number(JsonValues::number(record, idKey)));
    reply = co_await std::move(show);
  }
  co_return JsonValues::obj(reply, QStringLiteral("conversation"));
}

QCoro::Task<std::optional<ChatSearchDestination>> ChatSearchController::open(QCborMap record) {
  if (disposed_ || !openingKey_.isEmpty()) co_return std::nullopt;
  const qint64 generation = generation_;
  const ChatSearchCategory category = category_;
  const QString key = resultKey(record);
  const QPointer<ChatSearchController> self(this);
  openingKey_ = key;
  openError_.clear();
  notify();
  std::optional<QCborMap> conversation;
  QString failure;
  try {
    auto fetching = fetchConversation(category, record);
    QCborMap found = co_await std::move(fetching);
    if (JsonValues::number(found, QStringLiteral("id")) < 1)
      throw FormatError(QStringLiteral("chat.searchModel.unavailable"));
    conversation = std::move(found);
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  }
  if (!self || disposed_) co_return std::nullopt;
  openingKey_.clear();
  if (generation != generation_ || category != category_) {
    notify();
    co_return std::nullopt;
  }
  if (!conversation) {
    openError_ = failure;
    notify();
    co_return std::nullopt;
  }
  openedKey_ = key;
  ChatSearchDestination destination;
  destination.conversation = *conversation;
  if (category == ChatSearchCategory::messages) {
    destination.messageId = JsonValues::number(record, QStringLiteral("id"));
    const qint64 parent = JsonValues::number(record, QStringLiteral("parent_message_id"));
    if (parent >= 1) destination.parentMessageId = parent;
  }
  notify();
  co_return destination;
}

void ChatSearchController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  ++generation_;
  cancelPause();
  disconnect(this, &ChatSearchController::changed, nullptr, nullptr);
}

}  // namespace kivo
