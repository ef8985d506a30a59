#pragma once
// SyntaxText: code shown as selectable, highlighted plain text (read-only,
// with the standard selection menu), in "Google Sans Code" at 12 (desktop
// layout) or 15, line height 1.5, never wrapped. The spans are computed once
// per code, language and brightness (off the UI thread for large code); a
// change of brightness recolours the code.
#include "app_export.h"
#include "ui/syntax_text.h"

#include <QTextEdit>

namespace kivo {

namespace syntax_text {
class CodeSpansComputer;
}

class KIVO_APP_EXPORT SyntaxText : public QTextEdit {
  Q_OBJECT
 public:
  explicit SyntaxText(const QString& code = QString(), const QString& language = QString(),
                      QWidget* parent = nullptr);
  ~SyntaxText() override;

  QString code() const { return code_; }
  QString language() const { return language_; }
  syntax_text::Brightness brightness() const { return brightness_; }

  void setCode(const QString& code);
  void setLanguage(const QString& language);
  // The theme's brightness; switching it recolours the code.
  void setBrightness(syntax_text::Brightness brightness);
  // The desktop layout (the default on desktop platforms) uses the smaller font.
  void setDesktopLayout(bool desktop);

  // The spans shown now (plain while a worker computes them).
  const syntax_text::CodeSpans& spans() const;
  // The format shown for the character at `pos` of the code.
  QTextCharFormat formatAt(qsizetype pos) const;
  // Height that shows every line.
  int contentHeight() const;

 private:
  class Highlighter;
  void refresh();
  void applyFont();

  QString code_;
  QString language_;
  syntax_text::Brightness brightness_ = syntax_text::Brightness::Light;
  bool desktop_ = true;
  syntax_text::CodeSpansComputer* computer_;
  Highlighter* highlighter_;
};

}  // namespace kivo
