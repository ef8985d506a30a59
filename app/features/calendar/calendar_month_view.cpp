#include "features/calendar/calendar_month_view.h"

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "features/calendar/calendar_accessible.h"
#include "features/calendar/calendar_agenda_view.h"
#include "features/calendar/calendar_chip.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::features {

namespace month_view_detail {

constexpr int kMonthHeader = 24;
constexpr qreal kCellPadding = 4;
constexpr qreal kDayNumber = 20;  // the day number's line (and today's circle)
constexpr qreal kChipGap = 3;
constexpr int kCompactRow = 46;
constexpr int kCompactHeader = 24;

// The wide grid: weekday names over six weeks of cells.
class MonthGrid final : public QWidget, public CalendarAccessibleView {
 public:
  explicit MonthGrid(CalendarMonthView* view) : view_(view) { setMouseTracking(true); }

  struct Hit {
    QDate day;
    int chip = -1;  // the chip's position in the cell, -1 for none
    bool more = false;
  };
  std::optional<Hit> hit(QPointF at) const;
  // What a tap on `hit` does: open the chip's event, show the day of the
  // "more" link, or create an event on the day.
  void activate(const Hit& hit);

  // Read by assistive technology: each cell's chips and "more" link, with their day.
  QString accessibleViewName() const override {
    const CalendarScreenState* state = view_->state();
    return state ? date_patterns::formatPattern(QDateTime(state->focusDate(), QTime(12, 0)), QStringLiteral("MMMM yyyy"))
                 : QString();
  }
  quint64 accessibleGeneration() const override { return generation; }
  QList<CalendarAccessibleItem> accessibleItems() const override;
  void activateAccessibleItem(const QString& key, bool join) override;

  // Set by the view at each rebuild.
  quint64 generation = 0;
  QList<QCborMap> events;
  QList<QList<int>> dayEvents;  // per cell: indices into `events`
  QList<QList<calendar_chip::Look>> looks;  // per cell: the chips a cell can show
  QDate today;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override {
    setCursor(hit(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton ? hit(event->position()) : std::nullopt;
    event->setAccepted(pressed_.has_value());
  }
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* e) override;

 private:
  CalendarMonthView* view_;
  std::optional<Hit> pressed_;
};

// A day of the compact month: its number in a 30 × 30 box and up to three
// dots in the colours of its first events.
class CompactDayButton final : public QAbstractButton {
 public:
  explicit CompactDayButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }
  void set(const calendar::CompactDay& day, QList<QColor> dots) {
    day_ = day;
    dots_ = std::move(dots);
    // Announced as the day's full date; marked while it is the selected date.
    setAccessibleName(date_patterns::formatPattern(QDateTime(day.date, QTime(12, 0)), QStringLiteral("EEEE, d MMMM")));
    setChecked(day.selected);
    update();
  }
  const calendar::CompactDay& day() const { return day_; }
  QSize sizeHint() const override { return {40, kCompactRow}; }

