#include "features/calendar/calendar_screen_parts.h"

#include <QAbstractButton>
#include <QCborMap>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

#include "core/api/json_values.h"
#include "core/calendar/calendar_functions.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "features/calendar/calendar_reminder_alerts.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/page_list.h"
#include "ui/shell/page_bar.h"

namespace kivo::features::calendar_parts {

namespace calendar_parts_detail {

// Stands in for a view until its own widget is there: the shown events of
// the window, day by day.
class ViewStandIn : public ui::KitWidget {
 public:
  ViewStandIn(CalendarScreenState* state, CalendarView view) : state_(state), view_(view) {
    setObjectName(QStringLiteral("calendar-view-") + calendarViewName(view));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    list_ = new ui::Label(QString(), this);
    list_->setObjectName(QStringLiteral("calendar-view-events"));
    list_->setWordWrap(true);
    list_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(list_, 1);
    if (state_) connect(state_, &CalendarScreenState::changed, this, [this] { rebuild(); });
    rebuild();
    refreshEnvironment(true);
  }

 protected:
  void environmentChanged() override {
    list_->setTextStyle(theme().text.bodyMedium, theme().scheme.onSurface);
    rebuild();
  }

 private:
  void rebuild() {
    if (!state_) return;
    QStringList lines;
    const auto [first, end] = state_->window();
    for (QDate day = first; day < end; day = day.addDays(1)) {
      const QList<QCborMap> events = state_->forDay(day);
      if (events.isEmpty()) continue;
      lines.append(date_patterns::formatPattern(QDateTime(day, QTime(0, 0)), QStringLiteral("EEE, d MMM")));
      for (const QCborMap& event : events) {
        const auto start = calendar::calendarTime(event.value(QStringLiteral("starts_at")));
        const QString time = start ? date_patterns::formatPattern(*start, QStringLiteral("HH:mm")) : QString();
        lines.append(QStringLiteral("    ") + time + QStringLiteral("  ") + JsonValues::text(event, QStringLiteral("title")));
      }
    }
    list_->setText(i18n::text(QStringLiteral("calendar.view.") + calendarViewName(view_)) +
                   (lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'))));
  }

  QPointer<CalendarScreenState> state_;
  CalendarView view_;
  ui::Label* list_;
};

// Stands in for the details body: the title and the three requests.
QWidget* detailsStandIn(const QCborMap& event, DetailsHooks hooks) {
  auto* body = new ui::KitWidget;
  body->setObjectName(QStringLiteral("calendar-details-body"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);
  auto* title = new ui::Label(JsonValues::text(event, QStringLiteral("title")), body);
  title->setObjectName(QStringLiteral("calendar-details-title"));
  title->setWordWrap(true);
  column->addWidget(title);
  auto* row = new QHBoxLayout;
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"edit", [onEdit = hooks.onEdit] { if (onEdit) onEdit(QStringLiteral("series")); }},
      {"changed", hooks.onChanged},
      {"join", hooks.onJoin},
  };
  for (const auto& [name, run] : actions) {
    auto* button = new ui::KitButton({ui::KitButton::Variant::Outlined, {}, QString::fromLatin1(name)}, body);
    button->setObjectName(QStringLiteral("calendar-details-") + QString::fromLatin1(name));
    QObject::connect(button, &QAbstractButton::clicked, body, [run] {
      if (auto fn = run) fn();
    });
    row->addWidget(button);
  }
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  return body;
}

// Stands in for a page opened in a modal: its bar, and a button that closes
// the modal with `result`.
QWidget* modalStandIn(const QString& name, const QString& titleKey, const QVariant& result) {
  auto* page = new ui::KitWidget;
  page->setObjectName(name);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(ui::navigation::kivoPageBar({i18n::text(titleKey)}));
  auto* done = new ui::KitButton({ui::KitButton::Variant::Filled, {}, QStringLiteral("OK")}, page);
  done->setObjectName(name + QStringLiteral("-done"));
  QObject::connect(done, &QAbstractButton::clicked, page, [page, result] { ui::modal::closeDialog(page, result); });
  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 24, 24, 24);
  body->addWidget(done, 0, Qt::AlignLeft);
  body->addStretch(1);
  column->addLayout(body, 1);
  return page;
}

}  // namespace calendar_parts_detail

int viewFamily(CalendarView view) {
  switch (view) {
    case CalendarView::month: return 0;
    case CalendarView::week:
    case CalendarView::day: return 1;
    case CalendarView::agenda: return 2;
  }
  return 0;
}

QWidget* makeView(CalendarScreenState* state, CalendarView view) {
  return new calendar_parts_detail::ViewStandIn(state, view);
}

QWidget* makeDetails(Session*, const QCborMap& event, const QList<QCborMap>&, DetailsHooks hooks) {
  return calendar_parts_detail::detailsStandIn(event, std::move(hooks));
}

QWidget* makeEditor(Session*, const CalendarEditRequest&) {
  // Closes as a save with an empty reply would.
  return calendar_parts_detail::modalStandIn(QStringLiteral("calendar-editor"), QStringLiteral("calendar.newEvent"),
                                             QVariant::fromValue(QCborMap()));
}

QWidget* makeSettings(Session*) {
  return calendar_parts_detail::modalStandIn(QStringLiteral("calendar-settings"), QStringLiteral("calendar.manage"),
                                             QVariant());
}

QWidget* makeRemindersList(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen) {
  return new CalendarReminderAlerts(reminders, std::move(onOpen));
}

}  // namespace kivo::features::calendar_parts
