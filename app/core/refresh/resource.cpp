#include "core/refresh/resource.h"

#include <QCborArray>
#include <QHash>
#include <QUrl>
#include <algorithm>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/refresh/refresh.h"
#include "core/session/session.h"

namespace kivo {

namespace resource_detail {

const QLatin1String kCachedMarker("_cached");
const QLatin1String kOfflineMarker("_offline");

bool marked(const QCborMap& data) {
  return data.value(kCachedMarker).toBool() || data.value(kOfflineMarker).toBool();
}

bool refusedAccess(const ApiException& e) { return e.status() == 401 || e.status() == 403; }

// Inbox order: self notes first, then the latest "last_message_at" (compared
// as texts), then the highest id.
bool inboxBefore(const QCborMap& a, const QCborMap& b) {
  const bool selfA = JsonValues::flag(a, QStringLiteral("is_self_note"));
  const bool selfB = JsonValues::flag(b, QStringLiteral("is_self_note"));
  if (selfA != selfB) return selfA;
  const QString atA = JsonValues::text(a, QStringLiteral("last_message_at"));
  const QString atB = JsonValues::text(b, QStringLiteral("last_message_at"));
  if (atA != atB) return atA > atB;
  return refresh::messageId(QCborValue(a)) > refresh::messageId(QCborValue(b));
}

}  // namespace resource_detail

using namespace resource_detail;

Resource::Resource(Session* session, QString path, ResourceOptions options, QObject* parent)
    : QObject(parent), m_session(session), m_path(std::move(path)), m_options(std::move(options)),
      m_clock(session->clock()) {
  m_noticeListener = connect(session, &Session::resourceUpdates, this, &Resource::onNotice);
  m_pollListener = connect(session, &Session::polls, this, &Resource::onPoll);
  if (m_options.cache) warm();
  reload();
}

Resource::~Resource() {
  if (m_alive) dispose();
}

bool Resource::sessionClosed() const { return !m_session || m_session->isClosed(); }

qint64 Resource::sinceLastPollMs() const { return m_lastPollMs ? m_clock->monotonicMs() - *m_lastPollMs : 0; }

bool Resource::autoRefresh() const {
  if (!m_alive || sessionClosed()) return false;
  if (m_options.background) return true;
  if (!m_visible || !m_session->foreground()) return false;
  if (m_options.visibleWhen) return m_options.visibleWhen().value_or(true);
  return true;
}

void Resource::setVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (visible && m_session && m_session->foreground()) reload();
}

bool Resource::offline() const { return m_data && m_data->value(kOfflineMarker).toBool(); }

bool Resource::stale() const { return offline() || (m_data && m_data->value(kCachedMarker).toBool()); }

void Resource::optimistic(const std::function<QCborMap(const QCborMap&)>& transform) {
  if (!m_alive || !m_data) return;
  setData(transform(*m_data));
  Q_EMIT changed();
}

void Resource::dispose() {
  if (m_cacheTimer) m_cacheTimer->deleteLater();
  if (m_throttleTimer) m_throttleTimer->deleteLater();
  if (m_cacheTimer) m_cacheTimer->stop();
  if (m_throttleTimer) m_throttleTimer->stop();
  m_alive = false;
  disconnect(m_noticeListener);
  disconnect(m_pollListener);
  // The streams of this resource end: listeners are let go.
  disconnect(this, &Resource::refreshes, nullptr, nullptr);
  disconnect(this, &Resource::changed, nullptr, nullptr);
}

void Resource::setData(std::optional<QCborMap> data) {
  m_data = std::move(data);
  ++m_dataVersion;
}

void Resource::onPoll() {
  const bool down = offline() || m_unreachable;
  if (!autoRefresh()) return;
  std::optional<std::chrono::milliseconds> interval;
  if (!down && m_options.pollEvery) interval = m_options.pollEvery();
  if (!interval) interval = refresh::resourcePollInterval(m_path, m_session->realtimeHealthy(), down);
  if (sinceLastPollMs() >= interval->count()) reload();
}

