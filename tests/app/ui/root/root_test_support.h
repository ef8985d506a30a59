#pragma once
// Shared by the root view, start-up and sign-in screen tests: an in-memory
// keychain, an account controller over a memory store, and a saved account
// written the way the registry keeps it.
#include "core/api/json.h"
#include "core/refresh/resource.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/storage/memory_store.h"

#include <QCborArray>
#include <QCborMap>
#include <QHash>
#include <QJsonDocument>
#include <memory>

#include "../../../support/test_support.h"

namespace kivo::root_test {

// A keychain that answers at once from memory.
class MemorySecureStore final : public SecureStore {
 public:
  QHash<QString, QString> entries;
  void read(Configuration c, const QString& key, Done done) override {
    Result r;
    if (c == Configuration::Primary && entries.contains(key)) r.value = entries.value(key);
    done(r);
  }
  void write(Configuration, const QString& key, const QString& value, Done done) override {
    entries.insert(key, value);
    done({});
  }
  void remove(Configuration c, const QString& key, Done done) override {
    if (c == Configuration::Primary) entries.remove(key);
    done({});
  }
};

struct AuthRig {
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::shared_ptr<MemorySecureStore> keychain = std::make_shared<MemorySecureStore>();
  std::unique_ptr<AuthController> auth;

  AuthRig() { auth = std::make_unique<AuthController>(store, Credentials(keychain), [] { return noop(); }); }
  ~AuthRig() {
    if (auth) auth->dispose();
  }
  static QCoro::Task<> noop() { co_return; }

  // A saved account of `workspace` with the me record `me`, active; with a
  // device token unless `token` is empty.
  void saveAccount(const QString& workspace, const QCborMap& me, const QString& token) {
    const qint64 userId = auth::userIdOf(me);
    const QString id = auth::accountId(workspace, userId);
    QCborMap entry;
    entry.insert(QStringLiteral("id"), id);
    entry.insert(QStringLiteral("base"), workspace);
    entry.insert(QStringLiteral("me"), me);
    QCborMap registry;
    registry.insert(QStringLiteral("active"), id);
    registry.insert(QStringLiteral("accounts"), QCborArray{entry});
    test::await(store->write(AuthController::kRegistryKey, QString::fromUtf8(json::encode(registry))));
    if (!token.isEmpty()) keychain->entries.insert(Credentials::key(id), token);
  }

  void restore() { test::await(auth->restore()); }
};

inline QCborMap meRecord(qint64 id, const QString& name, bool mustChangePassword = false) {
  QCborMap user;
  user.insert(QStringLiteral("id"), id);
  user.insert(QStringLiteral("name"), name);
  user.insert(QStringLiteral("email"), name.toLower().replace(QLatin1Char(' '), QLatin1Char('.')) +
                                           QStringLiteral("@kivo.test"));
  user.insert(QStringLiteral("must_change_password"), mustChangePassword);
  QCborMap me;
  me.insert(QStringLiteral("user"), user);
  return me;
}

}  // namespace kivo::root_test
