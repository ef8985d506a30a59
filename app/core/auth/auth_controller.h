#pragma once
// The workspace accounts of this installation: which are signed in, which is
// active, the saved registry "kivo.accounts.v1", the restore of saved
// accounts at start-up (with its blocked and deferred outcomes), sign-in
// with password, two-factor code or token, switching, sign-out and removal,
// and impersonation. The root view and the account screens listen to
// `changed()` and read the state below; nothing outside writes it.
//
// Every operation that changes accounts or sessions runs through one queue
// (`mutate`), so they never overlap. Device tokens go to REST clients only;
// they are never logged, shown or written anywhere but the credentials.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/auth/credentials.h"
#include "core/auth/workspace_account.h"
#include "core/session/account_service.h"
#include "core/session/shared_completion.h"

namespace kivo {

class Clock;
class Session;
class Store;
class Timer;

// A pending two-factor challenge: the server's challenge and the workspace
// address as the user typed it.
struct TwoFactorChallenge {
  QString challenge;
  QString workspace;
};

// The marker failure of a password sign-in that the server answered with a
// two-factor challenge (a quiet stop: no message).
class KIVO_APP_EXPORT TwoFactorRequired : public std::exception {
 public:
  const char* what() const noexcept override { return "two-factor code required"; }
};

class KIVO_APP_EXPORT AuthController : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kProfileInterval{60};
  // A me record the server sent less than this long ago is not asked for
  // again by a profile refresh (a sign-in's is, until the next tick).
  static constexpr std::chrono::milliseconds kProfileFresh{30000};
  static constexpr std::chrono::seconds kImpersonationMargin{60};
  static constexpr std::chrono::seconds kImpersonationRetry{15};
  static constexpr std::chrono::seconds kLeaveLimit{10};
  static inline const QString kRegistryKey = QStringLiteral("kivo.accounts.v1");
  static inline const QString kDeferredKey = QStringLiteral("kivo.restore-deferred");
  static inline const QString kEarlySessionKey = QStringLiteral("kivo.session");
  static inline const QString kRecoveryKey = QStringLiteral("kivo.upgrade.recovery.v1");
  static inline const QString kSessionEndedNotice = QStringLiteral("qzDesktop.pxAuth.sessionEnded");
  // Keys of an account's scope kept when the server has rejected its token,
  // so that signing in again brings the unsent work back.
  static const QStringList kKeptOnRejection;

  // (workspace address, token or empty, unauthorised callback or none).
  using ClientFactory =
      std::function<std::unique_ptr<ApiClient>(const QString& workspace, const QString& token,
                                               std::function<void()> onUnauthorized)>;
  using BeforeRestore = std::function<QCoro::Task<>()>;
  // Gets a token from the server through a client without token.
  using ObtainToken = std::function<QCoro::Task<QString>(ApiClient& probe)>;

  // Starts nothing. `clock` (the process clock when null) drives the
  // profile refresh, the impersonation refresh and the default clients.
  AuthController(std::shared_ptr<Store> store, Credentials credentials, BeforeRestore beforeRestore,
                 Clock* clock = nullptr, QObject* parent = nullptr);
  ~AuthController() override;

  // Every REST client the controller makes comes from here (the QR sign-in
  // uses it too). Default: ApiClient(address, token, callback, clock).
  ClientFactory clientFactory;
  // What every session is built with (realtime, outbox, account services).
  SessionContext sessionContext;

  // ---- State read by the views ----------------------------------------------
  bool restoring() const { return m_restoring; }
  bool busy() const { return m_busy; }
  bool restoreFailed() const { return m_restoreFailed; }
  bool restoreDeferred() const { return m_restoreDeferred; }
  // The app's store given by start-up, where the registry and the upgrade
  // recovery record live; views only read from it.
  const std::shared_ptr<Store>& store() const { return m_store; }
  // The last restore failed and the user has not deferred it.
  bool blocked() const { return m_restoreFailed && !m_restoreDeferred; }
  const QString& restoreDiagnostic() const { return m_restoreDiagnostic; }
  const QString& error() const { return m_error; }
  const std::optional<TwoFactorChallenge>& twoFactor() const { return m_twoFactor; }
  // The visible session: the active account's, or the borrowed one.
  Session* session() const { return m_session; }
  const std::optional<QString>& activeId() const { return m_activeId; }
  const Impersonation* impersonation() const { return m_impersonation.get(); }
  const QString& impersonationNotice() const { return m_impersonationNotice; }
  bool disposed() const { return m_disposed; }
  // The clock of the controller's timers and clients; views that pace work
  // beside it (the sign-in screen's QR code) use it too.
  Clock* clock() const { return m_clock; }
  // The live accounts in activation order.
  QList<WorkspaceAccount*> accounts() const;
  WorkspaceAccount* account(const QString& id) const;
  // Registry entries without a live session this run, in order.
  QList<QCborMap> savedEntries() const;
  // Whether this device is known to hold accounts: saved entries read from
  // the registry or live accounts.
  bool hasSavedAccounts() const { return !m_savedEntries.empty() || !m_liveAccounts.empty(); }

  // ---- Restore -----------------------------------------------------------------
  QCoro::Task<> restore(bool retry = false);
  QCoro::Task<> skipRestore();
  QCoro::Task<> refreshProfiles();
  // Every queued change done, then every live session's drafts flushed.
  QCoro::Task<> flush();
  // Pauses the agents, stops the timers, drops every listener. Sessions are
  // not closed and nothing is written.
  void dispose();

