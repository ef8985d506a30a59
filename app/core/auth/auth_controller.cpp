// The account registry, activation, the profile refresh and the restore of
// saved accounts at start-up.
#include "core/auth/auth_controller.h"

#include <kivo/channel.h>
#include <kivo/clock.h>
#include <QCborArray>
#include <QtDebug>

#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller_p.h"
#include "core/auth/account_id.h"
#include "core/auth/remote_agent.h"
#include "core/i18n/translations.h"
#include "core/money/currency_directory.h"
#include "core/refresh/refresh.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/store.h"

namespace kivo {

namespace auth_registry_detail {

const QString kStageSavedAccounts = QStringLiteral("identity.restoreStage.savedAccounts");
const QString kStageSecureStorage = QStringLiteral("identity.restoreStage.secureStorage");
const QString kStagePreviousApp = QStringLiteral("identity.restoreStage.previousApp");
const QString kStageLocalData = QStringLiteral("identity.restoreStage.localData");

// A failure of the device's own storage (the preferences file, its folder,
// the cache database) is reported as such, wherever in the restore it
// happened: the cause is the data folder, not the keyring or the import.
bool isLocalStorageFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const StoreException&) {
    return true;
  } catch (...) {
  }
  return false;
}

// The detail of the restore diagnostic: a keychain status code, an HTTP
// status, the file or folder with the system's reason, or nothing.
QString diagnosticDetail(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const StoreException& e) {
    if (!e.detail().isEmpty()) return QStringLiteral(" · ") + e.detail();
  } catch (const channel::ChannelError& e) {
    bool ok = false;
    const qlonglong code = e.details().toLongLong(&ok);
    const QMetaType::Type type = QMetaType::Type(e.details().typeId());
    const bool whole = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                       type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::Long;
    if (ok && whole) return QStringLiteral(" · ") + QString::number(code);
  } catch (const ApiException& e) {
    return QStringLiteral(" · HTTP ") + QString::number(e.status());
  } catch (...) {
  }
  return QString();
}

// The stored registry decoded: an object (a value that is no object counts
// as empty); a text that is not JSON fails.
QCborMap decodeRegistry(const QString& text) {
  const auto decoded = json::decode(text.toUtf8());
  if (!decoded) throw FormatError(QStringLiteral("system.accounts.invalidList"));
  return decoded->isMap() ? decoded->toMap() : QCborMap();
}

// The elements of "accounts", each an object; anything else fails.
QList<QCborMap> registryElements(const QCborMap& registry) {
  const QCborValue accounts = registry.value(QLatin1String("accounts"));
  if (!accounts.isArray()) throw FormatError(QStringLiteral("system.accounts.invalidList"));
  QList<QCborMap> out;
  for (const QCborValue& element : accounts.toArray()) {
    if (!element.isMap()) throw FormatError(QStringLiteral("system.accounts.invalidList"));
    out.append(element.toMap());
  }
  return out;
}

struct EntryIdentity {
  QString base;
  QCborMap me;
  qint64 userId = 0;
  QString id;
};

EntryIdentity identityOf(const QCborMap& element) {
  EntryIdentity out;
  out.base = api::normalizeWorkspace(JsonValues::text(element, QStringLiteral("base")));
  out.me = JsonValues::obj(element, QStringLiteral("me"));
  out.userId = auth::userIdOf(out.me);
  if (out.userId < 1) throw FormatError(QStringLiteral("system.accounts.invalidIdentity"));
  out.id = auth::accountId(out.base, out.userId);
  return out;
}

// An account whose token was found by the restore.
struct RestoredAccount {
  QString id, base, token;
  QCborMap me;
};

}  // namespace auth_registry_detail

using auth_controller_detail::ignoreFailure;
using auth_registry_detail::decodeRegistry;
using auth_registry_detail::diagnosticDetail;
using auth_registry_detail::EntryIdentity;
using auth_registry_detail::identityOf;
using auth_registry_detail::isLocalStorageFailure;
using auth_registry_detail::kStageLocalData;
using auth_registry_detail::kStagePreviousApp;
using auth_registry_detail::kStageSavedAccounts;
using auth_registry_detail::kStageSecureStorage;
using auth_registry_detail::registryElements;
using auth_registry_detail::RestoredAccount;

