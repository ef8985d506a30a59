#include "core/api/page_info.h"

#include "core/api/json_values.h"

#include <QStringList>
#include <limits>

namespace kivo {

namespace detail_page_info {

// The first of `keys` present and not null in `source`, read as a whole number.
std::optional<qint64> firstWhole(const QCborMap& source, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QCborValue value = source.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) continue;
    return JsonValues::wholeOf(value);
  }
  return std::nullopt;
}

}  // namespace detail_page_info

PageInfo PageInfo::fromResponse(const QCborMap& response, qint64 page, const QString& countKey) {
  using detail_page_info::firstWhole;
  QCborMap source = response;
  for (const char* key : {"meta", "pagination", "page"}) {
    QCborMap candidate = JsonValues::obj(response, QString::fromLatin1(key));
    if (!candidate.isEmpty()) {
      source = std::move(candidate);
      break;
    }
  }

  PageInfo info;
  info.page = std::max<qint64>(firstWhole(source, {"current_page", "page", "current"}).value_or(page), 1);
  const qint64 perPage = std::max<qint64>(firstWhole(source, {"per_page"}).value_or(50), 1);

  std::optional<qint64> total = firstWhole(source, {"total"});
  if (!total && !countKey.isEmpty()) total = JsonValues::wholeOf(JsonValues::obj(response, QStringLiteral("counts")).value(countKey));
  if (total && *total < 0) total = 0;
  info.total = total;

  const std::optional<qint64> reportedLast = firstWhole(source, {"last_page", "last"});
  const QCborValue hasMoreValue = response.value(QLatin1StringView("has_more"));
  const std::optional<bool> reportedMore =
      hasMoreValue.isBool() ? std::optional<bool>(hasMoreValue.toBool()) : std::nullopt;

  const qint64 floor = reportedMore.value_or(false) && info.page < std::numeric_limits<qint64>::max()
                           ? info.page + 1
                           : info.page;
  qint64 last = floor;
  if (reportedLast) {
    last = *reportedLast;
  } else if (total) {
    last = *total / perPage + (*total % perPage != 0 ? 1 : 0);
  }
  info.lastPage = std::max(last, floor);
  info.hasMore = reportedMore ? *reportedMore : info.page < info.lastPage;
  return info;
}

}  // namespace kivo
