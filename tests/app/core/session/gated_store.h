#pragma once
// A memory store for tests of objects that write through a store: reads
// and writes can be held back until released and made to fail, and every
// write and remove is logged in the order they land.
#include <QStringList>
#include <memory>

#include "core/session/shared_completion.h"
#include "core/storage/memory_store.h"
#include "core/storage/store.h"
#include "support/test_support.h"

namespace kivo::test {

class GatedStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    const std::shared_ptr<SharedCompletion> gate = readGate;
    if (gate) co_await SharedCompletion::wait(gate, false);
    if (failReads) throw StoreException(StoreException::Kind::State, QStringLiteral("Cache store is closed."));
    co_return co_await memory.read(key);
  }
  QCoro::Task<> write(QString key, QString value) override {
    const std::shared_ptr<SharedCompletion> gate = writeGate;
    if (gate) co_await SharedCompletion::wait(gate, false);
    if (failWrites) throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.saveFailed"));
    log.append(QStringLiteral("write ") + value);
    co_await memory.write(key, value);
  }
  QCoro::Task<> remove(QString key) override {
    const std::shared_ptr<SharedCompletion> gate = writeGate;
    if (gate) co_await SharedCompletion::wait(gate, false);
    if (failWrites) throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.saveFailed"));
    log.append(QStringLiteral("remove"));
    co_await memory.remove(key);
  }
  QCoro::Task<QStringList> keys(QString prefix) override { co_return co_await memory.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { co_await memory.clearScope(prefix); }

  std::optional<QString> text(const QString& key) { return kivo::test::await(memory.read(key)); }
  void put(const QString& key, const QString& value) { kivo::test::await(memory.write(key, value)); }
  static void release(std::shared_ptr<SharedCompletion>& gate) {
    std::shared_ptr<SharedCompletion> held = std::move(gate);
    held->finish();
  }

  MemoryStore memory;
  QStringList log;
  std::shared_ptr<SharedCompletion> readGate;
  std::shared_ptr<SharedCompletion> writeGate;
  bool failWrites = false;
  bool failReads = false;
};

}  // namespace kivo::test
