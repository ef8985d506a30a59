#include "ui/kit/text_field.h"

#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>
#include <QVariantAnimation>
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

qreal text_caret::caretWidth(qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
  return std::max<qreal>(1, std::round(1.5 * ratio)) / ratio;
}

namespace text_caret {

// The caret of one editor, at `box`, drawn on `canvas` while the editor has
// the focus, is enabled and `editable`, and the blink is in its shown half:
// the first half of each period of the platform's cursor flash time (always,
// when that is 0 or motion is reduced).
class Caret : public QObject {
 public:
  Caret(QWidget* editor, QWidget* canvas, std::function<QRectF()> box, std::function<bool()> editable)
      : QObject(editor),
        editor_(editor),
        canvas_(canvas),
        box_(std::move(box)),
        editable_(std::move(editable)),
        animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
      if (blinkShown() != lastBlinkShown_) repaint();
    });
  }
  bool shown() const { return editor_->hasFocus() && editor_->isEnabled() && editable_() && blinkShown(); }
  QRectF rect() const { return shown() ? box_() : QRectF(); }
  QVariantAnimation* animation() const { return animation_; }

  // Shown now, then blinking (on focus).
  void start() {
    active_ = true;
    animation_->stop();
    const int period = QGuiApplication::styleHints()->cursorFlashTime();
    if (period > 0 && !LayoutEnvironment::instance()->reducedMotion()) {
      animation_->setDuration(period);
      animation_->start();
    }
    repaint();
  }
  void stop() {
    active_ = false;
    animation_->stop();
    repaint();
  }
  // After an edit or a move: shown at once where it now stands.
  void moved() {
    if (editor_->hasFocus()) start();
    else repaint();
  }
  // Ends the editor's paint event.
  void paint() {
    painted_ = {};
    if (!shown()) return;
    QPainter p(canvas_);
    const QRectF box = box_();
    p.fillRect(box, Theme::of(editor_).scheme.primary);
    painted_ = box.toAlignedRect();
  }

 private:
  bool blinkShown() const {
    return active_ && (animation_->state() != QAbstractAnimation::Running ||
                       animation_->currentLoopTime() < animation_->duration() / 2);
  }
  void repaint() {
    lastBlinkShown_ = blinkShown();
    canvas_->update(painted_.united(box_().toAlignedRect()).adjusted(-1, -1, 1, 1));
  }
  QWidget* editor_;
  QWidget* canvas_;
  std::function<QRectF()> box_;
  std::function<bool()> editable_;
  QVariantAnimation* animation_;
  QRect painted_;
  bool active_ = false;
  bool lastBlinkShown_ = false;
};

// The kit editors' style: Qt's caret is hidden (the editors draw their
// own), and password characters are shown as "•".
class EditorStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QStyle* editorStyle() {
  static QStyle* style = [] {
    auto* s = new EditorStyle;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

}  // namespace text_caret

// ---- KitTextField ----

KitTextField::KitTextField(QWidget* parent) : QLineEdit(parent) {
  setStyle(text_caret::editorStyle());
  caret_ = new text_caret::Caret(this, this, [this] { return caretBox(); }, [this] { return !isReadOnly(); });
  connect(this, &QLineEdit::cursorPositionChanged, caret_, &text_caret::Caret::moved);
  connect(this, &QLineEdit::textChanged, caret_, &text_caret::Caret::moved);
}

KitTextField::~KitTextField() { delete caret_; }  // before QLineEdit goes: it reads the editor

QRectF KitTextField::caretBox() const {
  // QLineEdit's cursor rectangle starts 5 before the caret and is one
  // taller than the line.
  const QRect r = cursorRect();
  return {qreal(r.left() + 5), qreal(r.top()), text_caret::caretWidth(devicePixelRatioF()), qreal(r.height() - 1)};
}

QRectF KitTextField::caretRect() const { return caret_->rect(); }
QVariantAnimation* KitTextField::caretBlink() const { return caret_->animation(); }

void KitTextField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  caret_->paint();
}

void KitTextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  caret_->start();
}

void KitTextField::focusOutEvent(QFocusEvent* event) {
  caret_->stop();
  QLineEdit::focusOutEvent(event);
}

void KitTextField::setMaxGraphemes(int max) {
  max_ = max;
  delete validator();
  setValidator(max > 0 ? new GraphemeLimitValidator(max, this) : nullptr);
}

// ---- KitTextArea ----

