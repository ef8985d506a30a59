#pragma once
// Folding of choice texts for local filtering: the comparison form of an
// option's label or of a query. Fold both and keep the candidates whose
// folded text contains the folded query.
#include "app_export.h"

#include <QHash>
#include <QString>

namespace kivo::ui::select {

// The fold table: each accented Latin small letter it holds maps to its base
// letter (246 characters; q has none). Characters outside it, such as ß, æ,
// ø and ł, are kept as they are. Built once, on first use.
KIVO_APP_EXPORT const QHash<char16_t, char16_t>& choiceFold();

// Lower-cases `text` (language-independent), maps every character of the
// fold table to its base letter and removes the combining diacritical marks
// U+0300..U+036F. Only compared, never shown.
KIVO_APP_EXPORT QString kivoFoldChoice(const QString& text);

}  // namespace kivo::ui::select
