#include "core/money/currency_directory.h"

namespace kivo::money {

namespace {
QCborMap& installedCurrencyDirectory() {
  static QCborMap directory;
  return directory;
}
}  // namespace

void setCurrencyDirectory(const std::optional<QCborMap>& directory) {
  installedCurrencyDirectory() = directory.value_or(QCborMap());
}

QCborMap currencyDirectory() { return installedCurrencyDirectory(); }

}  // namespace kivo::money
