#pragma once
// CodeBlockBuilder: the Markdown renderer's builder for "pre" elements in
// chat messages, posts and assistant answers. Each becomes a CodeBlock of
// the element's whole text, in the language named by its first child
// element's "class" ("language-python" → "python").
#include "app_export.h"
#include "ui/text/code_block.h"
#include "ui/text/markdown_element.h"

namespace kivo {

class KIVO_APP_EXPORT CodeBlockBuilder : public MarkdownElementBuilder {
 public:
  // The code block's code and language for a "pre" element.
  static CodeBlock::Params paramsFor(const MarkdownElement& pre);
  // A "class" attribute with its first "language-" removed.
  static QString languageFromClass(const QString& classAttribute);

  QWidget* visitElementAfter(const MarkdownElement& pre) const override;
  bool update(QWidget* existing, const MarkdownElement& pre) const override;
};

}  // namespace kivo
