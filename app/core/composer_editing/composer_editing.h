#pragma once
// The composer's text surgery on an editing value (the text, its selection
// and the range an input method is still composing): wrapping the selection
// in a formatting marker, inserting at the selection, finding the mention
// being typed before the caret, deleting a picked mention as a whole and
// telling which picked mentions are still in the text. Pure functions;
// offsets are UTF-16 code units, as QString indices are.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace kivo {

// A selection from `base` to `extent`; invalid when either is negative.
struct KIVO_APP_EXPORT TextSelection {
  qsizetype base = -1;
  qsizetype extent = -1;
  static TextSelection collapsed(qsizetype at) { return {at, at}; }
  bool valid() const { return base >= 0 && extent >= 0; }
  bool isCollapsed() const { return start() == end(); }
  qsizetype start() const { return std::min(base, extent); }
  qsizetype end() const { return std::max(base, extent); }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// The range an input method is composing; empty when start equals end.
struct KIVO_APP_EXPORT ComposingRange {
  qsizetype start = -1;
  qsizetype end = -1;
  bool isEmpty() const { return start == end; }
  friend bool operator==(const ComposingRange&, const ComposingRange&) = default;
};

struct KIVO_APP_EXPORT EditingValue {
  QString text;
  TextSelection selection;
  ComposingRange composing;
  friend bool operator==(const EditingValue&, const EditingValue&) = default;
};

// The mention being typed: the "@" at `start`, the caret at `end`, and what
// was typed between them, lower-cased.
struct KIVO_APP_EXPORT MentionQuery {
  qsizetype end = 0;
  QString query;
  qsizetype start = 0;
  friend bool operator==(const MentionQuery&, const MentionQuery&) = default;
};

namespace composer {

// The formatting markers of the composer's format bar.
inline const QString kBold = QStringLiteral("**");
inline const QString kItalic = QStringLiteral("_");
inline const QString kStrikethrough = QStringLiteral("~~");
inline const QString kInlineCode = QStringLiteral("`");
inline const QString kCodeBlock = QStringLiteral("```\n");
inline const QString kQuote = QStringLiteral("> ");

// The selection wrapped in `marker` (the code-block marker puts its fences
// on lines of their own; the quote marker with `block` prefixes every
// selected line). With `block`, a line break goes first unless the
// selection starts a line. The wrapped text stays selected.
KIVO_APP_EXPORT EditingValue formatSelection(const EditingValue& value, const QString& marker, bool block);

// The range (the selection, the end of the text when there is none; a given
// bound replaces that one) replaced by `text`, with the caret after it and
// nothing composing.
KIVO_APP_EXPORT EditingValue insertAtSelection(const EditingValue& value, const QString& text,
                                               std::optional<qsizetype> start = std::nullopt,
                                               std::optional<qsizetype> end = std::nullopt);

// The mention typed just before a collapsed caret: an "@" at the start or
// after white space, then up to 50 characters that are neither "@" nor a
// line break. None while composing.
KIVO_APP_EXPORT std::optional<MentionQuery> mentionAt(const EditingValue& value);

// `current`, or, when the change from `previous` deleted one character at
// the caret from inside a mention of one of `names`, `previous` without that
// whole mention and the caret where it began.
KIVO_APP_EXPORT EditingValue atomicMentionDeletion(const EditingValue& previous, const EditingValue& current,
                                                   const QStringList& names);

// The ids of `picked`, in order, whose person (from `people`: "user_id",
// "name") still has "@" + name somewhere in `text`, without regard to case.
KIVO_APP_EXPORT QList<qint64> presentMentions(const QString& text, const QList<qint64>& picked,
                                              const QList<QCborMap>& people);

}  // namespace composer

}  // namespace kivo
