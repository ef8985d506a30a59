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
#include "features/calendar/calendar_event_details.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_reminders_list.h"
#include "features/calendar/calendar_settings_screen.h"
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

QWidget* makeDetails(Session* session, const QCborMap& event, const QList<QCborMap>& calendars, DetailsHooks hooks) {
  CalendarDetailsCallbacks callbacks;
  callbacks.onEdit = std::move(hooks.onEdit);
  callbacks.onChanged = std::move(hooks.onChanged);
  callbacks.onJoin = std::move(hooks.onJoin);
  return new CalendarEventDetails(session, event, calendars, std::move(callbacks));
}

QWidget* makeEditor(Session* session, const CalendarEditRequest& request) {
  return new CalendarEventEditor(session, request);
}

QWidget* makeSettings(Session* session) { return new CalendarSettingsScreen(session); }

QWidget* makeRemindersList(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen) {
  return new CalendarRemindersList(reminders, std::move(onOpen));
}

}  // namespace kivo::features::calendar_parts
