#include "features/calendar/calendar_time_grid.h"

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "features/calendar/calendar_accessible.h"
#include "features/calendar/calendar_chip.h"
#include "ui/kit/calendar_time_selection.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <kivo/clock.h>

namespace kivo::features {

namespace time_grid_detail {

constexpr int kHeaderHeight = 32;
constexpr int kAllDayPadding = 4;
constexpr int kAllDayGap = 2;
constexpr int kAllDayMaxHeight = 4 * (int(calendar_chip::kHeight) + kAllDayGap) + 2 * kAllDayPadding;
constexpr int kDividerHeight = 8;

QColor withAlpha(QColor c, qreal alpha) {
  c.setAlphaF(float(c.alphaF() * alpha));
  return c;
}

// One timed event placed in its day column.
struct PlacedEvent {
  int event = -1;  // index into the events
  calendar::WallSpan span;
  calendar::OverlapSlot slot;
  calendar_chip::Look look;
  QString key;
  bool movable = false;
};

// One all-day chip.
struct AllDayEvent {
  int event = -1;
  calendar_chip::Look look;
  QString key;
};

struct DayData {
  QDate date;
  QList<PlacedEvent> timed;
  QList<AllDayEvent> allDay;
};

class DayColumn;

}  // namespace time_grid_detail

struct CalendarTimeGrid::Impl {
  using PlacedEvent = time_grid_detail::PlacedEvent;
  using AllDayEvent = time_grid_detail::AllDayEvent;
  using DayData = time_grid_detail::DayData;
  using DayColumn = time_grid_detail::DayColumn;

  CalendarTimeGrid* q = nullptr;
  QPointer<CalendarScreenState> state;
  Clock* clock = nullptr;

  // The laid-out data.
  calendar::CalendarDayIndexCache indexCache;
  QList<QCborMap> events;  // the indexed events
  QList<DayData> days;
  quint64 generation = 0;  // counts layouts (assistive technology reads again)

  // Widgets.
  QScrollArea* sideways = nullptr;
  QWidget* content = nullptr;
  QWidget* header = nullptr;
  QScrollArea* allDayScroll = nullptr;
  QWidget* allDay = nullptr;
  QScrollArea* body = nullptr;
  QWidget* bodyWidget = nullptr;
  CalendarNowLine* nowLine = nullptr;
  QWidget* dragLayer = nullptr;
  QList<ui::CalendarTimeSelection*> selections;
  QList<DayColumn*> columns;
  bool applyingScroll = false;

  // A press on a chip and the drag it may become.
  struct Drag {
    int column = -1;
    QCborMap event;
    QString key;
    bool movable = false;
    QPointF pressAt;  // in the column
    QPointF grab;     // the pressed point within the chip
    QSizeF size;
    QPointF pointer;  // in the body
    bool active = false;
    bool moved = false;  // moved before a long press: neither a tap nor a drag
  };
  std::optional<Drag> drag;
  Timer* longPress = nullptr;
  Timer* autoScroll = nullptr;
  int scrollDirection = 0;  // -1 up, 1 down, 0 still

  qreal columnWidth() const {
    const int n = std::max<int>(int(days.size()), 1);
    return std::max<qreal>(bodyWidget->width() - calendar::kGutterWidth, 0) / n;
  }
  qreal columnLeft(int i) const { return calendar::kGutterWidth + i * columnWidth(); }
  QRectF boxOf(const PlacedEvent& p) const {
    const QRectF box = calendar::eventBox(p.span, p.slot, columnWidth());
    return box;
  }
  QRectF allDayBoxOf(int column, int row) const {
    return {columnLeft(column) + calendar::kEventGap, qreal(time_grid_detail::kAllDayPadding + row * (calendar_chip::kHeight + time_grid_detail::kAllDayGap)),
            std::max<qreal>(columnWidth() - 2 * calendar::kEventGap, 0), calendar_chip::kHeight};
  }

  void relayout();
  void layoutColumns();
  void restoreScroll();
  void open(int eventIndex);
  // Drag handling, called by the columns.
  void press(int column, int placed, QPointF at);
  void move(int column, QPointF at);
  void release(int column, QPointF at);
  void cancelDrag();
  void startDrag();
  void drop();
  std::optional<int> columnAt(QPointF bodyPoint) const;
  // Auto-scroll: which way the pointer's place asks for, and one step.
  void followAutoScroll();
  void autoScrollStep();
};

namespace time_grid_detail {

// The time gutter's hour labels; the day columns, the now line and the
// drag copy are its children.
class TimeGridBody final : public QWidget {
 public:
  explicit TimeGridBody(CalendarTimeGrid::Impl* d) : d_(d) { setFixedHeight(int(calendar::kDayHeight)); }

