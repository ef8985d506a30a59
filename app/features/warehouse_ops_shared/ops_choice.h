#pragma once
// The labelled single-choice field of the stock operation forms, which the
// HR and relations forms use for their selects too.
#include "app_export.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace kivo::ui {
class KivoSelectFormField;
}

namespace kivo::features {

// Choices in the order shown: value (a whole number as text, or a text) and
// label.
using OpsOptions = QList<std::pair<QString, QString>>;

namespace warehouse_ops_shared {

// A select form field keyed `keyPrefix` + "-" + `value` (so a field is made
// afresh whenever its value changes), labelled `label` (a trailing " *"
// draws the red required mark). Its items: with `empty`, first an item
// without a value reading that text; then one item per option in order. The
// current choice is `value` when it is one of the options' values, else
// none. A choice calls `onChanged` with the value (none for the empty
// item); without `onChanged` the field is disabled.
KIVO_APP_EXPORT ui::KivoSelectFormField* opsChoice(const QString& keyPrefix, const QString& label,
                                                    const std::optional<QString>& value, const OpsOptions& options,
                                                    std::function<void(std::optional<QString>)> onChanged,
                                                    const std::optional<QString>& empty = std::nullopt,
                                                    QWidget* parent = nullptr);

}  // namespace warehouse_ops_shared

}  // namespace kivo::features
