#include "ui/text/markdown_view.h"

#include "ui/kit/divider.h"
#include "ui/text/markdown_blocks.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>
#include <cmath>

namespace kivo {

namespace detail_markdown_view {

constexpr int kPartSpacing = 8;
// md4c's own switch for "_a_" as underline, which QTextDocument::setMarkdown
// hands on as given (part of Qt's GitHub dialect; CommonMark and the
// composer mean emphasis). md4c 0.4.8 has no switch for hard soft breaks
// yet (0x8000 came later), so they are written into the text instead.
constexpr int kMd4cUnderline = 0x4000;
// Wide enough that no line wraps: the width of the longest line.
constexpr int kUnwrappedWidth = 1 << 20;
const char* const kBuiltTag = "kivoMarkdownTag";

// The text runs' document: it never loads anything (images, style sheets)
// that a text names; the Markdown reader's own fallback would read local
// files.
class MarkdownTextDocument final : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

QTextDocument::MarkdownFeatures markdownFeatures(const MarkdownTextOptions& options) {
  Q_UNUSED(options);
  return QTextDocument::MarkdownFeatures((QTextDocument::MarkdownDialectGitHub & ~kMd4cUnderline) |
                                         QTextDocument::MarkdownNoHTML);
}

// `markdown` with each line break inside a paragraph made a hard one (two
// spaces before it). Lines of fenced code (in a list or quote; top-level
// fences never reach the text runs), table rows and lines already ending
// in a hard break are left alone; at the end of a block the spaces are
// dropped by the reader.
QString withHardBreaks(const QString& markdown) {
  if (!markdown.contains(u'\n')) return markdown;
  const QStringList lines = markdown.split(u'\n');
  QString out;
  out.reserve(markdown.size() + lines.size() * 2);
  bool fenced = false;
  const auto content = [](const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i].isSpace() || line[i] == u'>')) ++i;
    return QStringView(line).mid(i);
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    out += line;
    if (i + 1 == lines.size()) break;
    const QStringView text = content(line);
    if (text.startsWith(QLatin1String("```")) || text.startsWith(QLatin1String("~~~"))) {
      fenced = !fenced;
    } else if (!fenced && !text.trimmed().isEmpty() && !text.startsWith(u'|') && !line.endsWith(QLatin1String("  ")) &&
               !line.endsWith(u'\\') && !content(lines[i + 1]).trimmed().isEmpty()) {
      out += QLatin1String("  ");
    }
    out += u'\n';
  }
  return out;
}

QFont textFont(const ui::Theme& theme, const MarkdownTextOptions& options) {
  return ui::Theme::font(options.style ? *options.style : theme.text.bodyMedium);
}

// Every line at least the style's line height (larger type, such as a
// heading's, keeps its own).
void applyLineHeight(QTextDocument* document, const QFont& font, const MarkdownTextOptions& options) {
  if (!options.style || options.style->lineHeight <= 0) return;
  QTextBlockFormat format;
  format.setLineHeight(std::ceil(font.pixelSize() * options.style->lineHeight), QTextBlockFormat::MinimumHeight);
  QTextCursor cursor(document);
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
}

// Qt's Markdown reader inserts a picture when it reads its description, so
// a picture without one ("![](a.png)") would vanish; it gets an invisible
// one instead, taken away again wherever the description is read.
const QChar kEmptyDescription(0x200B);

QString withPictureDescriptions(const QString& markdown) {
  if (!markdown.contains(QLatin1String("![]"))) return markdown;
  static const QRegularExpression empty(QStringLiteral("!\\[\\](?=[(\\[])"));
  QString out = markdown;
  out.replace(empty, QStringLiteral("![") + kEmptyDescription + u']');
  return out;
}

QString pictureDescription(const QTextFormat& format) {
  QString text = format.property(QTextFormat::ImageAltText).toString();
  text.remove(kEmptyDescription);
  return text;
}

