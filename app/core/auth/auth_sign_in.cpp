// Sign-in with password, two-factor code or token; switching; sign-out and
// the removal of an account with its local data.
#include <QCborArray>

#include "core/api/api_client.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_controller_p.h"
#include "core/auth/device_label.h"
#include "core/auth/remote_agent.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/store.h"

namespace kivo {

// ---- Sign-in -----------------------------------------------------------------------

QCoro::Task<bool> AuthController::signIn(QString workspace, QString username, QString password) {
  m_twoFactor.reset();
  const QString typedWorkspace = workspace;
  QPointer<AuthController> self(this);
  ObtainToken obtain = [self, typedWorkspace, username, password](ApiClient& probe) -> QCoro::Task<QString> {
    const QString user = username.trimmed();
    if (user.isEmpty() || password.isEmpty()) throw FormatError(QStringLiteral("identity.credentialsRequired"));
    QCborMap body;
    body.insert(QStringLiteral("username"), user);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("device_name"), auth::deviceLabel());
    const QCborMap reply = co_await probe.request(QStringLiteral("/api/v1/auth/login"), QStringLiteral("POST"), body);
    if (reply.value(QLatin1String("two_factor_required")) == QCborValue(true)) {
      if (self)
        self->m_twoFactor = TwoFactorChallenge{JsonValues::text(reply, QStringLiteral("challenge")), typedWorkspace};
      throw TwoFactorRequired();
    }
    co_return JsonValues::text(reply, QStringLiteral("token"));
  };
  co_return co_await runSignIn(std::move(workspace), std::move(obtain), {});
}

QCoro::Task<bool> AuthController::verifyTwoFactor(QString code) {
  if (!m_twoFactor) co_return false;
  const TwoFactorChallenge pending = *m_twoFactor;
  QPointer<AuthController> self(this);
  ObtainToken obtain = [self, pending, code](ApiClient& probe) -> QCoro::Task<QString> {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) throw FormatError(QStringLiteral("identity.twoFactorPrompt"));
    QCborMap body;
    body.insert(QStringLiteral("challenge"), pending.challenge);
    body.insert(QStringLiteral("code"), trimmed);
    try {
      const QCborMap reply =
          co_await probe.request(QStringLiteral("/api/v1/auth/two-factor/challenge"), QStringLiteral("POST"), body);
      if (self) self->m_twoFactor.reset();
      co_return JsonValues::text(reply, QStringLiteral("token"));
    } catch (const ApiException& e) {
      if (e.code() == QLatin1String("invalid_challenge") && self) self->m_twoFactor.reset();
      throw;
    }
  };
  co_return co_await runSignIn(pending.workspace, std::move(obtain), {});
}

void AuthController::cancelTwoFactor() {
  m_twoFactor.reset();
  m_error.clear();
  notify();
}

QCoro::Task<bool> AuthController::signInWithToken(QString workspace, QString token, std::function<bool()> isCurrent) {
  // A copy of the token each time: `co_return` of the captured text would
  // move it out of the function object.
  ObtainToken obtain = [token](ApiClient&) -> QCoro::Task<QString> { co_return QString(token); };
  co_return co_await runSignIn(std::move(workspace), std::move(obtain), std::move(isCurrent));
}

