#include "core/i18n/date_skeleton.h"

#include <QDateTime>
#include <QTimeZone>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace kivo::i18n {

namespace date_skeleton_detail {
icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}
QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
}  // namespace date_skeleton_detail

QString formatDateSkeleton(QDate date, const QString& skeleton, const QLocale& locale) {
  using namespace date_skeleton_detail;
  if (!date.isValid()) return {};
  const QString fallback = date.toString(Qt::ISODate);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(locale.name().toUtf8().constData());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status) || !generator) return fallback;
  const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
  if (U_FAILURE(status)) return fallback;
  icu::SimpleDateFormat format(pattern, icuLocale, status);
  if (U_FAILURE(status)) return fallback;
  // The calendar day itself, whatever the local zone: noon UTC written in UTC.
  format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
  const QDateTime noon(date, QTime(12, 0), Qt::UTC);
  icu::UnicodeString out;
  format.format(UDate(noon.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

}  // namespace kivo::i18n
