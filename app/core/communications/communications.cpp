#include "core/communications/communications.h"

#include "core/activity/activity_inbox.h"
#include "core/alert_feeds/approval_notification_feed.h"
#include "core/alert_feeds/mail_notification_feed.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/calls/meeting_room_controller.h"
#include "core/communications/calendar_reminders.h"
#include "core/communications/communications_phone.h"
#include "core/communications/notification_settings.h"
#include "core/launcher_badge/launcher_badge.h"
#include "core/native_notifications/local_notifications.h"
#include "core/realtime/realtime.h"
#include "core/refresh/resource.h"
#include "core/scope/object_scope.h"
#include "core/session/session.h"
#include "core/storage/store.h"

#include <QCborArray>
#include <QGuiApplication>
#include <QtDebug>
#include <kivo/channel.h>
#include <kivo/clock.h>

#include <chrono>
#include <utility>

namespace kivo {

namespace communications_detail {

// Runs one alert feed of a session; its failures are the next run's business.
QCoro::Task<> runFeed(QPointer<Communications> hub, QPointer<AlertFeed> feed) {
  if (!hub || !feed) co_return;
  AlertFeed::Notify notify = [hub](QCborMap payload) -> QCoro::Task<> {
    if (!hub) return []() -> QCoro::Task<> { co_return; }();
    return hub->receive(std::move(payload));
  };
  AlertFeed::Active active = [hub] { return hub && !hub->closed(); };
  try {
    co_await feed->poll(std::move(notify), std::move(active));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Alert feed run failed:" << e.what();
  }
}

QCoro::Task<> sendHeartbeat(QPointer<Session> session) {
  if (!session || !session->client()) co_return;
  try {
    co_await session->client()->request(Communications::kHeartbeatPath, QStringLiteral("POST"));
  } catch (const std::exception&) {
    // Presence is best effort; the next heartbeat tells the server again.
  }
}

template <typename T>
QCoro::Task<> ignoreFailure(T task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Hub step failed:" << e.what();
  }
}

}  // namespace communications_detail

using namespace communications_detail;

Communications::Communications(AuthController* auth, Clock* clock, QObject* parent)
    : Communications(auth,
                     [clock] {
                       Options o;
                       o.clock = clock;
                       return o;
                     }(),
                     parent) {}

Communications::Communications(AuthController* auth, Options options, QObject* parent)
    : QObject(parent),
      auth_(auth),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : Clock::instance()) {
  lastActivityMs_ = now();
  settings_ = new NotificationSettings(auth ? auth->store() : nullptr, this);
  connect(settings_, &NotificationSettings::changed, this, &Communications::notify);
  badge_ = std::make_unique<LauncherBadge>(options_.messenger);
  makeDesk();
  if (options_.mobilePlatform) phone_ = std::make_unique<PhoneHub>(this);
  if (auth_) connect(auth_, &AuthController::changed, this, &Communications::syncAccounts);
  if (options_.followApplicationState && qGuiApp) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(lifecycleName(state)); });
  }
  // The hub shows the alerts from now on and follows the window's focus.
  if (options_.host.setHubAlerts) options_.host.setHubAlerts(true);
  if (options_.host.setForegroundCallback) {
    options_.host.setForegroundCallback([self = QPointer<Communications>(this)](bool) {
      if (self) self->syncForeground();
    });
  }
  syncAccounts();
  timer_ = clock_->createTimer(this);
  timer_->setSingleShot(false);
  connect(timer_, &Timer::timeout, this, [this] {
    poll(std::nullopt, false);
    heartbeat();
  });
  timer_->start(std::chrono::seconds(kTickSeconds));
  initialize();
}

Communications::~Communications() {
  close();
}

// ---- Helpers --------------------------------------------------------------------

qint64 Communications::now() const { return clock_->monotonicMs(); }

void Communications::notify() {
  if (!closed_) Q_EMIT changed();
}

QList<WorkspaceAccount*> Communications::accounts() const {
  return auth_ ? auth_->accounts() : QList<WorkspaceAccount*>{};
}

