#include "features/calendar/calendar_agenda_view.h"

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_layout.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "features/calendar/calendar_chip.h"
#include "ui/kit/notices.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace kivo::features {

namespace agenda_list_detail {

constexpr qreal kAgendaSide = 16;
constexpr qreal kAgendaIcon = 19;
constexpr qreal kAgendaJoin = 36;
constexpr qreal kAgendaHeaderAcross = 18;
constexpr qreal kAgendaHeaderDown = 10;

}  // namespace agenda_list_detail

// ---- List ------------------------------------------------------------------------------

CalendarAgendaList::Params CalendarAgendaList::paramsFor(CalendarScreenState* state) {
  QPointer<CalendarScreenState> s = state;
  Params params;
  params.onOpen = [s](const QCborMap& event) {
    if (s) async::runDetached(s->open(event));
  };
  params.onJoin = [s](const QCborMap& event) {
    if (s) async::runDetached(s->join(event));
  };
  return params;
}

CalendarAgendaList::CalendarAgendaList(Params params, QWidget* parent) : KitWidget(parent) {
  calendar_accessible::install();
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void CalendarAgendaList::setParams(Params params) {
  params_ = std::move(params);
  hovered_.reset();
  pressed_.reset();
  measure();
}

void CalendarAgendaList::environmentChanged() {
  measure();
  update();
}

qreal CalendarAgendaList::rowHeight() const {
  // Compact rows in the desktop layout; the title's and subtitle's lines
  // grow with the text scale.
  const qreal lines = QFontMetricsF(ui::Theme::font(14)).height() + QFontMetricsF(ui::Theme::font(12)).height();
  return std::max<qreal>(desktopLayout() ? 48 : 64, lines + (desktopLayout() ? 12 : 20));
}

qreal CalendarAgendaList::headerHeight() const {
  return QFontMetricsF(ui::Theme::font(13, 600)).height() + 2 * agenda_list_detail::kAgendaHeaderDown;
}

void CalendarAgendaList::measure() {
  ++generation_;
  tops_.clear();
  tops_.reserve(params_.items.size() + 1);
  const qreal row = rowHeight();
  const qreal header = headerHeight();
  qreal y = 0;
  for (const Item& item : params_.items) {
    tops_.append(y);
    y += item.event < 0 ? header : row;
  }
  tops_.append(y);
  updateGeometry();
  if (layout() == nullptr && parentWidget() == nullptr) resize(width(), int(std::ceil(y)));
}

QSize CalendarAgendaList::sizeHint() const { return {320, int(std::ceil(tops_.isEmpty() ? 0 : tops_.last()))}; }
QSize CalendarAgendaList::minimumSizeHint() const { return {0, sizeHint().height()}; }

QRectF CalendarAgendaList::itemBox(int item) const {
  if (item < 0 || item >= params_.items.size()) return {};
  return {0, tops_.at(item), qreal(width()), tops_.at(item + 1) - tops_.at(item)};
}

QRectF CalendarAgendaList::joinBox(int item) const {
  if (item < 0 || item >= params_.items.size() || params_.items.at(item).event < 0) return {};
  const QCborMap& event = params_.events.at(params_.items.at(item).event);
  if (!JsonValues::flag(event, QStringLiteral("can_join"))) return {};
  const QRectF row = itemBox(item);
  using namespace agenda_list_detail;  // NOLINT: block scope
  return {row.right() - kAgendaSide - kAgendaJoin, row.center().y() - kAgendaJoin / 2, kAgendaJoin, kAgendaJoin};
}

std::optional<int> CalendarAgendaList::itemAt(QPointF at) const {
  if (tops_.size() < 2 || at.y() < 0 || at.y() >= tops_.last() || at.x() < 0 || at.x() >= width())
    return std::nullopt;
  const auto it = std::upper_bound(tops_.begin(), tops_.end(), at.y());
  return int(it - tops_.begin()) - 1;
}

QString CalendarAgendaList::subtitle(const QCborMap& event) { return subtitle(event, calendar::eventTimes(event)); }

QString CalendarAgendaList::subtitle(const QCborMap& event, const std::optional<calendar::EventTimes>& times) {
  QString text;
  if (JsonValues::flag(event, QStringLiteral("all_day"))) {
    text = i18n::text(QStringLiteral("calendar.allDay"));
  } else if (times) {
    text = calendar_chip::timeText(times->start);
    if (times->end) text += QStringLiteral(" – ") + calendar_chip::timeText(*times->end);
  }
  const QString calendarName = JsonValues::text(JsonValues::obj(event, QStringLiteral("calendar")), QStringLiteral("name"));
  const QStringList parts = {text, calendarName, JsonValues::text(event, QStringLiteral("location_text"))};
  QString out = parts.at(0);
  // " · " between the parts; the place only when there is one.
  out += QStringLiteral(" · ") + parts.at(1);
  if (!parts.at(2).isEmpty()) out += QStringLiteral(" · ") + parts.at(2);
  return out;
}

namespace agenda_list_detail {
QString itemKey(const CalendarAgendaList::Item& item, const QList<QCborMap>& events) {
  const QString day = item.day.toString(Qt::ISODate);
  return item.event < 0 ? day : day + u'|' + calendar::eventKey(events.at(item.event));
}
}  // namespace agenda_list_detail

QList<CalendarAccessibleItem> CalendarAgendaList::accessibleItems() const {
  QList<CalendarAccessibleItem> out;
  out.reserve(params_.items.size());
  for (int i = 0; i < params_.items.size(); ++i) {
    const Item& it = params_.items.at(i);
    CalendarAccessibleItem item;
    item.key = agenda_list_detail::itemKey(it, params_.events);
    item.rect = itemBox(i).toAlignedRect();
    if (it.event < 0) {
      item.name = date_patterns::formatPattern(QDateTime(it.day, QTime(12, 0)), QStringLiteral("EEEE, d MMMM"));
      item.role = QAccessible::Heading;
      item.pressable = false;
    } else {
      const QCborMap& event = params_.events.at(it.event);
      item.name = calendar_chip::accessibleName(event);
      // The rest of the subtitle: the calendar and the place.
      QStringList rest{JsonValues::text(JsonValues::obj(event, QStringLiteral("calendar")), QStringLiteral("name"))};
      if (const QString place = JsonValues::text(event, QStringLiteral("location_text")); !place.isEmpty()) rest.append(place);
      item.description = rest.join(QStringLiteral(" · "));
      item.role = QAccessible::ListItem;
      item.joinable = JsonValues::flag(event, QStringLiteral("can_join"));
    }
    out.append(item);
  }
  return out;
}

void CalendarAgendaList::activateAccessibleItem(const QString& key, bool join) {
  for (const Item& it : params_.items) {
    if (it.event < 0 || agenda_list_detail::itemKey(it, params_.events) != key) continue;
    const QCborMap event = params_.events.at(it.event);
    if (join) {
      if (auto fn = params_.onJoin) fn(event);
    } else if (auto fn = params_.onOpen) {
      fn(event);
    }
    return;
  }
}

void CalendarAgendaList::paintEvent(QPaintEvent* event) {
  using namespace agenda_list_detail;  // NOLINT: block scope
  if (params_.items.isEmpty()) return;
  const ui::Theme& theme = ui::Theme::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect area = event->rect();
  const QFont headerFont = ui::Theme::font(13, 600);
  const QFont titleFont = ui::Theme::font(14, 500);
  const QFont subtitleFont = ui::Theme::font(12);
  const QFontMetricsF titleMetrics(titleFont), subtitleMetrics(subtitleFont);
  auto first = itemAt(QPointF(0, std::max(0, area.top())));
  const int from = first.value_or(0);
  for (int i = from; i < params_.items.size() && tops_.at(i) <= area.bottom(); ++i) {
    const Item& item = params_.items.at(i);
    const QRectF row = itemBox(i);
    if (item.event < 0) {
      p.fillRect(row, theme.scheme.surfaceContainerLowest);
      p.setFont(headerFont);
      p.setPen(theme.scheme.onSurface);
      const QDateTime noon(item.day, QTime(12, 0));
      p.drawText(row.adjusted(kAgendaHeaderAcross, 0, -kAgendaHeaderAcross, 0),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 date_patterns::formatPattern(noon, QStringLiteral("EEEE, d MMMM")));
      continue;
    }
    const QCborMap& ev = params_.events.at(item.event);
    const calendar::EventFacts* facts = item.event < params_.facts.size() ? &params_.facts.at(item.event) : nullptr;
    if (hovered_ == i) {
      QColor hover = theme.scheme.onSurface;
      hover.setAlphaF(0.05f);
      p.fillRect(row, hover);
    }
    const QColor color = facts ? facts->color : calendar::eventColor(ev);
    const QRectF icon(kAgendaSide, row.center().y() - kAgendaIcon / 2, kAgendaIcon, kAgendaIcon);
    ui::icons::paint(&p, icon, JsonValues::flag(ev, QStringLiteral("is_meeting")) ? QStringLiteral("videocam")
                                                                                 : QStringLiteral("calendar_today"),
                     kAgendaIcon, color);
    const QRectF join = joinBox(i);
    const qreal textLeft = icon.right() + 16;
    const qreal textRight = row.right() - kAgendaSide - (join.isEmpty() ? 18 + 8 : kAgendaJoin + 8);
    const qreal textWidth = std::max<qreal>(textRight - textLeft, 0);
    const qreal block = titleMetrics.height() + subtitleMetrics.height();
    const qreal top = row.center().y() - block / 2;
    p.setFont(titleFont);
    p.setPen(theme.scheme.onSurface);
    p.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               titleMetrics.elidedText(facts ? facts->title : JsonValues::text(ev, QStringLiteral("title")),
                                       Qt::ElideRight, textWidth));
    p.setFont(subtitleFont);
    p.setPen(theme.scheme.onSurfaceVariant);
    p.drawText(QRectF(textLeft, top + titleMetrics.height(), textWidth, subtitleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               subtitleMetrics.elidedText(facts ? subtitle(ev, facts->times) : subtitle(ev), Qt::ElideRight, textWidth));
    if (!join.isEmpty()) {
      if (hovered_ == i) {
        p.setPen(Qt::NoPen);
        QColor hover = theme.scheme.primary;
        hover.setAlphaF(0.12f);
        p.setBrush(hover);
        p.drawEllipse(join);
      }
      ui::icons::paint(&p, join, QStringLiteral("videocam"), 20, theme.scheme.primary);
    } else {
      ui::icons::paint(&p, QRectF(row.right() - kAgendaSide - 18, row.center().y() - 9, 18, 18),
                       QStringLiteral("chevron_right"), 18, theme.scheme.onSurfaceVariant);
    }
  }
}

void CalendarAgendaList::mouseMoveEvent(QMouseEvent* event) {
  auto at = itemAt(event->position());
  if (at && params_.items.at(*at).event < 0) at.reset();
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
  setCursor(at ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CalendarAgendaList::leaveEvent(QEvent*) {
  if (hovered_) {
    hovered_.reset();
    update();
  }
}

void CalendarAgendaList::mousePressEvent(QMouseEvent* event) {
  pressed_.reset();
  const auto at = event->button() == Qt::LeftButton ? itemAt(event->position()) : std::nullopt;
  if (!at || params_.items.at(*at).event < 0) return event->ignore();
  pressed_ = at;
  pressedJoin_ = joinBox(*at).contains(event->position());
}

void CalendarAgendaList::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = std::exchange(pressed_, std::nullopt);
  if (!pressed || event->button() != Qt::LeftButton || itemAt(event->position()) != pressed) return;
  const QCborMap ev = params_.events.at(params_.items.at(*pressed).event);
  // The join button joins without opening the details.
  if (pressedJoin_ && joinBox(*pressed).contains(event->position())) {
    if (auto fn = params_.onJoin) fn(ev);
  } else if (!pressedJoin_) {
    if (auto fn = params_.onOpen) fn(ev);
  }
}

bool CalendarAgendaList::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const auto at = itemAt(help->pos());
    if (at && joinBox(*at).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), i18n::text(QStringLiteral("calendar.joinMeeting")), this,
                         joinBox(*at).toAlignedRect());
    } else {
      QToolTip::hideText();
      e->ignore();
    }
    return true;
  }
  return KitWidget::event(e);
}

