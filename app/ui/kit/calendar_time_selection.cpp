#include "ui/kit/calendar_time_selection.h"

#include "core/i18n/text.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <cmath>
#include <kivo/clock.h>

namespace kivo::ui {

namespace {

constexpr QRgb kCalendarSelectionAccent = 0xFFC15B47;

qreal calendarQuarters(qreal y) { return y / CalendarTimeSelection::kHourHeight * 60.0 / 15.0; }

// Draws the box of the selection in progress over the column.
class CalendarSelectionLayer final : public QWidget {
 public:
  explicit CalendarSelectionLayer(CalendarTimeSelection* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QRectF box = owner_->selectionBox();
    if (box.isEmpty()) return;
    QPainter p(this);
    const QColor accent = QColor::fromRgba(kCalendarSelectionAccent);
    QColor fill = accent;
    fill.setAlphaF(0.15f);
    p.fillRect(box, fill);
    p.setPen(QPen(accent, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(Theme::font(11));
    const QRectF text = box.adjusted(6, 2, -6, -2);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               p.fontMetrics().elidedText(i18n::text(QStringLiteral("calendar.newEvent")), Qt::ElideRight,
                                          int(text.width())));
  }

 private:
  CalendarTimeSelection* owner_;
};

}  // namespace

CalendarTimeSelection::CalendarTimeSelection(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), clock_(clock ? clock : Clock::instance()) {
  layer_ = new CalendarSelectionLayer(this);
  longPress_ = clock_->createTimer(this);
  connect(longPress_, &Timer::timeout, this, [this] {
    if (!pressed_ || moved_ || !params_.enabled) return;
    longPressed_ = true;
    startSelection(pressAt_.y());
  });
  setParams(params);
  refreshEnvironment(true);
}

void CalendarTimeSelection::setParams(const Params& params) {
  if (params_.child && params_.child != params.child) delete params_.child;
  params_ = params;
  if (child_ != params_.child) {
    child_ = params_.child;
    if (child_) {
      child_->setParent(this);
      child_->setGeometry(rect());
      child_->show();
    }
  }
  layer_->raise();
  if (!params_.enabled) cancel();
  updateGeometry();
}

QSize CalendarTimeSelection::sizeHint() const {
  const QSize c = child_ ? child_->sizeHint() : QSize();
  return {std::max(c.width(), 100), int(24 * kHourHeight)};
}

void CalendarTimeSelection::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
  layer_->setGeometry(rect());
}

void CalendarTimeSelection::environmentChanged() { layer_->update(); }

std::pair<int, int> CalendarTimeSelection::tapRange(qreal y) {
  const int slot = std::clamp(int(std::floor(calendarQuarters(y))) * kStepMinutes, 0, kLastStart);
  return {slot, std::clamp(slot + 60, 0, kLastEnd)};
}

std::pair<int, int> CalendarTimeSelection::dragRange(qreal anchorY, qreal currentY) {
  // Nearest quarter hour, halves away from zero.
  const int a = std::clamp(int(std::round(calendarQuarters(anchorY))) * kStepMinutes, 0, kLastStart);
  const int b = std::clamp(int(std::round(calendarQuarters(currentY))) * kStepMinutes, 0, kLastEnd);
  const int start = std::min(a, b);
  int end = std::max(a, b);
  if (end == start) end = start + kStepMinutes;
  return {start, end};
}

QDateTime CalendarTimeSelection::wallClock(const QDateTime& day, int minutes) {
  QDate date = day.date();
  if (minutes >= 24 * 60) {
    date = date.addDays(minutes / (24 * 60));
    minutes %= 24 * 60;
  }
  const QTime time(minutes / 60, minutes % 60);
  QDateTime result;
  switch (day.timeSpec()) {
    case Qt::TimeZone:
      result = QDateTime(date, time, day.timeZone());
      break;
    case Qt::UTC:
      return QDateTime(date, time, Qt::UTC);
    case Qt::OffsetFromUTC:
      return QDateTime(date, time, Qt::OffsetFromUTC, day.offsetFromUtc());
    case Qt::LocalTime:
    default:
      result = QDateTime(date, time, Qt::LocalTime);
      break;
  }
  if (result.isValid()) return result;
  // A time the clocks skip (the hour lost when summer time starts): read it
  // with the offset in force before the change, which moves it forward by
  // the gap (02:15 becomes 03:15).
  const QDateTime dayBefore(date.addDays(-1), time, Qt::UTC);
  const int before = day.timeSpec() == Qt::TimeZone ? day.timeZone().offsetFromUtc(dayBefore)
                                                    : dayBefore.toLocalTime().offsetFromUtc();
  const QDateTime instant = QDateTime(date, time, Qt::UTC).addSecs(-before);
  return day.timeSpec() == Qt::TimeZone ? instant.toTimeZone(day.timeZone()) : instant.toLocalTime();
}

std::optional<std::pair<int, int>> CalendarTimeSelection::selection() const {
  if (!anchorY_ || !currentY_) return std::nullopt;
  return dragRange(*anchorY_, *currentY_);
}

QRectF CalendarTimeSelection::selectionBox() const {
  const auto range = selection();
  if (!range) return {};
  const qreal top = range->first / 60.0 * kHourHeight;
  const qreal height = (range->second - range->first) / 60.0 * kHourHeight;
  return {0, top, qreal(width()), height};
}

void CalendarTimeSelection::startSelection(qreal y) {
  anchorY_ = y;
  currentY_ = y;
  layer_->update();
}

void CalendarTimeSelection::moveSelection(qreal y) {
  if (!anchorY_) return;
  currentY_ = y;
  layer_->update();
}

void CalendarTimeSelection::finish() {
  const auto range = selection();
  if (!range) return;
  anchorY_.reset();
  currentY_.reset();
  layer_->update();
  pick(range->first, range->second);
}

void CalendarTimeSelection::pick(int startMinutes, int endMinutes) {
  const QDateTime start = wallClock(params_.day, startMinutes);
  QDateTime end = wallClock(params_.day, endMinutes);
  // A start inside a skipped hour moves forward with the clock; the range
  // keeps its length rather than collapsing.
  if (!(end > start)) end = start.addSecs(qint64(endMinutes - startMinutes) * 60);
  if (params_.onSelected) params_.onSelected(start, end);
}

void CalendarTimeSelection::cancel() {
  longPress_->stop();
  pressed_ = dragging_ = longPressed_ = moved_ = false;
  const bool had = anchorY_.has_value();
  anchorY_.reset();
  currentY_.reset();
  if (had) layer_->update();
}

void CalendarTimeSelection::resetGesture() {
  longPress_->stop();
  pressed_ = dragging_ = longPressed_ = moved_ = false;
}

void CalendarTimeSelection::mousePressEvent(QMouseEvent* event) {
  if (!params_.enabled) return event->ignore();
  if (event->button() != Qt::LeftButton) {
    // Another button while a gesture runs: that gesture is off.
    if (pressed_) cancel();
    return event->ignore();
  }
  event->accept();
  pressed_ = true;
  dragging_ = longPressed_ = moved_ = false;
  pressAt_ = event->position();
  if (desktopLayout())
    downY_ = pressAt_.y();
  else
    longPress_->start(kLongPress);
}

void CalendarTimeSelection::mouseMoveEvent(QMouseEvent* event) {
  if (!params_.enabled || !pressed_) return event->ignore();
  event->accept();
  const QPointF at = event->position();
  const bool beyondSlop = (at - pressAt_).manhattanLength() >= QApplication::startDragDistance();
  if (desktopLayout()) {
    if (!dragging_ && beyondSlop) {
      dragging_ = true;
      startSelection(downY_.value_or(at.y()));
      moveSelection(at.y());
    } else if (dragging_) {
      moveSelection(at.y());
    }
    return;
  }
  if (longPressed_) {
    moveSelection(at.y());
  } else if (beyondSlop) {
    moved_ = true;  // neither a tap nor a long press any more
    longPress_->stop();
  }
}

void CalendarTimeSelection::mouseReleaseEvent(QMouseEvent* event) {
  if (!params_.enabled || !pressed_ || event->button() != Qt::LeftButton) return event->ignore();
  event->accept();
  const bool drag = dragging_ || longPressed_;
  const bool tap = !drag && !moved_;
  resetGesture();
  if (drag) {
    finish();
  } else if (tap) {
    const auto [start, end] = tapRange(event->position().y());
    pick(start, end);
  }
}

void CalendarTimeSelection::hideEvent(QHideEvent* event) {
  cancel();
  KitWidget::hideEvent(event);
}

bool CalendarTimeSelection::event(QEvent* e) {
  // The pointer taken away (a popup, another window) ends the gesture.
  if ((e->type() == QEvent::WindowDeactivate || e->type() == QEvent::UngrabMouse) && pressed_) cancel();
  return KitWidget::event(e);
}

}  // namespace kivo::ui
