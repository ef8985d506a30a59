#include "features/finance/finance_documents.h"

#include "core/i18n/translations.h"

namespace kivo::finance_documents {

QString financeMessage(const QString& message, const Translations& translations, const QCborMap& arguments) {
  if (!translations.has(message)) return message;
  QCborMap shown;
  for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it)
    shown.insert(it.key(), it.value().isString() ? QCborValue(translations.orRaw(it.value().toString())) : it.value());
  return translations(message, shown);
}

}  // namespace kivo::finance_documents
