#pragma once
// A store that keeps its keys in memory only (an impersonation session runs
// on one, so nothing of it is persisted).
#include "app_export.h"
#include "core/storage/store.h"

#include <QHash>
#include <vector>

namespace kivo {

class KIVO_APP_EXPORT MemoryStore final : public Store {
 public:
  MemoryStore();
  ~MemoryStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  // Keys in the order they were first written.
  QCoro::Task<QStringList> keys(QString prefix = {}) override;
  QCoro::Task<> clearScope(QString prefix) override;

 private:
  QHash<QString, QString> values_;
  std::vector<QString> order_;  // insertion order of the keys in values_
};

}  // namespace kivo
