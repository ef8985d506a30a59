#include "core/message_mentions/message_mentions.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "core/api/json_values.h"

namespace kivo {

namespace mentions {

QStringList longestFirst(const QStringList& names) {
  QStringList kept;
  QSet<QString> seen;
  for (const QString& name : names) {
    if (name.isEmpty() || seen.contains(name)) continue;
    seen.insert(name);
    kept.append(name);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return kept;
}

QRegularExpression pattern(QStringList names, bool capturing) {
  names = longestFirst(names);
  if (names.isEmpty()) return QRegularExpression(QStringLiteral("(?!)"));
  QStringList escaped;
  escaped.reserve(names.size());
  for (const QString& name : names) escaped.append(QRegularExpression::escape(name));
  // Word characters are ASCII only: never the Unicode property classes. The
  // "@" comes first so the engine can skip ahead to each "@".
  const QString text = QStringLiteral("@(?<![A-Za-z0-9_@]@)(") + (capturing ? QString() : QStringLiteral("?:")) +
                       escaped.join(QLatin1Char('|')) + QStringLiteral(")(?![A-Za-z0-9_])");
  return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

QString link(const QString& written, qint64 userId) {
  QString escaped;
  escaped.reserve(written.size() + 4);
  for (QChar c : written) {
    if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\')) escaped.append(QLatin1Char('\\'));
    escaped.append(c);
  }
  return QLatin1Char('[') + escaped + QStringLiteral("](") + kPersonScheme + QString::number(userId) +
         QLatin1Char(')');
}

}  // namespace mentions

namespace message_mentions_detail {

// Fenced code, inline code, a Markdown link, a bare web address: tried in
// this order at each position, case-sensitively.
const QRegularExpression& protectedSpans() {
  static const QRegularExpression spans(
      QStringLiteral("```[\\s\\S]*?```|`[^`]*`|\\[[^\\]]*\\]\\([^)]*\\)|https?://\\S*"));
  return spans;
}

void appendLinked(QString& out, QStringView stretch, const QRegularExpression& mentionPattern,
                  const QHash<QString, qint64>& ids) {
  qsizetype copied = 0;
  auto it = mentionPattern.globalMatch(stretch);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const auto found = ids.constFind(match.captured(1).toLower());
    // A name the pattern folds differently from `toLower` stays as written.
    if (found == ids.constEnd()) continue;
    out.append(stretch.mid(copied, match.capturedStart() - copied));
    out.append(mentions::link(match.captured(), found.value()));
    copied = match.capturedEnd();
  }
  out.append(stretch.mid(copied));
}

}  // namespace message_mentions_detail

QString messageWithMentions(const QString& body, const QList<QCborMap>& mentionPeople) {
  QHash<QString, qint64> ids;
  for (const QCborMap& person : mentionPeople) {
    const QString name = JsonValues::text(person, QStringLiteral("name")).trimmed();
    const std::optional<qint64> id = JsonValues::parseWhole(JsonValues::text(person, QStringLiteral("id")));
    if (name.isEmpty() || !id || *id <= 0) continue;
    ids.insert(name.toLower(), *id);
    if (JsonValues::flag(person, QStringLiteral("exact"))) continue;
    const QString first = name.section(QLatin1Char(' '), 0, 0).toLower();
    if (!first.isEmpty() && !ids.contains(first)) ids.insert(first, *id);
  }
  if (ids.isEmpty()) return body;

  const QRegularExpression mentionPattern = mentions::pattern(ids.keys(), true);
  QString out;
  out.reserve(body.size() + body.size() / 8);
  const QStringView text(body);
  qsizetype at = 0;
  auto spans = message_mentions_detail::protectedSpans().globalMatch(body);
  while (spans.hasNext()) {
    const QRegularExpressionMatch span = spans.next();
    message_mentions_detail::appendLinked(out, text.mid(at, span.capturedStart() - at), mentionPattern, ids);
    out.append(span.capturedView());
    at = span.capturedEnd();
  }
  message_mentions_detail::appendLinked(out, text.mid(at), mentionPattern, ids);
  return out;
}

}  // namespace kivo
