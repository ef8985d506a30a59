#include "features/warehouse_ops_shared/ops_choice.h"

#include "ui/kit/field_label.h"
#include "ui/kit/label.h"
#include "ui/kit/select.h"

namespace kivo::features::warehouse_ops_shared {

ui::KivoSelectFormField* opsChoice(const QString& keyPrefix, const QString& label,
                                   const std::optional<QString>& value, const OpsOptions& options,
                                   std::function<void(std::optional<QString>)> onChanged,
                                   const std::optional<QString>& empty, QWidget* parent) {
  ui::KivoSelectFormField::Params p;
  if (empty) p.items.append({QVariant(), new ui::Label(*empty)});
  bool known = false;
  for (const auto& [optionValue, optionLabel] : options) {
    p.items.append({QVariant(optionValue), new ui::Label(optionLabel)});
    known = known || (value && *value == optionValue);
  }
  p.decoration.label = ui::field_label::kivoFieldLabel(label);
  // A value the options do not hold shows as no choice.
  p.value = known ? QVariant(*value) : QVariant();
  if (onChanged) {
    p.onChanged = [onChanged](const QVariant& chosen) {
      onChanged(chosen.isValid() ? std::optional<QString>(chosen.toString()) : std::nullopt);
    };
  }
  p.key = keyPrefix + QLatin1Char('-') + value.value_or(QString());
  return new ui::KivoSelectFormField(std::move(p), parent);
}

}  // namespace kivo::features::warehouse_ops_shared
