#pragma once
// The signed-in state of one workspace account: its REST client and me
// record, the account scope of its local keys, the chat send outbox, the
// optional realtime socket, the 6-second tick that drives every polled
// resource, the four broadcast streams that tell the app what to reload, its
// own three polled resources and the account services it creates on first
// use and closes in a fixed order.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <kivo/clock.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/refresh/resource_update.h"
#include "core/session/account_service.h"

namespace kivo {

class ActivityInbox;
class ApprovalNotificationFeed;
class MailNotificationFeed;
class OfflineMailStore;
class MailDraftStore;
class MailOutbox;
class ApiClient;
class CalendarReminders;
class ChatDisplayPreference;
class DraftStore;
class Outbox;
class PersonCards;
class Realtime;
class Resource;
class SharedCompletion;
class Store;

class KIVO_APP_EXPORT Session : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kTick{6};
  static constexpr std::chrono::seconds kMaintenanceSpacing{30};

  static inline const QString kInboxPath = QStringLiteral("/api/v1/chat/conversations");
  static inline const QString kMailSummaryPath = QStringLiteral("/api/v1/mail/rail");
  static inline const QString kApprovalsPath = QStringLiteral("/api/v1/approvals");

  // A probe of an open chat pane: is (conversation, thread or none) on screen?
  using ChatViewProbe = std::function<bool(qint64 conversationId, std::optional<qint64> threadId)>;
  using MailViewProbe = std::function<bool()>;

  // Owns `client` (closed by `close`, destroyed with the session). Creates
  // the outbox and, when the me record's settings name a realtime service,
  // the realtime socket; then starts at once (socket connect, tick, outbox
  // flush, notification-reply import); nothing is awaited. `clock` drives
  // the tick, the resources' timers and the socket's timers.
  Session(std::unique_ptr<ApiClient> client, QCborMap me, std::shared_ptr<Store> store,
          std::optional<QString> scopeOverride = std::nullopt, SessionContext context = {},
          Clock* clock = Clock::instance(), QObject* parent = nullptr);
  ~Session() override;

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // "kivo:" + base64url(address, with padding) + ":" + user id + ":".
  static QString accountScope(const QString& workspaceAddress, qint64 userId);

  ApiClient* client() const { return m_client.get(); }
  const std::shared_ptr<Store>& store() const { return m_store; }
  Clock* clock() const { return m_clock; }
  const QString& scope() const { return m_scope; }
  const QCborMap& me() const { return m_me; }
  // The profile refresh replaces the me record's entries; the scope and the
  // realtime settings keep the values read at construction.
  void updateMe(const QCborMap& me) { m_me = me; }

  QCborMap user() const;
  qint64 userId() const;
  QString brand() const;
  bool callsAvailable() const;
  bool can(const QString& gate) const;
  bool hasModule(const QString& module) const;

  bool isClosed() const { return m_closed; }
  bool foreground() const { return m_foreground; }
  bool offline() const { return m_offline; }
  bool realtimeHealthy() const;
  bool mailVisible() const;
  bool hasActiveUploads() const;
  int pendingApprovalCount() const;
  qint64 focusedMailUnread() const;
  int activityBadge();
  // Unread chats: the inbox's "unread_total", else the sum of "unread" over
  // its conversations; 0 before the inbox has loaded.
  qint64 chatUnread() const;

  // The chat send outbox (key: scope + "outbox").
  Outbox* outbox() const { return m_outbox.get(); }
  // The realtime socket; null when the me record names no realtime service.
  Realtime* realtime() const { return m_realtime.get(); }

  // The remote coding agent, attached by the account registry; closed first.
  void setRemoteAgent(AccountService* agent) { m_remoteAgent = agent; }

  // The session's own resources, created on first read.
  Resource* inbox();
  Resource* mailSummary();
  Resource* pendingApprovals();
  // Without creating them.
  Resource* existingInbox() const;
  Resource* existingMailSummary() const;
  Resource* existingPendingApprovals() const;

  // An account service, created on first read and the same one afterwards.
  AccountService* service(AccountServiceKind kind);
  // The service when it was created, else null.
  AccountService* existingService(AccountServiceKind kind) const;
  // The areas' own services; null only when the context's factory handed
  // in another class for that kind (tests).
  ActivityInbox* activity();
  // The person-card cache, made on first use with the client and clock.
  PersonCards* personCards();
  CalendarReminders* calendarReminders();
  // The alert feeds the communications hub polls (closed with the session).
  ApprovalNotificationFeed* approvalFeed();
  MailNotificationFeed* mailFeed();
  ChatDisplayPreference* chatDisplay();
  DraftStore* drafts();
  // The account's offline mail copies (closed after the mail drafts).
  OfflineMailStore* offlineMail();
  // The local mail drafts and the queue of mail waiting for a connection;
  // null only when the context's factory handed in other classes (tests).
  MailDraftStore* mailDrafts();
  MailOutbox* mailOutbox();
  AccountService* uploads() { return service(AccountServiceKind::Uploads); }
  AccountService* libraryUploads() { return service(AccountServiceKind::LibraryUploads); }

