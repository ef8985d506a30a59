#pragma once
// The kit's text label: always plain text (server, file and user texts are
// never interpreted as markup), styled from a theme text style.
//
// A word-wrapped label always reports height-for-width (whatever size policy
// a caller sets) and measures itself at the width it is placed at: no wider
// than its maximum width, and within `maxLines` lines when set.
#include "app_export.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QTextOption>
#include <climits>

namespace kivo::ui {

class KIVO_APP_EXPORT Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(const QString& text = {}, QWidget* parent = nullptr);
  // Font size and weight of `style`, in `color` (the style's colour when invalid).
  void setTextStyle(const TextStyle& style, const QColor& color = {});
  void setTextColor(const QColor& color);
  // Elides to one line instead of wrapping.
  void setElideMode(Qt::TextElideMode mode);
  // Word-wraps onto at most `lines` lines, the last one elided; 0 = no limit.
  void setMaxLines(int lines);
  int maxLines() const { return maxLines_; }
  void setText(const QString& text);
  QString fullText() const { return text_; }

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  // An eliding label asks for its whole text's width, whatever it shows now.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void updateShown();
  // The width the text gets when the label is `width` wide.
  int textWidth(int width) const;
  QString shownFor(int width) const;
  int measureHeight(int width) const;
  QString text_;
  Qt::TextElideMode elide_ = Qt::ElideNone;
  int maxLines_ = 0;
  // Layouts ask the same widths many times while they settle; shaping the
  // text again each time dominated laying out a screen. The entries carry
  // everything the height depends on, so none can go stale.
  struct MeasuredHeight {
    int width = -1;
    int height = 0;
    QString text;
    QFont font;
    QMargins margins;
    int margin = 0;
    int indent = -1;
    int maxLines = 0;
    bool wrap = false;
  };
  mutable MeasuredHeight measured_[2];
  mutable int nextMeasured_ = 0;
};

namespace wrapped_text {
// `text` word-wrapped to `width` in `font` and cut to `maxLines` lines, the
// last one elided; the kept lines are joined by "\n".
KIVO_APP_EXPORT QString clampLines(const QString& text, const QFont& font, int width, int maxLines);
// The lines `text` takes wrapped to `width` in `font` ("\n" starts a new
// line; an empty text takes one), counting no further than `cap`.
KIVO_APP_EXPORT int lineCount(const QString& text, const QFont& font, int width,
                              QTextOption::WrapMode mode = QTextOption::WordWrap, int cap = INT_MAX);
}  // namespace wrapped_text

}  // namespace kivo::ui