// Tables in single thin lines of the theme's outline (Qt draws raised
// double borders by default).
void styleTables(QTextFrame* frame, const ui::Theme& theme) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat format = table->format();
      format.setBorderCollapse(true);
      format.setBorder(1);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setBorderBrush(theme.scheme.outlineVariant);
      format.setCellSpacing(0);
      format.setCellPadding(4);
      table->setFormat(format);
    }
    styleTables(child, theme);
  }
}

void renderMarkdown(QTextDocument* document, const QString& markdown, const ui::Theme& theme,
                    const MarkdownTextOptions& options) {
  const QFont font = textFont(theme, options);
  document->setDefaultFont(font);
  const QString text = withPictureDescriptions(markdown);
  document->setMarkdown(options.keepLineBreaks ? withHardBreaks(text) : text, markdownFeatures(options));
  document->setDocumentMargin(0);
  applyLineHeight(document, font, options);
  styleTables(document->rootFrame(), theme);
}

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
      images.append({fragment.position(), fragment.length(), pictureDescription(fragment.charFormat())});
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

// A picture of the text that can stand between two runs: one outside any
// table (a picture in a cell stays its description).
struct Picture {
  int position = 0;
  MarkdownElement element;
};

QList<Picture> picturesOutsideTables(QTextDocument* document) {
  QList<Picture> pictures;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      if (QTextCursor(block).currentTable()) break;
      const QTextImageFormat image = fragment.charFormat().toImageFormat();
      // One fragment may hold several pictures of one format side by side.
      for (int i = 0; i < fragment.length(); ++i) {
        Picture picture;
        picture.position = fragment.position() + i;
        picture.element.tag = QStringLiteral("img");
        picture.element.attributes.insert(QStringLiteral("src"), image.name());
        picture.element.attributes.insert(QStringLiteral("alt"), pictureDescription(image));
        picture.element.attributes.insert(QStringLiteral("title"), image.property(QTextFormat::ImageTitle).toString());
        pictures.append(picture);
      }
    }
  }
  return pictures;
}

// The target of a link as its text wrote it: the first anchor of the
// document that reads as `url`.
QString anchorTarget(QTextDocument* document, const QUrl& url) {
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isAnchor() && QUrl(format.anchorHref()) == url) return format.anchorHref();
    }
  }
  return url.toString();
}

bool isRunEdge(QChar c) {
  return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar::Nbsp;
}

}  // namespace detail_markdown_view

using namespace detail_markdown_view;

bool operator==(const MarkdownTextOptions& a, const MarkdownTextOptions& b) {
  if (a.keepLineBreaks != b.keepLineBreaks || a.style.has_value() != b.style.has_value()) return false;
  if (!a.style) return true;
  const ui::TextStyle& x = *a.style;
  const ui::TextStyle& y = *b.style;
  return x.size == y.size && x.weight == y.weight && x.lineHeight == y.lineHeight && x.color == y.color;
}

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

void MarkdownTextView::setMarkdownText(const QString& markdown, const ui::Theme& theme,
                                       const MarkdownTextOptions& options) {
  markdown_ = markdown;
  // Every edit of a laid-out document lays it out again: the import, the
  // line heights, the pictures and the link colours are laid out once, at
  // the end.
  document()->setLayoutEnabled(false);
  renderMarkdown(document(), markdown, theme, options);
  replaceImages(document());
  finish(theme);
}

void MarkdownTextView::setFragment(const QString& key, const QTextDocumentFragment& fragment,
                                   const ui::Theme& theme, const MarkdownTextOptions& options) {
  markdown_ = key;
  QTextDocument* doc = document();
  doc->setLayoutEnabled(false);  // laid out once, in finish()
  doc->clear();
  doc->setDefaultFont(textFont(theme, options));
  doc->setDocumentMargin(0);
  QTextCursor(doc).insertFragment(fragment);
  replaceImages(doc);
  finish(theme);
}

