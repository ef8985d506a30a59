#pragma once
// Dates written by skeleton ("yMMMMd": year, full month name, day) in the
// formatting locale, through ICU's pattern generator: each locale picks its
// own order, separators and month names (en_US "March 5, 1990", en_GB
// "5 March 1990").
#include "app_export.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace kivo::i18n {

// `date` by `skeleton` in `locale` (the formatting locale by default); the
// ISO form when ICU cannot serve the locale or the skeleton.
KIVO_APP_EXPORT QString formatDateSkeleton(QDate date, const QString& skeleton, const QLocale& locale = QLocale());

}  // namespace kivo::i18n
