#include "ui/text/markdown_element.h"

namespace kivo {

MarkdownElement MarkdownElement::textNode(const QString& text) {
  MarkdownElement node;
  node.text = text;
  return node;
}

QString MarkdownElement::textContent() const {
  if (isText()) return text;
  QString out;
  for (const MarkdownElement& child : children) out += child.textContent();
  return out;
}

const MarkdownElement* MarkdownElement::firstChildElement() const {
  for (const MarkdownElement& child : children)
    if (!child.isText()) return &child;
  return nullptr;
}

MarkdownElementBuilder::~MarkdownElementBuilder() = default;

bool MarkdownElementBuilder::update(QWidget*, const MarkdownElement&) const { return false; }

}  // namespace kivo
