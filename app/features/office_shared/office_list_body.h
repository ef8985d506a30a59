#pragma once
// The body that frames an office page's content: a leading OfficeHeading
// (when the first child is one) above one column of the other children.
// Tables and pagers sit edge to edge; every other child gets 16 at the
// sides, 12 above when it comes first and 16 below when it comes last. On
// the desktop layout the column is a card in the kit's page body; on narrow
// layouts a flat card in a scrolling list on the surface colour, which
// pulled down at its top runs `onRefresh` under a refresh indicator.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QScrollArea;

namespace kivo::ui {
class KivoPullRefresh;
}

namespace kivo::office_shared {

class OfficeHeading;

class KIVO_APP_EXPORT OfficeListBody : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<QWidget*> children;  // owned by the body, in order
    std::function<QCoro::Task<>()> onRefresh;
  };
  explicit OfficeListBody(Params params, QWidget* parent = nullptr);
  ~OfficeListBody() override;
  const Params& params() const { return params_; }

  // The first child when it is an OfficeHeading, shown above the content.
  OfficeHeading* leadingHeading() const { return heading_; }
  // The column of the other children, each in its padding wrapper.
  QWidget* column() const { return column_; }
  // The wrapper that places `child` in the column (the child itself for a
  // table or a pager).
  QWidget* placeOf(QWidget* child) const;
  // The scrolling list of the narrow layout (none on the desktop layout).
  QScrollArea* list() const { return list_; }
  bool refreshing() const;
  // Runs `onRefresh` as a pull would; nothing while one runs or without it.
  void refresh();

 protected:
  void environmentChanged() override;

 private:
  void build();
  Params params_;
  OfficeHeading* heading_ = nullptr;
  QWidget* column_ = nullptr;
  QWidget* frame_ = nullptr;  // the card or the scrolling list
  QScrollArea* list_ = nullptr;
  ui::KivoPullRefresh* pull_ = nullptr;  // around the list of the narrow layout
  bool desktop_ = false;
  bool built_ = false;
};

}  // namespace kivo::office_shared
