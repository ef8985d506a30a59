#pragma once
// The kit's text editors. Lengths count user-perceived characters
// (grapheme clusters), not UTF-16 units: a family emoji is one character.
//
// Both draw their own caret: 1.5 wide (see `caretWidth`) in the theme's
// primary colour, blinking at the platform's rate while focused (steady with
// reduced motion). Qt draws its caret in the text colour at a whole-pixel
// width, so the editors hide it and draw this one over the text.
#include "app_export.h"

#include <QLineEdit>
#include <QPlainTextEdit>

class QVariantAnimation;

namespace kivo::ui {

// Number of grapheme clusters in `text`.
KIVO_APP_EXPORT int graphemeCount(const QString& text);
// The first `count` grapheme clusters of `text`.
KIVO_APP_EXPORT QString graphemePrefix(const QString& text, int count);

namespace text_caret {
// The caret's width on a screen of `devicePixelRatio`: 1.5 rounded to whole
// device pixels (2 at 1x, 3 device pixels = exactly 1.5 at 2x), so the caret
// is crisp instead of a blurred half pixel.
KIVO_APP_EXPORT qreal caretWidth(qreal devicePixelRatio);
class Caret;
}  // namespace text_caret

// Single-line editor; plain text only.
class KIVO_APP_EXPORT KitTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit KitTextField(QWidget* parent = nullptr);
  ~KitTextField() override;
  // Typed or pasted text beyond `max` characters is cut off; 0 = no limit.
  void setMaxGraphemes(int max);
  int maxGraphemes() const { return max_; }

  // The caret as drawn; empty while none shows (no focus, read-only, or
  // the blink's hidden half).
  QRectF caretRect() const;
  QVariantAnimation* caretBlink() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QRectF caretBox() const;
  int max_ = 0;
  text_caret::Caret* caret_;
};

// Multi-line editor; plain text only, same limit rules. It grows with its
// wrapped lines between its line range, then scrolls; while empty it shows
// its hint wrapped onto at most `hintMaxLines` lines, the last elided.
class KIVO_APP_EXPORT KitTextArea : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit KitTextArea(QWidget* parent = nullptr);
  ~KitTextArea() override;
  void setMaxGraphemes(int max);
  int maxGraphemes() const { return max_; }
  // Lines shown before the area scrolls; it grows between the two (0 = no
  // upper limit).
  void setLineRange(int minLines, int maxLines);
  // Room above and below the text, outside the scrolling lines.
  void setVerticalPadding(int top, int bottom);
  // The hint shown while the area is empty; 0 lines = no limit.
  void setHint(const QString& hint, int maxLines);
  QString hint() const { return hint_; }
  // The hint as drawn at the area's width (lines joined by "\n").
  QString shownHint() const;
  // Lines the area shows when `width` wide.
  int shownLines(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QRectF caretRect() const;
  QVariantAnimation* caretBlink() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onContentsChange(int position, int removed, int added);
  int linesHeight(int lines) const;
  // The width the text wraps at when the area is `width` wide.
  int textWidth(int width) const;
  QRectF caretBox() const;
  int max_ = 0;
  int minLines_ = 1;
  int maxLines_ = 0;
  bool limiting_ = false;
  QString hint_;
  int hintMaxLines_ = 0;
  int laidOutLines_ = 0;
  text_caret::Caret* caret_;
};

}  // namespace kivo::ui
