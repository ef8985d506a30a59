#include "core/session/session.h"

#include <QCborArray>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/activity/activity_inbox.h"
#include "core/alert_feeds/approval_notification_feed.h"
#include "core/alert_feeds/mail_notification_feed.h"
#include "core/mail/mail_draft_store.h"
#include "core/mail/mail_outbox.h"
#include "core/api/json_values.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/chat_drafts/draft_store.h"
#include "core/communications/calendar_reminders.h"
#include "core/mail/offline_mail_store.h"
#include "core/outbox/outbox.h"
#include "core/people/person_cards_service.h"
#include "core/realtime/realtime.h"
#include "core/refresh/resource.h"
#include "core/session/default_account_services.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

namespace kivo {

namespace session_detail {

bool listContains(const QCborValue& list, const QString& text) {
  if (!list.isArray()) return false;
  for (const QCborValue& entry : list.toArray())
    if (entry.isString() && entry.toString() == text) return true;
  return false;
}

// Starts `task` and lets it run on its own; its failure is dropped.
void detach(QCoro::Task<> task) {
  [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
    }
  }(std::move(task));
}

// A stored copy read back: the object, or nothing when it is not a JSON object.
std::optional<QCborMap> storedObject(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
  if (!decoded || !decoded->isMap()) return std::nullopt;
  return decoded->toMap();
}

// The JSON text a reply is cached as; none for a reply JSON cannot hold
// (a number beyond a double's range, read as infinite): such a reply is
// shown but not cached.
std::optional<QString> cacheText(const QCborMap& object) {
  try {
    return QString::fromUtf8(json::encode(object));
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

}  // namespace session_detail

using namespace session_detail;

Session::Session(std::unique_ptr<ApiClient> client, QCborMap me, std::shared_ptr<Store> store,
                 std::optional<QString> scopeOverride, SessionContext context, Clock* clock, QObject* parent)
    : QObject(parent),
      m_client(std::move(client)),
      m_me(std::move(me)),
      m_store(std::move(store)),
      m_context(std::move(context)),
      m_clock(clock) {
  // Every store key of the account begins with its scope.
  m_scope = scopeOverride ? *scopeOverride : accountScope(m_client->workspace(), userId());

  // Local edits start restoring at once where they exist.
  if (m_context.localEditingAvailable) service(AccountServiceKind::LocalEdits)->startRestore();

  // The first housekeeping pass waits its full spacing.
  m_lastMaintenanceMs = m_clock->monotonicMs();

  // The chat send outbox and its deliveries.
  m_outbox = std::make_unique<Outbox>(m_client.get(), m_store, m_scope + QStringLiteral("outbox"));
  m_deliveries = connect(m_outbox.get(), &Outbox::deliveries, this, &Session::onDelivered);

  // The realtime socket when the me record names a realtime service.
  const QCborMap realtimeSettings =
      JsonValues::obj(JsonValues::obj(m_me, QStringLiteral("settings")), QStringLiteral("realtime"));
  if (!realtimeSettings.isEmpty()) {
    QPointer<Session> self(this);
    m_realtime = std::make_unique<Realtime>(
        m_client.get(), realtimeSettings, userId(),
        [self] {
          if (self) self->onRealtimeConnected();
        },
        [self](const QString& event, const QCborMap& data) {
          if (self) self->onRealtimeEvent(event, data);
        },
        m_clock);
    m_realtime->connect();
  }

  // One tick drives every polled resource of the account.
  m_ticker = m_clock->createTimer(this);
  m_ticker->setSingleShot(false);
  connect(m_ticker, &Timer::timeout, this, &Session::onTick);
  m_ticker->start(kTick);

  // Send what waits, import notification replies; nothing awaited.
  startFlush(m_outbox->flush());
  importNotificationReplies();
  startFlush(service(AccountServiceKind::MailOutbox)->send());
}

Session::~Session() {
  if (m_ticker) m_ticker->stop();
  // The socket and the outbox go before the client they use.
  if (m_realtime) m_realtime->close();
  disconnect(m_deliveries);
  m_realtime.reset();
  m_outbox.reset();
}

QString Session::accountScope(const QString& workspaceAddress, qint64 userId) {
  const QByteArray address =
      workspaceAddress.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::KeepTrailingEquals);
  return QStringLiteral("kivo:") + QString::fromLatin1(address) + QLatin1Char(':') + QString::number(userId) +
         QLatin1Char(':');
}

// ---- Reads -----------------------------------------------------------------

QCborMap Session::user() const { return JsonValues::obj(m_me, QStringLiteral("user")); }

qint64 Session::userId() const { return JsonValues::number(user(), QStringLiteral("id")); }

QString Session::brand() const { return JsonValues::text(m_me, QStringLiteral("brand"), QStringLiteral("Kivo")); }

bool Session::callsAvailable() const {
  return JsonValues::flag(JsonValues::obj(JsonValues::obj(m_me, QStringLiteral("settings")), QStringLiteral("calls")),
                          QStringLiteral("available"));
}

bool Session::can(const QString& gate) const {
  // Only a list grants anything; an absent, null or mistyped value grants nothing.
  return listContains(m_me.value(QLatin1String("gates")), gate);
}

bool Session::hasModule(const QString& module) const {
  const QCborValue modules = m_me.value(QLatin1String("modules"));
  if (!modules.isArray()) return true;
  return listContains(modules, module);
}

bool Session::realtimeHealthy() const { return m_realtime && m_realtime->healthy(); }

bool Session::mailVisible() const {
  for (const auto& [owner, probe] : m_mailViews)
    if (probe && probe()) return true;
  return false;
}

bool Session::hasActiveUploads() const {
  for (AccountServiceKind kind : {AccountServiceKind::Uploads, AccountServiceKind::LibraryUploads})
    if (AccountService* s = existingService(kind); s && s->hasRunningUpload()) return true;
  return false;
}

int Session::pendingApprovalCount() const {
  if (!m_pendingApprovals || !m_pendingApprovals->data()) return 0;
  return int(JsonValues::list(*m_pendingApprovals->data(), QStringLiteral("items")).size());
}

qint64 Session::chatUnread() const {
  const Resource* inbox = existingInbox();
  if (!inbox || !inbox->data()) return 0;
  const QCborMap& data = *inbox->data();
  const QCborValue total = data.value(QLatin1String("unread_total"));
  if (total.isInteger() || total.isDouble()) return JsonValues::number(data, QStringLiteral("unread_total"));
  qint64 sum = 0;
  for (const QCborMap& conversation : JsonValues::list(data, QStringLiteral("conversations")))
    sum += JsonValues::number(conversation, QStringLiteral("unread"));
  return sum;
}

qint64 Session::focusedMailUnread() const {
  if (!m_mailSummary || !m_mailSummary->data()) return 0;
  return JsonValues::number(JsonValues::obj(*m_mailSummary->data(), QStringLiteral("unified")),
                            QStringLiteral("focused_unread"));
}

int Session::activityBadge() {
  const int approvals = pendingApprovalCount();
  if (approvals >= 1) return approvals;
  return service(AccountServiceKind::Activity)->unreadCount();
}

// ---- Owned services ----------------------------------------------------------

Resource* Session::ownResource(QPointer<Resource>& slot, const QString& path, bool cache, bool inboxDelta) {
  if (!slot) {
    ResourceOptions options;
    options.background = true;
    options.cache = cache;
    options.inboxDelta = inboxDelta;
    slot = new Resource(this, path, options, this);
  }
  return slot;
}

Resource* Session::inbox() { return ownResource(m_inbox, kInboxPath, true, true); }
Resource* Session::mailSummary() { return ownResource(m_mailSummary, kMailSummaryPath, true, false); }
Resource* Session::pendingApprovals() { return ownResource(m_pendingApprovals, kApprovalsPath, false, false); }
Resource* Session::existingInbox() const { return m_inbox; }
Resource* Session::existingMailSummary() const { return m_mailSummary; }
Resource* Session::existingPendingApprovals() const { return m_pendingApprovals; }

AccountService* Session::service(AccountServiceKind kind) {
  auto& slot = m_services[kind];
  if (!slot) {
    std::function<bool()> skip;
    if (kind == AccountServiceKind::CalendarReminders) {
      QPointer<Session> self(this);
      skip = [self] { return !self || self->m_closed || !self->can(QStringLiteral("view-calendar")); };
    }
    if (m_context.services) slot = m_context.services(kind, skip);
    if (!slot) slot = makeDefaultAccountService(*this, kind, skip);
  }
  return slot.get();
}

PersonCards* Session::personCards() {
  auto* cards = qobject_cast<PersonCardsService*>(service(AccountServiceKind::PersonCards));
  return cards ? &cards->cards() : nullptr;
}

ActivityInbox* Session::activity() { return qobject_cast<ActivityInbox*>(service(AccountServiceKind::Activity)); }

ApprovalNotificationFeed* Session::approvalFeed() {
  return qobject_cast<ApprovalNotificationFeed*>(service(AccountServiceKind::ApprovalFeed));
}

MailNotificationFeed* Session::mailFeed() {
  return qobject_cast<MailNotificationFeed*>(service(AccountServiceKind::MailFeed));
}

CalendarReminders* Session::calendarReminders() {
  return qobject_cast<CalendarReminders*>(service(AccountServiceKind::CalendarReminders));
}

ChatDisplayPreference* Session::chatDisplay() {
  return qobject_cast<ChatDisplayPreference*>(service(AccountServiceKind::ChatDisplay));
}

DraftStore* Session::drafts() { return qobject_cast<DraftStore*>(service(AccountServiceKind::Drafts)); }

MailDraftStore* Session::mailDrafts() {
  return qobject_cast<MailDraftStore*>(service(AccountServiceKind::MailDrafts));
}

MailOutbox* Session::mailOutbox() { return qobject_cast<MailOutbox*>(service(AccountServiceKind::MailOutbox)); }

OfflineMailStore* Session::offlineMail() {
  return qobject_cast<OfflineMailStore*>(service(AccountServiceKind::OfflineMail));
}

AccountService* Session::existingService(AccountServiceKind kind) const {
  const auto it = m_services.find(kind);
  return it == m_services.end() ? nullptr : it->second.get();
}

void Session::setChatView(const void* owner, ChatViewProbe probe) { m_chatViews[owner] = std::move(probe); }
void Session::removeChatView(const void* owner) { m_chatViews.erase(owner); }
bool Session::chatOnScreen(qint64 conversationId, std::optional<qint64> threadId) const {
  for (const auto& [owner, probe] : m_chatViews)
    if (probe && probe(conversationId, threadId)) return true;
  return false;
}
void Session::setMailView(const void* owner, MailViewProbe probe) { m_mailViews[owner] = std::move(probe); }
void Session::removeMailView(const void* owner) { m_mailViews.erase(owner); }

// ---- Streams and handlers ------------------------------------------------------

void Session::onTick() {
  if (m_closed) return;
  Q_EMIT polls();
  if (m_closed) return;
  // Housekeeping: more than 29 whole seconds after the previous pass.
  if (sinceMs(m_lastMaintenanceMs) / 1000 < kMaintenanceSpacing.count()) return;
  m_lastMaintenanceMs = m_clock->monotonicMs();
  Q_EMIT updates();
  importNotificationReplies();
  startFlush(m_outbox->flush());
  startFlush(service(AccountServiceKind::MailOutbox)->send());
}

void Session::onRealtimeConnected() {
  if (m_closed) return;
  ResourceUpdate notice;
  notice.chat = true;
  Q_EMIT resourceUpdates(notice);
  Q_EMIT realtimeEvents(QStringLiteral("connected"));
  flushOutboxes();
}

void Session::onRealtimeEvent(const QString& event, const QCborMap& data) {
  if (m_closed) return;
  Q_EMIT realtimeEvents(event);
  if (event != QLatin1String("message.sent") || m_closed) return;
  ResourceUpdate notice;
  notice.chat = true;
  notice.message = true;
  const qint64 conversationId = JsonValues::number(data, QStringLiteral("conversation_id"));
  if (conversationId >= 1) notice.conversationId = conversationId;
  Q_EMIT resourceUpdates(notice);
}

void Session::onDelivered(const QCborMap& record) {
  if (m_closed) return;
  const qint64 cid = JsonValues::number(record, QStringLiteral("conversation_id"));
  const QString conversation = kInboxPath + QLatin1Char('/') + QString::number(cid);
  QSet<QString> paths{kInboxPath, conversation, conversation + QStringLiteral("/read-status")};
  if (JsonValues::number(record, QStringLiteral("parent_message_id")) > 0)
    paths.insert(conversation + QStringLiteral("/messages"));
  Q_EMIT resourceUpdates(ResourceUpdate::forPaths(paths));
}

void Session::startFlush(QCoro::Task<> flush) {
  // Failures are ignored: the next housekeeping pass, foreground change,
  // subscription or recovered read flushes again.
  detach(std::move(flush));
}

// ---- Operations --------------------------------------------------------------

void Session::refresh() {
  if (m_closed) return;
  Q_EMIT updates();
  if (m_closed) return;
  Q_EMIT resourceUpdates(ResourceUpdate::everything());
}

void Session::setForeground(bool value) {
  if (value == m_foreground || m_closed) return;
  m_foreground = value;
  if (!value) return;
  if (m_realtime) m_realtime->resume();
  refresh();
  flushOutboxes();
}

void Session::flushOutboxes() {
  if (m_closed) return;
  startFlush(m_outbox->flush());
  startFlush(service(AccountServiceKind::MailOutbox)->send());
}

QCoro::Task<QCborMap> Session::cached(QString path) {
  const QString key = m_scope + QStringLiteral("cache:") + path;
  QPointer<Session> self(this);
  const std::shared_ptr<Store> store = m_store;
  std::exception_ptr failure;
  QCborMap reply;
  try {
    reply = co_await m_client->request(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    if (self && !self->m_closed && self->m_offline) {
      // The network is back.
      self->m_offline = false;
      if (self->m_realtime) self->m_realtime->resume();
      self->flushOutboxes();
    }
    const std::optional<QString> text = cacheText(reply);
    if (self && !self->m_closed && text) {
      std::optional<QString> stored;
      try {
        stored = co_await store->read(key);
      } catch (...) {
      }
      if (self && (!stored || *stored != *text)) {
        try {
          co_await self->trackLocalWrite(store->write(key, *text));
        } catch (...) {
          // A failed cache write is ignored; the reply still counts.
        }
      }
    }
    co_return reply;
  }

  const std::optional<ApiException> refusal = ApiException::of(failure);
  if (refusal && (refusal->status() == 401 || refusal->status() == 403 || refusal->status() == 404)) {
    try {
      co_await store->remove(key);
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }
  if (refusal && refusal->status() == 0 && self && !self->m_closed) {
    self->m_offline = true;
    std::optional<QString> stored;
    try {
      stored = co_await store->read(key);
    } catch (...) {
    }
    if (std::optional<QCborMap> copy = storedObject(stored)) {
      copy->insert(QStringLiteral("_offline"), true);
      co_return *copy;
    }
  }
  std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QCborMap>> Session::readCached(QString key) {
  const std::shared_ptr<Store> store = m_store;
  std::optional<QString> stored;
  try {
    stored = co_await store->read(m_scope + QStringLiteral("cache:") + key);
  } catch (...) {
    co_return std::nullopt;
  }
  co_return storedObject(stored);
}

void Session::writeCached(const QString& key, const QCborMap& object) {
  const std::optional<QString> text = cacheText(object);
  if (m_closed || !text) return;
  detach(trackLocalWrite(m_store->write(m_scope + QStringLiteral("cache:") + key, *text)));
}

QCoro::Task<> Session::trackLocalWrite(QCoro::Task<> write) {
  auto entry = std::make_shared<SharedCompletion>();
  m_pendingWrites.append(entry);
  QPointer<Session> self(this);
  connect(entry.get(), &SharedCompletion::finished, this, [this, raw = entry.get()] {
    m_pendingWrites.removeIf([raw](const std::shared_ptr<SharedCompletion>& e) { return e.get() == raw; });
  });
  SharedCompletion::run(entry, std::move(write));
  return SharedCompletion::wait(entry, true);
}

QCoro::Task<> Session::waitPendingWrites(bool rethrow) {
  const QList<std::shared_ptr<SharedCompletion>> snapshot = m_pendingWrites;
  std::exception_ptr first;
  for (const auto& entry : snapshot) {
    co_await SharedCompletion::wait(entry, false);
    if (!first && entry->failure()) first = entry->failure();
  }
  if (rethrow && first) std::rethrow_exception(first);
}

QCoro::Task<> Session::flushDrafts() {
  QPointer<Session> self(this);
  if (AccountService* s = existingService(AccountServiceKind::Drafts)) co_await s->flush();
  if (!self) co_return;
  if (AccountService* s = existingService(AccountServiceKind::MailDrafts)) co_await s->idle();
  if (!self) co_return;
  if (AccountService* s = existingService(AccountServiceKind::SocialDrafts)) co_await s->flush();
  if (!self) co_return;
  if (AccountService* s = existingService(AccountServiceKind::Uploads)) co_await s->restored();
  if (!self) co_return;
  if (AccountService* s = existingService(AccountServiceKind::LibraryUploads)) co_await s->restored();
  if (!self) co_return;
  if (AccountService* s = existingService(AccountServiceKind::Uploads)) co_await s->persist();
  if (!self) co_return;
  if (AccountService* s = existingService(AccountServiceKind::LibraryUploads)) co_await s->persist();
  if (!self) co_return;
  co_await waitPendingWrites(true);
}

QCoro::Task<> Session::importNotificationReplies() {
  if (m_closed || m_importing) co_return;
  m_importing = true;
  QPointer<Session> self(this);
  const QString prefix = m_scope + QStringLiteral("notification-reply:");
  const std::shared_ptr<Store> store = m_store;
  try {
    const QStringList keys = co_await store->keys(prefix);
    for (const QString& key : keys) {
      if (!self || self->m_closed) break;
      const std::optional<QString> text = co_await store->read(key);
      if (!self || self->m_closed) break;
      if (!text) continue;
      // A stored reply that is not JSON stays where it is and is skipped;
      // it must not hold back the replies stored after it.
      const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
      if (!decoded) continue;
      const QCborMap reply = api::object(*decoded);
      if (JsonValues::text(reply, QStringLiteral("ref")).isEmpty()) continue;
      if (JsonValues::number(reply, QStringLiteral("conversation_id")) < 1) continue;
      co_await self->m_outbox->enqueue(reply);
      if (!self) co_return;
      co_await store->remove(key);
    }
  } catch (...) {
    // A store failure ends this import quietly; the rest is tried next time.
  }
  if (self) self->m_importing = false;
}

QCoro::Task<> Session::refreshMailSummary() {
  if (!m_mailSummary) co_return;
  co_await m_mailSummary->reload();
}

void Session::refreshChatReadState(qint64 conversationId) {
  if (m_closed) return;
  const QString conversation = kInboxPath + QLatin1Char('/') + QString::number(conversationId);
  Q_EMIT resourceUpdates(ResourceUpdate::forPaths(
      {kInboxPath, conversation + QStringLiteral("/read-status"), conversation + QStringLiteral("/mentions")}));
}

void Session::watchBadges() {
  QList<Resource*> watched;
  if (hasModule(QStringLiteral("mail"))) watched.append(mailSummary());
  if (hasModule(QStringLiteral("approvals"))) watched.append(pendingApprovals());
  for (Resource* resource : watched)
    if (!resource->data() && !resource->busy()) resource->reload();
}

// ---- Closing -------------------------------------------------------------------

QCoro::Task<> Session::close() {
  if (!m_closing) {
    m_closing = std::make_shared<SharedCompletion>();
    SharedCompletion::run(m_closing, closeRun());
  }
  return SharedCompletion::wait(m_closing, true);
}

QCoro::Task<> Session::closeRun() {
  // Every step runs even when an earlier one failed, so that the socket, the
  // client and the outbox are never left open; the first failure is
  // reported once every step has run.
  QPointer<Session> self(this);
  std::exception_ptr first;

  // Downloads of the account leave the app-wide tray first.
  try {
    if (m_context.cancelDownloads) m_context.cancelDownloads(m_scope);
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  // Closed first: from here on no operation or resource loads.
  m_closed = true;
  if (m_remoteAgent) {
    try {
      co_await m_remoteAgent->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (!self) co_return;
  try {
    co_await service(AccountServiceKind::PersonCards)->close();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (!self) co_return;
  for (QPointer<Resource>* slot : {&m_inbox, &m_mailSummary, &m_pendingApprovals}) {
    if (Resource* resource = *slot) {
      resource->dispose();
      resource->deleteLater();
    }
  }
  for (AccountServiceKind kind : {AccountServiceKind::ChatDisplay, AccountServiceKind::CalendarReminders}) {
    if (AccountService* s = existingService(kind)) {
      try {
        co_await s->close();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
      if (!self) co_return;
    }
  }
  if (m_ticker) m_ticker->stop();
  if (m_realtime) {
    try {
      m_realtime->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (AccountService* s = existingService(AccountServiceKind::LocalEdits)) {
    try {
      co_await s->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    if (!self) co_return;
  }
  // Requests still in flight fail as cancelled.
  try {
    m_client->close();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  disconnect(m_deliveries);
  try {
    co_await m_outbox->close();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (!self) co_return;
  for (AccountServiceKind kind :
       {AccountServiceKind::Uploads, AccountServiceKind::LibraryUploads, AccountServiceKind::Drafts,
        AccountServiceKind::MailDrafts, AccountServiceKind::OfflineMail, AccountServiceKind::SocialDrafts,
        AccountServiceKind::ApprovalFeed, AccountServiceKind::MailFeed}) {
    if (AccountService* s = existingService(kind)) {
      try {
        co_await s->close();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
      if (!self) co_return;
    }
  }
  // The activity feed closes in the background.
  if (AccountService* s = existingService(AccountServiceKind::Activity)) {
    [](QCoro::Task<> task) -> QCoro::Task<> {
      try {
        co_await std::move(task);
      } catch (...) {
      }
    }(s->close());
  }
  // Local writes the session started finish before it counts as closed.
  co_await waitPendingWrites(false);
  if (!self) co_return;
  // The streams end: every subscriber is let go.
  disconnect(this, &Session::updates, nullptr, nullptr);
  disconnect(this, &Session::resourceUpdates, nullptr, nullptr);
  disconnect(this, &Session::polls, nullptr, nullptr);
  disconnect(this, &Session::realtimeEvents, nullptr, nullptr);
  if (first) std::rethrow_exception(first);
}

}  // namespace kivo