  // Chat and mail view probes, registered by their owner.
  void setChatView(const void* owner, ChatViewProbe probe);
  void removeChatView(const void* owner);
  bool chatOnScreen(qint64 conversationId, std::optional<qint64> threadId) const;
  void setMailView(const void* owner, MailViewProbe probe);
  void removeMailView(const void* owner);

  // The mail screen's remembered choices for the life of the session.
  std::optional<bool> mailFoldersVisible;
  std::optional<bool> mailCompact;

  // ---- Operations ----------------------------------------------------------
  // Emits `updates`, then a notice touching every path.
  void refresh();
  void setForeground(bool value);
  // GET of `path` kept in the local cache under scope + "cache:" + path:
  // the reply (stored when its JSON text changed; not stored when JSON
  // cannot hold it, with a number beyond a double's range); on no answer
  // (status 0) the stored copy marked "_offline"; a 401, 403 or 404 deletes
  // the copy.
  // Failures are the client's (ApiException) and pass on.
  QCoro::Task<QCborMap> cached(QString path);
  // The object stored under scope + "cache:" + key; none when absent or
  // unreadable. Never fails.
  QCoro::Task<std::optional<QCborMap>> readCached(QString key);
  // Stores the object under scope + "cache:" + key; failures (an object
  // JSON cannot hold included) ignored.
  void writeCached(const QString& key, const QCborMap& object);
  // Tracks a local write until it finishes; the returned completion carries
  // its outcome.
  QCoro::Task<> trackLocalWrite(QCoro::Task<> write);
  int pendingWriteCount() const { return int(m_pendingWrites.size()); }
  // Every draft and queue of the account on disk.
  QCoro::Task<> flushDrafts();
  // Moves notification replies into the outbox.
  QCoro::Task<> importNotificationReplies();
  QCoro::Task<> refreshMailSummary();
  void refreshChatReadState(qint64 conversationId);
  void watchBadges();
  void flushOutboxes();
  // The closing run; every call shares it.
  QCoro::Task<> close();

 Q_SIGNALS:
  // Reload what you show (refresh and every housekeeping pass).
  void updates();
  void resourceUpdates(const kivo::ResourceUpdate& update);
  // The poll tick, every 6 s.
  void polls();
  // Realtime event names, and "connected" after each subscription.
  void realtimeEvents(const QString& event);

 private:
  void onTick();
  void onRealtimeConnected();
  void onRealtimeEvent(const QString& event, const QCborMap& data);
  void onDelivered(const QCborMap& record);
  void startFlush(QCoro::Task<> flush);
  QCoro::Task<> closeRun();
  QCoro::Task<> waitPendingWrites(bool rethrow);
  Resource* ownResource(QPointer<Resource>& slot, const QString& path, bool cache, bool inboxDelta);
  qint64 sinceMs(qint64 monotonicMs) const { return m_clock->monotonicMs() - monotonicMs; }

  QPointer<AccountService> m_remoteAgent;
  std::unique_ptr<ApiClient> m_client;
  QCborMap m_me;
  std::shared_ptr<Store> m_store;
  QString m_scope;
  SessionContext m_context;
  Clock* m_clock;
  // Both use the client: declared after it, so destroyed before it.
  std::unique_ptr<Outbox> m_outbox;
  QMetaObject::Connection m_deliveries;
  std::unique_ptr<Realtime> m_realtime;
  Timer* m_ticker = nullptr;
  bool m_closed = false;
  bool m_foreground = true;
  bool m_offline = false;
  qint64 m_lastMaintenanceMs = 0;
  std::map<const void*, ChatViewProbe> m_chatViews;
  std::map<const void*, MailViewProbe> m_mailViews;
  bool m_importing = false;
  std::shared_ptr<SharedCompletion> m_closing;
  std::map<AccountServiceKind, std::unique_ptr<AccountService>> m_services;
  QPointer<Resource> m_pendingApprovals;
  QPointer<Resource> m_mailSummary;
  QPointer<Resource> m_inbox;
  QList<std::shared_ptr<SharedCompletion>> m_pendingWrites;
};

}  // namespace kivo
