#pragma once
// The week and day views of the calendar page: a time grid of 52 px an
// hour with one column per day, a row of all-day events, timed events side
// by side where they overlap, and the now line. Dragging over empty time
// picks a range for a new event (the kit's CalendarTimeSelection, one per
// day column); dragging an event moves it, within the window (mouse press,
// moves and release on the grid), and saves its new start at once. While a
// dragged chip's pointer rests in the band along the top or bottom edge of
// the hours, the hours scroll at a steady pace on the page's clock (until
// an end, the pointer leaving the band, or the drag ending), and the copy
// and its drop follow the scrolled hours.
//
// Chips are painted by their day column (no widget per event) and
// hit-tested for taps, tooltips, the cursor and drags.
#include "app_export.h"
#include "core/calendar/calendar_layout.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QRectF>
#include <chrono>
#include <memory>
#include <optional>

class QScrollArea;

namespace kivo {
class CalendarScreenState;
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {
class CalendarTimeSelection;
}

namespace kivo::features {

// The line that marks the present moment over the days of a time grid; it
// takes no pointer events. It reads the clock when shown, at the next whole
// minute and then every 60 s.
class KIVO_APP_EXPORT CalendarNowLine : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QDate firstDay;
    int days = 7;
    int gutter = calendar::kGutterWidth;
    qreal hourHeight = calendar::kHourHeight;
    Clock* clock = nullptr;
  };
  explicit CalendarNowLine(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);

  // The local time the line stands at.
  QDateTime shownTime() const { return shown_; }
  // The column of today, none when the grid's days do not hold it.
  std::optional<int> todayIndex() const;
  qreal lineY() const;
  // Today's bar ("calendar-now-today") and the time label, in the line's
  // coordinates; empty without today.
  QRectF todayBar() const;
  QRectF labelBox() const;
  bool ticking() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void readClock();
  qreal columnWidth() const;

  Params params_;
  Clock* clock_;
  Timer* timer_;
  QDateTime shown_;
};

class KIVO_APP_EXPORT CalendarTimeGrid : public ui::KitWidget {
  Q_OBJECT
 public:
  // Auto-scroll while dragging: the band along the hours' top and bottom
  // edges, and the pace (a step every tick: 200 px a second).
  static constexpr int kAutoScrollBand = 40;
  static constexpr int kAutoScrollStep = 4;
  static constexpr std::chrono::milliseconds kAutoScrollTick{20};

  explicit CalendarTimeGrid(CalendarScreenState* state, QWidget* parent = nullptr);
  ~CalendarTimeGrid() override;

  CalendarScreenState* state() const;
  int dayCount() const;
  QDate day(int index) const;
  // The day's time selection ("calendar-time-" + the day's ISO date) and
  // the painted column inside it, which draws the hour cells and the chips.
  ui::CalendarTimeSelection* timeSelection(int index) const;
  QWidget* dayColumn(int index) const;
  QWidget* header() const;
  QWidget* allDayRow() const;
  // Boxes of an event's chip, by its key: in its day column, or in the
  // all-day row; none when it is not shown there.
  std::optional<QRectF> eventBox(int day, const QString& key) const;
  std::optional<QRectF> allDayBox(int day, const QString& key) const;
  // The vertical scroll of the hours and the sideways scroll of the grid.
  QScrollArea* body() const;
  QScrollArea* sideways() const;
  CalendarNowLine* nowLine() const;
  // A move in progress: the copy under the pointer, in the body's
  // coordinates (empty when nothing is dragged).
  bool dragging() const;
  QRectF dragCopy() const;
  // The hours scroll by themselves under a dragged chip: -1 up, 1 down, 0 not.
  int autoScrolling() const;

  // Lays out the state's events again (the state's `changed` does it).
  void rebuild();

  struct Impl;

 protected:
  void environmentChanged() override;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace kivo::features
