#include "core/storage/null_store.h"

namespace kivo {

QCoro::Task<std::optional<QString>> NullStore::read(QString) { co_return std::nullopt; }
QCoro::Task<> NullStore::write(QString, QString) { co_return; }
QCoro::Task<> NullStore::remove(QString) { co_return; }
QCoro::Task<QStringList> NullStore::keys(QString) { co_return QStringList{}; }
QCoro::Task<> NullStore::clearScope(QString) { co_return; }

}  // namespace kivo
