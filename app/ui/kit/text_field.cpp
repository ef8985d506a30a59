#include "ui/kit/text_field.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

namespace kivo::ui {

int graphemeCount(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

QString graphemePrefix(const QString& text, int count) {
  if (count <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  qsizetype pos = 0;
  while (n < count) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    pos = next;
    ++n;
  }
  return text.left(pos);
}

namespace {
// Cuts typed or pasted text to the limit instead of rejecting the edit.
class GraphemeLimitValidator : public QValidator {
 public:
  GraphemeLimitValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}
  State validate(QString& input, int& pos) const override {
    if (graphemeCount(input) <= max_) return Acceptable;
    // Keep what was there and as much of the new text as fits: remove the
    // excess right before the cursor (where the edit happened).
    const QString before = input.left(pos);
    const QString after = input.mid(pos);
    const int room = std::max(0, max_ - graphemeCount(after));
    const QString kept = graphemePrefix(before, room);
    input = kept + after;
    pos = int(kept.size());
    return Acceptable;
  }

 private:
  int max_;
};
}  // namespace

KitTextField::KitTextField(QWidget* parent) : QLineEdit(parent) {}

void KitTextField::setMaxGraphemes(int max) {
  max_ = max;
  delete validator();
  setValidator(max > 0 ? new GraphemeLimitValidator(max, this) : nullptr);
}

KitTextArea::KitTextArea(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(document(), &QTextDocument::contentsChange, this, &KitTextArea::onContentsChange);
  connect(document(), &QTextDocument::blockCountChanged, this, [this] { updateGeometry(); });
}

void KitTextArea::setMaxGraphemes(int max) { max_ = max; }

void KitTextArea::onContentsChange(int position, int, int added) {
  if (max_ <= 0 || limiting_ || added <= 0) return;
  const QString all = toPlainText();
  const int excess = graphemeCount(all) - max_;
  if (excess <= 0) return;
  // Drop the excess from the end of what was just inserted.
  const QString inserted = all.mid(position, added);
  const int keep = std::max(0, graphemeCount(inserted) - excess);
  const QString kept = graphemePrefix(inserted, keep);
  limiting_ = true;
  QTextCursor c(document());
  c.setPosition(position + int(kept.size()));
  c.setPosition(position + added, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  limiting_ = false;
}

void KitTextArea::setLineRange(int minLines, int maxLines) {
  minLines_ = std::max(1, minLines);
  maxLines_ = maxLines;
  updateGeometry();
}

int KitTextArea::linesHeight(int lines) const {
  const QMargins m = contentsMargins();
  return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + m.top() + m.bottom();
}

QSize KitTextArea::sizeHint() const {
  int lines = std::max(minLines_, int(document()->blockCount()));
  if (maxLines_ > 0) lines = std::min(lines, maxLines_);
  return {QPlainTextEdit::sizeHint().width(), linesHeight(lines)};
}

QSize KitTextArea::minimumSizeHint() const { return {40, linesHeight(minLines_)}; }

}  // namespace kivo::ui
