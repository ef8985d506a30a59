#pragma once
// Sessions against the test workspace server on loopback: the real REST
// client, outbox and realtime socket, a memory store with failure switches,
// and account services (of areas not built yet) that record their closing.
#include <QCborMap>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <kivo/clock.h>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "core/storage/store.h"
#include "support/test_support.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"

namespace kivo::test {

// A MemoryStore that counts writes and can be told to fail reads or writes.
class SwitchableStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (failReads) throw StoreException(StoreException::Kind::State, QStringLiteral("Cache store is closed."));
    co_return co_await memory.read(key);
  }
  QCoro::Task<> write(QString key, QString value) override {
    ++writes;
    if (failWrites) throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.saveFailed"));
    co_await memory.write(key, value);
  }
  QCoro::Task<> remove(QString key) override { co_await memory.remove(key); }
  QCoro::Task<QStringList> keys(QString prefix) override { co_return co_await memory.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { co_await memory.clearScope(prefix); }

  // Direct access for the test, past the switches.
  std::optional<QString> text(const QString& key) { return await(memory.read(key)); }
  bool has(const QString& key) { return text(key).has_value(); }
  void put(const QString& key, const QString& value) { await(memory.write(key, value)); }

  MemoryStore memory;
  int writes = 0;
  bool failWrites = false;
  bool failReads = false;
};

// A service that logs its close (its name, and what the probe tells about
// the session at that moment) and may fail it.
class RecordingService final : public AccountService {
 public:
  RecordingService(AccountServiceKind kind, QStringList* log, bool failClose, std::function<QString()> probe = {})
      : AccountService(kind), m_log(log), m_failClose(failClose), m_probe(std::move(probe)) {}
  QCoro::Task<> close() override {
    m_log->append(accountServiceName(kind()) + (m_probe ? QStringLiteral(": ") + m_probe() : QString()));
    if (m_failClose) throw std::runtime_error("close failed");
    co_return;
  }

 private:
  QStringList* m_log;
  bool m_failClose;
  std::function<QString()> m_probe;
};

template <typename E>
bool failsWith(std::exception_ptr failure, E* caught = nullptr) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const E& e) {
    if (caught) *caught = e;
    return true;
  } catch (...) {
    return false;
  }
}

inline QCborMap cborObject(const QJsonObject& object) {
  return json::decode(QJsonDocument(object).toJson(QJsonDocument::Compact))->toMap();
}

// A test workspace server on loopback and sessions of user 1 on it. The
// server advertises no realtime service unless a test turns it on.
class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    server.demo().advertiseRealtime = false;
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    token = server.issueToken(1);
  }

  // The me record the server gives user 1 (with its current settings).
  QCborMap me() const { return cborObject(server.meRecord(1)); }

  std::unique_ptr<ApiClient> newClient() {
    return std::make_unique<ApiClient>(server.baseUrl().toString(), token, nullptr, &clock);
  }

  std::unique_ptr<Session> makeSession(QCborMap record = {}, SessionContext context = {},
                                       std::optional<QString> scope = std::nullopt) {
    if (record.isEmpty()) record = me();
    return std::make_unique<Session>(newClient(), record, store, std::move(scope), std::move(context), &clock);
  }

  workspace::DemoChat& chat() { return *workspace::DemoChat::of(server); }

  FakeClock clock;
  workspace::WorkspaceServer server;
  QString token;
  std::shared_ptr<SwitchableStore> store = std::make_shared<SwitchableStore>();
};

}  // namespace kivo::test
