#include "core/storage/memory_store.h"

#include <algorithm>

namespace kivo {

MemoryStore::MemoryStore() = default;
MemoryStore::~MemoryStore() = default;

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key) {
  const auto it = values_.constFind(key);
  if (it == values_.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<> MemoryStore::write(QString key, QString value) {
  if (!values_.contains(key)) order_.push_back(key);
  values_.insert(key, std::move(value));
  co_return;
}

QCoro::Task<> MemoryStore::remove(QString key) {
  if (values_.remove(key) > 0) std::erase(order_, key);
  co_return;
}

QCoro::Task<QStringList> MemoryStore::keys(QString prefix) {
  QStringList out;
  for (const QString& key : order_) {
    if (key.startsWith(prefix)) out.append(key);
  }
  co_return out;
}

QCoro::Task<> MemoryStore::clearScope(QString prefix) {
  std::erase_if(order_, [this, &prefix](const QString& key) {
    if (!key.startsWith(prefix)) return false;
    values_.remove(key);
    return true;
  });
  co_return;
}

}  // namespace kivo
