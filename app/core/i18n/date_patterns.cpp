#include "core/i18n/date_patterns.h"

#include <QLocale>
#include <QTimeZone>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace kivo::date_patterns {

namespace date_patterns_detail {

icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale formattingLocale() { return icu::Locale(QLocale().name().toUtf8().constData()); }

// ICU formats in a zone of its own choosing; the wall-clock fields Qt
// computed for local time are handed over as a GMT instant and formatted
// in GMT, so both agree on the local time whatever ICU thinks the zone is.
QString formatLocal(const QDateTime& local, const icu::UnicodeString& pattern, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return QString();
  format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT")));
  const QDateTime wall(local.date(), local.time(), Qt::UTC);
  icu::UnicodeString out;
  format.format(UDate(wall.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

}  // namespace date_patterns_detail

using namespace date_patterns_detail;

std::optional<QDateTime> parseIso(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!parsed.isValid()) {
    // Offsets without a colon ("+0200") and a blank instead of "T".
    QString normalised = trimmed;
    if (normalised.size() > 10 && normalised.at(10) == u' ') normalised[10] = u'T';
    parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
  }
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toLocalTime();
}

QString formatPattern(const QDateTime& local, const QString& pattern) {
  return formatLocal(local, toIcu(pattern), formattingLocale());
}

QString formatSkeleton(const QDateTime& local, const QString& skeleton) {
  const icu::Locale locale = formattingLocale();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) return QString();
  const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
  if (U_FAILURE(status)) return QString();
  return formatLocal(local, pattern, locale);
}

}  // namespace kivo::date_patterns
