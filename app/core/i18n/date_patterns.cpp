#include "core/i18n/date_patterns.h"

#include <QHash>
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

// Building an ICU formatter reads the locale's data and compiles the
// pattern, which costs far more than formatting: views format the same few
// patterns hundreds of times a frame. Each thread keeps the formatters it
// built, by locale and pattern (a handful in practice; the cache starts
// again if it ever grows past 64).
const icu::SimpleDateFormat* cachedFormat(const icu::UnicodeString& pattern, const icu::Locale& locale) {
  thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
  const QString key = QString::fromLatin1(locale.getName()) + QChar(0) + fromIcu(pattern);
  if (auto it = formats.constFind(key); it != formats.constEnd()) return it->get();
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT")));
  if (formats.size() >= 64) formats.clear();
  formats.insert(key, format);
  return format.get();
}

// ICU formats in a zone of its own choosing; the wall-clock fields Qt
// computed for local time are handed over as a GMT instant and formatted
// in GMT, so both agree on the local time whatever ICU thinks the zone is.
QString formatLocal(const QDateTime& local, const icu::UnicodeString& pattern, const icu::Locale& locale) {
  const icu::SimpleDateFormat* format = cachedFormat(pattern, locale);
  if (!format) return QString();
  const QDateTime wall(local.date(), local.time(), Qt::UTC);
  icu::UnicodeString out;
  format->format(UDate(wall.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

// The locale's best pattern for a skeleton, kept per thread like the
// formatters (the pattern generator is costlier still to build).
std::optional<icu::UnicodeString> bestPattern(const QString& skeleton, const icu::Locale& locale) {
  thread_local QHash<QString, icu::UnicodeString> patterns;
  const QString key = QString::fromLatin1(locale.getName()) + QChar(0) + skeleton;
  if (auto it = patterns.constFind(key); it != patterns.constEnd()) return *it;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) return std::nullopt;
  const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
  if (U_FAILURE(status)) return std::nullopt;
  if (patterns.size() >= 64) patterns.clear();
  patterns.insert(key, pattern);
  return pattern;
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
  const std::optional<icu::UnicodeString> pattern = bestPattern(skeleton, locale);
  if (!pattern) return QString();
  return formatLocal(local, *pattern, locale);
}

}  // namespace kivo::date_patterns
