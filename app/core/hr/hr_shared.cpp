#include "core/hr/hr_shared.h"

#include "core/api/json_values.h"
#include "core/i18n/translations.h"

#include <QCborArray>

namespace kivo {

int HrOptions::indexOf(const QString& value) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == value) return i;
  return -1;
}

void HrOptions::insert(const QString& value, const QString& label) {
  const int at = indexOf(value);
  if (at >= 0)
    entries_[at].second = label;
  else
    entries_.append({value, label});
}

QString HrOptions::label(const QString& value) const {
  const int at = indexOf(value);
  return at >= 0 ? entries_[at].second : QString();
}

namespace hr_shared {

HrOptions hrOptions(const QCborMap& json, const QString& key) {
  HrOptions out;
  for (const QCborMap& item : JsonValues::list(json, key)) {
    const QString name = JsonValues::text(item, QStringLiteral("name"));
    out.insert(JsonValues::text(item, QStringLiteral("id")),
               !name.isEmpty() ? name : JsonValues::text(item, QStringLiteral("label")));
  }
  return out;
}

HrOptions hrEnums(const QCborMap& json, const QString& key, const Translations& translations,
                  const QString& prefix) {
  HrOptions out;
  const QCborValue list = json.value(key);
  if (!list.isArray()) return out;
  for (const QCborValue& item : list.toArray()) {
    if (item.isNull() || item.isUndefined()) continue;
    const QString value = JsonValues::textOf(item);
    if (prefix.isEmpty()) {
      out.insert(value, value);
      continue;
    }
    QString suffix = value;
    suffix.replace(QLatin1Char('-'), QLatin1Char('_'));
    out.insert(value, translations(prefix + QLatin1Char('.') + suffix));
  }
  return out;
}

}  // namespace hr_shared

}  // namespace kivo
