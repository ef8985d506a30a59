#pragma once
// What a Session needs of the parts of an account it does not build itself:
// the REST client, the realtime socket, the chat send outbox and the account
// services that other areas own (drafts, upload queues, mail stores, feeds).
// Each is reached through a small interface so the session can be built and
// tested on its own; the account registry hands in the real implementations.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

// The local key-value store as the session uses it. `StoreOver` adapts the
// app's Store (or any type with the same operations) to it.
class KIVO_APP_EXPORT SessionStore {
 public:
  virtual ~SessionStore();
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
  virtual QCoro::Task<QStringList> keys(QString prefix) = 0;
};

template <class S>
class StoreOver final : public SessionStore {
 public:
  explicit StoreOver(S* store) : m_store(store) {}
  QCoro::Task<std::optional<QString>> read(QString key) override { return m_store->read(std::move(key)); }
  QCoro::Task<> write(QString key, QString value) override { return m_store->write(std::move(key), std::move(value)); }
  QCoro::Task<> remove(QString key) override { return m_store->remove(std::move(key)); }
  QCoro::Task<QStringList> keys(QString prefix) override { return m_store->keys(std::move(prefix)); }

 private:
  S* m_store;
};

// The account's REST client as the session and its resources use it.
class KIVO_APP_EXPORT SessionClient : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SessionClient() override;

  // How a failure of `get` reads: an ApiException-like failure carries the
  // HTTP status (0: the server could not be reached), the server's code and
  // its message (a translation key for local failures).
  struct Failure {
    bool api = false;  // a failure of the REST client (status, code, message)
    int status = 0;
    QString code;
    QString text;  // the text to show (for a REST failure its message)
  };

  // The workspace address (e.g. "https://acme.kivo.app").
  virtual QString workspaceAddress() const = 0;
  // GET of a path under "/api/v1/" (query included); the decoded JSON object
  // of the reply. Failures are exceptions that `describe` can read.
  virtual QCoro::Task<QCborMap> get(QString path) = 0;
  // From now on every request fails.
  virtual void close() = 0;
  virtual Failure describe(std::exception_ptr failure) const = 0;
};

// The account's realtime socket as the session drives it.
class KIVO_APP_EXPORT SessionRealtime {
 public:
  virtual ~SessionRealtime();
  virtual void connect() = 0;
  virtual bool healthy() const = 0;
  virtual void resume() = 0;
  virtual void close() = 0;
};

// The chat send outbox as the session drives it.
class KIVO_APP_EXPORT SessionOutbox : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SessionOutbox() override;
  // Sends what is queued; concurrent calls share one run. May fail.
  virtual QCoro::Task<> flush() = 0;
  // Queues a record as the outbox's own enqueue does (a record whose "ref" is
  // queued already is not queued twice); completes when the queue is stored.
  virtual QCoro::Task<> enqueue(QCborMap record) = 0;
  virtual QCoro::Task<> close() = 0;

 Q_SIGNALS:
  // A queued message reached the server (its record).
  void delivered(const QCborMap& record);
};

// The account services a session creates on first use.
enum class AccountServiceKind {
  PersonCards,
  Activity,
  ApprovalFeed,
  MailFeed,
  ChatDisplay,
  CalendarReminders,
  Drafts,
  MailDrafts,
  MailOutbox,
  OfflineMail,
  Uploads,
  LibraryUploads,
  LocalEdits,
  SocialDrafts,
};

KIVO_APP_EXPORT QString accountServiceName(AccountServiceKind kind);

// The common face of the account services, as far as the session uses them.
// Operations a service does not have complete at once.
class KIVO_APP_EXPORT AccountService : public QObject {
  Q_OBJECT
 public:
  explicit AccountService(AccountServiceKind kind, QObject* parent = nullptr);
  ~AccountService() override;

  AccountServiceKind kind() const { return m_kind; }

  // Drafts: every open draft saved (DraftStore.flush, SocialDraftStore.flush).
  virtual QCoro::Task<> flush();
  // Mail drafts: the last queued write done (MailDraftStore.idle).
  virtual QCoro::Task<> idle();
  // Upload queues: the restore of persisted jobs done, and persisting them.
  virtual QCoro::Task<> restored();
  virtual QCoro::Task<> persist();
  // Local edits: starts restoring earlier local edits.
  virtual void startRestore();
  // Upload queues: whether a job is running at this moment.
  virtual bool hasRunningUpload() const;
  // Activity inbox: its unread count.
  virtual int unreadCount() const;
  // Mail outbox: sends queued mail; may fail.
  virtual QCoro::Task<> send();
  // Closes (or disposes) the service.
  virtual QCoro::Task<> close();

 private:
  AccountServiceKind m_kind;
};

// Everything a session is built with beyond client, me record and store.
struct KIVO_APP_EXPORT SessionContext {
  using RealtimeFactory = std::function<std::unique_ptr<SessionRealtime>(
      const QCborMap& settings, qint64 userId, std::function<void()> onConnected,
      std::function<void(const QString& event, const QCborMap& data)> onEvent)>;
  using OutboxFactory =
      std::function<std::unique_ptr<SessionOutbox>(SessionClient* client, SessionStore* store, const QString& key)>;
  // Creates a service on its first use. `skip` is given to the calendar
  // reminders only: true while their refreshes must not run.
  using ServiceFactory =
      std::function<std::unique_ptr<AccountService>(AccountServiceKind kind, std::function<bool()> skip)>;

  RealtimeFactory realtime;  // none: no realtime socket is made
  OutboxFactory outbox;      // none: the local stand-in outbox
  ServiceFactory services;   // none: the local stand-ins
  // Cancels every download of the account scope in the app-wide tray.
  std::function<void(const QString& scope)> cancelDownloads;
  // Local editing of server documents exists on this platform (desktop).
  bool localEditingAvailable = true;
};

}  // namespace kivo
