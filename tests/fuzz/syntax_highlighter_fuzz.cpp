// The syntax highlighter on bounded input. Input: a language on the first
// line (a name or alias; anything else picks a grammar by its first byte),
// then the code (at most 4,096 code units are highlighted).
//
// Properties: the tokens of a successful highlight lie within its text and
// within their parent, in order (the text may differ from the code in rare
// cases, as in highlight.js: textMatchesInput); the styled spans follow each
// other without gaps and cover exactly the code.
#include <QStringList>

#include "fuzz_support.h"
#include "ui/text/syntax/highlighter.h"
#include "ui/text/syntax_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  fuzz::ensureApplication();
  constexpr qsizetype kMaxCode = 4096;
  const syntax::Highlighter& highlighter = syntax_text::highlighter();
  fuzz::check(highlighter.isValid(), "the grammars did not load", highlighter.loadError());
  const auto [languageBytes, codeBytes] = fuzz::firstLineAndRest(fuzz::bytes(data, size));
  QString language = QString::fromUtf8(languageBytes);
  if (highlighter.resolve(language).isEmpty()) {
    const QStringList names = highlighter.languageNames();
    if (names.isEmpty()) return 0;
    language = names.at(languageBytes.isEmpty() ? 0 : uchar(languageBytes.at(0)) % names.size());
  }
  const QString code = QString::fromUtf8(codeBytes).left(kMaxCode);

  const syntax::HighlightResult result = highlighter.highlight(code, language);
  if (result.ok) {
    for (qsizetype i = 0; i < result.nodes.size(); ++i) {
      const syntax::HighlightNode& node = result.nodes.at(i);
      fuzz::check(node.start >= 0 && node.start <= node.end && node.end <= result.text.size(),
                  "a token outside the text", language + u' ' + node.scope);
      fuzz::check(node.parent < i, "a parent after its child", language);
      if (node.parent >= 0) {
        const syntax::HighlightNode& parent = result.nodes.at(node.parent);
        fuzz::check(parent.start <= node.start && node.end <= parent.end, "a token outside its parent",
                    language + u' ' + node.scope);
      }
      if (i > 0) fuzz::check(result.nodes.at(i - 1).start <= node.start, "tokens out of order", language);
    }
  }

  const syntax_text::CodeSpans spans = syntax_text::codeSpans(code, language, syntax_text::Brightness::Dark);
  qsizetype at = 0;
  for (const syntax_text::CodeSpan& span : spans) {
    fuzz::check(span.start == at && span.length >= 0, "spans with a gap or an overlap", language);
    at += span.length;
  }
  fuzz::check(at == code.size(), "spans that do not cover the code", language);
  return 0;
}
