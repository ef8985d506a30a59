#pragma once
// Messages of the finance documents: a translation key with its arguments,
// or a server's own text.
#include "app_export.h"

#include <QCborMap>
#include <QString>

namespace kivo {
class Translations;
}

namespace kivo::finance_documents {

// The message itself when `translations` do not hold it as a key; else its
// translation with `arguments`, each text argument first shown through
// Translations::orRaw (an argument may be a key too).
KIVO_APP_EXPORT QString financeMessage(const QString& message, const Translations& translations,
                                       const QCborMap& arguments = {});

}  // namespace kivo::finance_documents
