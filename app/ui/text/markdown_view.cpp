#include "ui/text/markdown_view.h"

#include "ui/kit/divider.h"
#include "ui/text/markdown_blocks.h"

#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVBoxLayout>
#include <cmath>

namespace kivo {

namespace detail_markdown_view {

constexpr int kPartSpacing = 8;

// The text runs' document: it never loads anything (images, style sheets)
// that a text names; the Markdown reader's own fallback would read local
// files.
class MarkdownTextDocument final : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Images become their description as plain text.
void replaceImages(QTextDocument* document) {
  struct Image {
    int position;
    int length;
    QString text;
  };
  QList<Image> images;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      images.append({fragment.position(), fragment.length(),
                     fragment.charFormat().property(QTextFormat::ImageAltText).toString()});
    }
  }
  for (auto it = images.crbegin(); it != images.crend(); ++it) {
    QTextCursor cursor(document);
    cursor.setPosition(it->position);
    cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
    cursor.insertText(it->text, QTextCharFormat());
  }
}

// Links in the theme's primary colour.
void colourLinks(QTextDocument* document, const QColor& colour) {
  QTextCharFormat link;
  link.setForeground(colour);
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor()) continue;
      QTextCursor cursor(document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(link);
    }
  }
}

}  // namespace detail_markdown_view

using namespace detail_markdown_view;

// ---- MarkdownTextView ----

MarkdownTextView::MarkdownTextView(QWidget* parent) : QTextBrowser(parent) {
  setDocument(new MarkdownTextDocument(this));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  viewport()->setAutoFillBackground(false);
  document()->setDocumentMargin(0);
}

void MarkdownTextView::setMarkdownText(const QString& markdown, const ui::Theme& theme) {
  markdown_ = markdown;
  QTextDocument* doc = document();
  doc->setDefaultFont(ui::Theme::font(theme.text.bodyMedium));
  doc->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                            QTextDocument::MarkdownNoHTML));
  doc->setDocumentMargin(0);
  replaceImages(doc);
  colourLinks(doc, theme.scheme.primary);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, theme.scheme.onSurface);
  p.setColor(QPalette::Link, theme.scheme.primary);
  p.setColor(QPalette::Highlight, theme.selectionColor);
  p.setColor(QPalette::HighlightedText, theme.scheme.onSurface);
  setPalette(p);
  updateGeometry();
}

int MarkdownTextView::heightForWidth(int width) const {
  QTextDocument* doc = document();
  const qreal before = doc->textWidth();
  doc->setTextWidth(std::max(1, width - 2 * frameWidth()));
  const int height = int(std::ceil(doc->size().height())) + 2 * frameWidth();
  doc->setTextWidth(before);
  return height;
}

QSize MarkdownTextView::sizeHint() const {
  const int width = QTextBrowser::sizeHint().width();
  return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize MarkdownTextView::minimumSizeHint() const { return {0, 0}; }

QVariant MarkdownTextView::loadResource(int, const QUrl&) { return {}; }

void MarkdownTextView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  if (event->oldSize().width() != event->size().width()) updateGeometry();
}

// ---- MarkdownView ----

MarkdownView::MarkdownView(Params params, QWidget* parent)
    : KitWidget(parent), params_(std::move(params)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(kPartSpacing);
  rebuild();
  refreshEnvironment(true);
}

void MarkdownView::setParams(const Params& params) {
  const bool same = params.data == params_.data && params.builders == params_.builders;
  params_ = params;
  if (!same) rebuild();
}

MarkdownTextView* MarkdownView::textView(QList<MarkdownTextView*>& reusable, const QString& markdown) {
  MarkdownTextView* view = nullptr;
  if (!reusable.isEmpty()) {
    view = reusable.takeFirst();
    if (view->markdownText() == markdown) return view;
  } else {
    view = new MarkdownTextView(this);
    connect(view, &QTextBrowser::anchorClicked, this, &MarkdownView::linkActivated);
  }
  view->setMarkdownText(markdown, theme());
  return view;
}

void MarkdownView::rebuild() {
  using markdown::MarkdownPart;
  const std::shared_ptr<const MarkdownElementBuilder> pre = params_.builders.value(QStringLiteral("pre"));
  const QList<MarkdownPart> parts =
      pre ? markdown::splitCodeBlocks(params_.data)
          : QList<MarkdownPart>{MarkdownPart{MarkdownPart::Kind::Text, params_.data, QString(), params_.data}};

  QList<MarkdownTextView*> oldTexts;
  QList<QWidget*> oldBuilt;
  for (QWidget* part : std::as_const(parts_)) {
    if (auto* text = qobject_cast<MarkdownTextView*>(part)) oldTexts.append(text);
    else oldBuilt.append(part);
  }

  QList<QWidget*> next;
  qsizetype built = 0;
  for (const MarkdownPart& part : parts) {
    if (part.kind == MarkdownPart::Kind::Text) {
      next.append(textView(oldTexts, part.text));
      continue;
    }
    const MarkdownElement element = markdown::preElement(part);
    QWidget* old = built < oldBuilt.size() ? oldBuilt[built] : nullptr;
    ++built;
    if (old && pre->update(old, element)) {
      next.append(old);
    } else if (QWidget* widget = pre->visitElementAfter(element)) {
      widget->setParent(this);
      next.append(widget);
    } else {
      next.append(textView(oldTexts, part.source));  // the builder left it to the text
    }
  }
  ui::replaceLayoutWidgets(layout_, 0, next);
  parts_ = next;
}

void MarkdownView::environmentChanged() {
  for (QWidget* part : std::as_const(parts_))
    if (auto* text = qobject_cast<MarkdownTextView*>(part)) text->setMarkdownText(text->markdownText(), theme());
}

}  // namespace kivo