 protected:
  void resizeEvent(QResizeEvent*) override { d_->layoutColumns(); }
  void paintEvent(QPaintEvent* event) override {
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    p.setFont(ui::Theme::font(10));
    p.setPen(theme.scheme.onSurfaceVariant);
    const QRect area = event->rect();
    for (int h = 0; h < 24; ++h) {
      const qreal y = h * calendar::kHourHeight;
      if (y > area.bottom() || y + calendar::kHourHeight < area.top()) continue;
      p.drawText(QRectF(0, y + 2, calendar::kGutterWidth - 6, calendar::kHourHeight), Qt::AlignRight | Qt::AlignTop,
                 QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    }
  }

 private:
  CalendarTimeGrid::Impl* d_;
};

// The copy of a dragged chip that follows the pointer.
class DragLayer final : public QWidget {
 public:
  explicit DragLayer(CalendarTimeGrid::Impl* d, QWidget* parent) : QWidget(parent), d_(d) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("calendar-drag-copy"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QRectF box = d_->q->dragCopy();
    if (box.isEmpty()) return;
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    // The copy stands over the grid: an opaque surface under the chip's tint.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme.scheme.shadow, 0.18));
    p.drawRoundedRect(box.translated(0, 2), 3, 3);
    p.setBrush(theme.scheme.surface);
    p.drawRoundedRect(box, 2, 2);
    calendar_chip::paint(p, box, chip_(), theme, calendar_chip::font());
  }

 private:
  calendar_chip::Look chip_() const {
    return d_->drag ? calendar_chip::look(d_->drag->event) : calendar_chip::Look{};
  }
  CalendarTimeGrid::Impl* d_;
};

// One day column: the hour cells and the chips of its timed events.
class DayColumn final : public QWidget, public CalendarAccessibleView {
 public:
  DayColumn(CalendarTimeGrid::Impl* d, int index) : d_(d), index_(index) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  int index() const { return index_; }

  // Read by assistive technology: the day's chips, named by title and times.
  QString accessibleViewName() const override {
    if (index_ >= d_->days.size()) return {};
    return date_patterns::formatPattern(QDateTime(d_->days.at(index_).date, QTime(12, 0)), QStringLiteral("EEEE, d MMMM"));
  }
  quint64 accessibleGeneration() const override { return d_->generation; }
  QList<CalendarAccessibleItem> accessibleItems() const override {
    QList<CalendarAccessibleItem> items;
    if (index_ >= d_->days.size()) return items;
    for (const PlacedEvent& placed : d_->days.at(index_).timed) {
      const QCborMap& event = d_->events.at(placed.event);
      CalendarAccessibleItem item;
      item.key = placed.key;
      item.name = calendar_chip::accessibleName(event);
      item.description = JsonValues::text(JsonValues::obj(event, QStringLiteral("calendar")), QStringLiteral("name"));
      item.rect = d_->boxOf(placed).toAlignedRect();
      items.append(item);
    }
    return items;
  }
  void activateAccessibleItem(const QString& key, bool) override {
    if (index_ >= d_->days.size()) return;
    for (const PlacedEvent& placed : d_->days.at(index_).timed)
      if (placed.key == key) return d_->open(placed.event);
  }