void auth_controller_detail::logDeferralNotKept(const StoreException& failure) {
  qWarning().noquote() << "Skipping the restore holds for this run only; it could not be saved:"
                       << failure.what();
}

const QStringList AuthController::kKeptOnRejection = {
    QStringLiteral("outbox"),        QStringLiteral("notification-reply:"), QStringLiteral("draft:"),
    QStringLiteral("mail-draft:"),   QStringLiteral("social-draft:"),       QStringLiteral("finance.draft."),
    QStringLiteral("business.draft."),
};

AuthController::AuthController(std::shared_ptr<Store> store, Credentials credentials, BeforeRestore beforeRestore,
                               Clock* clock, QObject* parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_credentials(std::move(credentials)),
      m_beforeRestore(std::move(beforeRestore)),
      m_clock(clock ? clock : Clock::instance()),
      m_queueTail(std::make_shared<SharedCompletion>()) {
  m_queueTail->finish();
  Clock* c = m_clock;
  clientFactory = [c](const QString& workspace, const QString& token, std::function<void()> onUnauthorized) {
    return std::make_unique<ApiClient>(workspace, token, std::move(onUnauthorized), c);
  };
}

AuthController::~AuthController() {
  if (!m_disposed) dispose();
  m_impersonation.reset();
  m_liveAccounts.clear();
}

QList<WorkspaceAccount*> AuthController::accounts() const {
  QList<WorkspaceAccount*> out;
  for (const auto& a : m_liveAccounts) out.append(a.get());
  return out;
}

WorkspaceAccount* AuthController::account(const QString& id) const { return live(id); }

QList<QCborMap> AuthController::savedEntries() const {
  QList<QCborMap> out;
  for (const auto& [id, entry] : m_savedEntries) out.append(entry);
  return out;
}

WorkspaceAccount* AuthController::live(const std::optional<QString>& id) const {
  if (!id) return nullptr;
  for (const auto& a : m_liveAccounts)
    if (a->id() == *id) return a.get();
  return nullptr;
}

Session* AuthController::sessionOf(const std::optional<QString>& id) const {
  WorkspaceAccount* a = live(id);
  return a ? a->session() : nullptr;
}

void AuthController::removeSaved(const QString& id) {
  std::erase_if(m_savedEntries, [&](const auto& e) { return e.first == id; });
}

// ---- Notification ----------------------------------------------------------------

void AuthController::notify() {
  if (m_agentSession != m_session) {
    for (const auto& a : m_liveAccounts)
      if (m_agentSession && a->session() == m_agentSession && a->remoteAgent()) a->remoteAgent()->setActive(false);
    m_agentSession = m_session;
    if (!m_disposed)
      for (const auto& a : m_liveAccounts)
        if (m_session && a->session() == m_session && a->remoteAgent()) a->remoteAgent()->setActive(true);
  }
  if (m_disposed) return;
  if (m_session) {
    const QCborValue currencies =
        m_session->me().value(QLatin1String("settings")).toMap().value(QLatin1String("currencies"));
    money::setCurrencyDirectory(currencies.isMap() ? std::optional<QCborMap>(currencies.toMap()) : std::nullopt);
  } else {
    money::setCurrencyDirectory(std::nullopt);
  }
  Q_EMIT changed();
}

// ---- Registry ----------------------------------------------------------------------

QCoro::Task<std::optional<QCborMap>> AuthController::readSavedRegistry() {
  const std::optional<QString> text = co_await m_store->read(kRegistryKey);
  std::optional<QCborMap> stored;
  std::vector<std::pair<QString, QCborMap>> kept;
  if (text) {
    stored = decodeRegistry(*text);
    for (const QCborMap& element : registryElements(*stored)) {
      const EntryIdentity identity = identityOf(element);
      if (live(identity.id)) continue;
      QCborMap copy = element;
      copy.insert(QStringLiteral("id"), identity.id);
      kept.emplace_back(identity.id, copy);
    }
  }
  QCborMap extras = stored.value_or(QCborMap());
  extras.remove(QStringLiteral("active"));
  extras.remove(QStringLiteral("accounts"));
  m_registryExtras = extras;
  m_savedEntries = std::move(kept);
  m_registryLoaded = true;
  co_return stored;
}

QCoro::Task<> AuthController::persist(std::optional<QString> active, std::optional<QCborMap> adding) {
  if (!m_registryLoaded) co_await readSavedRegistry();
  QCborMap out = m_registryExtras;
  const std::optional<QString> activeValue = active ? active : m_activeId;
  out.insert(QStringLiteral("active"), activeValue ? QCborValue(*activeValue) : QCborValue(QCborValue::Null));
  const QString addingId = adding ? JsonValues::text(*adding, QStringLiteral("id")) : QString();
  QCborArray list;
  for (const auto& [id, entry] : m_savedEntries)
    if (!adding || id != addingId) list.append(entry);
  for (const auto& a : m_liveAccounts)
    if (!adding || a->id() != addingId) list.append(a->saved());
  if (adding) list.append(*adding);
  out.insert(QStringLiteral("accounts"), list);
  co_await m_store->write(kRegistryKey, QString::fromUtf8(json::encode(out)));
}

// ---- Activation --------------------------------------------------------------------

std::unique_ptr<ApiClient> AuthController::accountApiClient(const QString& id, const QString& workspace,
                                                            const QString& token) {
  // The callback tells which client reported: only the client the account
  // uses at that moment counts.
  auto self = std::make_shared<const ApiClient*>(nullptr);
  QPointer<AuthController> controller(this);
  std::unique_ptr<ApiClient> client = clientFactory(workspace, token, [controller, id, self] {
    if (controller) controller->onAccountUnauthorized(id, *self);
  });
  *self = client.get();
  return client;
}

std::unique_ptr<WorkspaceAccount> AuthController::activate(const QString& id, const QString& workspace,
                                                           const QString& token, const QCborMap& me) {
  removeSaved(id);
  auto session = std::make_unique<Session>(accountApiClient(id, workspace, token), me, m_store, std::nullopt,
                                          sessionContext, m_clock);

  // The account's coding agent: clients for the same workspace with a token
  // of the agent's choosing and no unauthorised report.
  ClientFactory factory = clientFactory;
  auto agent = std::make_unique<RemoteAgent>(
      [factory, workspace](const QString& agentToken) { return factory(workspace, agentToken, {}); },
      std::make_unique<AccountRemoteAgentStorage>(m_store, m_credentials, session->scope()));

  auto account = std::make_unique<WorkspaceAccount>(id, std::move(session), std::move(agent));
  connect(account->session()->inbox(), &Resource::changed, this, [this] { notify(); });

  std::unique_ptr<WorkspaceAccount> replaced;
  for (auto& slot : m_liveAccounts) {
    if (slot->id() == id) {
      replaced = std::move(slot);
      slot = std::move(account);
      return replaced;
    }
  }
  m_liveAccounts.push_back(std::move(account));
  return replaced;
}

// ---- Profile refresh ---------------------------------------------------------------

void AuthController::startRefresh() {
  if (!m_profileTimer) {
    m_profileTimer = m_clock->createTimer(this);
    m_profileTimer->setSingleShot(false);
    connect(m_profileTimer, &Timer::timeout, this, [this] { refreshProfiles(); });
  }
  if (!m_profileTimer->isActive()) m_profileTimer->start(kProfileInterval);
  refreshProfiles();
}

QCoro::Task<> AuthController::refreshProfiles() {
  if (m_disposed || m_refreshingProfiles || m_restoring || blocked()) co_return;
  m_refreshingProfiles = true;
  QPointer<AuthController> self(this);
  std::vector<QCoro::Task<>> tasks;
  for (const auto& a : m_liveAccounts) tasks.push_back(refreshOne(QPointer<WorkspaceAccount>(a.get())));
  for (auto& task : tasks) co_await std::move(task);
  if (self) m_refreshingProfiles = false;
}

QCoro::Task<> AuthController::refreshOne(QPointer<WorkspaceAccount> account) {
  QPointer<AuthController> self(this);
  try {
    if (!account) co_return;
    // A me record the server sent moments ago (a sign-in's) is current.
    const std::optional<qint64> checked = account->profileCheckedMs();
    if (checked && m_clock->monotonicMs() - *checked < kProfileFresh.count()) co_return;
    const QString id = account->id();
    QPointer<Session> session = account->session();
    const QCborMap reply = co_await account->client()->request(QStringLiteral("/api/v1/me"));
    if (!self || m_disposed || !account || live(id) != account.data() || !session || session->isClosed()) co_return;
    account->markProfileChecked(m_clock->monotonicMs());
    if (auth::userIdOf(reply) != auth::userIdOf(session->me())) co_return;
    if (refresh::sameJson(reply, session->me())) co_return;
    session->updateMe(reply);
    session->refresh();
    notify();
    ignoreFailure(mutate<void>([this]() { return persist(); }));
  } catch (...) {
    // A failed refresh changes nothing; the next pass tries again.
  }
}

// ---- Restore -------------------------------------------------------------------------

QCoro::Task<> AuthController::restore(bool retry) {
  return mutate<void>([this, retry]() { return restoreRun(retry); });
}

QCoro::Task<> AuthController::moveEarlyRecord(QString text) {
  const auto decoded = json::decode(text.toUtf8());
  const QCborMap record = decoded && decoded->isMap() ? decoded->toMap() : QCborMap();
  const QString base = api::normalizeWorkspace(JsonValues::text(record, QStringLiteral("base")));
  const QCborMap me = JsonValues::obj(record, QStringLiteral("me"));
  const qint64 userId = auth::userIdOf(me);
  if (userId < 1) throw FormatError(QStringLiteral("system.accounts.invalid"));
  const QString id = auth::accountId(base, userId);

  const std::optional<QCborMap> registry = co_await readSavedRegistry();
  std::optional<QCborMap> found;
  for (const auto& [savedId, entry] : m_savedEntries)
    if (savedId == id) found = entry;

  const std::optional<QString> own = co_await m_credentials.read(id);
  std::optional<QString> token = own;
  if (!token) token = co_await m_credentials.read();
  if (!token) throw FormatError(QStringLiteral("system.storage.unavailable"));
  if (!own) co_await m_credentials.write(*token, id);
  const std::optional<QString> back = co_await m_credentials.read(id);
  if (back != token) throw FormatError(QStringLiteral("system.storage.unavailable"));

  QCborMap adding = found.value_or(QCborMap());
  if (!found) {
    adding.insert(QStringLiteral("id"), id);
    adding.insert(QStringLiteral("base"), base);
    adding.insert(QStringLiteral("me"), me);
  }
  const QCborValue storedActive = registry ? registry->value(QLatin1String("active")) : QCborValue();
  const QString active =
      storedActive.isString() && !storedActive.toString().isEmpty() ? storedActive.toString() : id;
  co_await persist(active, adding);
  co_await m_store->remove(kEarlySessionKey);
  co_await m_credentials.clear();
}

QCoro::Task<> AuthController::restoreRun(bool retry) {
  QPointer<AuthController> self(this);
  QString stage = kStageSavedAccounts;
  m_restoring = true;
  m_restoreFailed = false;
  m_restoreDeferred = false;
  m_registryLoaded = false;
  m_restoreDiagnostic.clear();
  m_error.clear();
  notify();

  std::exception_ptr failure;
  try {
    // A retry is the user asking again: an earlier "skip for now" no longer
    // holds.
    if (retry)
      m_restoreDeferred = false;
    else
      m_restoreDeferred = (co_await m_store->read(kDeferredKey)) == std::optional<QString>(QStringLiteral("true"));
    // The single-account record of early versions moves into the registry.
    if (const std::optional<QString> early = co_await m_store->read(kEarlySessionKey)) co_await moveEarlyRecord(*early);
    // The upgrade migration may add registry entries: read it afresh after.
    // Its failure is reported only once the accounts are back.
    m_registryLoaded = false;
    std::exception_ptr beforeFailure;
    if (m_beforeRestore) {
      try {
        co_await m_beforeRestore();
      } catch (...) {
        beforeFailure = std::current_exception();
      }
    }
    // Every saved account whose device token is still in the keychain comes
    // back; a missing token or a failed read blocks, but the others go on.
    const std::optional<QCborMap> registry = co_await readSavedRegistry();
    if (registry) {
      stage = kStageSecureStorage;
      std::vector<RestoredAccount> found;
      std::exception_ptr firstReadFailure;
      for (const QCborMap& element : registryElements(*registry)) {
        const EntryIdentity identity = identityOf(element);
        if (live(identity.id)) continue;
        try {
          const std::optional<QString> token = co_await m_credentials.read(identity.id);
          if (token && !token->isEmpty())
            found.push_back({identity.id, identity.base, *token, identity.me});
          else
            m_restoreFailed = true;
        } catch (...) {
          m_restoreFailed = true;
          if (!firstReadFailure) firstReadFailure = std::current_exception();
        }
      }
      // The stored active account, else the first one that came back.
      for (const RestoredAccount& f : found) activate(f.id, f.base, f.token, f.me);
      const QCborValue active = registry->value(QLatin1String("active"));
      if (active.isString() && live(active.toString()))
        m_activeId = active.toString();
      else if (!m_liveAccounts.empty())
        m_activeId = m_liveAccounts.front()->id();
      else
        m_activeId.reset();
      m_session = sessionOf(m_activeId);
      if (m_restoreFailed) {
        if (firstReadFailure) std::rethrow_exception(firstReadFailure);
        throw FormatError(QStringLiteral("system.storage.unavailable"));
      }
    }
    if (!m_impersonation) m_session = sessionOf(m_activeId);
    if (beforeFailure) {
      stage = kStagePreviousApp;
      std::rethrow_exception(beforeFailure);
    }
    // A restore that succeeded ends any earlier deferral.
    co_await m_store->remove(kDeferredKey);
    m_restoreDeferred = false;
    if (!m_session && m_registryExtras.value(QLatin1String("legacySessionExpired")) == QCborValue(true))
      m_error = QStringLiteral("identity.sessionExpired");
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    m_restoreFailed = true;
    QCborMap arguments;
    arguments.insert(QStringLiteral("stage"), isLocalStorageFailure(failure) ? kStageLocalData : stage);
    arguments.insert(QStringLiteral("code"), diagnosticDetail(failure));
    m_restoreDiagnostic = Translations::keyed(QStringLiteral("identity.restoreDiagnostic"), arguments);
    // Only a user with saved accounts is told that they are still here.
    m_error = m_restoreDeferred    ? QString()
              : hasSavedAccounts() ? QStringLiteral("identity.restoreBlocked")
                                   : QStringLiteral("identity.restoreFailedNoAccounts");
  }
  m_restoring = false;
  notify();
  if (!blocked()) startRefresh();
}

QCoro::Task<> AuthController::skipRestore() {
  return mutate<void>([this]() -> QCoro::Task<> {
    if (m_restoring || m_busy || !m_restoreFailed) co_return;
    // The user chose to go on: a store that cannot keep the choice (the
    // very failure being skipped, often) defers for this run only.
    try {
      co_await m_store->write(kDeferredKey, QStringLiteral("true"));
    } catch (const StoreException& e) {
      auth_controller_detail::logDeferralNotKept(e);
    }
    m_restoreDeferred = true;
    m_error.clear();
    notify();
    startRefresh();
  });
}

QCoro::Task<> AuthController::flush() {
  co_await SharedCompletion::wait(m_queueTail, false);
  std::vector<QCoro::Task<>> tasks;
  for (const auto& a : m_liveAccounts) tasks.push_back(a->session()->flushDrafts());
  std::exception_ptr first;
  for (auto& task : tasks) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void AuthController::dispose() {
  m_disposed = true;
  for (const auto& a : m_liveAccounts)
    if (a->remoteAgent()) a->remoteAgent()->setActive(false);
  if (m_profileTimer) m_profileTimer->stop();
  if (m_impersonation && m_impersonation->refreshTimer) m_impersonation->refreshTimer->stop();
  disconnect(this, &AuthController::changed, nullptr, nullptr);
}

}  // namespace kivo
