#include "core/composer_editing/composer_editing.h"

#include <QRegularExpression>

#include "core/api/json_values.h"
#include "core/message_mentions/message_mentions.h"

namespace kivo::composer {

EditingValue formatSelection(const EditingValue& value, const QString& marker, bool block) {
  const qsizetype length = value.text.size();
  qsizetype start = length;
  qsizetype end = length;
  if (value.selection.valid()) {
    start = std::min(value.selection.start(), length);
    end = std::min(value.selection.end(), length);
  }
  const QString selected = value.text.mid(start, end - start);
  const QString lineBreak =
      block && start >= 1 && value.text.at(start - 1) != QLatin1Char('\n') ? QStringLiteral("\n") : QString();

  QString wrapped;
  if (marker == kCodeBlock) {
    wrapped = QStringLiteral("```\n") + selected + QStringLiteral("\n```");
  } else if (marker == kQuote && block) {
    QStringList lines = selected.split(QLatin1Char('\n'));
    for (QString& line : lines) line.prepend(kQuote);
    wrapped = lines.join(QLatin1Char('\n'));
  } else {
    wrapped = marker + selected + marker;
  }

  EditingValue out;
  out.text = value.text.left(start) + lineBreak + wrapped + value.text.mid(end);
  const qsizetype selectedStart = start + lineBreak.size() + marker.size();
  out.selection = {selectedStart, selectedStart + selected.size()};
  return out;
}

EditingValue insertAtSelection(const EditingValue& value, const QString& text, std::optional<qsizetype> start,
                               std::optional<qsizetype> end) {
  const qsizetype length = value.text.size();
  qsizetype from = value.selection.valid() ? value.selection.start() : length;
  qsizetype to = value.selection.valid() ? value.selection.end() : length;
  if (start) from = *start;
  if (end) to = *end;
  from = std::clamp<qsizetype>(from, 0, length);
  to = std::clamp<qsizetype>(to, from, length);
  EditingValue out;
  out.text = value.text.left(from) + text + value.text.mid(to);
  out.selection = TextSelection::collapsed(from + text.size());
  return out;
}

std::optional<MentionQuery> mentionAt(const EditingValue& value) {
  if (!value.selection.valid() || !value.selection.isCollapsed() || !value.composing.isEmpty()) return std::nullopt;
  const qsizetype caret = std::min(value.selection.base, value.text.size());
  static const QRegularExpression typed(QStringLiteral("(?:^|\\s)@([^@\\n]{0,50})$"));
  // `$` would also match before a final line break; the end of the text is
  // meant, and the class already refuses line breaks.
  const QRegularExpressionMatch match = typed.match(QStringView(value.text).left(caret));
  if (!match.hasMatch() || match.capturedEnd(1) != caret) return std::nullopt;
  return MentionQuery{caret, match.captured(1).toLower(), match.capturedStart(1) - 1};
}

EditingValue atomicMentionDeletion(const EditingValue& previous, const EditingValue& current,
                                   const QStringList& names) {
  if (!previous.composing.isEmpty() || !current.composing.isEmpty()) return current;
  if (!previous.selection.valid() || !current.selection.valid()) return current;
  if (!previous.selection.isCollapsed() || !current.selection.isCollapsed()) return current;
  if (current.text.size() != previous.text.size() - 1) return current;
  const qsizetype caret = current.selection.base;
  if (caret < 0 || caret > previous.text.size() - 1) return current;
  if (QString(previous.text).remove(caret, 1) != current.text) return current;

  for (const QString& name : names) {
    if (name.isEmpty()) continue;
    auto matches = mentions::pattern({name}, false).globalMatch(previous.text);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      if (match.capturedStart() <= caret && match.capturedEnd() > caret) {
        EditingValue out;
        out.text = QString(previous.text).remove(match.capturedStart(), match.capturedLength());
        out.selection = TextSelection::collapsed(match.capturedStart());
        return out;
      }
    }
  }
  return current;
}

QList<qint64> presentMentions(const QString& text, const QList<qint64>& picked, const QList<QCborMap>& people) {
  const QString lower = text.toLower();
  QList<qint64> present;
  for (qint64 id : picked) {
    for (const QCborMap& person : people) {
      if (JsonValues::number(person, QStringLiteral("user_id")) != id) continue;
      if (lower.contains(QLatin1Char('@') + JsonValues::text(person, QStringLiteral("name")).toLower())) {
        present.append(id);
        break;
      }
    }
  }
  return present;
}

}  // namespace kivo::composer
