// The pane's window of messages: what is shown (memoised), paging backwards
// and forwards, the newest-message feed of an anchored window, jumps to a
// message or a date, and the return to the newest messages. A page result
// applies only to the window it was asked for: the window generation goes
// up whenever the message resource is replaced.
#include "core/chat/chat_pane_state.h"

#include <QCborArray>
#include <algorithm>
#include <exception>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat_attention/chat_attention.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"

namespace kivo {

namespace message_window_detail {

const QString kIdKey = QStringLiteral("id");
const QString kMessagesKey = QStringLiteral("messages");

// JsonValues::number, without the text round trip for a plain integer.
qint64 windowMessageId(const QCborMap& message) {
  const QCborValue id = message.value(kIdKey);
  return id.isInteger() ? id.toInteger() : JsonValues::number(message, kIdKey);
}

// The ids of `messages` when they strictly ascend, as windows, pages and
// feeds do; none otherwise.
bool ascendingIds(const QList<QCborMap>& messages, QList<qint64>* ids) {
  ids->reserve(messages.size());
  for (const QCborMap& message : messages) {
    const qint64 id = windowMessageId(message);
    if (!ids->isEmpty() && id <= ids->last()) return false;
    ids->append(id);
  }
  return true;
}

// api::mergeMessages (one message per id, `second`'s copy winning, ascending
// ids) in one linear pass when both lists already ascend: the window merges
// thousands of messages on every feed arrival and page.
QList<QCborMap> mergeWindowLists(const QList<QCborMap>& first, const QList<QCborMap>& second) {
  QList<qint64> a;
  QList<qint64> b;
  if (!ascendingIds(first, &a) || !ascendingIds(second, &b)) return api::mergeMessages(first, second);
  QList<QCborMap> out;
  out.reserve(a.size() + b.size());
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a.at(i) < b.at(j)) {
      out.append(first.at(i++));
    } else {
      if (a.at(i) == b.at(j)) ++i;
      out.append(second.at(j++));
    }
  }
  while (i < a.size()) out.append(first.at(i++));
  while (j < b.size()) out.append(second.at(j++));
  return out;
}

// One page of the window, or the failure that stopped it.
struct WindowPageReply {
  QCborMap page;
  std::exception_ptr failure;
};

QCoro::Task<WindowPageReply> requestWindowPage(ApiClient* client, QString path) {
  WindowPageReply reply;
  try {
    reply.page = co_await client->request(path);
  } catch (...) {
    reply.failure = std::current_exception();
  }
  co_return reply;
}

}  // namespace message_window_detail

using message_window_detail::windowMessageId;
using message_window_detail::mergeWindowLists;

namespace chat {

QString rowKey(const QCborMap& message) {
  const QString ref = JsonValues::text(message, QStringLiteral("client_ref"));
  if (!ref.isEmpty()) return QStringLiteral("client:") + ref;
  return QString::number(windowMessageId(message));
}

std::optional<QDate> jumpDate(const QString& choice, QDate today) {
  if (choice == QLatin1String("week")) return today.addDays(-7);  // calendar days, whatever the clock changes
  if (choice == QLatin1String("month")) {
    // Today's day in the month before; a day the month lacks runs over into
    // the next month (31 March gives 3 March, 2 March in a leap year).
    int year = today.year();
    int month = today.month() - 1;
    if (month == 0) {
      month = 12;
      --year;
    }
    return QDate(year, month, 1).addDays(today.day() - 1);
  }
  if (choice == QLatin1String("beginning")) return QDate(1970, 1, 1);
  return std::nullopt;
}

}  // namespace chat

// ---- The displayed window ------------------------------------------------------

QList<QCborMap> ChatPaneState::windowFromData(const QCborMap& data) const {
  if (mainPane()) return JsonValues::list(data, message_window_detail::kMessagesKey);
  QList<QCborMap> loaded;
  const QCborMap parent = JsonValues::obj(data, QStringLiteral("parent"));
  if (!parent.isEmpty()) loaded.append(parent);
  loaded.append(JsonValues::list(data, QStringLiteral("replies")));
  return loaded;
}