void Resource::onNotice(const ResourceUpdate& update) {
  if (!autoRefresh() || !update.affects(m_path)) return;
  const qint64 throttleMs = m_options.throttle ? m_options.throttle().value_or(std::chrono::milliseconds(0)).count() : 0;
  const qint64 remaining = throttleMs - sinceLastPollMs();
  if (remaining <= 0) {
    if (m_busy)
      m_reloadPending = true;
    else
      reload();
    return;
  }
  if (m_throttleTimer) return;
  m_throttleTimer = m_clock->createTimer(this);
  connect(m_throttleTimer, &Timer::timeout, this, [this] {
    if (m_throttleTimer) m_throttleTimer->deleteLater();
    m_throttleTimer = nullptr;
    if (autoRefresh()) reload();
  });
  m_throttleTimer->start(std::chrono::milliseconds(remaining));
}

QCoro::Task<> Resource::warm() {
  QPointer<Resource> self(this);
  const std::optional<QCborMap> copy = co_await m_session->readCached(m_path);
  if (!self || !copy || !m_alive || sessionClosed() || m_settled || m_data) co_return;
  QCborMap marked = *copy;
  marked.insert(kCachedMarker, true);
  setData(marked);
  Q_EMIT changed();
}

QCoro::Task<> Resource::reload() {
  if (!m_alive || sessionClosed() || m_busy) co_return;
  co_await load();
}

