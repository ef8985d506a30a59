// Impersonation: a borrowed session for another user of the same workspace,
// its token refreshed before it expires, and its end.
#include <kivo/clock.h>

#include "core/api/json_values.h"
#include "core/api/api_client.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_controller_p.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"

namespace kivo {

namespace auth_impersonation_detail {

std::optional<QDateTime> expiryOf(const QCborMap& reply) {
  const QString text = JsonValues::text(reply, QStringLiteral("expires_at"));
  if (text.isEmpty()) return std::nullopt;
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return at.toUTC();
}

}  // namespace auth_impersonation_detail

std::unique_ptr<ApiClient> AuthController::borrowedApiClient(const QString& workspace, const QString& token) {
  auto self = std::make_shared<const ApiClient*>(nullptr);
  QPointer<AuthController> controller(this);
  std::unique_ptr<ApiClient> client = clientFactory(workspace, token, [controller, self] {
    if (controller) controller->onBorrowedUnauthorized(*self);
  });
  *self = client.get();
  return client;
}

void AuthController::onBorrowedUnauthorized(const ApiClient* which) {
  auth_controller_detail::ignoreFailure(mutate<void>([this, which]() -> QCoro::Task<> {
    if (m_impersonation && m_impersonation->client() == which) co_await endImpersonation(true);
  }));
}

QCoro::Task<> AuthController::leave(ApiClient* client) {
  try {
    co_await client->request(QStringLiteral("/api/v1/auth/device/impersonate/leave"), QStringLiteral("POST"), {},
                             {}, kLeaveLimit);
  } catch (...) {
    // Ending an impersonation never fails because the server is unreachable.
  }
}

QCoro::Task<> AuthController::impersonate(qint64 userId) {
  return mutate<void>([this, userId]() { return impersonateRun(userId); });
}

QCoro::Task<> AuthController::impersonateRun(qint64 userId) {
  QPointer<AuthController> self(this);
  // Only from the active account, and never while one already runs.
  WorkspaceAccount* own = live(m_activeId);
  if (!m_session || !own || m_impersonation) co_return;
  QPointer<Session> ownSession = own->session();
  const QString ownId = own->id();
  const QString workspace = own->client()->workspace();
  const QCborMap reply = co_await own->client()->request(
      QStringLiteral("/api/v1/auth/device/impersonate/") + QString::number(userId), QStringLiteral("POST"));
  if (!self) co_return;
  const QString token = JsonValues::text(reply, QStringLiteral("token"));
  if (token.isEmpty()) throw FormatError(QStringLiteral("identity.missingToken"));
  std::unique_ptr<ApiClient> client = borrowedApiClient(workspace, token);
  // The borrowed token is proven by the me record; a failure ends it on the
  // server at once.
  QCborMap me;
  std::exception_ptr meFailure;
  try {
    me = co_await client->request(QStringLiteral("/api/v1/me"));
  } catch (...) {
    meFailure = std::current_exception();
  }
  if (meFailure) {
    co_await leave(client.get());
    client->close();
    std::rethrow_exception(meFailure);
  }
  if (!self || !ownSession) co_return;
  // The borrowed session keeps nothing: a memory store under its own scope.
  const QString scope = auth::impersonationScope(workspace, auth::userIdOf(ownSession->me()), auth::userIdOf(me));
  auto store = std::make_shared<MemoryStore>();
  auto session = std::make_unique<Session>(std::move(client), me, store, scope, sessionContext, m_clock);
  // Who is impersonating, for the banner: the server's word, else the own user.
  QCborMap impersonator = JsonValues::obj(reply, QStringLiteral("impersonator"));
  if (impersonator.isEmpty()) {
    const QCborMap ownUser = ownSession->me().value(QLatin1String("user")).toMap();
    impersonator.insert(QStringLiteral("id"), auth::userIdOf(ownSession->me()));
    impersonator.insert(QStringLiteral("name"), JsonValues::text(ownUser, QStringLiteral("name")));
  }
  auto impersonation = std::make_shared<Impersonation>(ownId, std::move(session), store, impersonator,
                                                       auth_impersonation_detail::expiryOf(reply));
  try {
    co_await flushDraftsOf(ownSession);
  } catch (...) {
    // The own session's drafts are saved again when it becomes visible.
  }
  if (!self) co_return;
  m_impersonation = impersonation;
  m_impersonationNotice.clear();
  m_session = impersonation->session();
  scheduleRefresh(impersonation);
  notify();
}

void AuthController::scheduleRefresh(const std::shared_ptr<Impersonation>& impersonation) {
  if (impersonation->refreshTimer) {
    impersonation->refreshTimer->stop();
    impersonation->refreshTimer->deleteLater();
    impersonation->refreshTimer = nullptr;
  }
  if (!impersonation->expiresAt || m_disposed) return;
  const qint64 remainingMs = m_clock->now().msecsTo(*impersonation->expiresAt);
  qint64 delayMs = std::max<qint64>(remainingMs - std::chrono::milliseconds(kImpersonationMargin).count(),
                                    remainingMs / 2);
  if (delayMs < 1000) delayMs = 1000;
  Timer* timer = m_clock->createTimer(this);
  timer->setSingleShot(true);
  std::weak_ptr<Impersonation> weak = impersonation;
  connect(timer, &Timer::timeout, this, [this, weak] { refreshBorrowed(weak); });
  impersonation->refreshTimer = timer;
  timer->start(std::chrono::milliseconds(delayMs));
}

std::shared_ptr<Impersonation> AuthController::runningImpersonation(const std::weak_ptr<Impersonation>& weak) const {
  std::shared_ptr<Impersonation> imp = weak.lock();
  return imp && imp == m_impersonation ? imp : nullptr;
}

QCoro::Task<> AuthController::refreshBorrowed(std::weak_ptr<Impersonation> weak) {
  QPointer<AuthController> self(this);
  std::shared_ptr<Impersonation> imp = runningImpersonation(weak);
  if (!imp || m_disposed) co_return;
  ApiClient* client = imp->client();
  imp.reset();
  QCborMap reply;
  int failedStatus = -1;
  try {
    reply = co_await client->request(QStringLiteral("/api/v1/auth/device/impersonate/refresh"), QStringLiteral("POST"));
  } catch (const ApiException& e) {
    failedStatus = e.status();
  } catch (...) {
    failedStatus = 0;  // no usable reply reached the app
  }
  // The impersonation may have ended while the request ran.
  if (!self) co_return;
  imp = runningImpersonation(weak);
  if (!imp) co_return;
  const QString token = failedStatus < 0 ? JsonValues::text(reply, QStringLiteral("token")) : QString();
  if (failedStatus < 0 && !token.isEmpty()) {
    // Requests from now on carry the new token; those in flight keep the
    // one they were sent with, and a 401 to them is not reported.
    client->replaceToken(token);
    imp->expiresAt = auth_impersonation_detail::expiryOf(reply);
    scheduleRefresh(imp);
    co_return;
  }
  // No answer: try again soon with the same token.
  if (failedStatus == 0) {
    if (imp->refreshTimer) {
      imp->refreshTimer->stop();
      imp->refreshTimer->deleteLater();
    }
    Timer* timer = m_clock->createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &Timer::timeout, this, [this, weak] { refreshBorrowed(weak); });
    imp->refreshTimer = timer;
    timer->start(kImpersonationRetry);
    co_return;
  }
  // A refusal (or an empty token) ends the impersonation with the notice.
  auth_controller_detail::ignoreFailure(mutate<void>([this, weak]() -> QCoro::Task<> {
    std::shared_ptr<Impersonation> still = weak.lock();
    if (still && still == m_impersonation) co_await endImpersonation(true);
  }));
}