QCoro::Task<bool> AuthController::runSignIn(QString workspace, ObtainToken obtainToken,
                                            std::function<bool()> isCurrent) {
  if (m_busy || m_restoring || blocked()) co_return false;
  QPointer<AuthController> self(this);
  m_busy = true;
  m_error.clear();
  notify();
  bool result = false;
  std::exception_ptr failure;
  try {
    std::function<QCoro::Task<bool>()> action = [this, workspace, obtainToken, isCurrent]() {
      return signInSteps(workspace, obtainToken, isCurrent);
    };
    result = co_await mutate<bool>(std::move(action));
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    m_busy = false;
    notify();
  }
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<bool> AuthController::signInSteps(QString workspace, ObtainToken obtainToken,
                                              std::function<bool()> isCurrent) {
  std::unique_ptr<ApiClient> probe;
  std::unique_ptr<ApiClient> accountClient;
  QString id;
  std::optional<QString> previousToken;
  bool tokenWritten = false;
  bool registryWritten = false;
  std::unique_ptr<WorkspaceAccount> replaced;
  std::exception_ptr failure;
  QString address;
  QString token;
  QCborMap me;
  try {
    // The token comes through a client that carries none.
    address = api::normalizeWorkspace(workspace);
    probe = clientFactory(address, QString(), {});
    token = co_await obtainToken(*probe);
    if (token.isEmpty()) throw FormatError(QStringLiteral("identity.missingToken"));
    probe->close();
    probe.reset();
    accountClient = clientFactory(address, token, {});
    // Reading the me record proves the token before anything is stored.
    me = co_await accountClient->request(QStringLiteral("/api/v1/me"));
    const qint64 userId = auth::userIdOf(me);
    if (userId < 1) throw FormatError(QStringLiteral("identity.missingAccount"));
    // The QR flow may have moved on while the requests ran.
    if (isCurrent && !isCurrent()) throw FormatError(QStringLiteral("identity.signInCancelled"));
    id = auth::accountId(address, userId);
    previousToken = co_await m_credentials.read(id);
    tokenWritten = true;  // from here on the entry is put back on failure
    co_await m_credentials.write(token, id);
    if (isCurrent && !isCurrent()) throw FormatError(QStringLiteral("identity.signInCancelled"));
    QCborMap adding;
    adding.insert(QStringLiteral("id"), id);
    adding.insert(QStringLiteral("base"), address);
    adding.insert(QStringLiteral("me"), me);
    registryWritten = true;
    co_await persist(id, adding);
    // The new account becomes visible: no impersonation or coding agent of
    // the previous one goes on behind it.
    co_await endImpersonation(false);
    for (const auto& a : m_liveAccounts)
      if (a->session() == m_session && a->remoteAgent()) co_await a->remoteAgent()->stop();
    // From here on the sign-in counts as done.
    replaced = activate(id, address, token, me);
    m_activeId = id;
    m_session = live(id)->session();
    // The me record came from the server just now: the profile refresh
    // that follows need not ask again.
    live(id)->markProfileChecked(m_clock->monotonicMs());
    notify();
  } catch (...) {
    failure = std::current_exception();
  }

  if (failure) {
    std::exception_ptr cleanupFailure;
    // Revoke the new token.
    if (accountClient) {
      try {
        co_await accountClient->request(QStringLiteral("/api/v1/auth/logout"), QStringLiteral("POST"));
      } catch (...) {
      }
    }
    // Put back the account's previous token.
    if (tokenWritten) {
      try {
        if (previousToken)
          co_await m_credentials.write(*previousToken, id);
        else
          co_await m_credentials.clear(id);
      } catch (...) {
        cleanupFailure = std::current_exception();
      }
    }
    // Take back the registry entry, so that the next start does not find an
    // account without a token: saved entries and live accounts are as they
    // were before this attempt.
    if (registryWritten) {
      try {
        co_await persist();
      } catch (...) {
        if (!cleanupFailure) cleanupFailure = std::current_exception();
      }
    }
    bool twoFactor = false;
    try {
      std::rethrow_exception(failure);
    } catch (const TwoFactorRequired&) {
      twoFactor = true;
    } catch (...) {
    }
    m_error = twoFactor ? QString() : api::errorText(failure);
    if (probe) probe->close();
    if (accountClient) accountClient->close();
    if (cleanupFailure) std::rethrow_exception(cleanupFailure);
    co_return false;
  }

  // Signing in again to a live account: its old session closes only now
  // that the new one shows.
  bool result = true;
  if (replaced) {
    try {
      co_await retire(std::move(replaced));
    } catch (...) {
      m_error = api::errorText(std::current_exception());
      result = false;
    }
  }
  startRefresh();
  accountClient->close();
  co_return result;
}

QCoro::Task<> AuthController::retire(std::unique_ptr<WorkspaceAccount> account) {
  if (Resource* inbox = account->session()->existingInbox()) disconnect(inbox, nullptr, this, nullptr);
  std::exception_ptr failure;
  try {
    co_await account->session()->close();
  } catch (...) {
    failure = std::current_exception();
  }
  account.release()->deleteLater();
  if (failure) std::rethrow_exception(failure);
}

// ---- Switching -----------------------------------------------------------------------

QCoro::Task<> AuthController::flushDraftsOf(Session* session) {
  if (!session) co_return;
  QPointer<Session> guard(session);
  if (AccountService* drafts = session->existingService(AccountServiceKind::Drafts)) co_await drafts->flush();
  if (!guard) co_return;
  if (AccountService* mail = session->existingService(AccountServiceKind::MailDrafts)) co_await mail->idle();
}

QCoro::Task<> AuthController::switchAccount(QString id) {
  return mutate<void>([this, id]() -> QCoro::Task<> {
    if (!live(id)) co_return;
    co_await endImpersonation(false);
    if (m_activeId == id) co_return;
    for (const auto& a : m_liveAccounts)
      if (a->session() == m_session && a->remoteAgent()) co_await a->remoteAgent()->stop();
    co_await flushDraftsOf(m_session);
    co_await persist(id);
    if (!live(id)) co_return;
    m_activeId = id;
    m_session = live(id)->session();
    notify();
    if (m_session) m_session->refresh();
  });
}

// ---- Sign-out and removal -----------------------------------------------------------

QCoro::Task<> AuthController::signOut(std::optional<QString> accountId) {
  return mutate<void>([this, accountId]() -> QCoro::Task<> {
    const std::optional<QString> target = accountId ? accountId : m_activeId;
    if (m_impersonation && (!accountId || m_impersonation->accountId == target)) co_await endImpersonation(false);
    WorkspaceAccount* account = live(target);
    if (!account) co_return;
    if (RemoteAgent* agent = account->remoteAgent()) {
      co_await agent->stop();
      co_await agent->setEnabled(false);
    }
    std::exception_ptr requestFailure;
    try {
      co_await account->client()->request(QStringLiteral("/api/v1/auth/logout"), QStringLiteral("POST"));
    } catch (...) {
      requestFailure = std::current_exception();
    }
    co_await remove(*target, Removal::SignOut);
    if (requestFailure) std::rethrow_exception(requestFailure);
  });
}

QCoro::Task<> AuthController::remove(QString id, Removal kind) {
  QPointer<AuthController> self(this);
  // An impersonation borrowed from this account cannot outlive it.
  if (m_impersonation && m_impersonation->accountId == id) co_await endImpersonation(false);
  std::unique_ptr<WorkspaceAccount> account;
  for (auto it = m_liveAccounts.begin(); it != m_liveAccounts.end(); ++it) {
    if ((*it)->id() == id) {
      account = std::move(*it);
      m_liveAccounts.erase(it);
      break;
    }
  }
  if (!account) co_return;
  Session* session = account->session();
  const QString scope = session->scope();
  // The next live account, if any, takes over as the active one.
  if (m_activeId == id) {
    m_activeId = m_liveAccounts.empty() ? std::nullopt : std::optional<QString>(m_liveAccounts.front()->id());
    if (!m_impersonation || m_session == session) m_session = sessionOf(m_activeId);
  }
  if (Resource* inbox = session->existingInbox()) disconnect(inbox, nullptr, this, nullptr);
  notify();

  // The registry no longer lists the account, whatever the clean-up below
  // does: a signed-out account must not come back at the next start.
  std::exception_ptr registryFailure;
  try {
    co_await persist();
  } catch (...) {
    registryFailure = std::current_exception();
  }
  if (!self) co_return;

  // Clean-up, best-effort: every step runs; the first failure is reported
  // at the end.
  std::exception_ptr cleanupFailure;
  // The coding agent stops and gives up its own token.
  if (RemoteAgent* agent = account->remoteAgent()) {
    try {
      co_await agent->stop();
      co_await agent->setEnabled(false);
    } catch (...) {
      if (!cleanupFailure) cleanupFailure = std::current_exception();
    }
  }
  // Pending uploads would otherwise resume, staged files and all, for an
  // account that is gone.
  for (AccountServiceKind queue : {AccountServiceKind::Uploads, AccountServiceKind::LibraryUploads}) {
    try {
      co_await session->service(queue)->purge();
    } catch (...) {
      if (!cleanupFailure) cleanupFailure = std::current_exception();
    }
  }
  try {
    co_await session->close();
  } catch (...) {
    if (!cleanupFailure) cleanupFailure = std::current_exception();
  }
  try {
    co_await m_credentials.clear(id);
  } catch (...) {
    if (!cleanupFailure) cleanupFailure = std::current_exception();
  }
  // Moments and discussion drafts go with a signed-out account; a rejected
  // token keeps them, like the other drafts, for the next sign-in.
  if (kind == Removal::SignOut) {
    try {
      co_await session->service(AccountServiceKind::SocialDrafts)->purge();
    } catch (...) {
      if (!cleanupFailure) cleanupFailure = std::current_exception();
    }
  }
  try {
    co_await clearAccountData(scope, kind);
  } catch (...) {
    if (!cleanupFailure) cleanupFailure = std::current_exception();
  }
  // The upgrade's recovery record no longer offers this account.
  try {
    co_await dropFromRecovery(id);
  } catch (...) {
    if (!cleanupFailure) cleanupFailure = std::current_exception();
  }
  account.release()->deleteLater();
  if (registryFailure) std::rethrow_exception(registryFailure);
  if (cleanupFailure) std::rethrow_exception(cleanupFailure);
}

QCoro::Task<> AuthController::clearAccountData(QString scope, Removal kind) {
  if (kind == Removal::SignOut) {
    co_await m_store->clearScope(scope);
    co_return;
  }
  // The server rejected the token: the unsent outbox, notification replies
  // and drafts stay under the scope, so that signing in again brings them
  // back. Everything else of the account goes.
  co_await m_store->clearScope(scope + QStringLiteral("cache:"));
  co_await m_store->clearScope(scope + QStringLiteral("offline-mail:"));
  const QStringList keys = co_await m_store->keys(scope);
  for (const QString& key : keys) {
    const QStringView rest = QStringView(key).mid(scope.size());
    bool kept = false;
    for (const QString& prefix : kKeptOnRejection)
      if (rest.startsWith(prefix)) kept = true;
    if (!kept) co_await m_store->remove(key);
  }
}

QCoro::Task<> AuthController::dropFromRecovery(QString id) {
  const std::optional<QString> text = co_await m_store->read(kRecoveryKey);
  if (!text) co_return;
  const auto decoded = json::decode(text->toUtf8());
  if (!decoded || !decoded->isMap()) co_return;  // unreadable: left for the recovery screen
  QCborMap record = decoded->toMap();
  const QCborArray ids = record.value(QLatin1String("accountIds")).toArray();
  QCborArray remaining;
  for (const QCborValue& v : ids)
    if (!(v.isString() && v.toString() == id)) remaining.append(v);
  if (remaining.size() == ids.size()) co_return;
  if (remaining.isEmpty()) {
    co_await m_store->remove(kRecoveryKey);
    co_return;
  }
  record.insert(QStringLiteral("accountIds"), remaining);
  co_await m_store->write(kRecoveryKey, QString::fromUtf8(json::encode(record)));
}

// ---- A rejected token ----------------------------------------------------------------

void AuthController::onAccountUnauthorized(const QString& id, const ApiClient* which) {
  QPointer<AuthController> self(this);
  [](QPointer<AuthController> self, QCoro::Task<> task) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!self) co_return;
      self->m_error = api::errorText(std::current_exception());
      self->notify();
    }
  }(self, mutate<void>([this, id, which]() { return confirmRejection(id, which); }));
}

