#pragma once
// The scrolling body of the kit's list pages. A page hands it its content
// in reading order (a heading, loose filter controls, list rows, cards and
// other views). On a window at least 640 wide it is a padded column of the
// children as given. On a narrower window it reshapes them into the phone
// form: consecutive list rows are grouped into rounded row cards (a row
// whose trailing controls would not fit gets them on a line below), the
// loose controls in front of the list are gathered into a filter wrap, and
// an unstyled heading steps aside while the shell's bar shows the same title.
#include "app_export.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/kit_widget.h"

#include <QMargins>
#include <QPointer>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace kivo::ui {

class KitListTile;
class KivoCard;
class ShellUniqueTitle;

// The page list's card of grouped rows: rounded, outlined, rows stacked at
// full width with indented dividers between them.
class KIVO_APP_EXPORT RowCard : public KitWidget {
  Q_OBJECT
 public:
  explicit RowCard(QList<QWidget*> rows, QWidget* parent = nullptr);
  ~RowCard() override;
  const QList<QWidget*>& rows() const { return rows_; }
  // What each row is shown as: the row itself, or the stack of a rebuilt
  // tile over its trailing controls.
  const QList<QWidget*>& views() const { return views_; }
  // Gives the rows back as they came (trailing controls back in their tiles).
  QList<QWidget*> takeRows();
  // True when a plain tile's trailing row or wrap holds more than two items,
  // or a labelled button: it is then shown with them on a line below.
  static bool needsFit(QWidget* row);

 protected:
  void environmentChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* fit(QWidget* row);
  class Frame;
  QList<QWidget*> rows_;
  QList<QWidget*> views_;
  QWidget* frame_;
  QWidget* inner_;
  struct Fitted {
    QPointer<KitListTile> tile;
    QPointer<QWidget> trailing;
  };
  QList<Fitted> fitted_;
  LayoutLoans loans_;
};

class KIVO_APP_EXPORT KivoPageList : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<QWidget*> children;  // owned by the page list
    QMargins padding;          // wide form; the narrow form pads 16
  };
  explicit KivoPageList(Params params, QWidget* parent = nullptr);
  ~KivoPageList() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // A list tile (any variant), an expansion tile, or a card holding a plain tile.
  static bool row(QWidget* view);
  // A filter control: its filter kind is not a field, or it is a select, a
  // picker field, an input or a text field.
  static bool control(QWidget* view);
  // A control that is not a field whose key ends in "-create", "-new" or "-add".
  static bool pageAdd(QWidget* view);

  bool isNarrow() const { return narrow_; }
  // The views of the current form in order: children, and in the narrow
  // form filter wraps, row cards and unique titles standing for them.
  QList<QWidget*> output() const { return output_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* content() const { return content_; }

 protected:
  void environmentChanged() override;

 private:
  void arrange(bool force);
  void dismantle();
  void buildNarrow();
  Params params_;
  bool built_ = false;
  bool narrow_ = false;
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* column_;
  QList<QWidget*> output_;
  QList<QWidget*> holders_;  // made by the narrow form (wrappers, cards, titles)
  QList<KivoFilterWrap*> wraps_;
  QList<KivoFilterWrap*> spareWraps_;  // kept so that their state survives a rebuild
  QList<RowCard*> rowCards_;
  QList<ShellUniqueTitle*> titles_;
  struct CardTile {
    QPointer<KivoCard> card;
    QPointer<QWidget> tile;
  };
  QList<CardTile> cardTiles_;
};

namespace page_list {
// Puts `next` where `current` stands in `column` (appended with `stretch`
// when there is none yet) and returns it. A page that rebuilds its list
// swaps the whole list in one step: the old one is hidden at once, so it is
// never painted or hit again, and deleted after the current event, whose
// sender may be one of its children.
KIVO_APP_EXPORT KivoPageList* replace(QBoxLayout* column, KivoPageList* current, KivoPageList* next, int stretch = 1);
}  // namespace page_list

}  // namespace kivo::ui
