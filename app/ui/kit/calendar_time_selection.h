#pragma once
// Picking a time range for a new event on one day column of the calendar's
// time grid (24 hour rows of 52 pixels, drawn by the caller): a tap picks
// one hour, a drag (a long press and move on narrow layouts) picks any range
// in quarter hours, shown as a "New event" box while the pointer moves.
//
// The range is handed over as wall-clock times of the day in the day's time
// zone (24:00 is the next day's 00:00), so days with a clock change get the
// times their grid rows show.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class KIVO_APP_EXPORT CalendarTimeSelection : public KitWidget {
  Q_OBJECT
 public:
  static constexpr qreal kHourHeight = 52;
  static constexpr int kStepMinutes = 15;
  static constexpr int kLastStart = 1425;  // 23:45
  static constexpr int kLastEnd = 1440;    // 24:00
  static constexpr std::chrono::milliseconds kLongPress{500};

  struct Params {
    QDateTime day;  // the day shown: its date and its time zone are used
    QWidget* child = nullptr;  // the day column (owned)
    bool enabled = true;       // false: only the child, every press goes through
    std::function<void(const QDateTime& start, const QDateTime& end)> onSelected;
  };
  explicit CalendarTimeSelection(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The one-hour pick of a tap at `y`: start and end minutes after midnight.
  static std::pair<int, int> tapRange(qreal y);
  // The range between two positions, in quarter hours, never empty.
  static std::pair<int, int> dragRange(qreal anchorY, qreal currentY);
  // The wall-clock time `minutes` after the start of `day`'s date, in
  // `day`'s time zone; 1440 is the next day's 00:00.
  static QDateTime wallClock(const QDateTime& day, int minutes);

  // The range of the selection in progress (none when there is none).
  std::optional<std::pair<int, int>> selection() const;
  // The "New event" box of the selection in progress (empty when none).
  QRectF selectionBox() const;
  // Drops the selection in progress without calling back.
  void cancel();

  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void startSelection(qreal y);
  void moveSelection(qreal y);
  void finish();
  void pick(int startMinutes, int endMinutes);
  void resetGesture();

  Params params_;
  Clock* clock_;
  QPointer<QWidget> child_;
  QWidget* layer_;  // draws the box; lets pointer events through
  QPointer<Timer> longPress_;
  // Gesture state.
  std::optional<qreal> downY_;
  std::optional<qreal> anchorY_;
  std::optional<qreal> currentY_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool longPressed_ = false;
  bool moved_ = false;  // moved beyond the slop before anything was recognised
  QPointF pressAt_;
};

}  // namespace kivo::ui
