#pragma once
// Stores for the translation tests: one that fails every operation, and one
// that holds back the reads of chosen keys until released.
#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QCoro/QCoroFuture>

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
  GatedStore() { gate_.start(); }

  void hold(const QString& key) { held_.insert(key); }
  // Lets every waiting read finish.
  void release() {
    held_.clear();
    gate_.finish();
  }
  MemoryStore& memory() { return memory_; }

  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (held_.contains(key)) co_await gate_.future();
    co_return co_await memory_.read(key);
  }
  QCoro::Task<> write(QString key, QString value) override { return memory_.write(key, value); }
  QCoro::Task<> remove(QString key) override { return memory_.remove(key); }
  QCoro::Task<QStringList> keys(QString prefix) override { return memory_.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { return memory_.clearScope(prefix); }

 private:
  MemoryStore memory_;
  QSet<QString> held_;
  QPromise<void> gate_;
};

}  // namespace kivo::i18n_test
