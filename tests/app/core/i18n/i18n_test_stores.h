#pragma once
// Stores for the translation tests: one that fails every operation, and one
// that holds back the reads of chosen keys until released.
#include <QCoreApplication>
#include <QSet>
#include <QTimer>
#include <QCoro/QCoroSignal>

#include "core/storage/memory_store.h"
#include "core/storage/store.h"

namespace kivo::i18n_test {

// Every operation fails the way a store does: asynchronously.
class FailingStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString) override {
    co_await fail();
    co_return std::nullopt;
  }
  QCoro::Task<> write(QString, QString) override { co_await fail(); }
  QCoro::Task<> remove(QString) override { co_await fail(); }
  QCoro::Task<QStringList> keys(QString) override {
    co_await fail();
    co_return QStringList();
  }
  QCoro::Task<> clearScope(QString) override { co_await fail(); }

 private:
  static QCoro::Task<> fail() {
    throw StoreException(StoreException::Kind::State, QStringLiteral("Cache store is closed."));
    co_return;
  }
};

// A MemoryStore whose reads of the held keys wait until release().
class GatedStore final : public Store {
 public:
  GatedStore() { gate_.setSingleShot(true); }

  void hold(const QString& key) { held_.insert(key); }
  // Lets every waiting read finish (in the order they started).
  void release() {
    held_.clear();
    gate_.start(0);
    QCoreApplication::processEvents();
  }
  MemoryStore& memory() { return memory_; }

  QCoro::Task<std::optional<QString>> read(QString key) override {
    while (held_.contains(key)) co_await qCoro(&gate_, &QTimer::timeout);
    co_return co_await memory_.read(key);
  }
  QCoro::Task<> write(QString key, QString value) override { return memory_.write(key, value); }
  QCoro::Task<> remove(QString key) override { return memory_.remove(key); }
  QCoro::Task<QStringList> keys(QString prefix) override { return memory_.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { return memory_.clearScope(prefix); }

 private:
  MemoryStore memory_;
  QSet<QString> held_;
  QTimer gate_;
};

}  // namespace kivo::i18n_test