void MarkdownTextView::finish(const ui::Theme& theme) {
  colourLinks(document(), theme.scheme.primary);
  // A view not sized yet is first asked for its natural width: its one
  // layout now is the unwrapped one.
  if (!sized()) document()->setTextWidth(kUnwrappedWidth);
  document()->setLayoutEnabled(true);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, theme.scheme.onSurface);
  p.setColor(QPalette::Link, theme.scheme.primary);
  p.setColor(QPalette::Highlight, theme.selectionColor);
  p.setColor(QPalette::HighlightedText, theme.scheme.onSurface);
  setPalette(p);
  naturalWidth_.reset();
  forgetMeasures();
  updateGeometry();
}

bool MarkdownTextView::sized() const { return testAttribute(Qt::WA_Resized); }

void MarkdownTextView::forgetMeasures() {
  measured_.fill({-1, 0});
  nextMeasured_ = 0;
}

int MarkdownTextView::heightForWidth(int width) const {
  for (const auto& [w, h] : measured_)
    if (w == width) return h;
  QTextDocument* doc = document();
  const qreal before = doc->textWidth();
  const qreal asked = std::max(1, width - 2 * frameWidth());
  // Every change of the text width lays the whole text out. The width the
  // view shows is put back; a view not sized yet gets its width when it is
  // (a list measures its rows before it places them).
  if (before != asked) doc->setTextWidth(asked);
  const int height = int(std::ceil(doc->size().height())) + 2 * frameWidth();
  if (sized() && before > 0 && before != asked) doc->setTextWidth(before);
  measured_[size_t(nextMeasured_)] = {width, height};
  nextMeasured_ = (nextMeasured_ + 1) % kMeasuredWidths;
  return height;
}

QSize MarkdownTextView::sizeHint() const {
  if (!naturalWidth_) {
    QTextDocument* doc = document();
    const qreal before = doc->textWidth();
    if (before != kUnwrappedWidth) doc->setTextWidth(kUnwrappedWidth);
    naturalWidth_ = int(std::ceil(doc->idealWidth())) + 2 * frameWidth();
    naturalHeight_ = int(std::ceil(doc->size().height())) + 2 * frameWidth();
    if (sized() && before > 0 && before != kUnwrappedWidth) doc->setTextWidth(before);
  }
  // Unwrapped, the text is as tall as at its natural width.
  return {*naturalWidth_, sized() ? heightForWidth(width()) : naturalHeight_};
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
  const bool sameText = params.text == params_.text;
  const bool same = sameText && params.data == params_.data && params.builders == params_.builders &&
                    params.literalMarkup == params_.literalMarkup;
  params_ = params;
  if (!same) rebuild(!sameText);
}

MarkdownTextView* MarkdownView::textView(QList<MarkdownTextView*>& reusable, const QString& markdown,
                                         bool renderAgain) {
  MarkdownTextView* view = nullptr;
  if (!reusable.isEmpty()) {
    view = reusable.takeFirst();
    if (!renderAgain && view->markdownText() == markdown) return view;
  } else {
    view = newTextView();
  }
  view->setMarkdownText(markdown, theme(), params_.text);
  return view;
}

MarkdownTextView* MarkdownView::newTextView() {
  auto* view = new MarkdownTextView(this);
  connect(view, &QTextBrowser::anchorClicked, this, [this, view](const QUrl& url) {
    const QString target = anchorTarget(view->document(), url);
    Q_EMIT linkActivated(url);
    Q_EMIT linkTargetActivated(target);
  });
  return view;
}

