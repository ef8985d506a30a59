#pragma once
// CodeBlock: code in a framed block (radius 4, 1 px border, its own light or
// dark background) with a header (the language as given, or "Code") and a
// copy button, above the highlighted code in an area at most 300 px high
// that scrolls both ways. Copying puts the code on the clipboard as plain
// text; the button then reads "Copied" until the block gets different code.
#include "app_export.h"
#include "ui/syntax_text.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace kivo {

class SyntaxText;

class KIVO_APP_EXPORT CodeBlock : public QFrame {
  Q_OBJECT
 public:
  explicit CodeBlock(const QString& code = QString(), const QString& language = QString(),
                     QWidget* parent = nullptr);

  QString code() const { return code_; }
  QString language() const { return language_; }
  bool copied() const { return copied_; }

  // Different code clears `copied`; the same code keeps it.
  void setCode(const QString& code);
  void setLanguage(const QString& language);
  void setBrightness(syntax_text::Brightness brightness);
  void setDesktopLayout(bool desktop);

  // The language text of a "pre" element's first child's "class" attribute:
  // the attribute with its first "language-" removed ("" without one).
  static QString languageFromClass(const QString& classAttribute);

  QLabel* languageLabel() const { return label_; }
  QToolButton* copyButton() const { return copyButton_; }
  SyntaxText* syntaxText() const { return text_; }

  // Copies the code (the copy button's action).
  void copy();

  // The block's background: 0xFFF6F8FA in light mode, 0xFF161B22 in dark.
  QRgb background() const;

 private:
  void updateHeader();
  void updateColours();
  void updateBodyHeight();

  QString code_;
  QString language_;
  syntax_text::Brightness brightness_ = syntax_text::Brightness::Light;
  bool desktop_ = true;
  bool copied_ = false;
  QLabel* label_;
  QToolButton* copyButton_;
  QFrame* divider_;
  SyntaxText* text_;
};

}  // namespace kivo
