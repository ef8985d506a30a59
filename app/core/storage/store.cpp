#include "core/storage/store.h"

namespace kivo {

StoreException::StoreException(Kind kind, QString message, QString detail)
    : kind_(kind), message_(std::move(message)), detail_(std::move(detail)) {
  what_ =
      (detail_.isEmpty() ? message_ : message_ + QStringLiteral(" (") + detail_ + QLatin1Char(')')).toUtf8();
}

Store::~Store() = default;

QCoro::Task<> Store::flush() { co_return; }

}  // namespace kivo