WorkspaceAccount* Communications::accountById(const QString& id) const {
  for (WorkspaceAccount* account : accounts())
    if (account->id() == id) return account;
  return nullptr;
}

Session* Communications::activeSession() const {
  if (!auth_ || !auth_->activeId()) return nullptr;
  WorkspaceAccount* account = accountById(*auth_->activeId());
  return account ? account->session() : nullptr;
}

bool Communications::restoring() const { return auth_ && auth_->restoring(); }

std::optional<qint64> Communications::cursor(const QString& accountId) const {
  const auto it = state_.constFind(accountId);
  return it == state_.constEnd() ? std::nullopt : it->cursor;
}

bool Communications::enabled() const { return settings_->enabled(); }
bool Communications::sound() const { return settings_->sound(); }
bool Communications::preview() const { return settings_->preview(); }

LocalNotifications* Communications::notifications() const {
  return options_.notifications ? options_.notifications : LocalNotifications::shared();
}

QString Communications::lifecycleName(int applicationState) {
  switch (static_cast<Qt::ApplicationState>(applicationState)) {
    case Qt::ApplicationActive:
      return QStringLiteral("resumed");
    case Qt::ApplicationInactive:
      return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
      return QStringLiteral("hidden");
    case Qt::ApplicationSuspended:
      return QStringLiteral("paused");
  }
  return QStringLiteral("resumed");
}

// ---- Start ------------------------------------------------------------------------

QCoro::Task<> Communications::initialize() {
  if (initializing_ || closed_) co_return;
  initializing_ = true;
  QPointer<Communications> self(this);
  try {
    co_await initializeRun();
  } catch (const std::exception& e) {
    if (self) self->error_ = api::errorText(e);
  }
  if (!self) co_return;
  self->initializing_ = false;
  self->notify();
}

QCoro::Task<> Communications::initializeRun() {
  QPointer<Communications> self(this);
  QPointer<NotificationSettings> settings(settings_);
  co_await settings->initialize();
  if (!self || self->closed_) co_return;
  if (!settings->error().isEmpty()) throw KeyedStateError(settings->error());
  if (options_.host.setNotificationsEnabled) options_.host.setNotificationsEnabled(settings->enabled());
  notifications()->configure([self](const NotificationResponse& response) {
    if (self) ignoreFailure(self->notificationResponse(response));
  });
  installNativeHandler();
  co_await syncLauncherBadge();
  if (!self || self->closed_) co_return;
  if (phone_) {
    co_await phone_->initialize();
    if (!self || self->closed_) co_return;
  }
  ready_ = true;
  error_.clear();
  co_await drainPending();
  if (!self || self->closed_) co_return;
  if (phone_) {
    co_await phone_->afterDrain();
    if (!self || self->closed_) co_return;
  }
  co_await poll();
}

// ---- Accounts ---------------------------------------------------------------------

void Communications::dropAccount(const QString& id) {
  const AccountState st = state_.take(id);
  pinging_.remove(id);
  pingAgain_.remove(id);
  QObject::disconnect(st.events);
  if (st.inbox) disconnect(st.inbox, nullptr, this, nullptr);
  if (st.calls) {
    disconnect(st.calls, nullptr, this, nullptr);
    disconnect(st.calls, nullptr, desk_, nullptr);
    CallController* calls = st.calls;
    ignoreFailure(calls->close());
    calls->deleteLater();
  }
}

