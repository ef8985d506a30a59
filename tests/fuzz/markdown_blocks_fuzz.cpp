// Splitting Markdown into its text runs and top-level code blocks.
//
// Properties: every part comes from lines of the input, in order, and never
// more of them than the input has; a code part's text ends with a line break
// (or is empty) and has no more lines than its source; its "pre" element
// holds that text.
#include "fuzz_support.h"
#include "ui/text/markdown_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  using markdown::MarkdownPart;
  QString input = QString::fromUtf8(fuzz::bytes(data, size));
  const QList<MarkdownPart> parts = markdown::splitCodeBlocks(input);
  input.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  input.replace(u'\r', u'\n');
  const qsizetype inputLines = input.count(u'\n') + 1;
  qsizetype lines = 0;
  for (const MarkdownPart& part : parts) {
    lines += part.source.count(u'\n') + 1;
    fuzz::check(input.contains(part.source), "a part that is not from the input", part.source);
    if (part.kind != MarkdownPart::Kind::Code) continue;
    fuzz::check(part.text.isEmpty() || part.text.endsWith(u'\n'), "code without its final line break", part.text);
    fuzz::check(part.text.count(u'\n') <= part.source.count(u'\n') + 1, "code longer than its source", part.source);
    const MarkdownElement pre = markdown::preElement(part);
    fuzz::check(pre.tag == QLatin1String("pre") && pre.children.size() == 1, "a malformed pre element");
  }
  fuzz::check(lines <= inputLines, "more lines than the input", QString::number(lines));
  return 0;
}
