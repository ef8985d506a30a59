#include "ui/text/syntax_text_view.h"

#include "ui/text/code_spans_computer.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace kivo {

namespace detail_syntax_text_view {

constexpr int kDesktopFontSize = 12;
constexpr int kFontSize = 15;
constexpr int kLineHeightPercent = 150;

// Document positions of the code: the document makes one block break of
// each CRLF, so positions after one move back by a unit.
qsizetype documentPosition(const QString& code, qsizetype pos) {
  qsizetype shift = 0;
  for (qsizetype i = code.indexOf(u'\r'); i >= 0 && i < pos; i = code.indexOf(u'\r', i + 1))
    if (i + 1 < code.size() && code.at(i + 1) == u'\n') ++shift;
  return pos - shift;
}

}  // namespace detail_syntax_text_view

using namespace detail_syntax_text_view;

// Applies the spans to the document block by block (Qt's usual way: no
// change to the text, formats only where they are drawn).
class SyntaxText::Highlighter final : public QSyntaxHighlighter {
 public:
  explicit Highlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

  void setSpans(const QString& code, const syntax_text::CodeSpans& spans) {
    ranges_.clear();
    std::vector<qsizetype> crlf;
    for (qsizetype i = code.indexOf(u'\r'); i >= 0; i = code.indexOf(u'\r', i + 1))
      if (i + 1 < code.size() && code.at(i + 1) == u'\n') crlf.push_back(i);
    auto toDocument = [&crlf](qsizetype pos) {
      return pos - qsizetype(std::lower_bound(crlf.begin(), crlf.end(), pos) - crlf.begin());
    };
    for (const syntax_text::CodeSpan& span : spans) {
      if (span.style.isPlain() || span.length <= 0) continue;
      ranges_.push_back({toDocument(span.start), toDocument(span.start + span.length), span.style.toFormat()});
    }
    rehighlight();
  }

  QTextCharFormat formatAtDocumentPosition(qsizetype pos) const {
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), pos,
                               [](const Range& r, qsizetype p) { return r.end <= p; });
    if (it != ranges_.end() && pos >= it->start) return it->format;
    return {};
  }

 protected:
  void highlightBlock(const QString& text) override {
    const qsizetype start = currentBlock().position();
    const qsizetype end = start + text.size();
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), start,
                               [](const Range& r, qsizetype p) { return r.end <= p; });
    for (; it != ranges_.end() && it->start < end; ++it) {
      const qsizetype from = std::max(start, it->start);
      const qsizetype to = std::min(end, it->end);
      if (to > from) setFormat(int(from - start), int(to - from), it->format);
    }
  }

 private:
  struct Range {
    qsizetype start;
    qsizetype end;
    QTextCharFormat format;
  };
  std::vector<Range> ranges_;
};

SyntaxText::SyntaxText(const QString& code, const QString& language, QWidget* parent)
    : SyntaxText(Params{code, language}, parent) {}

SyntaxText::SyntaxText(Params params, QWidget* parent)
    : KitWidget(parent),
      params_(std::move(params)),
      editor_(new QTextEdit(this)),
      computer_(new syntax_text::CodeSpansComputer(this)),
      highlighter_(new Highlighter(editor_->document())) {
  editor_->setReadOnly(true);
  editor_->setUndoRedoEnabled(false);
  editor_->setAcceptRichText(false);
  editor_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  editor_->setLineWrapMode(QTextEdit::NoWrap);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The background of whatever holds the view shows through.
  editor_->viewport()->setAutoFillBackground(false);
  connect(computer_, &syntax_text::CodeSpansComputer::spansChanged, this,
          [this] { highlighter_->setSpans(params_.code, computer_->spans()); });
  editor_->setPlainText(params_.code);
  refreshEnvironment(true);
}

SyntaxText::~SyntaxText() = default;

void SyntaxText::setParams(const Params& params) {
  if (params.code == params_.code && params.language == params_.language) return;
  const bool newCode = params.code != params_.code;
  params_ = params;
  if (newCode) {
    editor_->setPlainText(params_.code);
    applyFont();
  }
  refreshSpans();
}

QFont SyntaxText::codeFont() const { return editor_->document()->defaultFont(); }

const syntax_text::CodeSpans& SyntaxText::spans() const { return computer_->spans(); }

bool SyntaxText::spansPending() const { return computer_->isPending(); }

QTextCharFormat SyntaxText::formatAt(qsizetype pos) const {
  return highlighter_->formatAtDocumentPosition(documentPosition(params_.code, pos));
}

bool SyntaxText::needsHorizontalScrollBar(int width) const {
  return editor_->document()->idealWidth() > width - 2 * editor_->frameWidth();
}

int SyntaxText::contentHeight() const {
  int height = int(std::ceil(editor_->document()->size().height())) + 2 * editor_->frameWidth();
  if (needsHorizontalScrollBar(width())) height += editor_->horizontalScrollBar()->sizeHint().height();
  return height;
}

QSize SyntaxText::sizeHint() const {
  const int width = int(std::ceil(editor_->document()->idealWidth())) + 2 * editor_->frameWidth();
  return {width, contentHeight()};
}

void SyntaxText::environmentChanged() {
  applyFont();
  applyColours();
  refreshSpans();
}

void SyntaxText::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  editor_->setGeometry(rect());
  if (contentHeight() != lastContentHeight_) {
    lastContentHeight_ = contentHeight();
    updateGeometry();
    Q_EMIT contentHeightChanged();
  }
}

void SyntaxText::refreshSpans() {
  brightness_ = theme().brightness;
  computer_->request(params_.code, params_.language, brightness_);
}

void SyntaxText::applyFont() {
  const int size = int(std::lround((desktopLayout() ? kDesktopFontSize : kFontSize) * textScale()));
  QTextDocument* document = editor_->document();
  if (size != fontSize_) {
    fontSize_ = size;
    QFont font(QStringLiteral("Google Sans Code"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(std::max(1, size));
    document->setDefaultFont(font);
    editor_->setFont(font);
  }
  // Line height 1.5 (new code comes with fresh blocks).
  QTextCursor cursor(document);
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(block);
  updateGeometry();
  lastContentHeight_ = contentHeight();
  Q_EMIT contentHeightChanged();
}

void SyntaxText::applyColours() {
  const ui::Theme& t = theme();
  QPalette palette = editor_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, t.scheme.onSurface);
  palette.setColor(QPalette::Highlight, t.selectionColor);
  palette.setColor(QPalette::HighlightedText, t.scheme.onSurface);
  editor_->setPalette(palette);
}

}  // namespace kivo
