#include "core/money/currency_directory.h"

namespace kivo::money {

namespace currency_directory_detail {
QCborMap& installedCurrencyDirectory() {
  static QCborMap directory;
  return directory;
}
quint64& installedGeneration() {
  static quint64 generation = 0;
  return generation;
}
}  // namespace currency_directory_detail

void setCurrencyDirectory(const std::optional<QCborMap>& directory) {
  currency_directory_detail::installedCurrencyDirectory() = directory.value_or(QCborMap());
  ++currency_directory_detail::installedGeneration();
}

QCborMap currencyDirectory() { return currency_directory_detail::installedCurrencyDirectory(); }

quint64 currencyDirectoryGeneration() { return currency_directory_detail::installedGeneration(); }

}  // namespace kivo::money
