#pragma once
// The account services a session creates on first use and closes in a fixed
// order (drafts, upload queues, mail stores, feeds, ...). A session makes
// the areas' own services (`makeDefaultAccountService`: the activity inbox,
// the chat drafts, the chat display preference, the calendar reminders) and, for the areas
// not built yet, the plain stand-in `AccountService`, whose operations
// complete at once. `SessionContext::services` may hand in others first
// (tests record the closing order that way).
#include "app_export.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace kivo {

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
  // Upload queues and social drafts, when their account is removed: drops
  // everything the account left pending (jobs and their staged files,
  // drafts), in memory and in the store.
  virtual QCoro::Task<> purge();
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

// What a session is built with beyond its client, me record and store.
struct KIVO_APP_EXPORT SessionContext {
  // Creates a service on its first use. `skip` is given to the calendar
  // reminders only: true while their refreshes must not run.
  using ServiceFactory =
      std::function<std::unique_ptr<AccountService>(AccountServiceKind kind, std::function<bool()> skip)>;

  ServiceFactory services;  // none, or answering null: makeDefaultAccountService
  // Cancels every download of the account scope in the app-wide tray.
  std::function<void(const QString& scope)> cancelDownloads;
  // Local editing of server documents exists on this platform (desktop).
  bool localEditingAvailable = true;
};

}  // namespace kivo