// ---- View ------------------------------------------------------------------------------

CalendarAgendaView::CalendarAgendaView(CalendarScreenState* state, QWidget* parent) : KitWidget(parent), state_(state) {
  auto* stack = new QStackedLayout(this);
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  list_ = new CalendarAgendaList(CalendarAgendaList::paramsFor(state));
  list_->setObjectName(QStringLiteral("calendar-agenda"));
  column->addWidget(list_);
  column->addStretch(1);
  scroll_->setWidget(holder);
  stack->addWidget(scroll_);
  empty_ = new ui::EmptyState({i18n::text(QStringLiteral("calendar.noUpcoming")),
                               i18n::text(QStringLiteral("calendar.noUpcomingHint")), QStringLiteral("calendar_today")});
  stack->addWidget(empty_);
  if (state) connect(state, &CalendarScreenState::changed, this, &CalendarAgendaView::rebuild);
  rebuild();
  refreshEnvironment(true);
}

CalendarAgendaView::~CalendarAgendaView() = default;

void CalendarAgendaView::rebuild() {
  if (!state_) return;
  // The agenda's days begin with the window's first day (the focus date).
  const QDate first = state_->window().first;
  const calendar::CalendarDayIndex& index = index_.get(*state_, first, kDays);
  QList<CalendarAgendaList::Item> items;
  for (int d = 0; d < kDays; ++d) {
    const QList<int>& events = index.onDay(d);
    if (events.isEmpty()) continue;
    items.append({first.addDays(d), -1});
    for (int i : events) items.append({first.addDays(d), i});
  }
  auto params = list_->params();
  params.events = index_.events();
  params.facts = state_->eventFacts();
  params.items = std::move(items);
  list_->setParams(std::move(params));
  // Nothing to list: the empty state, unless the first load still runs (then
  // the list stays empty).
  auto* stack = static_cast<QStackedLayout*>(layout());
  stack->setCurrentWidget(list_->count() == 0 && !state_->loading() ? static_cast<QWidget*>(empty_) : scroll_);
}

}  // namespace kivo::features