  // The chip under `at`: the last drawn (topmost) wins.
  std::optional<int> hit(QPointF at) const {
    const DayData& day = d_->days.at(index_);
    for (int i = int(day.timed.size()) - 1; i >= 0; --i)
      if (d_->boxOf(day.timed.at(i)).contains(at)) return i;
    return std::nullopt;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (index_ >= d_->days.size()) return;
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    const QRect area = event->rect();
    // Hour cells: a thin line on the top and left edges of each.
    p.setPen(QPen(withAlpha(theme.scheme.outline, 0.45), 1));
    p.drawLine(QPointF(0.5, area.top()), QPointF(0.5, area.bottom() + 1));
    for (int h = 0; h < 24; ++h) {
      const qreal y = h * calendar::kHourHeight + 0.5;
      if (y < area.top() - 1 || y > area.bottom() + 1) continue;
      p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    const DayData& day = d_->days.at(index_);
    if (day.timed.isEmpty()) return;
    const QFont font = calendar_chip::font();
    const QString dragged = d_->drag && d_->drag->active ? d_->drag->key : QString();
    for (const PlacedEvent& placed : day.timed) {
      const QRectF box = d_->boxOf(placed);
      if (!box.intersects(area)) continue;
      // A chip on the surface, so that chips side by side stay readable.
      p.fillRect(box, theme.scheme.surface);
      calendar_chip::paint(p, box, placed.look, theme, font, placed.key == dragged ? 0.3 : 1.0);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    const auto chip = event->button() == Qt::LeftButton ? hit(event->position()) : std::nullopt;
    if (!chip) {
      if (d_->drag) d_->cancelDrag();
      return event->ignore();  // empty time: the day's selection takes it
    }
    event->accept();
    d_->press(index_, *chip, event->position());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!d_->drag || d_->drag->column != index_) {
      setCursor(hit(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
      return event->ignore();
    }
    event->accept();
    d_->move(index_, event->position());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!d_->drag || d_->drag->column != index_ || event->button() != Qt::LeftButton) return event->ignore();
    event->accept();
    d_->release(index_, event->position());
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(e);
      const auto chip = hit(help->pos());
      if (!chip) {
        QToolTip::hideText();
        e->ignore();
        return true;
      }
      const PlacedEvent& placed = d_->days.at(index_).timed.at(*chip);
      QToolTip::showText(help->globalPos(), calendar_chip::tooltip(d_->events.at(placed.event)), this,
                         d_->boxOf(placed).toAlignedRect());
      return true;
    }
    // The pointer taken away (a popup, another window) ends a drag.
    if ((e->type() == QEvent::UngrabMouse || e->type() == QEvent::WindowDeactivate) && d_->drag &&
        d_->drag->column == index_)
      d_->cancelDrag();
    return QWidget::event(e);
  }

 private:
  CalendarTimeGrid::Impl* d_;
  int index_;
};

// The header row: "EEE d" over each column.
class TimeGridHeader final : public QWidget {
 public:
  explicit TimeGridHeader(CalendarTimeGrid::Impl* d) : d_(d) { setFixedHeight(kHeaderHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    p.setFont(ui::Theme::font(12, 600));
    p.setPen(theme.scheme.onSurface);
    const qreal w = d_->columnWidth();
    for (int i = 0; i < d_->days.size(); ++i) {
      const QRectF cell(d_->columnLeft(i), 0, w, height());
      const QDateTime day(d_->days.at(i).date, QTime(12, 0));
      p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                 p.fontMetrics().elidedText(date_patterns::formatPattern(day, QStringLiteral("EEE d")), Qt::ElideRight,
                                            int(w)));
    }
  }

 private:
  CalendarTimeGrid::Impl* d_;
};

// The all-day row: "calendar.allDay" in the gutter and each day's all-day
// chips stacked in its column.
class AllDayRow final : public QWidget, public CalendarAccessibleView {
 public:
  explicit AllDayRow(CalendarTimeGrid::Impl* d) : d_(d) { setMouseTracking(true); }

  // Read by assistive technology: each day's all-day chips, with their day.
  QString accessibleViewName() const override { return i18n::text(QStringLiteral("calendar.allDay")); }
  quint64 accessibleGeneration() const override { return d_->generation; }
  QList<CalendarAccessibleItem> accessibleItems() const override {
    QList<CalendarAccessibleItem> items;
    for (int c = 0; c < d_->days.size(); ++c) {
      const DayData& day = d_->days.at(c);
      const QString dayName = date_patterns::formatPattern(QDateTime(day.date, QTime(12, 0)), QStringLiteral("EEEE, d MMMM"));
      for (int r = 0; r < day.allDay.size(); ++r) {
        CalendarAccessibleItem item;
        item.key = day.date.toString(Qt::ISODate) + u'|' + day.allDay.at(r).key;
        item.name = calendar_chip::accessibleName(d_->events.at(day.allDay.at(r).event));
        item.description = dayName;
        item.rect = d_->allDayBoxOf(c, r).toAlignedRect();
        items.append(item);
      }
    }
    return items;
  }
  void activateAccessibleItem(const QString& key, bool) override {
    for (int c = 0; c < d_->days.size(); ++c) {
      const DayData& day = d_->days.at(c);
      for (const AllDayEvent& chip : day.allDay)
        if (day.date.toString(Qt::ISODate) + u'|' + chip.key == key) return d_->open(chip.event);
    }
  }