  // ---- Sign-in, switching, sign-out ---------------------------------------------
  QCoro::Task<bool> signIn(QString workspace, QString username, QString password);
  QCoro::Task<bool> verifyTwoFactor(QString code);
  void cancelTwoFactor();
  QCoro::Task<bool> signInWithToken(QString workspace, QString token, std::function<bool()> isCurrent = {});
  QCoro::Task<> switchAccount(QString id);
  // The given account, or the active one. A failure of the server request
  // reaches the caller after the account was removed locally.
  QCoro::Task<> signOut(std::optional<QString> accountId = std::nullopt);
  QCoro::Task<> passwordChanged(Session* session);

  // ---- Impersonation -----------------------------------------------------------
  QCoro::Task<> impersonate(qint64 userId);
  QCoro::Task<> stopImpersonating();
  void dismissImpersonationNotice();
  // Tells the server an impersonation ends (on quit); changes no state.
  QCoro::Task<> leaveOnQuit();

  // ---- Building blocks ---------------------------------------------------------
  // Runs `action` after every action queued before it has ended; gives its
  // result or failure. One failed action never stops the queue.
  template <typename T>
  QCoro::Task<T> mutate(std::function<QCoro::Task<T>()> action);
  void notify();
  // Writes the registry: saved entries, live accounts, then `adding`;
  // "active" = `active` when given, else the active id.
  QCoro::Task<> persist(std::optional<QString> active = std::nullopt, std::optional<QCborMap> adding = std::nullopt);
  // The stored registry object (none when absent); refreshes the saved
  // entries and the extra members.
  QCoro::Task<std::optional<QCborMap>> readSavedRegistry();
  // Makes the account live with a new session; returns the live account it
  // replaced, if any (its session is still open).
  std::unique_ptr<WorkspaceAccount> activate(const QString& id, const QString& workspace, const QString& token,
                                             const QCborMap& me);
  void startRefresh();

 Q_SIGNALS:
  void changed();

 private:
  enum class Removal { SignOut, Rejected };
  struct Stage;

  QCoro::Task<> restoreRun(bool retry);
  QCoro::Task<> moveEarlyRecord(QString text);
  QCoro::Task<> refreshOne(QPointer<WorkspaceAccount> account);
  QCoro::Task<bool> runSignIn(QString workspace, ObtainToken obtainToken, std::function<bool()> isCurrent);
  QCoro::Task<bool> signInSteps(QString workspace, ObtainToken obtainToken, std::function<bool()> isCurrent);
  QCoro::Task<> remove(QString id, Removal kind);
  QCoro::Task<> clearAccountData(QString scope, Removal kind);
  QCoro::Task<> dropFromRecovery(QString id);
  QCoro::Task<> flushDraftsOf(Session* session);
  QCoro::Task<> retire(std::unique_ptr<WorkspaceAccount> account);
  void onAccountUnauthorized(const QString& id, const ApiClient* which);
  QCoro::Task<> confirmRejection(QString id, const ApiClient* which);
  std::unique_ptr<ApiClient> accountApiClient(const QString& id, const QString& workspace, const QString& token);

  QCoro::Task<> impersonateRun(qint64 userId);
  QCoro::Task<> endImpersonation(bool ended);
  void scheduleRefresh(const std::shared_ptr<Impersonation>& impersonation);
  QCoro::Task<> refreshBorrowed(std::weak_ptr<Impersonation> impersonation);
  std::shared_ptr<Impersonation> runningImpersonation(const std::weak_ptr<Impersonation>& weak) const;
  std::unique_ptr<ApiClient> borrowedApiClient(const QString& workspace, const QString& token);
  void onBorrowedUnauthorized(const ApiClient* which);
  QCoro::Task<> leave(ApiClient* client);

  WorkspaceAccount* live(const std::optional<QString>& id) const;
  Session* sessionOf(const std::optional<QString>& id) const;
  void removeSaved(const QString& id);

  std::shared_ptr<Store> m_store;
  Credentials m_credentials;
  BeforeRestore m_beforeRestore;
  Clock* m_clock;

  std::vector<std::pair<QString, QCborMap>> m_savedEntries;
  QCborMap m_registryExtras;
  bool m_registryLoaded = false;
  bool m_restoreFailed = false;
  bool m_restoreDeferred = false;
  QString m_restoreDiagnostic;
  std::vector<std::unique_ptr<WorkspaceAccount>> m_liveAccounts;
  Session* m_session = nullptr;
  bool m_restoring = true;
  bool m_busy = false;
  QString m_error;
  std::optional<TwoFactorChallenge> m_twoFactor;
  std::optional<QString> m_activeId;
  bool m_disposed = false;
  bool m_refreshingProfiles = false;
  Timer* m_profileTimer = nullptr;
  std::shared_ptr<SharedCompletion> m_queueTail;
  std::shared_ptr<Impersonation> m_impersonation;
  QString m_impersonationNotice;
  QPointer<Session> m_agentSession;
};

template <typename T>
QCoro::Task<T> AuthController::mutate(std::function<QCoro::Task<T>()> action) {
  std::shared_ptr<SharedCompletion> previous = m_queueTail;
  auto mine = std::make_shared<SharedCompletion>();
  m_queueTail = mine;
  struct Finish {
    std::shared_ptr<SharedCompletion> completion;
    ~Finish() { completion->finish(); }
  } finish{mine};
  QPointer<AuthController> self(this);
  co_await SharedCompletion::wait(previous, false);
  // An action still waiting for its turn when the controller went (the app
  // quitting) never runs: it would work on the destroyed controller.
  if (!self) throw ApiException::closedClient();
  co_return co_await action();
}

}  // namespace kivo