QWidget* MarkdownView::built(const QString& tag, QList<QWidget*>& reusable, const MarkdownElement& element) {
  const std::shared_ptr<const MarkdownElementBuilder> builder = params_.builders.value(tag);
  if (!builder) return nullptr;
  // The n-th widget of a tag serves the n-th element of that tag.
  for (qsizetype i = 0; i < reusable.size(); ++i) {
    if (reusable[i]->property(kBuiltTag).toString() != tag) continue;
    QWidget* old = reusable.takeAt(i);
    if (builder->update(old, element)) return old;
    break;  // left out of the layout, so deleted
  }
  QWidget* widget = builder->visitElementAfter(element);
  if (!widget) return nullptr;
  widget->setParent(this);
  widget->setProperty(kBuiltTag, tag);
  return widget;
}

void MarkdownView::addText(QList<QWidget*>& next, QList<MarkdownTextView*>& reusable,
                           QList<QWidget*>& reusableBuilt, const QString& markdown, bool renderAgain) {
  if (!params_.builders.contains(QStringLiteral("img")) || !markdown.contains(QLatin1String("!["))) {
    next.append(textView(reusable, markdown, renderAgain));
    return;
  }
  MarkdownTextDocument doc;
  renderMarkdown(&doc, markdown, theme(), params_.text);
  const QList<Picture> pictures = picturesOutsideTables(&doc);
  if (pictures.isEmpty()) {
    next.append(textView(reusable, markdown, renderAgain));
    return;
  }
  int slice = 0;
  const auto addRun = [&](int start, int end) {
    while (start < end && isRunEdge(doc.characterAt(start))) ++start;
    while (end > start && isRunEdge(doc.characterAt(end - 1))) --end;
    if (start >= end) return;
    QTextCursor cursor(&doc);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const QString key = markdown + QStringLiteral("\u001F#") + QString::number(slice++);
    MarkdownTextView* view = nullptr;
    if (!reusable.isEmpty()) {
      view = reusable.takeFirst();
    } else {
      view = newTextView();
    }
    view->setFragment(key, QTextDocumentFragment(cursor), theme(), params_.text);
    next.append(view);
  };
  int from = 0;
  for (const Picture& picture : pictures) {
    QWidget* widget = built(QStringLiteral("img"), reusableBuilt, picture.element);
    if (!widget) continue;  // declined: it stays in the run as its description
    addRun(from, picture.position);
    next.append(widget);
    from = picture.position + 1;
  }
  addRun(from, doc.characterCount() - 1);
}

void MarkdownView::rebuild(bool renderAgain) {
  using markdown::MarkdownPart;
  const bool pre = params_.builders.contains(QStringLiteral("pre"));
  const QList<MarkdownPart> parts =
      pre ? markdown::splitCodeBlocks(params_.data, {params_.literalMarkup})
          : QList<MarkdownPart>{MarkdownPart{MarkdownPart::Kind::Text, params_.data, QString(), params_.data}};

  QList<MarkdownTextView*> oldTexts;
  QList<QWidget*> oldBuilt;
  for (QWidget* part : std::as_const(parts_)) {
    if (auto* text = qobject_cast<MarkdownTextView*>(part)) oldTexts.append(text);
    else oldBuilt.append(part);
  }

  QList<QWidget*> next;
  for (const MarkdownPart& part : parts) {
    if (part.kind == MarkdownPart::Kind::Text) {
      addText(next, oldTexts, oldBuilt, part.text, renderAgain);
    } else if (QWidget* widget = built(QStringLiteral("pre"), oldBuilt, markdown::preElement(part))) {
      next.append(widget);
    } else {
      addText(next, oldTexts, oldBuilt, part.source, renderAgain);  // the builder left it to the text
    }
  }
  ui::replaceLayoutWidgets(layout_, 0, next);
  parts_ = next;
  renderedTheme_ = &theme();
  renderedScale_ = textScale();
}

void MarkdownView::environmentChanged() {
  // Drawn already in these colours and this type (a widget's first
  // environment is usually the one it was built in).
  if (renderedTheme_ == &theme() && renderedScale_ == textScale()) return;
  rebuild(true);
}

}  // namespace kivo