 protected:
  void nextCheckState() override {}  // the page's focus date decides
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(width() / 2.0 - 15, 3, 30, 30);
    QColor text = day_.inMonth ? theme.scheme.onSurface : theme.scheme.outline;
    if (day_.selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme.scheme.primary);
      p.drawRoundedRect(box, 4, 4);
      text = theme.scheme.onPrimary;
    } else if (day_.today) {
      p.setPen(QPen(theme.scheme.primary, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    if (hasFocus()) {
      p.setPen(QPen(theme.scheme.primary, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5, 5);
    }
    p.setFont(ui::Theme::font(13, day_.selected || day_.today ? 600 : 400));
    p.setPen(text);
    p.drawText(box, Qt::AlignCenter, QString::number(day_.date.day()));
    // The dots: 3 × 3 px with 1 px on either side, 3 px below the box.
    const qreal total = dots_.size() * 5.0;
    qreal x = width() / 2.0 - total / 2 + 1;
    p.setPen(Qt::NoPen);
    for (const QColor& dot : dots_) {
      p.setBrush(dot);
      p.drawEllipse(QRectF(x, box.bottom() + 3, 3, 3));
      x += 5;
    }
  }

 private:
  calendar::CompactDay day_;
  QList<QColor> dots_;
};

// Weekday initials over the 42 day buttons.
class CompactGrid final : public QWidget {
 public:
  explicit CompactGrid(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedHeight(kCompactHeader + 6 * kCompactRow);
  }
  QList<CompactDayButton*> buttons;

 protected:
  void resizeEvent(QResizeEvent*) override {
    const qreal w = width() / 7.0;
    for (int i = 0; i < buttons.size(); ++i) {
      const int r = i / 7, c = i % 7;
      const int left = int(std::round(c * w)), right = int(std::round((c + 1) * w));
      buttons.at(i)->setGeometry(left, kCompactHeader + r * kCompactRow, right - left, kCompactRow);
    }
  }
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& theme = ui::Theme::of(this);
    QPainter p(this);
    p.setFont(ui::Theme::font(11));
    p.setPen(theme.scheme.onSurfaceVariant);
    const QStringList names = calendar::calendarWeekdays(true);
    const qreal w = width() / 7.0;
    for (int c = 0; c < names.size(); ++c)
      p.drawText(QRectF(c * w, 0, w, kCompactHeader), Qt::AlignCenter | Qt::TextSingleLine, names.at(c));
  }
};

}  // namespace month_view_detail

// ---- Wide grid ---------------------------------------------------------------------------

namespace month_view_detail {

void MonthGrid::paintEvent(QPaintEvent* event) {
  const ui::Theme& theme = ui::Theme::of(this);
  QPainter p(this);
  const QRect area = event->rect();
  // Weekday names, Monday first.
  p.setFont(ui::Theme::font(11));
  p.setPen(theme.scheme.onSurfaceVariant);
  const QStringList names = calendar::calendarWeekdays();
  const qreal w = width() / 7.0;
  for (int c = 0; c < names.size(); ++c)
    p.drawText(QRectF(c * w, 0, w, kMonthHeader), Qt::AlignCenter | Qt::TextSingleLine, names.at(c));

  const QDate focus = view_->state() ? view_->state()->focusDate() : QDate();
  const QFont chipFont = calendar_chip::font();
  const QFont numberFont = ui::Theme::font(11);
  const QFont moreFont = ui::Theme::font(10);
  QColor border = theme.scheme.outline;
  border.setAlphaF(0.5f);
  for (int i = 0; i < calendar::kMonthGridDays && i < dayEvents.size(); ++i) {
    const QDate day = view_->firstDay().addDays(i);
    const QRectF cell = view_->cellBox(day);
    if (!cell.intersects(area)) continue;
    const bool inMonth = day.year() == focus.year() && day.month() == focus.month();
    if (!inMonth) p.fillRect(cell, theme.scheme.surfaceContainerLowest);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(border, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell);
    // The day of the month at the right; today in a filled circle.
    // Larger text gets a larger circle, right-aligned on the same line.
    const qreal circle = std::max<qreal>(kDayNumber, QFontMetricsF(numberFont).height() + 2);
    const QRectF number(cell.right() - kCellPadding - circle, cell.top() + kCellPadding + (kDayNumber - circle) / 2,
                        circle, circle);
    p.setFont(numberFont);
    if (day == today) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme.scheme.primary);
      p.drawEllipse(number);
      p.setPen(theme.scheme.onPrimary);
    } else {
      p.setPen(inMonth ? theme.scheme.onSurface : theme.scheme.onSurfaceVariant);
    }
    p.drawText(number, Qt::AlignCenter | Qt::TextSingleLine, QString::number(day.day()));
    const calendar::CellFit fit = view_->cellFit(day);
    const QList<int>& list = dayEvents.at(i);
    for (int n = 0; n < fit.shown; ++n) {
      const calendar_chip::Look look = n < looks.at(i).size() ? looks.at(i).at(n) : calendar_chip::look(events.at(list.at(n)));
      calendar_chip::paint(p, *view_->chipBox(day, n), look, theme, chipFont);
    }
    if (fit.more > 0) {
      p.setFont(moreFont);
      p.setPen(theme.scheme.primary);
      const QRectF more = *view_->moreBox(day);
      p.drawText(more, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 i18n::text(Translations::keyed(QStringLiteral("calendar.more"), QCborMap{{QStringLiteral("count"), fit.more}})));
    }
  }
}