const QList<QCborMap>& ChatPaneState::allMessages() const {
  const Resource* resource = messages_;
  std::optional<quint64> version;
  if (resource && resource->data()) version = messagesVersion_;
  const bool hadError = resource && !resource->data() && !resource->error().isEmpty();
  // Every rebuild and attention pass asks: the same data object, overlay
  // list and overrides give the same result.
  if (memo_.valid && memo_.generation == windowGeneration_ && memo_.dataVersion == version && memo_.hadError == hadError &&
      memo_.overlayVersion == overlayVersion_ && memo_.overrides == localOverrides_)
    return memo_.result;

  QList<QCborMap> result;
  if (!version) {
    if (!hadError) result = overlay_;
  } else {
    result = mergeWindowLists(overlay_, windowFromData(*resource->data()));
  }
  if (!localOverrides_.isEmpty())
    for (QCborMap& message : result)
      if (auto it = localOverrides_.constFind(windowMessageId(message)); it != localOverrides_.constEnd()) message = *it;

  memo_.generation = windowGeneration_;
  memo_.dataVersion = version;
  memo_.hadError = hadError;
  memo_.overlayVersion = overlayVersion_;
  memo_.overrides = localOverrides_;
  memo_.result = std::move(result);
  memo_.valid = true;
  return memo_.result;
}

QList<QCborMap> ChatPaneState::displayedMessages() const {
  if (pendingSends_.isEmpty()) return allMessages();
  return optimisticMessages(allMessages(), pendingSends_, session_ ? session_->me() : QCborMap());
}

void ChatPaneState::setOverlay(QList<QCborMap> overlay) {
  overlay_ = std::move(overlay);
  ++overlayVersion_;
}

void ChatPaneState::setLocalOverride(qint64 messageId, std::optional<QCborMap> message) {
  if (message)
    localOverrides_.insert(messageId, *message);
  else if (!localOverrides_.remove(messageId))
    return;
  rebuild();
}

bool ChatPaneState::hasOlder() const {
  if (!mainPane()) return false;
  if (hasMoreEarlier_) return *hasMoreEarlier_;
  return messages_ && messages_->data() && JsonValues::flag(*messages_->data(), QStringLiteral("has_more"));
}

int ChatPaneState::anchorIndex(const QList<QCborMap>& displayed) const {
  if (!anchorId_) return -1;
  for (int i = 0; i < displayed.size(); ++i)
    if (windowMessageId(displayed.at(i)) == *anchorId_) return i;
  return -1;
}

int ChatPaneState::lastOwnIndex(const QList<QCborMap>& displayed) const {
  const qint64 me = userId();
  for (qsizetype i = displayed.size() - 1; i >= 0; --i)
    if (JsonValues::number(JsonValues::obj(displayed.at(i), QStringLiteral("author")), message_window_detail::kIdKey) == me)
      return int(i);
  return -1;
}

QList<QCborMap> ChatPaneState::attachmentsOf(const QList<QCborMap>& displayed) {
  QList<QCborMap> all;
  for (const QCborMap& message : displayed) all.append(JsonValues::list(message, QStringLiteral("attachments")));
  return all;
}

QString ChatPaneState::listKey(const QList<QCborMap>& displayed) const {
  if (anchorIndex(displayed) < 0) return QStringLiteral("latest-messages");
  return QStringLiteral("message-context-") + QString::number(*anchorId_) + QLatin1Char('-') +
         QString::number(inputs_.openRequest);
}

bool ChatPaneState::anchoredListShown() const { return anchorIndex(allMessages()) >= 0; }

// ---- Replacing the window --------------------------------------------------------

void ChatPaneState::replaceMessageWindow(std::optional<qint64> anchor) {
  if (!started_ || ended_) return;
  anchorFromUnread_ = false;
  disposeMessages();
  anchorId_ = anchor;
  requestedGone_ = false;
  setOverlay({});
  hasMoreEarlier_.reset();
  loadingEarlier_ = false;
  loadingNewer_ = false;
  followLatest_ = false;
  atLatest_ = false;
  awayFromLatest_ = false;
  createMessages();
  syncLatestFeed();
  rebuild();
}

