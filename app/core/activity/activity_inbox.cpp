#include "core/activity/activity_inbox.h"

#include <QCborArray>
#include <QSet>
#include <QUrl>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/session/session.h"

namespace kivo {

namespace activity_detail {

const QString kNotifications = QStringLiteral("/api/v1/notifications");

std::optional<qint64> wholeNumber(const QCborMap& reply, const QString& key) {
  const QCborValue value = reply.value(key);
  if (!value.isInteger() && !value.isDouble()) return std::nullopt;
  return JsonValues::number(reply, key);
}

// The reply's "next_cursor" when it is a non-empty text.
std::optional<QString> nextCursor(const QCborMap& reply) {
  const QCborValue cursor = reply.value(QStringLiteral("next_cursor"));
  if (!cursor.isString() || cursor.toString().isEmpty()) return std::nullopt;
  return cursor.toString();
}

}  // namespace activity_detail

using namespace activity_detail;

ActivityInbox::ActivityInbox(Session* session, QObject* parent)
    : AccountService(AccountServiceKind::Activity, parent), session_(session) {}

ActivityInbox::~ActivityInbox() = default;

bool ActivityInbox::isRead(const QCborMap& item) { return JsonValues::flag(item, QStringLiteral("read")); }

bool ActivityInbox::open() const { return !closed_ && session_ && !session_->isClosed(); }

void ActivityInbox::notify() {
  if (open()) Q_EMIT changed();
}

void ActivityInbox::setProbe(const void* owner, std::function<bool()> probe) {
  if (!closed_) probes_[owner] = std::move(probe);
}

void ActivityInbox::removeProbe(const void* owner) { probes_.erase(owner); }

bool ActivityInbox::visible() const {
  for (const auto& [owner, probe] : probes_)
    if (probe && probe()) return true;
  return false;
}

void ActivityInbox::start() {
  if (subscription_ || !open()) return;
  subscription_ = connect(session_, &Session::updates, this, [this] {
    if (lastRefreshStartMs_ &&
        (session_->clock()->monotonicMs() - *lastRefreshStartMs_) / 1000 < kRefreshSpacing.count())
      return;
    refresh();
  });
  refresh();
}

QCoro::Task<> ActivityInbox::refresh() {
  if (!open() || loading_ || loadingMore_ || writing_) co_return;
  loading_ = true;
  lastRefreshStartMs_ = session_->clock()->monotonicMs();
  const quint64 generation = ++generation_;
  // A reply without a numeric count changes nothing.
  std::function<void(const QCborMap&)> apply = [this](const QCborMap& reply) {
    if (const std::optional<qint64> unread = wholeNumber(reply, QStringLiteral("unread"))) {
      if (listLoaded_ && unread_ != *unread) changed_ = true;
      unread_ = int(*unread);
      countKnown_ = true;
      error_.clear();
    }
  };
  co_await load(kNotifications + QStringLiteral("/unread-count"), generation, &ActivityInbox::loading_, std::move(apply));
}

QCoro::Task<> ActivityInbox::reload(std::optional<bool> onlyUnread) {
  if (!open() || writing_) co_return;
  if (onlyUnread && *onlyUnread != onlyUnread_) items_.clear();
  if (onlyUnread) onlyUnread_ = *onlyUnread;
  const quint64 generation = ++generation_;
  loading_ = true;
  loadingMore_ = false;
  error_.clear();
  lastRefreshStartMs_ = session_->clock()->monotonicMs();
  notify();
  const QString path = listPath(QStringLiteral("page=1"));
  std::function<void(const QCborMap&)> apply = [this](const QCborMap& reply) {
    const QCborValue list = reply.value(QStringLiteral("notifications"));
    const std::optional<qint64> unread = wholeNumber(reply, QStringLiteral("unread"));
    if (!list.isArray() || !unread) throw FormatError(QStringLiteral("activity.loadFailed"));
    items_ = JsonValues::list(reply, QStringLiteral("notifications"));
    unread_ = int(*unread);
    countKnown_ = true;
    hasMore_ = JsonValues::flag(reply, QStringLiteral("has_more"));
    page_ = 1;
    cursor_ = nextCursor(reply);
    listLoaded_ = true;
    changed_ = false;
  };
  co_await load(path, generation, &ActivityInbox::loading_, std::move(apply));
}

QCoro::Task<> ActivityInbox::more() {
  if (!open() || !hasMore_ || loading_ || loadingMore_ || writing_) co_return;
  const quint64 generation = generation_;
  loadingMore_ = true;
  notify();
  const QString path =
      listPath(cursor_ ? QStringLiteral("cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(*cursor_))
                       : QStringLiteral("page=") + QString::number(page_ + 1));
  std::function<void(const QCborMap&)> apply = [this](const QCborMap& reply) {
    if (!reply.value(QStringLiteral("notifications")).isArray()) throw FormatError(QStringLiteral("activity.moreFailed"));
    // An item already shown, or repeated within the page, is listed once;
    // items without an id all count as id 0.
    QSet<qint64> seen;
    seen.reserve(items_.size() + kPageSize);
    for (const QCborMap& item : items_) seen.insert(JsonValues::number(item, QStringLiteral("id")));
    QList<QCborMap> next = items_;
    for (const QCborMap& item : JsonValues::list(reply, QStringLiteral("notifications"))) {
      const qint64 id = JsonValues::number(item, QStringLiteral("id"));
      if (seen.contains(id)) continue;
      seen.insert(id);
      next.append(item);
    }
    items_ = std::move(next);
    hasMore_ = JsonValues::flag(reply, QStringLiteral("has_more"));
    ++page_;
    cursor_ = nextCursor(reply);
    error_.clear();
  };
  co_await load(path, generation, &ActivityInbox::loadingMore_, std::move(apply));
}

QString ActivityInbox::listPath(const QString& pageQuery) const {
  QString path = kNotifications + QStringLiteral("?per_page=%1&").arg(kPageSize) + pageQuery;
  if (onlyUnread_) path += QStringLiteral("&unread_only=1");
  return path;
}

QCoro::Task<> ActivityInbox::load(QString path, quint64 generation, bool ActivityInbox::*busy,
                                  std::function<void(const QCborMap&)> apply) {
  QPointer<ActivityInbox> self(this);
  std::exception_ptr failure;
  try {
    const QCborMap reply = co_await session_->client()->request(path);
    if (self && self->open() && self->generation_ == generation) apply(reply);
  } catch (...) {
    failure = std::current_exception();
  }
  // Overtaken by a newer load or a write: dropped without a trace.
  if (!self || self->generation_ != generation) co_return;
  if (failure && self->open()) self->failed(failure);
  self.data()->*busy = false;
  self->notify();
}

QList<QCborMap> ActivityInbox::withRead(const QList<QCborMap>& items, std::optional<qint64> id, bool read) const {
  QList<QCborMap> next;
  next.reserve(items.size());
  for (QCborMap item : items) {
    if (!id || JsonValues::number(item, QStringLiteral("id")) == *id) item.insert(QStringLiteral("read"), read);
    next.append(item);
  }
  return next;
}

QCoro::Task<> ActivityInbox::markRead(std::optional<qint64> id) {
  if (!open() || writing_ || (id && *id <= 0)) co_return;
  writing_ = true;
  loading_ = false;
  loadingMore_ = false;
  ++generation_;
  error_.clear();
  const QList<QCborMap> keptItems = items_;
  const int keptUnread = unread_;
  bool unreadMatch = false;
  for (const QCborMap& item : items_)
    if ((!id || JsonValues::number(item, QStringLiteral("id")) == *id) && !isRead(item)) unreadMatch = true;
  items_ = withRead(items_, id, true);
  if (!id) unread_ = 0;
  else if (unreadMatch && unread_ > 0) --unread_;
  notify();

  const QString path = id ? kNotifications + QLatin1Char('/') + QString::number(*id) + QStringLiteral("/read")
                          : kNotifications + QStringLiteral("/read-all");
  // A failure puts back what was shown before.
  std::function<void()> rollback = [this, keptItems, keptUnread] {
    items_ = keptItems;
    unread_ = keptUnread;
  };
  QCoro::Task<QCborMap> request = session_->client()->request(path, QStringLiteral("POST"));
  co_await confirmWrite(std::move(request), id, true, std::move(rollback));
}

QCoro::Task<> ActivityInbox::markUnread(qint64 id) {
  if (!open() || writing_ || id <= 0) co_return;
  writing_ = true;
  loading_ = false;
  loadingMore_ = false;
  ++generation_;
  error_.clear();
  notify();
  auto& slot = pendingUnread_[id];
  if (!slot) slot = std::make_unique<BusinessWrite>();
  BusinessWrite* write = slot.get();
  const QString path = kNotifications + QLatin1Char('/') + QString::number(id) + QStringLiteral("/unread");
  QPointer<ActivityInbox> self(this);
  QCoro::Task<QCborMap> request = write->run(*session_->client(), path);
  co_await confirmWrite(std::move(request), id, false, {});
  // Confirmed: the next mark unread of this notification is a new write.
  if (self) self->pendingUnread_.erase(id);
}

QCoro::Task<> ActivityInbox::confirmWrite(QCoro::Task<QCborMap> request, std::optional<qint64> id, bool read,
                                          std::function<void()> rollback) {
  QPointer<ActivityInbox> self(this);
  std::exception_ptr failure;
  try {
    const QCborMap reply = co_await std::move(request);
    if (!self) co_return;
    if (self->open()) {
      const std::optional<qint64> unread = wholeNumber(reply, QStringLiteral("unread"));
      if (!unread) throw FormatError(QStringLiteral("activity.readUnconfirmed"));
      self->unread_ = int(*unread);
      self->countKnown_ = true;
      // The list may have been replaced while the write ran.
      self->items_ = self->withRead(self->items_, id, read);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  if (failure && self->open()) {
    if (rollback) rollback();
    self->failed(failure);
  }
  self->writing_ = false;
  self->notify();
  if (failure) std::rethrow_exception(failure);
}

void ActivityInbox::failed(const std::exception_ptr& error) {
  error_ = api::errorText(error);
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    if (e.status() == 401 || e.status() == 403) {
      items_.clear();
      unread_ = 0;
      countKnown_ = true;
      hasMore_ = false;
    }
  } catch (...) {
  }
}

QCoro::Task<> ActivityInbox::close() {
  closed_ = true;
  ++generation_;
  disconnect(subscription_);
  subscription_ = {};
  probes_.clear();
  disconnect(this, &ActivityInbox::changed, nullptr, nullptr);
  co_return;
}

}  // namespace kivo
