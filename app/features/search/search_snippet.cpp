#include "features/search/search_snippet.h"

namespace kivo::search {

namespace search_snippet_detail {
constexpr int kLeadIn = 40;
constexpr int kLength = 180;
}  // namespace search_snippet_detail

QString searchSnippet(const QString& text, const QString& query) {
  using namespace search_snippet_detail;
  const QString flat = text.simplified();
  const qsizetype hit = query.isEmpty() ? 0 : flat.indexOf(query, 0, Qt::CaseInsensitive);
  qsizetype start = hit > kLeadIn ? hit - kLeadIn : 0;
  // Never cut a character outside the basic plane in two.
  if (start > 0 && flat.at(start).isLowSurrogate()) --start;
  qsizetype end = std::min<qsizetype>(flat.size(), start + kLength);
  if (end < flat.size() && end > 0 && flat.at(end - 1).isHighSurrogate()) ++end;
  QString out = flat.mid(start, end - start);
  if (start > 0) out.prepend(QChar(0x2026));
  if (end < flat.size()) out.append(QChar(0x2026));
  return out;
}

}  // namespace kivo::search
