#pragma once
// SyntaxText: code shown as selectable, highlighted plain text (read-only,
// with the standard selection menu), in "Google Sans Code" at 12 in the
// desktop layout and 15 otherwise, line height 1.5, never wrapped. The
// colours follow the brightness of the theme where the view stands: the
// spans are computed once per code, language and brightness (off the UI
// thread for large code) and again when the theme switches.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/text/syntax_text.h"

class QTextEdit;

namespace kivo {

namespace syntax_text {
class CodeSpansComputer;
}

class KIVO_APP_EXPORT SyntaxText : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString code;
    QString language;  // may be empty
  };

  explicit SyntaxText(Params params, QWidget* parent = nullptr);
  SyntaxText(const QString& code, const QString& language, QWidget* parent = nullptr);
  ~SyntaxText() override;

  const Params& params() const { return params_; }
  void setParams(const Params& params);
  QString code() const { return params_.code; }
  QString language() const { return params_.language; }

  // The brightness the spans were last asked for.
  syntax_text::Brightness brightness() const { return brightness_; }
  // The text view inside (selection, scrolling, the document).
  QTextEdit* editor() const { return editor_; }
  // The code's font (family, pixel size) as shown now.
  QFont codeFont() const;

  // The spans shown now (plain while a worker computes them).
  const syntax_text::CodeSpans& spans() const;
  // True while a worker computes the spans asked for last.
  bool spansPending() const;
  // The format shown for the character at `pos` of the code.
  QTextCharFormat formatAt(qsizetype pos) const;
  // Height that shows every line at the current width (with the horizontal
  // scroll bar when lines are wider than the view).
  int contentHeight() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 Q_SIGNALS:
  // contentHeight() may have changed (other code, font or width).
  void contentHeightChanged();

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Highlighter;
  void applyFont();
  void applyColours();
  void refreshSpans();
  bool needsHorizontalScrollBar(int width) const;

  Params params_;
  syntax_text::Brightness brightness_ = syntax_text::Brightness::Light;
  int fontSize_ = 0;
  QTextEdit* editor_;
  syntax_text::CodeSpansComputer* computer_;
  Highlighter* highlighter_;
  int lastContentHeight_ = -1;
};

}  // namespace kivo
