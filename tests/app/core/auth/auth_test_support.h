#pragma once
// Shared pieces of the account tests: a secure store in memory with failure
// switches, and a fixture with the test workspace server on loopback, a
// fake clock, a memory store and an AuthController over them.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <functional>
#include <kivo/clock.h>
#include <map>
#include <memory>

#include "core/api/json.h"
#include "core/api/api_client.h"
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/storage/memory_store.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

namespace kivo::auth_test {

using test::await;

// Answers every call at once from a map; `fail` may turn a call into a
// platform failure: (operation "read"/"write"/"remove", key) → failure.
class MemorySecureStore final : public SecureStore {
 public:
  std::map<QString, QString> entries;
  std::function<std::exception_ptr(const QString& op, const QString& key)> fail;

  void read(Configuration c, const QString& key, Done done) override {
    if (auto f = failure(QStringLiteral("read"), key)) return done({std::nullopt, f});
    if (c == Configuration::Legacy) return done({});
    const auto it = entries.find(key);
    done({it == entries.end() ? std::nullopt : std::optional<QString>(it->second), nullptr});
  }
  void write(Configuration, const QString& key, const QString& value, Done done) override {
    if (auto f = failure(QStringLiteral("write"), key)) return done({std::nullopt, f});
    entries[key] = value;
    done({});
  }
  void remove(Configuration c, const QString& key, Done done) override {
    if (auto f = failure(QStringLiteral("remove"), key)) return done({std::nullopt, f});
    if (c == Configuration::Primary) entries.erase(key);
    done({});
  }
  std::optional<QString> token(const QString& account) const {
    const auto it = entries.find(Credentials::key(account));
    return it == entries.end() ? std::nullopt : std::optional<QString>(it->second);
  }

 private:
  std::exception_ptr failure(const QString& op, const QString& key) { return fail ? fail(op, key) : nullptr; }
};

class AuthFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    address = server.baseUrl().toString();
  }

  std::unique_ptr<AuthController> controller(AuthController::BeforeRestore before = {}) {
    return std::make_unique<AuthController>(store, credentials, std::move(before), &clock);
  }
  // A controller whose restore has run (the ready state).
  std::unique_ptr<AuthController> ready() {
    auto c = controller();
    await(c->restore());
    return c;
  }

  QCborMap registry() {
    const auto text = await(store->read(AuthController::kRegistryKey));
    if (!text) return {};
    return json::decode(text->toUtf8()).value_or(QCborValue()).toMap();
  }
  QStringList registryIds() {
    QStringList ids;
    for (const QCborValue& e : registry().value(QLatin1String("accounts")).toArray())
      ids.append(e.toMap().value(QLatin1String("id")).toString());
    return ids;
  }
  void writeRegistry(const QCborMap& r) {
    await(store->write(AuthController::kRegistryKey, QString::fromUtf8(json::encode(r))));
  }
  QCborMap entry(qint64 userId, const QString& base = {}) {
    QCborMap user;
    user.insert(QStringLiteral("id"), userId);
    user.insert(QStringLiteral("name"), QStringLiteral("User %1").arg(userId));
    QCborMap me;
    me.insert(QStringLiteral("user"), user);
    QCborMap e;
    e.insert(QStringLiteral("id"), QStringLiteral("stale"));
    e.insert(QStringLiteral("base"), base.isEmpty() ? address : base);
    e.insert(QStringLiteral("me"), me);
    return e;
  }
  QString currentToken(AuthController& c, const QString& id) {
    return c.account(id)->client()->token();
  }

  workspace::WorkspaceServer server;
  FakeClock clock;
  QString address;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
  Credentials credentials{secure, &clock};
};

}  // namespace kivo::auth_test