QCoro::Task<> AuthController::endImpersonation(bool ended) {
  if (!m_impersonation) co_return;
  std::shared_ptr<Impersonation> imp = std::move(m_impersonation);
  m_impersonation.reset();
  if (imp->refreshTimer) {
    imp->refreshTimer->stop();
    imp->refreshTimer->deleteLater();
    imp->refreshTimer = nullptr;
  }
  QPointer<AuthController> self(this);
  // The server ends the borrowed token before the own session shows again.
  co_await leave(imp->client());
  if (!self) co_return;
  m_session = sessionOf(imp->accountId);
  if (!m_session) m_session = sessionOf(m_activeId);
  if (ended) m_impersonationNotice = kSessionEndedNotice;
  notify();
  if (m_session) m_session->refresh();
  // Nothing of the borrowed session is kept.
  const QString scope = imp->session()->scope();
  try {
    co_await imp->session()->close();
  } catch (...) {
  }
  try {
    co_await imp->store()->clearScope(scope);
  } catch (...) {
  }
}

QCoro::Task<> AuthController::stopImpersonating() {
  return mutate<void>([this]() { return endImpersonation(false); });
}

void AuthController::dismissImpersonationNotice() {
  if (m_impersonationNotice.isEmpty()) return;
  m_impersonationNotice.clear();
  notify();
}

QCoro::Task<> AuthController::leaveOnQuit() {
  if (!m_impersonation) co_return;
  co_await leave(m_impersonation->client());
}

}  // namespace kivo
