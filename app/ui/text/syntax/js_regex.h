#pragma once
// JavaScript regular expressions (as the highlight.js grammars write them)
// rewritten for PCRE2, which QRegularExpression runs.
#include "app_export.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kivo::syntax {

// Rewrites the source of a JavaScript regular expression into PCRE2 syntax
// with the same meaning: escapes PCRE2 reads differently (\v, \uXXXX, \u{..},
// legacy octal, identity escapes of letters), the empty and the match-all
// classes ([] and [^]), braces that are not quantifiers, class members PCRE2
// would misread ([ and hyphens next to \d-style escapes) and JavaScript's
// wider \s. The result is meant for PCRE2's multiline mode with CR, LF and
// CRLF ending lines (highlight.js always sets the "m" flag; the highlighter
// hands PCRE2 U+2028 and U+2029 as LF, JavaScript's other line ends).
// `unicode` is the "u" flag. Capture groups keep their numbers.
KIVO_APP_EXPORT QString translateJsRegex(QStringView source, bool unicode);

// highlight.js's join of several expressions: each is wrapped in a group and
// its numbered back-references are shifted to follow the groups before it
// (the same text highlight.js builds, still in JavaScript syntax).
KIVO_APP_EXPORT QString joinJsRegexes(const QStringList& sources, QStringView separator);

}  // namespace kivo::syntax