void Communications::syncAccounts() {
  if (closed_) return;
  const QList<WorkspaceAccount*> all = accounts();
  // A meeting whose account is gone goes with it.
  if (MeetingRoomController* meeting = desk_->meeting()) {
    bool owned = false;
    for (WorkspaceAccount* account : all) owned = owned || account->session() == meeting->session();
    if (!owned) ignoreFailure(desk_->releaseMeeting(meeting));
  }
  for (const QString& id : state_.keys()) {
    WorkspaceAccount* account = accountById(id);
    if (!account || account->session() != state_.value(id).session.data()) dropAccount(id);
  }
  for (WorkspaceAccount* account : all) {
    Session* session = account->session();
    if (!session || session->isClosed()) continue;
    ActivityInbox* inbox = session->activity();
    if (inbox && !inbox->started()) inbox->start();
    session->watchBadges();
    if (session->can(QStringLiteral("view-calendar"))) {
      if (CalendarReminders* reminders = session->calendarReminders()) reminders->start();
    }
    const QString id = account->id();
    if (state_.contains(id)) continue;
    AccountState st;
    st.session = session;
    st.calls = desk_->makeController(session, this);
    connect(st.calls, &CallController::changed, this, [this] {
      desk_->callsChanged();
      if (phone_) phone_->syncNativeCalls();
    });
    st.inbox = inbox;
    if (inbox) connect(inbox, &ActivityInbox::changed, this, &Communications::activityBadgeChanged);
    st.events = connect(session, &Session::realtimeEvents, this, [this, id](const QString& event) {
      if (event == QLatin1String("message.sent") || event == QLatin1String("connected")) poll(id, true);
    });
    state_.insert(id, st);
  }
  if (ready_) {
    syncLauncherBadge();
    drainPending();
    if (phone_) phone_->accountsChanged();
  }
  syncForeground();
  notify();
}

// ---- The tick and the chat ping ---------------------------------------------------

QCoro::Task<> Communications::poll(std::optional<QString> accountId, bool force) {
  if (closed_ || !ready_) co_return;
  QPointer<Communications> self(this);
  for (WorkspaceAccount* account : accounts()) {
    const QString id = account->id();
    if (accountId && *accountId != id) continue;
    const auto it = state_.find(id);
    Session* session = account->session();
    if (it == state_.end() || !session || session->isClosed()) continue;
    const qint64 at = now();
    if ((force && !accountId) || !it->lastFeedMs || wholeSeconds(at - *it->lastFeedMs) >= kFeedSeconds) {
      it->lastFeedMs = at;
      runFeed(self, session->approvalFeed());
      runFeed(self, session->mailFeed());
    }
    const int interval = session->realtime() && session->realtimeHealthy() ? kHealthyPingSeconds : kPingSeconds;
    if (!force && it->lastPingMs && wholeSeconds(at - *it->lastPingMs) < interval) continue;
    if (!pinging_.contains(id)) {
      pinging_.insert(id);
      it->lastPingMs = at;
      runPing(id, session);
    } else if (force) {
      pingAgain_.insert(id);
    }
  }
  co_await syncLauncherBadge();
}

QCoro::Task<> Communications::runPing(QString accountId, QPointer<Session> session) {
  QPointer<Communications> self(this);
  try {
    co_await ping(accountId);
  } catch (const std::exception& e) {
    // The cursor stays, so the next ping fetches the same items again.
    qDebug().noquote() << "Chat ping failed:" << e.what();
  }
  if (!self) co_return;
  self->pinging_.remove(accountId);
  if (self->pingAgain_.remove(accountId) && !self->closed_ && session && !session->isClosed())
    self->poll(accountId, true);
}

QCoro::Task<> Communications::ping(QString accountId) {
  QPointer<Communications> self(this);
  QPointer<Session> session = state_.value(accountId).session;
  if (!session) co_return;
  const QString key = session->scope() + kCursorKey;
  std::shared_ptr<Store> store = session->store();
  qint64 cursor = 0;
  if (const std::optional<qint64> known = state_.value(accountId).cursor) {
    cursor = *known;
  } else {
    std::optional<QString> stored;
    if (store) stored = co_await store->read(key);
    if (!self || !session) co_return;
    bool ok = false;
    const qint64 parsed = stored ? stored->trimmed().toLongLong(&ok) : 0;
    cursor = ok ? parsed : 0;
    if (auto it = self->state_.find(accountId); it != self->state_.end()) it->cursor = cursor;
  }
  const QCborMap reply = co_await session->client()->request(kPingPath + QString::number(cursor));
  if (!self || self->closed_ || !session || session->isClosed()) co_return;
  // A reply without its list or an integer "latest_id" is not one the
  // cursor can move on: nothing changes and the next ping asks again.
  const QCborValue items = reply.value(QStringLiteral("items"));
  const QCborValue latestValue = reply.value(QStringLiteral("latest_id"));
  if (!items.isArray() || !latestValue.isInteger()) {
    qDebug() << "Chat ping reply without items or latest_id; cursor kept";
    co_return;
  }
  // A named list: the loop awaits, so nothing it walks may be a temporary.
  const QCborArray list = items.toArray();
  for (const QCborValue& value : list) {
    if (!value.isMap()) continue;
    QCborMap item = value.toMap();
    item.insert(QStringLiteral("type"), QStringLiteral("chat"));
    item.insert(QStringLiteral("workspace_id"), session->me().value(QStringLiteral("workspace_id")));
    item.insert(QStringLiteral("to_user_id"), session->userId());
    co_await self->receive(std::move(item));
    if (!self || !session) co_return;
  }
  const qint64 latest = latestValue.toInteger();
  if (latest == cursor) co_return;
  if (auto it = self->state_.find(accountId); it != self->state_.end()) it->cursor = latest;
  if (store) co_await store->write(key, QString::number(latest));
}

