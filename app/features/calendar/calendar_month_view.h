#pragma once
// The month view of the calendar page. On an area 600 px wide or more: six
// weeks of day cells, Monday first, each listing as many event chips as fit
// and a "more" link that counts the rest (painted, hit-tested). Narrower: a
// compact month of day buttons with coloured dots, above the selected day's
// events as agenda rows.
#include "app_export.h"
#include "core/calendar/calendar_layout.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <optional>

class QScrollArea;
class QStackedLayout;

namespace kivo {
class CalendarScreenState;
}
namespace kivo::ui {
class EmptyState;
class KitIconButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class CalendarAgendaList;

class KIVO_APP_EXPORT CalendarMonthView : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit CalendarMonthView(CalendarScreenState* state, QWidget* parent = nullptr);
  ~CalendarMonthView() override;

  CalendarScreenState* state() const { return state_; }
  // The first day of the six weeks shown.
  QDate firstDay() const { return first_; }
  // The compact month is shown (the area is narrower than 600 px).
  bool narrow() const;

  // ---- The wide grid (coordinates of `grid()`) ----
  QWidget* grid() const { return grid_; }
  int cellHeight() const { return cellHeight_; }
  QRectF cellBox(QDate day) const;
  calendar::CellFit cellFit(QDate day) const;
  // The box of the day's n-th chip, and of its "more" link.
  std::optional<QRectF> chipBox(QDate day, int n) const;
  std::optional<QRectF> moreBox(QDate day) const;

  // ---- The compact month ----
  QWidget* compactDay(QDate day) const;
  ui::KitIconButton* compactAdd() const { return compactAdd_; }
  CalendarAgendaList* compactList() const { return compactList_; }
  ui::EmptyState* compactEmpty() const { return compactEmpty_; }

  void rebuild();

  struct Cell;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void environmentChanged() override;

 private:
  void tapCompact(QDate day);

  QPointer<CalendarScreenState> state_;
  calendar::CalendarDayIndexCache index_;
  QDate first_;
  int cellHeight_ = 110;
  QStackedLayout* stack_ = nullptr;
  QScrollArea* wide_ = nullptr;
  QWidget* grid_ = nullptr;
  QScrollArea* compact_ = nullptr;
  QWidget* compactGrid_ = nullptr;
  QList<QWidget*> compactDays_;
  ui::Label* compactTitle_ = nullptr;
  ui::KitIconButton* compactAdd_ = nullptr;
  ui::EmptyState* compactEmpty_ = nullptr;
  CalendarAgendaList* compactList_ = nullptr;
};

}  // namespace kivo::features
