#pragma once
// The CRM panels' date text, shared by the sales pages.
#include "app_export.h"

#include <QString>

namespace kivo::crm_panels {

// An ISO date or date-time as the local medium date ("yMMMd" in the
// formatting locale, as procurement_widgets::procurementDate shows it),
// followed with `withTime` by a blank and the local 24-hour "HH:mm"; ""
// when the text does not parse.
KIVO_APP_EXPORT QString crmWhen(const QString& iso, bool withTime = true);

}  // namespace kivo::crm_panels