// ---- Presence ---------------------------------------------------------------------

void Communications::activity() {
  if (closed_) return;
  lastActivityMs_ = now();
  heartbeat();
}

void Communications::heartbeat() {
  if (closed_ || !foreground()) return;
  Session* session = activeSession();
  if (!session || session->isClosed()) return;
  const qint64 at = now();
  if (!lastActivityMs_ || (at - *lastActivityMs_) / 60000 >= kIdleSeconds / 60) return;
  if (lastHeartbeatMs_ && wholeSeconds(at - *lastHeartbeatMs_) < kHeartbeatSeconds) return;
  lastHeartbeatMs_ = at;
  sendHeartbeat(session);
}

// ---- Foreground and lifecycle -----------------------------------------------------

bool Communications::foreground() const {
  const bool focused = options_.host.focused ? options_.host.focused() : true;
  return lifecycle_ == QLatin1String("resumed") && focused;
}

void Communications::syncForeground() {
  if (closed_) return;
  ignoreFailure(desk_->syncDesktopRinging());
  const bool front = foreground();
  const std::optional<QString> activeId = auth_ ? auth_->activeId() : std::nullopt;
  for (WorkspaceAccount* account : accounts())
    if (Session* session = account->session(); session && !session->isClosed())
      session->setForeground(front && activeId && *activeId == account->id());
}

void Communications::didChangeAppLifecycleState(const QString& state) {
  if (closed_) return;
  lifecycle_ = state;
  syncForeground();
  for (const AccountState& st : std::as_const(state_))
    if (st.calls) ignoreFailure(st.calls->lifecycle(state));
  if (state == QLatin1String("resumed")) {
    activity();
    drainPending();
    poll();
    for (WorkspaceAccount* account : accounts())
      if (Session* session = account->session(); session && !session->isClosed()) session->refresh();
  }
  for (WorkspaceAccount* account : accounts())
    if (Session* session = account->session(); session && !session->isClosed())
      ignoreFailure(session->importNotificationReplies());
  notify();
}

// ---- Preferences ------------------------------------------------------------------

QCoro::Task<> Communications::setEnabled(bool on) {
  if (closed_) co_return;
  QPointer<Communications> self(this);
  co_await settings_->setEnabled(on);
  if (!self) co_return;
  if (options_.host.setNotificationsEnabled) options_.host.setNotificationsEnabled(on);
  co_await syncLauncherBadge();
  if (!self) co_return;
  if (phone_) co_await phone_->enabledChanged(on);
  if (!self) co_return;
  // Nothing to ask on the desktop when switched on. Switched off, the
  // device's push registration is withdrawn from every account.
  if (!on) {
    co_await withdrawTokens();
    if (!self) co_return;
    co_await notifications()->cancelAll();
    if (!self) co_return;
    co_await syncLauncherBadge();
    if (!self) co_return;
  }
  notify();
}

