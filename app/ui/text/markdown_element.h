#pragma once
// The element tree the Markdown renderer hands to element builders, and the
// builder interface. The renderer offers builders the block elements it can
// stand aside for (today "pre", a code block: a "pre" element holding a
// "code" element whose "class" is "language-" + the fence's first info word,
// holding the code as text).
#include "app_export.h"

#include <QMap>
#include <QString>
#include <vector>

class QWidget;

namespace kivo {

// An element ("pre", "code", ...) or, with an empty tag, a text node.
struct KIVO_APP_EXPORT MarkdownElement {
  QString tag;
  QMap<QString, QString> attributes;
  std::vector<MarkdownElement> children;
  QString text;  // a text node's text

  static MarkdownElement textNode(const QString& text);
  bool isText() const { return tag.isEmpty(); }
  // All text below this node, in order.
  QString textContent() const;
  // The first child that is an element, or null.
  const MarkdownElement* firstChildElement() const;
};

// Builds the widget of one element after the renderer has read it and its
// children.
class KIVO_APP_EXPORT MarkdownElementBuilder {
 public:
  virtual ~MarkdownElementBuilder();
  // A new widget for `element` (the caller takes it), or null to let the
  // renderer show the element itself.
  virtual QWidget* visitElementAfter(const MarkdownElement& element) const = 0;
  // Gives `existing` (a widget this builder made for the element at the same
  // place before the text changed) the new element, keeping its state. False
  // when it cannot; the renderer then builds a new one.
  virtual bool update(QWidget* existing, const MarkdownElement& element) const;
};

}  // namespace kivo
