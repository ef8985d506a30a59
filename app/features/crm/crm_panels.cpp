#include "features/crm/crm_panels.h"

#include "core/i18n/date_patterns.h"
#include "features/procurement/procurement_widgets.h"

namespace kivo::crm_panels {

QString crmWhen(const QString& iso, bool withTime) {
  const std::optional<QDateTime> local = date_patterns::parseIso(iso);
  if (!local) return QString();
  const QString date = procurement_widgets::procurementDate(iso);
  if (!withTime) return date;
  return date + u' ' + local->time().toString(QStringLiteral("HH:mm"));
}

}  // namespace kivo::crm_panels