QCoro::Task<> Communications::withdrawTokens() {
  QPointer<Communications> self(this);
  QList<QPointer<Session>> sessions;
  for (WorkspaceAccount* account : accounts()) sessions.append(account->session());
  for (const QPointer<Session>& session : sessions) {
    if (!self) co_return;
    if (!session || session->isClosed() || !session->client()) continue;
    co_await session->client()->request(kPushTokenPath, QStringLiteral("DELETE"));
  }
}

QCoro::Task<> Communications::setSound(bool on) {
  if (closed_) co_return;
  QPointer<Communications> self(this);
  co_await settings_->setSound(on);
  if (!self) co_return;
  // Ringing is weighed again under the new setting.
  desk_->resetRing();
  co_await desk_->syncDesktopRinging();
  if (!self) co_return;
  co_await syncLauncherBadge();
  if (!self) co_return;
  if (phone_) co_await phone_->registerTokens();
  if (self) self->notify();
}

QCoro::Task<> Communications::setPreview(bool on) {
  if (closed_) co_return;
  QPointer<Communications> self(this);
  co_await settings_->setPreview(on);
  if (!self) co_return;
  co_await syncLauncherBadge();
  if (!self) co_return;
  if (phone_) co_await phone_->registerTokens();
  if (self) self->notify();
}

// ---- Badge ------------------------------------------------------------------------

QCoro::Task<> Communications::syncLauncherBadge() {
  if (restoring() || closed_) co_return;
  const QList<WorkspaceAccount*> all = accounts();
  qint64 total = 0;
  bool known = false;
  for (WorkspaceAccount* account : all) {
    Session* session = account->session();
    if (!session) continue;
    total += account->unread();
    const Resource* inbox = session->existingInbox();
    known = known || (inbox && inbox->data());
    if (const auto* activity = qobject_cast<ActivityInbox*>(session->existingService(AccountServiceKind::Activity))) {
      total += activity->unreadCount();
      known = known || activity->countKnown();
    }
  }
  // Before any count has arrived the badge keeps what it shows.
  if (!all.isEmpty() && !known) co_return;
  if (!options_.messenger) co_return;
  try {
    co_await badge_->update(total, true);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Launcher badge not updated:" << e.what();
  }
}

std::optional<qint64> Communications::badgeCount() const { return badge_->lastCount(); }

void Communications::activityBadgeChanged() {
  if (ready_ && !closed_) syncLauncherBadge();
}

// ---- Closing ----------------------------------------------------------------------

QCoro::Task<> Communications::close() {
  if (closed_) co_return;
  closed_ = true;
  if (timer_) timer_->stop();
  if (options_.host.setForegroundCallback) options_.host.setForegroundCallback({});
  QList<QPointer<CallController>> controllers;
  for (const AccountState& st : std::as_const(state_)) {
    QObject::disconnect(st.events);
    if (st.inbox) disconnect(st.inbox, nullptr, this, nullptr);
    if (st.calls) {
      disconnect(st.calls, nullptr, this, nullptr);
      controllers.append(st.calls);
    }
  }
  state_.clear();
  if (auth_) disconnect(auth_, nullptr, this, nullptr);
  if (qGuiApp) disconnect(qGuiApp, nullptr, this, nullptr);
  if (options_.messenger)
    options_.messenger->setHandler(channel::Side::App, channel::channelName(QStringLiteral("/native")), {});
  QPointer<CallDesk> desk(desk_);
  std::unique_ptr<PhoneHub> phone = std::move(phone_);
  // The desk stops the ring, hides a shown call and releases the meeting.
  co_await desk->close();
  if (phone) co_await phone->close();
  for (const QPointer<CallController>& calls : controllers)
    if (calls) co_await calls->close();
}

CommunicationsScope::CommunicationsScope(QObject* root, Communications* hub) : QObject(root), hub_(hub) {}

Communications* CommunicationsScope::maybeOf(const QObject* context) {
  const CommunicationsScope* scope = nearestObjectScope<CommunicationsScope>(
      context, [](const CommunicationsScope* s) { return !s->hub_.isNull(); });
  return scope ? scope->hub_.data() : nullptr;
}

}  // namespace kivo