  QSize sizeHint() const override {
    int rows = 0;
    for (const DayData& day : d_->days) rows = std::max<int>(rows, int(day.allDay.size()));
    const int chips = rows * int(calendar_chip::kHeight + kAllDayGap);
    return {0, std::max(chips, int(calendar_chip::kHeight)) + 2 * kAllDayPadding};
  }
  std::optional<std::pair<int, int>> hit(QPointF at) const {
    for (int c = 0; c < d_->days.size(); ++c)
      for (int r = 0; r < d_->days.at(c).allDay.size(); ++r)
        if (d_->allDayBoxOf(c, r).contains(at)) return std::make_pair(c, r);
    return std::nullopt;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    p.setFont(ui::Theme::font(10));
    p.setPen(theme.scheme.onSurfaceVariant);
    const QRectF gutter(0, kAllDayPadding, calendar::kGutterWidth - 6, calendar_chip::kHeight);
    p.drawText(gutter, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(i18n::text(QStringLiteral("calendar.allDay")), Qt::ElideRight,
                                          int(gutter.width())));
    const QFont font = calendar_chip::font();
    for (int c = 0; c < d_->days.size(); ++c)
      for (int r = 0; r < d_->days.at(c).allDay.size(); ++r)
        calendar_chip::paint(p, d_->allDayBoxOf(c, r), d_->days.at(c).allDay.at(r).look, theme, font);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    setCursor(hit(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton ? hit(event->position()) : std::nullopt;
    event->setAccepted(pressed_.has_value());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const auto pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton || hit(event->position()) != pressed) return;
    d_->open(d_->days.at(pressed->first).allDay.at(pressed->second).event);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(e);
      const auto chip = hit(help->pos());
      if (!chip) {
        QToolTip::hideText();
        e->ignore();
        return true;
      }
      const int event = d_->days.at(chip->first).allDay.at(chip->second).event;
      QToolTip::showText(help->globalPos(), calendar_chip::tooltip(d_->events.at(event)), this,
                         d_->allDayBoxOf(chip->first, chip->second).toAlignedRect());
      return true;
    }
    return QWidget::event(e);
  }

