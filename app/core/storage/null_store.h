#pragma once
// A store that keeps nothing: reads find nothing and writes are dropped (the
// built-in English texts are made over one).
#include "app_export.h"
#include "core/storage/store.h"

namespace kivo {

class KIVO_APP_EXPORT NullStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  QCoro::Task<QStringList> keys(QString prefix = {}) override;
  QCoro::Task<> clearScope(QString prefix) override;
};

}  // namespace kivo
