#pragma once
// A text with every hit of a search query marked: bold, in the accent
// colour on a faint accent background. The query is taken literally and
// matched case-insensitively with Unicode case folding, left to right,
// without overlaps. The text wraps onto at most `lines` lines, the last one
// cut with an ellipsis, and reports its height for a width.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/theme/theme.h"

#include <QList>
#include <QString>
#include <utility>

class QTextLayout;

namespace kivo::search_highlight {
// The (start, length) spans of every literal, case-insensitive hit of
// `query` in `text`, in order; none for an empty query.
KIVO_APP_EXPORT QList<std::pair<qsizetype, qsizetype>> matches(const QString& text, const QString& query);
}  // namespace kivo::search_highlight

namespace kivo::ui {

class KIVO_APP_EXPORT SearchHighlight : public KitWidget {
  Q_OBJECT
 public:
  static constexpr double kMarkOpacity = 0.09;
  struct Params {
    QString text;
    QString query;
    TextStyle style;
    int lines = 1;
  };
  explicit SearchHighlight(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  // The hits as marked.
  QList<std::pair<qsizetype, qsizetype>> marks() const { return marks_; }
  // The text as laid out at the current width: the shown lines joined by
  // "\n", the last one elided when the text goes on.
  QString shownText() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  struct Laid;
  Laid layOut(int width) const;
  QFont font() const;
  Params params_;
  QList<std::pair<qsizetype, qsizetype>> marks_;
};

}  // namespace kivo::ui
