#pragma once
// CodeBlock: code in a framed block (radius 4, 1 px border in the theme's
// outline-variant colour, its own light or dark background) with a header
// (the language as given, or "Code") and a copy button, above the
// highlighted code in an area at most 300 px high that scrolls both ways.
// Copying puts the code on the clipboard as plain text; the button then
// reads "Copied" until the block is given different code.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

namespace kivo {

namespace ui {
class KitDivider;
class Label;
}  // namespace ui

class SyntaxText;

// The header's copy action: a text button with a glyph whose label has the
// size of the header's language label.
class KIVO_APP_EXPORT CodeBlockCopyButton : public ui::KitControl {
  Q_OBJECT
 public:
  explicit CodeBlockCopyButton(QWidget* parent = nullptr);

  // The glyph (by icon name), the label and their sizes.
  void setContent(const QString& glyph, const QString& label, qreal textSize, qreal glyphSize);
  QString glyph() const { return glyph_; }
  qreal textSize() const { return textSize_; }
  qreal glyphSize() const { return glyphSize_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString glyph_;
  qreal textSize_ = 10;
  qreal glyphSize_ = 12;
};

class KIVO_APP_EXPORT CodeBlock : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString code;
    QString language;  // as given; may be empty
  };

  // The body never grows past this height; it scrolls instead.
  static constexpr int kMaxBodyHeight = 300;

  explicit CodeBlock(Params params, QWidget* parent = nullptr);
  CodeBlock(const QString& code, const QString& language, QWidget* parent = nullptr);

  const Params& params() const { return params_; }
  // Other code clears `copied`; the same code keeps it.
  void setParams(const Params& params);
  QString code() const { return params_.code; }
  QString language() const { return params_.language; }
  bool copied() const { return copied_; }

  ui::Label* languageLabel() const { return label_; }
  CodeBlockCopyButton* copyButton() const { return copyButton_; }
  SyntaxText* syntaxText() const { return text_; }

  // Copies the code (the copy button's action).
  void copy();

  // The block's background: 0xFFF6F8FA in light mode, 0xFF161B22 in dark.
  QRgb background() const;
  // The border: the theme's outline-variant colour.
  QColor borderColor() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void updateHeader();
  void updateBodyHeight();

  Params params_;
  bool copied_ = false;
  ui::Label* label_;
  CodeBlockCopyButton* copyButton_;
  ui::KitDivider* divider_;
  SyntaxText* text_;
};

}  // namespace kivo