void ChatPaneState::latestReceived() {
  if (ended_ || !latestFeed_ || latestFeed_->stale()) return;
  const QList<QCborMap> feed =
      latestFeed_->data() ? JsonValues::list(*latestFeed_->data(), message_window_detail::kMessagesKey) : QList<QCborMap>();
  const QList<QCborMap> window = allMessages();
  if (!feed.isEmpty() && !window.isEmpty() && windowMessageId(window.last()) >= windowMessageId(feed.first())) {
    // The window touches the feed: it grows to the newest messages, and a
    // reader at the newest end follows them.
    const bool follow = atLatest_ && scroll_.hasPosition && !scroll_.scrolling;
    const qint64 newestBefore = windowMessageId(window.last());
    setOverlay(mergeWindowLists(window, feed));
    if (follow && newestBefore < windowMessageId(feed.last())) followLatest_ = true;
    rebuild();
  }
  const qsizetype arrivals = attention_.arrivals().size();
  attention_.observe(feed, false, userId());
  if (attention_.arrivals().size() != arrivals) rebuild();
  received();
}

// ---- Paging ------------------------------------------------------------------------

QCoro::Task<> ChatPaneState::history() {
  if (loadingEarlier_ || ended_ || !session_) co_return;
  const QList<QCborMap> window = allMessages();
  if (window.isEmpty()) co_return;
  QPointer<ChatPaneState> self(this);
  loadingEarlier_ = true;
  rebuild();
  const quint64 generation = windowGeneration_;
  const QString path = basePath() + QStringLiteral("?before=") + QString::number(windowMessageId(window.first()));
  const message_window_detail::WindowPageReply reply =
      co_await message_window_detail::requestWindowPage(session_->client(), path);
  if (!self || ended_ || generation != windowGeneration_) co_return;
  if (reply.failure) {
    errorText_ = api::errorText(reply.failure);
  } else {
    setOverlay(mergeWindowLists(JsonValues::list(reply.page, message_window_detail::kMessagesKey), allMessages()));
    hasMoreEarlier_ = JsonValues::flag(reply.page, QStringLiteral("has_more"));
  }
  loadingEarlier_ = false;
  rebuild();
}

QCoro::Task<> ChatPaneState::newer() {
  if (loadingNewer_ || ended_ || !session_ || !messages_ || messages_->stale()) co_return;
  const QList<QCborMap> window = allMessages();
  if (window.isEmpty() || !latestFeed_ || latestFeed_->stale()) co_return;
  const QList<QCborMap> feed =
      latestFeed_->data() ? JsonValues::list(*latestFeed_->data(), message_window_detail::kMessagesKey) : QList<QCborMap>();
  const qint64 feedNewest = feed.isEmpty() ? 0 : windowMessageId(feed.last());
  if (windowMessageId(window.last()) >= feedNewest) co_return;

  QPointer<ChatPaneState> self(this);
  loadingNewer_ = true;
  rebuild();
  const quint64 generation = windowGeneration_;
  const QString path = basePath() + QStringLiteral("?after=") + QString::number(windowMessageId(window.last())) +
                       QStringLiteral("&limit=") + QString::number(kNewerPage);
  const message_window_detail::WindowPageReply reply =
      co_await message_window_detail::requestWindowPage(session_->client(), path);
  if (!self || ended_ || generation != windowGeneration_) co_return;
  if (reply.failure) {
    errorText_ = api::errorText(reply.failure);
  } else {
    setOverlay(mergeWindowLists(allMessages(), JsonValues::list(reply.page, message_window_detail::kMessagesKey)));
    received();
  }
  loadingNewer_ = false;
  rebuild();
}

void ChatPaneState::scrolled(const ChatScrollMetrics& metrics) {
  scroll_ = metrics;
  if (ended_ || !pageVisible()) return;
  if (metrics.userScrolling) userScrolled_ = true;
  received();
  const double distance = std::max(0.0, metrics.maxExtent - metrics.offset);
  if (anchorId_ && mainPane() && metrics.hasPosition) {
    // The anchored list runs down to the newest message: this is the
    // distance to the newest end.
    if (distance < kPageTrigger) async::runDetached(newer());
  } else if (!anchorId_ && metrics.hasPosition && metrics.maxExtent > 0) {
    // The newest-first list is reversed: the distance to the oldest end.
    const bool more = hasMoreEarlier_ ? *hasMoreEarlier_
                                      : (messages_ && messages_->data() &&
                                         JsonValues::flag(*messages_->data(), QStringLiteral("has_more")));
    if (distance < kPageTrigger && more) async::runDetached(history());
  }
}

