#include "ui/syntax_text_view.h"

#include "ui/code_spans_computer.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace kivo {

// Applies the spans to the document block by block (Qt's usual way: no
// change to the text, formats only where they are drawn).
class SyntaxText::Highlighter final : public QSyntaxHighlighter {
 public:
  explicit Highlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

  void setSpans(const QString& code, const syntax_text::CodeSpans& spans) {
    ranges_.clear();
    // The document makes one block break of each CRLF: positions after one
    // move back by a unit.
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
    for (const Range& range : ranges_)
      if (pos >= range.start && pos < range.end) return range.format;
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
    : QTextEdit(parent),
      code_(code),
      language_(language),
      computer_(new syntax_text::CodeSpansComputer(this)),
      highlighter_(new Highlighter(document())) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setAcceptRichText(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The block's own background shows through.
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  connect(computer_, &syntax_text::CodeSpansComputer::spansChanged, this,
          [this] { highlighter_->setSpans(code_, computer_->spans()); });
  applyFont();
  setPlainText(code_);
  refresh();
}

SyntaxText::~SyntaxText() = default;

void SyntaxText::setCode(const QString& code) {
  if (code == code_) return;
  code_ = code;
  setPlainText(code_);
  applyFont();
  refresh();
}

void SyntaxText::setLanguage(const QString& language) {
  if (language == language_) return;
  language_ = language;
  refresh();
}

void SyntaxText::setBrightness(syntax_text::Brightness brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  refresh();
}

void SyntaxText::setDesktopLayout(bool desktop) {
  if (desktop == desktop_) return;
  desktop_ = desktop;
  applyFont();
}

const syntax_text::CodeSpans& SyntaxText::spans() const { return computer_->spans(); }

QTextCharFormat SyntaxText::formatAt(qsizetype pos) const {
  qsizetype shift = 0;
  for (qsizetype i = code_.indexOf(u'\r'); i >= 0 && i < pos; i = code_.indexOf(u'\r', i + 1))
    if (i + 1 < code_.size() && code_.at(i + 1) == u'\n') ++shift;
  return highlighter_->formatAtDocumentPosition(pos - shift);
}

int SyntaxText::contentHeight() const {
  return int(std::ceil(document()->size().height())) + 2 * frameWidth();
}

void SyntaxText::refresh() { computer_->request(code_, language_, brightness_); }

void SyntaxText::applyFont() {
  QFont font(QStringLiteral("Google Sans Code"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(desktop_ ? 12 : 15);
  document()->setDefaultFont(font);
  setFont(font);
  // Line height 1.5.
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(block);
  updateGeometry();
}

}  // namespace kivo