KitTextArea::KitTextArea(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  // As tall as its lines: it never takes more height than they need.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  setCursorWidth(0);  // the area draws its own caret
  caret_ = new text_caret::Caret(this, viewport(), [this] { return caretBox(); }, [this] { return !isReadOnly(); });
  connect(document(), &QTextDocument::contentsChange, this, &KitTextArea::onContentsChange);
  // The height follows the wrapped lines (and the hint while empty).
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    const int lines = shownLines(width());
    if (lines == laidOutLines_) return;
    laidOutLines_ = lines;
    updateGeometry();
  });
  connect(this, &QPlainTextEdit::cursorPositionChanged, caret_, &text_caret::Caret::moved);
}

KitTextArea::~KitTextArea() { delete caret_; }  // before QPlainTextEdit goes: it reads the editor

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
  maxLines_ = std::max(0, maxLines);
  updateGeometry();
}

void KitTextArea::setHint(const QString& hint, int maxLines) {
  if (hint == hint_ && maxLines == hintMaxLines_) return;
  hint_ = hint;
  hintMaxLines_ = std::max(0, maxLines);
  updateGeometry();
  viewport()->update();
}

int KitTextArea::textWidth(int width) const {
  const QMargins m = contentsMargins();
  const QMargins pad = viewportMargins();
  return width - m.left() - m.right() - pad.left() - pad.right() - 2 * frameWidth() -
         int(std::ceil(2 * document()->documentMargin()));
}

QString KitTextArea::shownHint() const {
  int lines = hintMaxLines_;
  if (maxLines_ > 0) lines = lines > 0 ? std::min(lines, maxLines_) : maxLines_;
  return lines > 0 ? wrapped_text::clampLines(hint_, font(), textWidth(width()), lines) : hint_;
}

int KitTextArea::shownLines(int width) const {
  const int w = textWidth(width);
  const int cap = maxLines_ > 0 ? maxLines_ : INT_MAX;
  int lines;
  if (document()->isEmpty() && !hint_.isEmpty()) {
    lines = wrapped_text::lineCount(hint_, font(), w, QTextOption::WordWrap, cap);
    if (hintMaxLines_ > 0) lines = std::min(lines, hintMaxLines_);
  } else {
    lines = wrapped_text::lineCount(toPlainText(), font(), w, wordWrapMode(), cap);
  }
  return std::clamp(lines, minLines_, std::max(minLines_, cap));
}

void KitTextArea::setVerticalPadding(int top, int bottom) {
  setViewportMargins(0, top, 0, bottom);
  updateGeometry();
}

int KitTextArea::linesHeight(int lines) const {
  const QMargins m = contentsMargins();
  const QMargins pad = viewportMargins();
  return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + m.top() + m.bottom() +
         pad.top() + pad.bottom();
}

int KitTextArea::heightForWidth(int width) const { return linesHeight(shownLines(width)); }

QSize KitTextArea::sizeHint() const {
  // Once laid out, the height at the area's own width.
  const int w = QPlainTextEdit::sizeHint().width();
  return {w, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : w)};
}

QSize KitTextArea::minimumSizeHint() const { return {40, linesHeight(minLines_)}; }

void KitTextArea::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (event->size().width() == event->oldSize().width()) return;
  laidOutLines_ = shownLines(width());
  updateGeometry();
}

QRectF KitTextArea::caretBox() const {
  const QTextCursor cursor = textCursor();
  const QTextBlock block = cursor.block();
  const QTextLayout* layout = block.layout();
  const int at = cursor.position() - block.position();
  const QTextLine line = layout ? layout->lineForTextPosition(at) : QTextLine();
  const qreal width = text_caret::caretWidth(devicePixelRatioF());
  if (!line.isValid()) {
    // Not laid out yet (an empty area): the first line's start.
    const qreal margin = document()->documentMargin();
    return {margin, margin + contentOffset().y(), width, qreal(fontMetrics().height())};
  }
  const QPointF origin = blockBoundingGeometry(block).translated(contentOffset()).topLeft();
  return {origin.x() + line.cursorToX(at), origin.y() + line.y(), width, line.height()};
}

QRectF KitTextArea::caretRect() const { return caret_->rect(); }
QVariantAnimation* KitTextArea::caretBlink() const { return caret_->animation(); }

void KitTextArea::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (document()->isEmpty() && !hint_.isEmpty()) {
    QPainter p(viewport());
    const qreal margin = document()->documentMargin();
    p.setFont(font());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(QRectF(viewport()->rect()).adjusted(margin, margin + contentOffset().y(), -margin, 0),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shownHint());
  }
  caret_->paint();
}

void KitTextArea::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  caret_->start();
}

void KitTextArea::focusOutEvent(QFocusEvent* event) {
  caret_->stop();
  QPlainTextEdit::focusOutEvent(event);
}

}  // namespace kivo::ui
