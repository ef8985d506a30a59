#pragma once
// The outbox against the test workspace server on loopback, over a memory
// store that logs what was written and can be told to fail.
#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <kivo/clock.h>
#include <memory>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/outbox/outbox.h"
#include "core/storage/memory_store.h"
#include "core/storage/store.h"
#include "support/test_support.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"

namespace kivo::outbox_test {

using workspace::DemoChat;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;

inline const QString kOutboxKey = QStringLiteral("kivo:aHR0cDovLzEyNy4wLjAuMQ==:1:outbox");

// The real MemoryStore, with a log of every write and switches that make
// the next writes or every read fail.
class LoggingStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (failReads) throw StoreException(StoreException::Kind::State, QStringLiteral("Cache store is closed."));
    co_return co_await memory.read(key);
  }
  QCoro::Task<> write(QString key, QString value) override {
    if (failWrites > 0) {
      --failWrites;
      throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.saveFailed"));
    }
    writes.append({key, value});
    co_await memory.write(key, value);
  }
  QCoro::Task<> remove(QString key) override { co_await memory.remove(key); }
  QCoro::Task<QStringList> keys(QString prefix) override { co_return co_await memory.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { co_await memory.clearScope(prefix); }

  std::optional<QString> text(const QString& key = kOutboxKey);

  MemoryStore memory;
  QList<std::pair<QString, QString>> writes;
  int failWrites = 0;
  bool failReads = false;
};

// A task started now, whose end the test waits for on the event loop (a
// failed task must not leave a waiting event loop behind).
template <typename T>
struct Started {
  bool done = false;
  std::exception_ptr error;
  std::optional<T> value;
};
template <>
struct Started<void> {
  bool done = false;
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<> outboxTestTrack(QCoro::Task<T> task, std::shared_ptr<Started<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) co_await std::move(task);
    else state->value = co_await std::move(task);
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
}

template <typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task) {
  auto state = std::make_shared<Started<T>>();
  outboxTestTrack(std::move(task), state);
  return state;
}

// Waits (real loopback I/O) for a started task; rethrows its failure.
template <typename T>
void waitFor(const std::shared_ptr<Started<T>>& started) {
  if (!test::spinUntil([&] { return started->done; }, 10000)) throw std::runtime_error("the task did not end");
  if (started->error) std::rethrow_exception(started->error);
}
inline void finish(const std::shared_ptr<Started<void>>& started) { waitFor(started); }
inline void finish(QCoro::Task<> task) { finish(start(std::move(task))); }
template <typename T>
T result(QCoro::Task<T> task) {
  const auto started = start(std::move(task));
  waitFor(started);
  return *started->value;
}

inline QCborMap cbor(const QJsonObject& object) { return QCborMap::fromJsonObject(object); }

inline QStringList refsOf(const QList<QCborMap>& records, const QString& key = QStringLiteral("ref")) {
  QStringList out;
  for (const QCborMap& r : records) out << JsonValues::text(r, key);
  return out;
}

inline std::optional<QString> LoggingStore::text(const QString& key) { return result(memory.read(key)); }

class OutboxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    token = server.issueToken(1);
    openSession();
  }

  // A new client and outbox over the same store: what a restart of the app
  // (or a new session) gives.
  void openSession() {
    changes.reset();
    outbox.reset();
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), token, std::function<void()>{}, &clock);
    outbox = std::make_unique<Outbox>(client.get(), storePtr, kOutboxKey);
    changes = std::make_unique<QSignalSpy>(outbox.get(), &Outbox::changes);
    delivered.clear();
    QObject::connect(outbox.get(), &Outbox::deliveries, outbox.get(),
                     [this](const QCborMap& record) { delivered.append(record); });
  }

  // Ends the session as the app does: client first, then the outbox.
  void closeSession() {
    client->close();
    finish(outbox->close());
  }

  static QCborMap message(const QString& ref, qint64 conversation = 12, const QJsonObject& extra = {}) {
    QJsonObject o{{"ref", ref},
                  {"conversation_id", conversation},
                  {"body", QStringLiteral("Message %1").arg(ref)},
                  {"created_at", "2026-01-05T09:00:00.000Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    return cbor(o);
  }

  void enqueue(const QCborMap& record) { finish(outbox->enqueue(record)); }
  void flush() { finish(outbox->flush()); }
  QList<QCborMap> queue() { return result(outbox->list()); }
  QStringList queuedRefs() { return refsOf(queue()); }

  // Keeps advancing the fake clock (the client's time limits) until the
  // task ends: for requests the server leaves hanging.
  void finishTimingOut(const std::shared_ptr<Started<void>>& started) {
    ASSERT_TRUE(test::spinUntil([&] {
      clock.advance(std::chrono::seconds(30));
      return started->done;
    }, 10000));
    if (started->error) std::rethrow_exception(started->error);
  }

  QList<Request> posts() const {
    QList<Request> out;
    for (const Request& r : server.journal())
      if (r.method == "POST") out.append(r);
    return out;
  }
  QStringList postedKeys() const {
    QStringList out;
    for (const Request& r : posts()) out << QString::fromUtf8(r.header("Idempotency-Key"));
    return out;
  }
  DemoChat& chat() { return *DemoChat::of(server); }
  // Client references of conversation 12's timeline on the server, oldest first.
  QStringList serverRefs(qint64 conversation = 12) {
    QStringList out;
    for (const QJsonObject& m : chat().messages(conversation)) out << m.value("client_ref").toString();
    return out;
  }

  FakeClock clock;
  WorkspaceServer server;
  QString token;
  std::shared_ptr<LoggingStore> storePtr = std::make_shared<LoggingStore>();
  LoggingStore& store = *storePtr;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<Outbox> outbox;
  std::unique_ptr<QSignalSpy> changes;
  QList<QCborMap> delivered;
};

}  // namespace kivo::outbox_test
