#include "core/upgrade/upgrade_migration.h"

#include <QCborArray>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/api/api_client.h"
#include "core/api/api_helpers.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/account_id.h"
#include "core/legacy_profile_io/legacy_profile_io.h"
#include "core/storage/store.h"

Q_LOGGING_CATEGORY(lcKivoUpgrade, "kivo.upgrade")

namespace kivo {

namespace upgrade_migration_detail {

const QString kListUnreadable = QStringLiteral("system.accounts.listUnreadable");

// Every element an object, else listUnreadable.
QList<QCborMap> objectsOf(const QCborValue& list) {
  if (!list.isArray()) throw FormatError(kListUnreadable);
  QList<QCborMap> out;
  for (const QCborValue& element : list.toArray()) {
    if (!element.isMap()) throw FormatError(kListUnreadable);
    out.append(element.toMap());
  }
  return out;
}

bool encodable(const QCborMap& entry) {
  try {
    json::encode(entry);
    return true;
  } catch (const FormatError&) {
    return false;
  }
}

// Kept out of the coroutine: the logging macro's locals cannot live in its frame.
void logUnreadableAccounts(qint64 count) {
  qCWarning(lcKivoUpgrade).noquote() << "Previous app accounts skipped as unreadable:" << count;
}

bool hasLeadingZero(QStringView digits) { return digits.size() > 1 ? digits.front() == QLatin1Char('0') : digits == u"0"; }

struct LegacyDraft {
  qint64 conversation = 0;
  QString text;
};

// Writes `value` under `target` unless the store has a value there already.
QCoro::Task<> copySettingOnce(std::shared_ptr<Store> store, QString target, QString value) {
  // A named result: with the read awaited inside the condition, GCC 12 never
  // freed this coroutine's frame (found by the sanitizer stage's leak check).
  const std::optional<QString> existing = co_await store->read(target);
  if (existing) co_return;
  co_await store->write(target, value);
}

}  // namespace upgrade_migration_detail

UpgradeMigration::UpgradeMigration(std::shared_ptr<Store> store, Credentials credentials, ReadProfile readProfile,
                                   IdentityResolver identityResolver)
    : m_store(std::move(store)),
      m_credentials(std::move(credentials)),
      m_readProfile(std::move(readProfile)),
      m_identityResolver(std::move(identityResolver)) {
  if (!m_readProfile) m_readProfile = [] { return legacy_profile_io::readLegacyProfile(); };
  if (!m_identityResolver) m_identityResolver = &UpgradeMigration::resolveIdentity;
  sweep = []() -> QCoro::Task<> { co_await legacy_profile_io::sweepStaleCopiesAsync(); };
}

QCoro::Task<QCborMap> UpgradeMigration::resolveIdentity(QString workspace, QString token) {
  ApiClient client(workspace, token);
  try {
    QCborMap me = co_await client.request(QStringLiteral("/api/v1/me"));
    client.close();
    co_return me;
  } catch (...) {
    client.close();
    throw;
  }
}

QCoro::Task<> UpgradeMigration::run() {
  using namespace upgrade_migration_detail;
  if (sweep) {
    try {
      co_await sweep();
    } catch (...) {
    }
  }
  // The registry as it is now; unreadable, it stops the import untouched.
  QCborMap registry;
  if (const std::optional<QString> text = co_await m_store->read(QStringLiteral("kivo.accounts.v1"))) {
    const auto decoded = json::decode(text->toUtf8());
    if (!decoded || !decoded->isMap()) throw FormatError(kListUnreadable);
    registry = decoded->toMap();
    objectsOf(registry.value(QLatin1String("accounts")));
    // A registry that could not be written back is unreadable too: found
    // now, before any token or record is written.
    if (!encodable(registry)) throw FormatError(kListUnreadable);
  }
  // Imported once: every later run ends here.
  if (registry.value(QLatin1String("legacyImported")) == QCborValue(true)) co_return;
  const std::optional<LegacyProfile> profile = co_await m_readProfile();
  if (!profile) co_return;
  const QHash<QString, QString>& values = profile->values;
  // The previous app's accounts, or its single signed-in account.
  QCborValue listValue{QCborArray()};
  if (values.contains(QStringLiteral("accounts.list"))) {
    const auto decoded = json::decode(values.value(QStringLiteral("accounts.list")).toUtf8());
    if (!decoded) throw FormatError(kListUnreadable);
    listValue = *decoded;
  }
  QList<QCborMap> list = objectsOf(listValue);
  const QString singleToken = values.value(QStringLiteral("auth.token"));
  if (list.isEmpty() && !singleToken.isEmpty()) {
    QCborMap single;
    single.insert(QStringLiteral("id"), QStringLiteral("legacy"));
    single.insert(QStringLiteral("baseUrl"), values.value(QStringLiteral("tenant.url")));
    single.insert(QStringLiteral("token"), singleToken);
    single.insert(QStringLiteral("userId"), 0);
    list = {single};
  }
  // The previously active one; among equal "lastActiveAt" the first.
  int previousActive = -1;
  const QString activeText = values.value(QStringLiteral("accounts.active"));
  if (values.contains(QStringLiteral("accounts.active")))
    for (int i = 0; i < list.size() && previousActive < 0; ++i)
      if (JsonValues::text(list[i], QStringLiteral("id")) == activeText) previousActive = i;
  if (previousActive < 0) {
    qint64 best = 0;
    for (int i = 0; i < list.size(); ++i) {
      const qint64 at = JsonValues::number(list[i], QStringLiteral("lastActiveAt"));
      if (previousActive < 0 || at > best) {
        previousActive = i;
        best = at;
      }
    }
  }
  // Accounts this app already has keep their entries (and their tokens
  // when they hold one).
  const QList<QCborMap> existing = objectsOf(registry.value(QLatin1String("accounts")).isUndefined()
                                                 ? QCborValue(QCborArray())
                                                 : registry.value(QLatin1String("accounts")));
  QString active = JsonValues::text(registry, QStringLiteral("active"));
  QList<QCborMap> imported;
  QStringList ids;
  bool expired = false;
  qint64 unreadable = 0;
  for (int i = 0; i < list.size(); ++i) {
    const QCborMap& element = list[i];
    const QString workspace = api::normalizeWorkspace(JsonValues::text(element, QStringLiteral("baseUrl")));
    const QString token = JsonValues::text(element, QStringLiteral("token"));
    if (token.isEmpty()) throw FormatError(QStringLiteral("system.accounts.credentialMissing"));
    qint64 userId = JsonValues::parseWhole(JsonValues::text(element, QStringLiteral("userId"))).value_or(0);
    std::optional<QCborMap> resolved;
    if (userId < 1) {
      try {
        resolved = co_await m_identityResolver(workspace, token);
      } catch (const ApiException& e) {
        if (e.status() != 401) throw;
        expired = true;
        continue;
      }
      userId = auth::userIdOf(*resolved);
      if (userId < 1) throw FormatError(QStringLiteral("system.accounts.identityUnavailable"));
    }
    const QString id = auth::accountId(workspace, userId);
    bool present = false;
    for (const QCborMap& entry : existing)
      if (JsonValues::text(entry, QStringLiteral("id")) == id) present = true;
    bool already = false;
    for (const QCborMap& entry : imported)
      if (JsonValues::text(entry, QStringLiteral("id")) == id) already = true;
    QCborMap entry;
    if (!present && !already) {
      QCborMap me;
      if (resolved) {
        me = *resolved;
      } else {
        QCborMap user;
        user.insert(QStringLiteral("id"), userId);
        user.insert(QStringLiteral("name"), JsonValues::text(element, QStringLiteral("userName")));
        user.insert(QStringLiteral("username"), JsonValues::text(element, QStringLiteral("username")));
        me.insert(QStringLiteral("user"), user);
        me.insert(QStringLiteral("brand"), JsonValues::text(element, QStringLiteral("brand"), QStringLiteral("Kivo")));
        me.insert(QStringLiteral("workspace_id"), element.value(QLatin1String("workspaceId")));
      }
      entry.insert(QStringLiteral("id"), id);
      entry.insert(QStringLiteral("base"), workspace);
      entry.insert(QStringLiteral("me"), me);
      // An entry the registry cannot hold (a number beyond a double's
      // range, read as infinite) is an unreadable record: that account is
      // skipped before its token is stored or it is listed, and the import
      // still completes, so it is not tried again at every start.
      if (!encodable(entry)) {
        ++unreadable;
        continue;
      }
    }
    if (!ids.contains(id)) ids.append(id);
    if (active.isEmpty() && i == previousActive) active = id;

    if (present) {
      const std::optional<QString> held = co_await m_credentials.read(id);
      if (held && !held->isEmpty()) continue;
      co_await m_credentials.write(token, id);
      if (co_await m_credentials.read(id) != std::optional<QString>(token))
        throw FormatError(QStringLiteral("system.storage.verifyFailed"));
      continue;
    }
    if (already) continue;
    co_await m_credentials.write(token, id);
    if (co_await m_credentials.read(id) != std::optional<QString>(token))
      throw FormatError(QStringLiteral("system.storage.verifyFailed"));
    imported.append(entry);
  }
  // Settings, only where this app has none yet.
  QString theme;
  if (values.contains(QStringLiteral("app.theme")))
    theme = values.value(QStringLiteral("app.theme"));
  else if (values.contains(QStringLiteral("window:theme")))
    theme = values.value(QStringLiteral("window:theme"));
  if (theme == QLatin1String("system") || theme == QLatin1String("light") || theme == QLatin1String("dark"))
    co_await copySettingOnce(m_store, QStringLiteral("kivo.theme"), theme);
  const QString display = values.value(QStringLiteral("chat.display"));
  if (display == QLatin1String("compact") || display == QLatin1String("expanded"))
    co_await copySettingOnce(m_store, QStringLiteral("kivo-chat-display"), display);
  if (values.contains(QStringLiteral("desktop.window.bounds")))
    co_await copySettingOnce(m_store, QStringLiteral("kivo.window"), values.value(QStringLiteral("desktop.window.bounds")));

  // The recovery record: the accounts that came over, the chat drafts the
  // previous app still held and how many of its writes were never sent.
  static const QRegularExpression draftKey(QStringLiteral("^chat:draft:([0-9]+)$"));
  QList<LegacyDraft> drafts;
  for (auto it = values.begin(); it != values.end(); ++it) {
    const QRegularExpressionMatch m = draftKey.match(it.key());
    if (!m.hasMatch() || hasLeadingZero(m.capturedView(1)) || it.value().trimmed().isEmpty()) continue;
    bool ok = false;
    const qint64 conversation = m.captured(1).toLongLong(&ok);
    if (!ok) continue;
    drafts.append({conversation, it.value()});
  }
  std::sort(drafts.begin(), drafts.end(), [](const LegacyDraft& a, const LegacyDraft& b) { return a.conversation < b.conversation; });
  QCborArray draftList;
  for (const LegacyDraft& d : drafts) {
    QCborMap item;
    item.insert(QStringLiteral("conversation"), d.conversation);
    item.insert(QStringLiteral("text"), d.text);
    draftList.append(item);
  }
  QCborMap recovery;
  recovery.insert(QStringLiteral("accountIds"), QCborArray::fromStringList(ids));
  recovery.insert(QStringLiteral("drafts"), draftList);
  recovery.insert(QStringLiteral("pendingWrites"), profile->pendingWrites);
  if (unreadable > 0) {
    recovery.insert(QStringLiteral("unreadableAccounts"), unreadable);
    logUnreadableAccounts(unreadable);
  }
  co_await m_store->write(kRecoveryKey, QString::fromUtf8(json::encode(recovery)));

  // The registry last: "legacyImported" marks the import done.
  QCborArray accounts;
  for (const QCborMap& entry : existing) accounts.append(entry);
  for (const QCborMap& entry : imported) accounts.append(entry);
  if (active.isEmpty() && !accounts.isEmpty())
    active = JsonValues::text(accounts.first().toMap(), QStringLiteral("id"));
  QCborMap out = registry;
  out.insert(QStringLiteral("accounts"), accounts);
  out.insert(QStringLiteral("active"), active.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(active));
  out.insert(QStringLiteral("legacyImported"), true);
  if (expired) out.insert(QStringLiteral("legacySessionExpired"), true);
  co_await m_store->write(QStringLiteral("kivo.accounts.v1"), QString::fromUtf8(json::encode(out)));
}

}  // namespace kivo