 private:
  CalendarTimeGrid::Impl* d_;
  std::optional<std::pair<int, int>> pressed_;
};

// The 8-px divider under the all-day row.
class TimeGridDivider final : public QWidget {
 public:
  TimeGridDivider() { setFixedHeight(kDividerHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(0, kDividerHeight / 2, width(), 1), ui::Theme::of(this).scheme.outlineVariant);
  }
};

}  // namespace time_grid_detail

// ---- Now line ----------------------------------------------------------------------

CalendarNowLine::CalendarNowLine(Params params, QWidget* parent)
    : QWidget(parent), params_(params), clock_(params.clock ? params.clock : Clock::instance()) {
  setObjectName(QStringLiteral("calendar-now-line"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_ = clock_->createTimer(this);
  connect(timer_, &Timer::timeout, this, [this] {
    readClock();
    if (timer_->isSingleShot()) {
      // From the first whole minute on, every minute.
      timer_->setSingleShot(false);
      timer_->start(std::chrono::seconds(60));
    }
  });
  readClock();
}

void CalendarNowLine::setParams(const Params& params) {
  params_ = params;
  if (params.clock && params.clock != clock_) {
    // A new clock needs a timer of its own.
    delete timer_;
    clock_ = params.clock;
    timer_ = clock_->createTimer(this);
    connect(timer_, &Timer::timeout, this, [this] {
      readClock();
      if (timer_->isSingleShot()) {
        timer_->setSingleShot(false);
        timer_->start(std::chrono::seconds(60));
      }
    });
    if (isVisible()) showEvent(nullptr);
  }
  readClock();
}

void CalendarNowLine::readClock() {
  shown_ = clock_->now().toLocalTime();
  update();
}

bool CalendarNowLine::ticking() const { return timer_->isActive(); }

void CalendarNowLine::showEvent(QShowEvent*) {
  readClock();
  timer_->setSingleShot(true);
  timer_->start(calendar::untilNextMinute(shown_.time()));
}

void CalendarNowLine::hideEvent(QHideEvent*) { timer_->stop(); }

std::optional<int> CalendarNowLine::todayIndex() const {
  const qint64 k = params_.firstDay.daysTo(shown_.date());
  if (!params_.firstDay.isValid() || k < 0 || k >= params_.days) return std::nullopt;
  return int(k);
}

qreal CalendarNowLine::lineY() const {
  return (shown_.time().hour() * 60 + shown_.time().minute()) / 60.0 * params_.hourHeight;
}

qreal CalendarNowLine::columnWidth() const {
  return std::max<qreal>(width() - params_.gutter, 0) / std::max(params_.days, 1);
}

QRectF CalendarNowLine::todayBar() const {
  const auto k = todayIndex();
  if (!k) return {};
  return {params_.gutter + *k * columnWidth(), lineY() - 1, columnWidth(), 2};
}

QRectF CalendarNowLine::labelBox() const {
  if (!todayIndex()) return {};
  // 14 px high at the usual text size; larger text keeps the top at y − 7.
  return {0, lineY() - 7, 48, std::max<qreal>(14, QFontMetricsF(ui::Theme::font(10, 600)).height())};
}

void CalendarNowLine::paintEvent(QPaintEvent*) {
  const auto k = todayIndex();
  if (!k) return;
  const ui::Theme& theme = ui::Theme::of(this);
  const QColor primary = theme.scheme.primary;
  const qreal y = lineY();
  const qreal left = params_.gutter + *k * columnWidth();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(QRectF(params_.gutter, y - 0.5, width() - params_.gutter, 1), time_grid_detail::withAlpha(primary, 0.35));
  p.fillRect(todayBar(), primary);
  p.setPen(Qt::NoPen);
  p.setBrush(primary);
  p.drawEllipse(QRectF(left - 4, y - 4, 8, 8));
  const QRectF label = labelBox();
  p.fillRect(label, theme.scheme.surface);
  p.setFont(ui::Theme::font(10, 600));
  p.setPen(primary);
  p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, calendar_chip::timeText(shown_));
}

// ---- Grid --------------------------------------------------------------------------

CalendarTimeGrid::CalendarTimeGrid(CalendarScreenState* state, QWidget* parent)
    : KitWidget(parent), d_(std::make_unique<Impl>()) {
  calendar_accessible::install();
  d_->q = this;
  d_->state = state;
  d_->clock = state && state->clock() ? state->clock() : Clock::instance();
  d_->longPress = d_->clock->createTimer(this);
  d_->longPress->setSingleShot(true);
  connect(d_->longPress, &Timer::timeout, this, [this] { d_->startDrag(); });
  d_->autoScroll = d_->clock->createTimer(this);
  d_->autoScroll->setSingleShot(false);
  connect(d_->autoScroll, &Timer::timeout, this, [this] { d_->autoScrollStep(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  d_->sideways = new QScrollArea(this);
  d_->sideways->setObjectName(QStringLiteral("calendar-time-grid"));
  d_->sideways->setFrameShape(QFrame::NoFrame);
  d_->sideways->setWidgetResizable(true);
  d_->sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(d_->sideways);

  d_->content = new QWidget;
  auto* rows = new QVBoxLayout(d_->content);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  d_->header = new time_grid_detail::TimeGridHeader(d_.get());
  rows->addWidget(d_->header);
  d_->allDayScroll = new QScrollArea;
  d_->allDayScroll->setFrameShape(QFrame::NoFrame);
  d_->allDayScroll->setWidgetResizable(true);
  d_->allDayScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  d_->allDay = new time_grid_detail::AllDayRow(d_.get());
  d_->allDay->setObjectName(QStringLiteral("calendar-all-day"));
  d_->allDayScroll->setWidget(d_->allDay);
  rows->addWidget(d_->allDayScroll);
  rows->addWidget(new time_grid_detail::TimeGridDivider);
  d_->body = new QScrollArea;
  d_->body->setFrameShape(QFrame::NoFrame);
  d_->body->setWidgetResizable(true);
  d_->body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  d_->bodyWidget = new time_grid_detail::TimeGridBody(d_.get());
  d_->body->setWidget(d_->bodyWidget);
  rows->addWidget(d_->body, 1);
  d_->sideways->setWidget(d_->content);

  d_->nowLine = new CalendarNowLine({QDate(), 7, calendar::kGutterWidth, calendar::kHourHeight, d_->clock},
                                    d_->bodyWidget);
  d_->dragLayer = new time_grid_detail::DragLayer(d_.get(), d_->bodyWidget);

  // The hours' scroll position is the page's: it outlives switching between
  // week and day.
  QScrollBar* bar = d_->body->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this] { d_->restoreScroll(); });
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!d_->applyingScroll && d_->state) d_->state->setTimeGridScroll(value);
  });
  if (state) connect(state, &CalendarScreenState::changed, this, &CalendarTimeGrid::rebuild);
  rebuild();
  refreshEnvironment(true);
}

CalendarTimeGrid::~CalendarTimeGrid() = default;

void CalendarTimeGrid::environmentChanged() {
  rebuild();
  update();
}

void CalendarTimeGrid::Impl::restoreScroll() {
  if (!state) return;
  applyingScroll = true;
  body->verticalScrollBar()->setValue(state->timeGridScroll());
  applyingScroll = false;
}

void CalendarTimeGrid::rebuild() { d_->relayout(); }

void CalendarTimeGrid::Impl::relayout() {
  if (!state) return;
  ++generation;
  const QDate first = state->window().first;
  const int count = state->view() == CalendarView::day ? 1 : 7;
  if (drag && drag->column >= count) cancelDrag();
  const calendar::CalendarDayIndex& index = indexCache.get(*state, first, count);
  events = indexCache.events();
  const QSet<QString>& moving = state->movingKeys();
  days.clear();
  days.reserve(count);
  for (int d = 0; d < count; ++d) {
    DayData day;
    day.date = first.addDays(d);
    QList<calendar::EventTimes> timedTimes;
    const QList<int>& onDay = index.onDay(d);
    day.timed.reserve(onDay.size());
    timedTimes.reserve(onDay.size());
    for (int i : onDay) {
      // What the page read of the event when it loaded: no map lookups and
      // no time conversions here.
      const calendar::EventFacts& facts = index.facts(i);
      if (facts.allDay) {
        day.allDay.append({i, calendar_chip::look(facts), facts.key});
        continue;
      }
      PlacedEvent placed;
      placed.event = i;
      placed.span = calendar::wallSpan(*facts.times, day.date);
      placed.look = calendar_chip::look(facts);
      placed.key = facts.key;
      placed.movable = facts.movable && !moving.contains(placed.key);
      day.timed.append(std::move(placed));
      timedTimes.append(*facts.times);
    }
    const QList<calendar::OverlapSlot> placedSlots = calendar::overlapSlots(timedTimes);
    for (int k = 0; k < day.timed.size(); ++k) day.timed[k].slot = placedSlots.at(k);
    days.append(std::move(day));
  }

  // One time selection (with its painted column) per day.
  while (selections.size() > count) {
    delete selections.takeLast();
    columns.removeLast();
  }
  const bool canCreate = state->canCreate();
  for (int d = 0; d < count; ++d) {
    ui::CalendarTimeSelection::Params params;
    params.day = calendar::localMidnight(days.at(d).date);
    params.enabled = canCreate;
    QPointer<CalendarScreenState> s = state;
    params.onSelected = [s](const QDateTime& start, const QDateTime& end) {
      if (!s) return;
      CalendarEditRequest request;
      request.at = start;
      request.until = end;
      s->edit(request);
    };
    if (d < selections.size()) {
      params.child = columns.at(d);
      selections.at(d)->setParams(params);
    } else {
      auto* column = new DayColumn(this, d);
      params.child = column;
      auto* selection = new ui::CalendarTimeSelection(params, bodyWidget, clock);
      selection->show();
      selections.append(selection);
      columns.append(column);
    }
    selections.at(d)->setObjectName(QStringLiteral("calendar-time-") + days.at(d).date.toString(Qt::ISODate));
  }
  nowLine->setParams({first, count, calendar::kGutterWidth, calendar::kHourHeight, clock});
  content->setMinimumWidth(calendar::timeGridWidth(count, 0));
  allDay->updateGeometry();
  allDayScroll->setFixedHeight(std::min(allDay->sizeHint().height(), time_grid_detail::kAllDayMaxHeight));
  layoutColumns();
  header->update();
  allDay->update();
  restoreScroll();
}

void CalendarTimeGrid::Impl::layoutColumns() {
  const qreal w = columnWidth();
  for (int d = 0; d < selections.size(); ++d) {
    const int left = int(std::round(columnLeft(d)));
    const int right = int(std::round(columnLeft(d) + w));
    selections.at(d)->setGeometry(left, 0, right - left, bodyWidget->height());
  }
  nowLine->setGeometry(bodyWidget->rect());
  dragLayer->setGeometry(bodyWidget->rect());
  nowLine->raise();
  dragLayer->raise();
  for (DayColumn* column : columns) column->update();
  header->update();
  allDay->update();
}

void CalendarTimeGrid::Impl::open(int eventIndex) {
  if (!state || eventIndex < 0 || eventIndex >= events.size()) return;
  async::runDetached(state->open(events.at(eventIndex)));
}

// ---- Drag to move ------------------------------------------------------------------------

void CalendarTimeGrid::Impl::press(int column, int placed, QPointF at) {
  cancelDrag();
  const PlacedEvent& p = days.at(column).timed.at(placed);
  const QRectF box = boxOf(p);
  Drag next;
  next.column = column;
  next.event = events.at(p.event);
  next.key = p.key;
  next.movable = p.movable;
  next.pressAt = at;
  next.grab = at - box.topLeft();
  next.size = box.size();
  next.pointer = columns.at(column)->mapTo(bodyWidget, at.toPoint());
  drag = std::move(next);
  // A drag starts at once on the desktop (past the usual slop, so a tap
  // still opens), otherwise after a long press.
  if (drag->movable && !q->desktopLayout()) longPress->start(ui::CalendarTimeSelection::kLongPress);
}

void CalendarTimeGrid::Impl::startDrag() {
  if (!drag || drag->active || drag->moved || !drag->movable) return;
  drag->active = true;
  columns.at(drag->column)->update();
  dragLayer->update();
  followAutoScroll();
}

void CalendarTimeGrid::Impl::move(int column, QPointF at) {
  if (!drag) return;
  const QPointF bodyPoint = columns.at(column)->mapTo(bodyWidget, at);
  const bool beyondSlop = (at - drag->pressAt).manhattanLength() >= QApplication::startDragDistance();
  if (!drag->active) {
    if (!beyondSlop) return;
    if (drag->movable && q->desktopLayout()) {
      startDrag();
    } else {
      drag->moved = true;  // neither a tap nor (before the long press) a drag
      longPress->stop();
      return;
    }
  }
  const QRectF before = q->dragCopy();
  drag->pointer = bodyPoint;
  columns.at(drag->column)->setCursor(Qt::ClosedHandCursor);
  dragLayer->update(before.united(q->dragCopy()).toAlignedRect().adjusted(-2, -2, 2, 6));
  followAutoScroll();
}

void CalendarTimeGrid::Impl::followAutoScroll() {
  int direction = 0;
  if (drag && drag->active) {
    // The pointer's place over the hours in view: the bands along the top
    // and bottom edges scroll; anywhere else (outside the hours too) not.
    const QPoint at = bodyWidget->mapTo(body->viewport(), drag->pointer.toPoint());
    const QRect view = body->viewport()->rect();
    const int band = std::min(CalendarTimeGrid::kAutoScrollBand, view.height() / 3);
    if (view.contains(at)) {
      if (at.y() < view.top() + band) direction = -1;
      else if (at.y() > view.bottom() - band) direction = 1;
    }
    const QScrollBar* bar = body->verticalScrollBar();
    if ((direction < 0 && bar->value() <= bar->minimum()) || (direction > 0 && bar->value() >= bar->maximum()))
      direction = 0;
  }
  scrollDirection = direction;
  if (direction == 0) autoScroll->stop();
  else if (!autoScroll->isActive()) autoScroll->start(CalendarTimeGrid::kAutoScrollTick);
}

void CalendarTimeGrid::Impl::autoScrollStep() {
  if (!drag || !drag->active || scrollDirection == 0) {
    followAutoScroll();
    return;
  }
  QScrollBar* bar = body->verticalScrollBar();
  const int before = bar->value();
  bar->setValue(std::clamp(before + scrollDirection * CalendarTimeGrid::kAutoScrollStep, bar->minimum(), bar->maximum()));
  // The pointer stands still over the view while the hours move under it:
  // the copy, and so the drop, keep to the same place on screen.
  const QRectF old = q->dragCopy();
  drag->pointer.ry() += bar->value() - before;
  dragLayer->update(old.united(q->dragCopy()).toAlignedRect().adjusted(-2, -2, 2, 6));
  followAutoScroll();
}

void CalendarTimeGrid::Impl::release(int column, QPointF at) {
  if (!drag) return;
  longPress->stop();
  if (drag->active) {
    drag->pointer = columns.at(column)->mapTo(bodyWidget, at);
    drop();
  } else if (!drag->moved) {
    const QCborMap event = drag->event;
    cancelDrag();
    if (state) async::runDetached(state->open(event));
    return;
  }
  cancelDrag();
}

void CalendarTimeGrid::Impl::cancelDrag() {
  longPress->stop();
  autoScroll->stop();
  scrollDirection = 0;
  if (!drag) return;
  const int column = drag->column;
  drag.reset();
  if (column >= 0 && column < columns.size()) {
    columns.at(column)->unsetCursor();
    columns.at(column)->update();
  }
  dragLayer->update();
}

std::optional<int> CalendarTimeGrid::Impl::columnAt(QPointF bodyPoint) const {
  // Only over the visible hours: a release over the header or outside the
  // grid is no drop.
  const QPoint inViewport = bodyWidget->mapTo(body->viewport(), bodyPoint.toPoint());
  if (!body->viewport()->rect().contains(inViewport)) return std::nullopt;
  for (int d = 0; d < selections.size(); ++d)
    if (selections.at(d)->geometry().contains(bodyPoint.toPoint())) return d;
  return std::nullopt;
}

void CalendarTimeGrid::Impl::drop() {
  if (!drag || !state) return;
  const auto target = columnAt(drag->pointer);
  if (!target) return;
  // The column takes the event only while it may still be moved.
  if (!state->canMove(drag->event) || state->movingKeys().contains(drag->key)) return;
  const qreal top = drag->pointer.y() - drag->grab.y();
  // The day's wall-clock time of the rounded step: on a day the clocks
  // change, the 09:00 line still gives 09:00.
  const QDateTime start =
      ui::CalendarTimeSelection::wallClock(calendar::localMidnight(days.at(*target).date), calendar::dropMinutes(top));
  async::runDetached(state->moveEvent(drag->event, start));
}

// ---- Accessors ---------------------------------------------------------------------------

CalendarScreenState* CalendarTimeGrid::state() const { return d_->state; }
int CalendarTimeGrid::dayCount() const { return int(d_->days.size()); }
QDate CalendarTimeGrid::day(int index) const {
  return index >= 0 && index < d_->days.size() ? d_->days.at(index).date : QDate();
}
ui::CalendarTimeSelection* CalendarTimeGrid::timeSelection(int index) const {
  return index >= 0 && index < d_->selections.size() ? d_->selections.at(index) : nullptr;
}
QWidget* CalendarTimeGrid::dayColumn(int index) const {
  return index >= 0 && index < d_->columns.size() ? d_->columns.at(index) : nullptr;
}
QWidget* CalendarTimeGrid::header() const { return d_->header; }
QWidget* CalendarTimeGrid::allDayRow() const { return d_->allDay; }
QScrollArea* CalendarTimeGrid::body() const { return d_->body; }
QScrollArea* CalendarTimeGrid::sideways() const { return d_->sideways; }
CalendarNowLine* CalendarTimeGrid::nowLine() const { return d_->nowLine; }
bool CalendarTimeGrid::dragging() const { return d_->drag && d_->drag->active; }
int CalendarTimeGrid::autoScrolling() const { return d_->autoScroll->isActive() ? d_->scrollDirection : 0; }

QRectF CalendarTimeGrid::dragCopy() const {
  if (!dragging()) return {};
  return {d_->drag->pointer - d_->drag->grab, d_->drag->size};
}

std::optional<QRectF> CalendarTimeGrid::eventBox(int day, const QString& key) const {
  if (day < 0 || day >= d_->days.size()) return std::nullopt;
  for (const Impl::PlacedEvent& p : d_->days.at(day).timed)
    if (p.key == key) return d_->boxOf(p);
  return std::nullopt;
}

std::optional<QRectF> CalendarTimeGrid::allDayBox(int day, const QString& key) const {
  if (day < 0 || day >= d_->days.size()) return std::nullopt;
  const auto& list = d_->days.at(day).allDay;
  for (int r = 0; r < list.size(); ++r)
    if (list.at(r).key == key) return d_->allDayBoxOf(day, r);
  return std::nullopt;
}

}  // namespace kivo::features