std::optional<MonthGrid::Hit> MonthGrid::hit(QPointF at) const {
  if (at.y() < kMonthHeader || at.x() < 0 || at.x() >= width()) return std::nullopt;
  const int c = std::clamp(int(at.x() / (width() / 7.0)), 0, 6);
  const int r = int((at.y() - kMonthHeader) / view_->cellHeight());
  if (r < 0 || r >= 6) return std::nullopt;
  Hit h;
  h.day = view_->firstDay().addDays(7 * r + c);
  const calendar::CellFit fit = view_->cellFit(h.day);
  for (int n = 0; n < fit.shown; ++n)
    if (view_->chipBox(h.day, n)->contains(at)) h.chip = n;
  if (fit.more > 0 && view_->moreBox(h.day)->contains(at)) h.more = true;
  return h;
}

void MonthGrid::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = std::exchange(pressed_, std::nullopt);
  const auto released = hit(event->position());
  if (!pressed || !released || event->button() != Qt::LeftButton || released->day != pressed->day ||
      released->chip != pressed->chip || released->more != pressed->more)
    return;
  activate(*pressed);
}

void MonthGrid::activate(const Hit& h) {
  CalendarScreenState* state = view_->state();
  const qint64 cell = view_->firstDay().daysTo(h.day);
  if (!state || cell < 0 || cell >= dayEvents.size()) return;
  if (h.chip >= 0) {
    if (h.chip < dayEvents.at(int(cell)).size()) async::runDetached(state->open(events.at(dayEvents.at(int(cell)).at(h.chip))));
  } else if (h.more) {
    // The day's whole list: its day view.
    state->setFocusDate(h.day);
    async::runDetached(state->setView(CalendarView::day));
  } else {
    CalendarEditRequest request;
    request.at = calendar::localMidnight(h.day);
    state->edit(request);
  }
}

QList<CalendarAccessibleItem> MonthGrid::accessibleItems() const {
  QList<CalendarAccessibleItem> items;
  for (int i = 0; i < calendar::kMonthGridDays && i < dayEvents.size(); ++i) {
    const QDate day = view_->firstDay().addDays(i);
    const QString dayKey = day.toString(Qt::ISODate);
    const QString dayName = date_patterns::formatPattern(QDateTime(day, QTime(12, 0)), QStringLiteral("EEEE, d MMMM"));
    const calendar::CellFit fit = view_->cellFit(day);
    for (int n = 0; n < fit.shown; ++n) {
      const QCborMap& event = events.at(dayEvents.at(i).at(n));
      CalendarAccessibleItem item;
      item.key = dayKey + u'|' + calendar::eventKey(event);
      item.name = calendar_chip::accessibleName(event);
      item.description = dayName;
      item.rect = view_->chipBox(day, n)->toAlignedRect();
      items.append(item);
    }
    if (fit.more > 0) {
      CalendarAccessibleItem more;
      more.key = dayKey + QStringLiteral("|more");
      more.name = i18n::text(Translations::keyed(QStringLiteral("calendar.more"), QCborMap{{QStringLiteral("count"), fit.more}}));
      more.description = dayName;
      more.rect = view_->moreBox(day)->toAlignedRect();
      more.role = QAccessible::Link;
      items.append(more);
    }
  }
  return items;
}

void MonthGrid::activateAccessibleItem(const QString& key, bool) {
  const qsizetype bar = key.indexOf(u'|');
  const QDate day = QDate::fromString(key.left(bar), Qt::ISODate);
  const qint64 cell = view_->firstDay().daysTo(day);
  if (bar < 0 || !day.isValid() || cell < 0 || cell >= dayEvents.size()) return;
  const QString rest = key.mid(bar + 1);
  Hit h;
  h.day = day;
  if (rest == QLatin1String("more")) {
    h.more = true;
  } else {
    const QList<int>& list = dayEvents.at(int(cell));
    for (int n = 0; n < list.size() && h.chip < 0; ++n)
      if (calendar::eventKey(events.at(list.at(n))) == rest) h.chip = n;
    if (h.chip < 0) return;
  }
  activate(h);
}

bool MonthGrid::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const auto h = hit(help->pos());
    if (!h || h->chip < 0) {
      QToolTip::hideText();
      e->ignore();
      return true;
    }
    const int cell = int(view_->firstDay().daysTo(h->day));
    QToolTip::showText(help->globalPos(), calendar_chip::tooltip(events.at(dayEvents.at(cell).at(h->chip))), this,
                       view_->chipBox(h->day, h->chip)->toAlignedRect());
    return true;
  }
  return QWidget::event(e);
}

}  // namespace month_view_detail

