#include "core/storage/store.h"

namespace kivo {

StoreException::StoreException(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {
  what_ = message_.toUtf8();
}

Store::~Store() = default;

QCoro::Task<> Store::flush() { co_return; }

}  // namespace kivo