void ChatPaneState::setScrollMetrics(const ChatScrollMetrics& metrics) {
  scroll_ = metrics;
  received();
}

// ---- Returning and jumping -----------------------------------------------------------

void ChatPaneState::latestMessages() {
  if (!started_ || ended_) return;
  if (!anchorId_) {
    if (scroll_.hasPosition) Q_EMIT animateToNewest();
  } else {
    // Show the newest messages at once from what is held while they load:
    // they stand in the overlay, so the loaded copies replace them one by
    // one and the window keeps the seed's older messages.
    std::optional<QCborMap> seed;
    if (latestFeed_ && latestFeed_->data()) seed = latestFeed_->data();
    else if (!mainPane() && messages_ && messages_->data()) seed = messages_->data();
    replaceMessageWindow(std::nullopt);
    if (seed) {
      setOverlay(windowFromData(*seed));
      if (mainPane()) hasMoreEarlier_ = JsonValues::flag(*seed, QStringLiteral("has_more"));
    }
  }
  attention_.clearArrivals();
  rebuild();
}

QCoro::Task<bool> ChatPaneState::jumpTo(qint64 messageId, std::optional<qint64> parent) {
  if (ended_ || !session_) co_return false;
  QPointer<ChatPaneState> self(this);
  std::exception_ptr failure;
  try {
    if (!parent) {
      const QString path =
          QStringLiteral("/api/v1/chat/messages/") + QString::number(messageId) + QStringLiteral("/thread");
      const QCborMap document = co_await session_->client()->request(path);
      if (!self) co_return false;
      const QCborMap message = JsonValues::obj(document, QStringLiteral("parent"));
      if (message.isEmpty() || JsonValues::number(message, QStringLiteral("conversation_id")) != id() ||
          JsonValues::flag(message, QStringLiteral("deleted")))
        throw KeyedStateError(QStringLiteral("chat.msgGone"));
      const qint64 thread = JsonValues::number(message, QStringLiteral("parent_message_id"));
      if (thread > 0) parent = thread;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || ended_) co_return false;
  if (failure) {
    errorText_ = api::errorText(failure);
    rebuild();
    co_return false;
  }
  if (parent && parent != inputs_.parentId) {
    if (mainPane()) {
      // The main window opens around the thread's parent, the drawer on the
      // thread around the reply.
      drawerThreadId_ = parent;
      drawerFocusId_ = messageId;
      infoOpen_ = false;
      replaceMessageWindow(parent);
    } else {
      Q_EMIT openThreadView(*parent, messageId);
    }
    co_return true;
  }
  replaceMessageWindow(messageId);
  co_return true;
}

QCoro::Task<> ChatPaneState::jumpFromMenu(QString choice) {
  if (choice == QLatin1String("recent")) {
    latestMessages();
    co_return;
  }
  if (ended_ || !session_) co_return;
  QPointer<ChatPaneState> self(this);
  const QDate today = session_->clock()->now().toLocalTime().date();
  std::optional<QDate> date = chat::jumpDate(choice, today);
  if (!date) {
    if (!datePicker_) co_return;
    DatePicker picker = datePicker_;
    auto picking = picker(QDate(2000, 1, 1), today, today);
    date = co_await std::move(picking);
    if (!self || !date) co_return;
  }
  if (ended_) co_return;
  std::exception_ptr failure;
  std::optional<qint64> target;
  try {
    const QString path = QStringLiteral("/api/v1/chat/conversations/") + QString::number(id()) +
                         QStringLiteral("/messages/first-on?date=") + date->toString(QStringLiteral("yyyy-MM-dd"));
    const QCborMap reply = co_await session_->client()->request(path);
    if (!self || ended_) co_return;
    const std::optional<qint64> found = JsonValues::wholeOf(reply.value(QLatin1String("message_id")));
    if (found && *found > 0) target = found;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || ended_) co_return;
  if (failure) {
    errorText_ = api::errorText(failure);
    rebuild();
    co_return;
  }
  if (!target) {
    Q_EMIT shortMessage(QStringLiteral("chat.jump.none"));
    co_return;
  }
  co_await jumpTo(*target);
}

}  // namespace kivo