// ---- View --------------------------------------------------------------------------------

CalendarMonthView::CalendarMonthView(CalendarScreenState* state, QWidget* parent) : KitWidget(parent), state_(state) {
  using month_view_detail::CompactDayButton;
  calendar_accessible::install();
  stack_ = new QStackedLayout(this);

  wide_ = new QScrollArea;
  wide_->setFrameShape(QFrame::NoFrame);
  wide_->setWidgetResizable(true);
  wide_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_ = new month_view_detail::MonthGrid(this);
  grid_->setObjectName(QStringLiteral("calendar-month-grid"));
  wide_->setWidget(grid_);
  stack_->addWidget(wide_);

  compact_ = new QScrollArea;
  compact_->setFrameShape(QFrame::NoFrame);
  compact_->setWidgetResizable(true);
  compact_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 4, 8, 4);
  column->setSpacing(0);
  auto* grid = new month_view_detail::CompactGrid;
  grid->setObjectName(QStringLiteral("calendar-compact-month"));
  for (int i = 0; i < calendar::kMonthGridDays; ++i) {
    auto* button = new CompactDayButton(grid);
    connect(button, &QAbstractButton::clicked, this, [this, button] { tapCompact(button->day().date); });
    grid->buttons.append(button);
    compactDays_.append(button);
  }
  compactGrid_ = grid;
  column->addWidget(grid);
  column->addWidget(new ui::KitDivider);
  auto* dayRow = new QWidget;
  auto* dayLayout = new QHBoxLayout(dayRow);
  dayLayout->setContentsMargins(8, 4, 0, 4);
  compactTitle_ = new ui::Label;
  compactTitle_->setElideMode(Qt::ElideRight);
  dayLayout->addWidget(compactTitle_, 1);
  compactAdd_ = new ui::KitIconButton({QStringLiteral("add"), QStringLiteral("calendar.addOnDay")});
  compactAdd_->setObjectName(QStringLiteral("calendar-add-on-day"));
  connect(compactAdd_, &QAbstractButton::clicked, this, [this] {
    if (!state_) return;
    CalendarEditRequest request;
    request.at = calendar::localMidnight(state_->focusDate());
    state_->edit(request);
  });
  dayLayout->addWidget(compactAdd_);
  column->addWidget(dayRow);
  compactEmpty_ = new ui::EmptyState({i18n::text(QStringLiteral("calendar.noEventsDay")),
                                      i18n::text(QStringLiteral("calendar.noEventsDayHint")),
                                      QStringLiteral("calendar_today")});
  column->addWidget(compactEmpty_);
  compactList_ = new CalendarAgendaList(CalendarAgendaList::paramsFor(state));
  compactList_->setObjectName(QStringLiteral("calendar-day-list"));
  column->addWidget(compactList_);
  column->addStretch(1);
  compact_->setWidget(content);
  stack_->addWidget(compact_);

  if (state) connect(state, &CalendarScreenState::changed, this, &CalendarMonthView::rebuild);
  rebuild();
  refreshEnvironment(true);
}

CalendarMonthView::~CalendarMonthView() = default;

bool CalendarMonthView::narrow() const { return width() < calendar::kNarrowMonthWidth; }

void CalendarMonthView::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  rebuild();
}

void CalendarMonthView::environmentChanged() {
  rebuild();
  update();
}

QRectF CalendarMonthView::cellBox(QDate day) const {
  const qint64 i = first_.daysTo(day);
  if (i < 0 || i >= calendar::kMonthGridDays) return {};
  const qreal w = grid_->width() / 7.0;
  return {(i % 7) * w, qreal(month_view_detail::kMonthHeader + (i / 7) * cellHeight_), w, qreal(cellHeight_)};
}

calendar::CellFit CalendarMonthView::cellFit(QDate day) const {
  const auto* grid = static_cast<const month_view_detail::MonthGrid*>(grid_);
  const qint64 i = first_.daysTo(day);
  if (i < 0 || i >= grid->dayEvents.size()) return {};
  return calendar::monthCellFit(cellHeight_, int(grid->dayEvents.at(int(i)).size()));
}

