#pragma once
// The one-time import of the previous desktop app's profile: its accounts
// become registry entries with their device tokens in the credentials, its
// theme, chat layout and window bounds are carried over, and a recovery
// record lists the accounts that came over, the chat drafts it still held,
// how many of its writes were never sent and how many of its accounts could
// not be read ("unreadableAccounts", when any: an account record holding a
// value the registry cannot keep is skipped, the others are imported). Runs
// inside every restore, before the registry is read; "legacyImported" in the
// registry makes every later run end at once.
#include "app_export.h"

#include <QCborMap>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/credentials.h"
#include "core/legacy_profile/legacy_profile.h"

namespace kivo {

class Store;

class KIVO_APP_EXPORT UpgradeMigration {
 public:
  using ReadProfile = std::function<QCoro::Task<std::optional<LegacyProfile>>()>;
  using IdentityResolver = std::function<QCoro::Task<QCborMap>(QString workspace, QString token)>;
  using Sweep = std::function<QCoro::Task<>()>;

  static inline const QString kRecoveryKey = QStringLiteral("kivo.upgrade.recovery.v1");

  // Defaults: legacy_profile_io::readLegacyProfile, resolveIdentity, and a
  // sweep of stale temporary copies on the worker thread.
  UpgradeMigration(std::shared_ptr<Store> store, Credentials credentials, ReadProfile readProfile = {},
                   IdentityResolver identityResolver = {});

  // Run before the import check on every run (stale private copies of the
  // previous database are deleted).
  Sweep sweep;

  QCoro::Task<> run();

  // The me record of `token` at `workspace`: a client without unauthorised
  // report, GET "/api/v1/me", the client closed either way.
  static QCoro::Task<QCborMap> resolveIdentity(QString workspace, QString token);

 private:
  std::shared_ptr<Store> m_store;
  Credentials m_credentials;
  ReadProfile m_readProfile;
  IdentityResolver m_identityResolver;
};

}  // namespace kivo