QCoro::Task<> AuthController::confirmRejection(QString id, const ApiClient* which) {
  WorkspaceAccount* account = live(id);
  if (!account || account->client() != which) co_return;
  // One 401 does not prove the token is gone (a single endpoint may refuse
  // it): ask who the token belongs to first.
  QPointer<WorkspaceAccount> guard(account);
  bool rejected = false;
  try {
    co_await account->client()->request(QStringLiteral("/api/v1/me"));
  } catch (const ApiException& e) {
    rejected = e.status() == 401;
  } catch (...) {
  }
  if (!guard || live(id) != guard.data() || guard->client() != which) co_return;
  if (rejected) {
    co_await remove(id, Removal::Rejected);
    co_return;
  }
  // Still valid: the report is armed again, so that a later rejection is
  // confirmed again.
  guard->client()->replaceToken(guard->client()->token());
}

// ---- Forced password change -----------------------------------------------------------

QCoro::Task<> AuthController::passwordChanged(Session* session) {
  QPointer<Session> guard(session);
  return mutate<void>([this, guard]() -> QCoro::Task<> {
    if (!guard) co_return;
    QCborMap me = guard->me();
    QCborMap user = me.value(QLatin1String("user")).toMap();
    user.insert(QStringLiteral("must_change_password"), false);
    me.insert(QStringLiteral("user"), user);
    guard->updateMe(me);
    notify();
    try {
      co_await persist();
    } catch (...) {
    }
  });
}

}  // namespace kivo