std::optional<QRectF> CalendarMonthView::chipBox(QDate day, int n) const {
  using namespace month_view_detail;  // NOLINT: block scope
  if (n < 0 || n >= cellFit(day).shown) return std::nullopt;
  const QRectF cell = cellBox(day);
  const qreal top = cell.top() + kCellPadding + kDayNumber + kChipGap + n * (calendar_chip::kHeight + kChipGap);
  return QRectF(cell.left() + kCellPadding, top, cell.width() - 2 * kCellPadding, calendar_chip::kHeight);
}

std::optional<QRectF> CalendarMonthView::moreBox(QDate day) const {
  using namespace month_view_detail;  // NOLINT: block scope
  const calendar::CellFit fit = cellFit(day);
  if (fit.more <= 0) return std::nullopt;
  const QRectF cell = cellBox(day);
  const qreal top = cell.top() + kCellPadding + kDayNumber + kChipGap + fit.shown * (calendar_chip::kHeight + kChipGap);
  return QRectF(cell.left() + kCellPadding, top, cell.width() - 2 * kCellPadding,
                std::min<qreal>(16, cell.bottom() - kCellPadding - top));
}

QWidget* CalendarMonthView::compactDay(QDate day) const {
  const qint64 i = first_.daysTo(day);
  return i >= 0 && i < compactDays_.size() ? compactDays_.at(int(i)) : nullptr;
}

void CalendarMonthView::rebuild() {
  if (!state_) return;
  auto* grid = static_cast<month_view_detail::MonthGrid*>(grid_);
  const QDate focus = state_->focusDate();
  first_ = calendar::monthGridStart(focus);
  const calendar::CalendarDayIndex& index = index_.get(*state_, first_, calendar::kMonthGridDays);
  const QDate today = state_->now().toLocalTime().date();
  ++grid->generation;
  grid->events = index_.events();
  grid->dayEvents.clear();
  grid->today = today;
  grid->looks.clear();
  // The chips a cell of the tallest height can show, with the times read
  // once by the index.
  const int most = calendar::monthCellFit(200, 1000).shown + 1;
  for (int d = 0; d < calendar::kMonthGridDays; ++d) {
    const QList<int>& list = index.onDay(d);
    grid->dayEvents.append(list);
    QList<calendar_chip::Look> looks;
    for (int k = 0; k < std::min<int>(most, int(list.size())); ++k)
      looks.append(calendar_chip::look(index.facts(list.at(k))));
    grid->looks.append(looks);
  }

  const bool compact = narrow();
  stack_->setCurrentWidget(compact ? static_cast<QWidget*>(compact_) : wide_);
  if (!compact) {
    cellHeight_ = calendar::monthCellHeight(height());
    grid_->setFixedHeight(month_view_detail::kMonthHeader + 6 * cellHeight_);
    grid_->update();
    return;
  }
  // The compact month: day buttons with the dots of each day's first three
  // events, then the selected day's events.
  const auto days = calendar::compactMonthDays(first_, focus, today);
  for (int i = 0; i < days.size(); ++i) {
    QList<QColor> dots;
    const QList<int>& list = index.onDay(i);
    for (int k = 0; k < std::min<int>(3, int(list.size())); ++k) dots.append(index.facts(list.at(k)).color);
    static_cast<month_view_detail::CompactDayButton*>(compactDays_.at(i))->set(days.at(i), dots);
  }
  compactTitle_->setTextStyle({14, 600});
  compactTitle_->setText(date_patterns::formatPattern(QDateTime(focus, QTime(12, 0)), QStringLiteral("EEEE, d MMMM")));
  const QList<int>& selected = index.onDate(focus);
  QList<CalendarAgendaList::Item> items;
  for (int i : selected) items.append({focus, i});
  auto params = compactList_->params();
  params.events = grid->events;
  params.facts = state_->eventFacts();
  params.items = std::move(items);
  compactList_->setParams(std::move(params));
  compactEmpty_->setVisible(selected.isEmpty());
  compactList_->setVisible(!selected.isEmpty());
}

void CalendarMonthView::tapCompact(QDate day) {
  if (!state_) return;
  // Another month needs its own window of events; within the month only
  // the selection moves.
  const bool loads = calendar::compactTapLoads(state_->focusDate(), day);
  state_->setFocusDate(day);
  if (loads) async::runDetached(state_->load());
  else rebuild();
}

}  // namespace kivo::features