QCoro::Task<> Resource::load() {
  QPointer<Resource> self(this);
  QPointer<Session> session = m_session;
  m_busy = true;
  m_lastPollMs = m_clock->monotonicMs();
  const quint64 rememberedVersion = m_dataVersion;
  const QString rememberedError = m_error;
  const bool rememberedLoading = m_loading;

  std::exception_ptr failure;
  std::optional<QCborMap> result;
  try {
    // What to read: the message window's changes, the inbox's delta, or the
    // whole path.
    bool full = false;
    if (m_options.messageStream && canReadChanges()) {
      result = co_await messageChanges(*m_data);
      if (!self) co_return;
    } else if (m_options.inboxDelta && m_data && !marked(*m_data) &&
               m_data->value(QLatin1String("cursor")).isString()) {
      result = co_await inboxChanges(*m_data);
      if (!self) co_return;
    }
    if (!result) {
      full = true;
      if (!session) co_return;
      if (m_options.cache)
        result = co_await session->cached(m_path);
      else
        result = co_await session->client()->request(m_path);
      if (!self) co_return;
      if (m_options.messageStream) {
        m_fullLoadAt = m_clock->now();
        m_fullLoadMs = m_clock->monotonicMs();
        m_touchedAt.reset();
      }
    }
    // A full read of a message window keeps the window on screen.
    if (m_options.messageStream && full && m_data) {
      if (result->value(kOfflineMarker).toBool()) {
        QCborMap kept = *m_data;
        kept.insert(kOfflineMarker, true);
        result = kept;
      } else if (!marked(*result)) {
        result = co_await fillGapAndMerge(*m_data, *result);
        if (!self) co_return;
      }
    }
    // Bound the window to its newest messages.
    if (m_options.maxMessages) {
      const QCborArray messages = result->value(QLatin1String("messages")).toArray();
      const qsizetype max = std::max(0, *m_options.maxMessages);
      if (messages.size() > max) {
        QCborArray newest;
        for (qsizetype i = messages.size() - max; i < messages.size(); ++i) newest.append(messages.at(i));
        result->insert(QStringLiteral("messages"), newest);
        result->insert(QStringLiteral("has_more"), true);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;

  const bool open = m_alive && !sessionClosed();
  if (open && !failure) {
    // Listeners hear only real changes.
    m_unreachable = result->value(kOfflineMarker).toBool();
    if (!m_data || !refresh::sameJson(QCborValue(*m_data), QCborValue(*result))) setData(*result);
    m_error.clear();
    m_errorCode.clear();
  } else if (open && failure) {
    // No answer keeps the data on screen; an answered error clears it.
    const std::optional<ApiException> refusal = ApiException::of(failure);
    if (refusal && refusal->status() == 0) m_unreachable = true;
    m_error = api::errorText(failure);
    m_errorCode = refusal ? refusal->code() : QString();
    if (refusal && refusal->status() > 0) setData(std::nullopt);
  }
  // A reload asked for while this one ran goes now.
  m_settled = true;
  m_busy = false;
  if (m_reloadPending) {
    m_reloadPending = false;
    if (autoRefresh()) reload();
  }
  if (m_alive && !sessionClosed()) {
    m_loading = false;
    Q_EMIT refreshes();
    if (!(m_dataVersion == rememberedVersion && m_error == rememberedError && !rememberedLoading)) Q_EMIT changed();
  }
}

bool Resource::canReadChanges() const {
  if (!m_data || marked(*m_data)) return false;
  if (m_data->value(QLatin1String("messages")).toArray().isEmpty()) return false;
  if (!refresh::pathPart(m_path).endsWith(QLatin1String("/messages"))) return false;
  if (!m_fullLoadMs) return false;
  return m_clock->monotonicMs() - *m_fullLoadMs < std::chrono::milliseconds(kChangesWindow).count();
}

QCoro::Task<std::optional<QCborMap>> Resource::messageChanges(QCborMap data) {
  QPointer<Resource> self(this);
  QPointer<Session> session = m_session;
  const QCborArray messages = data.value(QLatin1String("messages")).toArray();
  qint64 after = 0;
  for (const QCborValue& m : messages) after = std::max(after, refresh::messageId(m));
  const QString since = m_touchedAt ? *m_touchedAt : refresh::serverTime(m_fullLoadAt->addSecs(-kChangesWindow.count()));
  const QString base = refresh::pathPart(m_path).chopped(9);
  const QString changesPath = base + QStringLiteral("/changes?after=") + QString::number(after) +
                              QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(since));
  QCborMap reply;
  bool readInFull = false;
  try {
    reply = co_await session->client()->request(changesPath);
  } catch (const ApiException& e) {
    if (refusedAccess(e)) throw;
    readInFull = true;  // any other refusal
  }
  if (!self || readInFull) co_return std::nullopt;
  if (reply.value(QLatin1String("has_more")).toBool() || !reply.contains(QLatin1String("touched_at")))
    co_return std::nullopt;
  const QCborValue touched = reply.value(QLatin1String("touched_at"));
  if (touched.isString() && !touched.toString().isEmpty()) m_touchedAt = touched.toString();
  QCborArray changes = reply.value(QLatin1String("updated")).toArray();
  for (const QCborValue& m : reply.value(QLatin1String("messages")).toArray()) changes.append(m);
  if (changes.isEmpty()) co_return data;
  data.insert(QStringLiteral("messages"), refresh::mergeMessages(messages, changes));
  co_return data;
}

QCoro::Task<QCborMap> Resource::inboxChanges(QCborMap data) {
  QPointer<Resource> self(this);
  QPointer<Session> session = m_session;
  const QString cursor = data.value(QLatin1String("cursor")).toString();
  QCborMap reply;
  bool readInFull = false;
  try {
    reply = co_await session->client()->request(m_path + QStringLiteral("?changed_since=") +
                                                QString::fromLatin1(QUrl::toPercentEncoding(cursor)));
  } catch (const ApiException& e) {
    if (refusedAccess(e)) throw;
    readInFull = true;
  }
  // The resource may have gone while the delta was under way (its path too).
  if (!self) co_return data;
  if (readInFull) {
    // Any other refusal of the delta: a full read through the cache.
    if (!session) co_return data;
    co_return co_await session->cached(m_path);
  }

  std::optional<QSet<qint64>> ids;
  if (const QCborValue list = reply.value(QLatin1String("ids")); list.isArray()) {
    ids.emplace();
    for (const QCborValue& id : list.toArray()) ids->insert(JsonValues::wholeOf(id).value_or(0));
  }
  QHash<qint64, QCborMap> changed;
  QList<qint64> changedOrder;
  for (const QCborValue& c : reply.value(QLatin1String("conversations")).toArray()) {
    const qint64 id = refresh::messageId(c);
    if (!changed.contains(id)) changedOrder.append(id);
    changed.insert(id, c.toMap());
  }
  QList<QCborMap> conversations;
  for (const QCborValue& c : data.value(QLatin1String("conversations")).toArray()) {
    const qint64 id = refresh::messageId(c);
    if (ids && !ids->contains(id)) continue;
    if (auto it = changed.find(id); it != changed.end()) {
      conversations.append(*it);
      changed.erase(it);
    } else {
      conversations.append(c.toMap());
    }
  }
  for (qint64 id : changedOrder)
    if (auto it = changed.find(id); it != changed.end()) conversations.append(*it);
  std::stable_sort(conversations.begin(), conversations.end(), inboxBefore);

  QCborMap answer = data;
  for (auto it = reply.constBegin(); it != reply.constEnd(); ++it) answer.insert(it.key(), it.value());
  QCborArray sorted;
  for (const QCborMap& c : conversations) sorted.append(c);
  answer.insert(QStringLiteral("conversations"), sorted);
  answer.remove(QStringLiteral("ids"));
  answer.remove(QStringLiteral("delta"));

  // The delta-merged inbox reaches the cache after 20 s of quiet.
  m_cacheWriteFallback = answer;
  if (!m_cacheTimer) {
    m_cacheTimer = m_clock->createTimer(this);
    connect(m_cacheTimer, &Timer::timeout, this, [this] {
      if (!m_alive || !m_session) return;
      const std::optional<QCborMap> snapshot = m_data ? m_data : m_cacheWriteFallback;
      if (snapshot) m_session->writeCached(m_path, *snapshot);
    });
  }
  m_cacheTimer->stop();
  m_cacheTimer->start(kInboxCacheDelay);
  co_return answer;
}

QCoro::Task<QCborMap> Resource::fillGapAndMerge(QCborMap old, QCborMap fresh) {
  QPointer<Resource> self(this);
  QPointer<Session> session = m_session;
  const QCborArray oldMessages = old.value(QLatin1String("messages")).toArray();
  const QCborArray freshMessages = fresh.value(QLatin1String("messages")).toArray();
  qint64 a = oldMessages.isEmpty() ? 0 : refresh::messageId(oldMessages.last());
  const qint64 b = freshMessages.isEmpty() ? 0 : refresh::messageId(freshMessages.last());
  QList<QCborArray> pages;
  if (a > 0 && !freshMessages.isEmpty() && a < refresh::messageId(freshMessages.first())) {
    while (self && m_alive && session && !session->isClosed() && a < b) {
      const QCborMap page = co_await session->client()->request(
          m_path + QStringLiteral("?after=") + QString::number(a) + QStringLiteral("&limit=") + QString::number(kGapPage));
      if (!self) co_return fresh;
      const QCborArray messages = page.value(QLatin1String("messages")).toArray();
      if (messages.isEmpty()) break;
      const qint64 d = refresh::messageId(messages.last());
      if (a >= d) break;
      pages.append(messages);
      a = d;
    }
  }
  co_return mergeWindow(old, pages, fresh);
}

QCborMap Resource::mergeWindow(const QCborMap& old, const QList<QCborArray>& gapPages, const QCborMap& fresh) {
  QCborArray earlier = old.value(QLatin1String("messages")).toArray();
  for (const QCborArray& page : gapPages)
    for (const QCborValue& m : page) earlier.append(m);
  QCborMap merged = fresh;
  if (old.contains(QLatin1String("has_more")))
    merged.insert(QStringLiteral("has_more"), old.value(QLatin1String("has_more")));
  merged.insert(QStringLiteral("messages"),
                refresh::mergeMessages(earlier, fresh.value(QLatin1String("messages")).toArray()));
  return merged;
}

}  // namespace kivo
