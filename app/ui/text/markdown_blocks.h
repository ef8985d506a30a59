#pragma once
// Splits a Markdown text into its top-level code blocks (fenced with ``` or
// ~~~, or indented by four spaces, as CommonMark reads them) and the runs of
// Markdown text between them, in order. The renderer shows the text runs as
// rich text and hands each code block to the "pre" element builder. Code
// blocks nested in a list item or a block quote stay in their text run.
// On request, top-level raw markup (HTML) blocks are split out as well, as
// CommonMark's seven kinds of HTML block start and end, so that they can be
// shown literally as code instead of as text run into a paragraph.
#include "app_export.h"
#include "ui/text/markdown_element.h"

#include <QList>
#include <QString>

namespace kivo::markdown {

struct KIVO_APP_EXPORT MarkdownPart {
  // Markup: a raw HTML block, shown as code in the language "xml".
  enum class Kind { Text, Code, Markup };
  Kind kind = Kind::Text;
  // Text: the Markdown of the run. Code: the code, each line ending with a
  // line break, as CommonMark gives a code block's content.
  QString text;
  // Code: the fence's info string ("python title=x"); empty for an indented
  // block or a fence without one.
  QString info;
  // The lines of the source this part came from.
  QString source;

  friend bool operator==(const MarkdownPart&, const MarkdownPart&) = default;
};

struct KIVO_APP_EXPORT SplitOptions {
  // Raw markup blocks become Markup parts (else they stay in the text).
  bool literalMarkup = false;
};

KIVO_APP_EXPORT QList<MarkdownPart> splitCodeBlocks(const QString& markdown, SplitOptions options = {});

// The "pre" element of a code part: a "code" child whose "class" is
// "language-" + the first word of the info string (no class without one),
// holding the code as text. A markup part's "code" child has the class
// "language-xml".
KIVO_APP_EXPORT MarkdownElement preElement(const MarkdownPart& code);

}  // namespace kivo::markdown
