#pragma once
// Highlighted code as styled spans: the language chosen from a code
// block's name, the colours of every highlight.js scope in light and dark
// mode, and every way back to plain text.
#include "app_export.h"
#include "ui/theme/theme.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QtGui/qrgb.h>
#include <atomic>
#include <optional>

namespace kivo::syntax {
class Highlighter;
struct HighlightOptions;
}

namespace kivo::syntax_text {

// The brightness of the theme the code is shown in.
using ui::Brightness;

// A text style; what it leaves unset comes from the text around it.
struct CodeStyle {
  std::optional<QRgb> color;
  std::optional<QRgb> background;
  std::optional<int> weight;  // 400 normal, 700 bold
  std::optional<bool> italic;

  bool isPlain() const { return !color && !background && !weight && !italic; }
  // This style over `outer`: set fields win, unset ones are inherited.
  CodeStyle over(const CodeStyle& outer) const;
  QTextCharFormat toFormat() const;
  friend bool operator==(const CodeStyle&, const CodeStyle&) = default;
};

// Scope name (full, such as "title.function_") → style.
using Theme = QHash<QString, CodeStyle>;

// The colour table of `brightness`, copied, with its "root" entry replaced
// by the plain style so code takes its base colour from the text around it.
KIVO_APP_EXPORT Theme theme(Brightness brightness);

// One run of code with one style. Runs follow each other without gaps and
// together hold exactly the code.
struct CodeSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  CodeStyle style;  // the innermost token's style over those around it
  QString scope;    // full scope name of the innermost token, "" outside tokens
  friend bool operator==(const CodeSpan&, const CodeSpan&) = default;
};
using CodeSpans = QList<CodeSpan>;

// Longer code is never highlighted (UTF-16 code units).
inline constexpr qsizetype kMaxHighlightedLength = 65536;

// The language name a block's language text stands for: trimmed,
// lower-cased, its first "language-" removed.
KIVO_APP_EXPORT QString languageName(const QString& language);

// highlight.js's tiered scope as the themes name it: "title.function" is
// "title.function_", "title.class.inherited" is "title.class_.inherited__".
KIVO_APP_EXPORT QString fullScopeName(const QString& scope);

// The one highlighter of the program, built on first use (thread-safe).
KIVO_APP_EXPORT const syntax::Highlighter& highlighter();

// All of `code` as one plain span.
KIVO_APP_EXPORT CodeSpans plainSpans(const QString& code);

// The spans of `code` in `language` for `brightness`. Plain (one span) when
// the language is empty, "text" or "plain", the code is longer than
// kMaxHighlightedLength, the language is unknown, or highlighting fails in
// any way (including running out of its step budget, or `cancel` being set).
// Thread-safe: large code is highlighted off the UI thread (see
// CodeSpansComputer).
KIVO_APP_EXPORT CodeSpans codeSpans(const QString& code, const QString& language,
                                    Brightness brightness, const std::atomic_bool* cancel = nullptr);

// The same with the highlighter's bounds given; `timedOut` tells whether it
// fell back because the time limit ran out.
KIVO_APP_EXPORT CodeSpans codeSpans(const QString& code, const QString& language,
                                    Brightness brightness, const syntax::HighlightOptions& options,
                                    bool* timedOut = nullptr);

}  // namespace kivo::syntax_text
