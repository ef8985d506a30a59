#include "features/calendar/calendar_modules.h"

#include "core/communications/calendar_reminders.h"
#include "features/calendar/calendar_reminder_alerts.h"
#include "features/calendar/calendar_screen.h"
#include "ui/kit/modal.h"
#include "ui/shell/module_registry.h"

#include <QPointer>
#include <memory>

namespace kivo::features {

namespace calendar_modules_detail {

// The dialog's own padding around the 380 wide reminders.
constexpr qreal kReminderDialogWidth = CalendarReminderAlerts::kContentWidth + 48;

QCoro::Task<QVariant> showReminderAlerts(const ui::ModuleRegistry* registry, QWidget* context,
                                         ui::ModuleContext arguments) {
  const std::function<QWidget*()> builder = [registry, arguments]() -> QWidget* {
    auto* alerts = qobject_cast<CalendarReminderAlerts*>(
        registry->create(QStringLiteral("CalendarReminderAlerts"), arguments));
    if (!alerts) return new ui::KivoModal({QString(), nullptr, {}, kReminderDialogWidth});
    // No buttons of its own: the title counts the reminders and follows them.
    auto* dialog = new ui::KivoModal({alerts->title(), alerts, {}, kReminderDialogWidth});
    QObject::connect(alerts, &CalendarReminderAlerts::titleChanged, dialog, [dialog](const QString& title) {
      ui::KivoModal::Params params = dialog->params();
      params.title = title;
      dialog->setParams(params);
    });
    return dialog;
  };
  co_return co_await ui::modal::showKivoDialog(context, builder);
}

}  // namespace calendar_modules_detail

void registerCalendarModules(ui::ModuleRegistry& registry) {
  // The calendar app's page: its root (tab root), or a further page that
  // opens one event at one occurrence.
  registry.registerFactory(QStringLiteral("CalendarScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    CalendarScreen::Params params;
    params.session = context.session;
    params.reminders = qobject_cast<CalendarReminders*>(context.model);
    params.join = context.onJoinMeeting;
    params.eventId = context.id;
    params.occurrenceStart = context.occurrenceStart;
    params.tabRoot = context.tabRoot;
    return new CalendarScreen(std::move(params));
  });
  registry.registerFactory(QStringLiteral("CalendarReminderAlerts"), [](const ui::ModuleContext& context) -> QWidget* {
    // Opening a reminder closes the dialog with it (and tells the caller).
    auto view = std::make_shared<QPointer<CalendarReminderAlerts>>();
    auto open = [view, onOpen = context.onOpenRecord](const QCborMap& reminder) {
      if (onOpen) onOpen(reminder);
      if (*view) ui::modal::closeDialog(*view, QVariant::fromValue(reminder));
    };
    auto* alerts = new CalendarReminderAlerts(qobject_cast<CalendarReminders*>(context.model), open);
    *view = alerts;
    return alerts;
  });
  const ui::ModuleRegistry* owner = &registry;
  registry.registerDialog(QStringLiteral("CalendarReminderAlerts"), [owner](QWidget* context, ui::ModuleContext arguments) {
    return calendar_modules_detail::showReminderAlerts(owner, context, std::move(arguments));
  });
}

}  // namespace kivo::features
