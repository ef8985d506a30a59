#pragma once
// The due meeting reminders of a session, as the content of the reminders
// dialog: how many there are, the last failure, and per reminder its title,
// when it starts, an Open button (the dialog closes with the reminder), a
// Dismiss button and a Snooze menu of the offered minutes. Both are
// disabled while that reminder is being acted on. It follows the
// CalendarReminders it is given.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/kit/kit_widget.h"

class QVBoxLayout;

namespace kivo {
class CalendarReminders;
class Translations;
}

namespace kivo::ui {
class Label;
}

namespace kivo::features {

class KIVO_APP_EXPORT CalendarReminderAlerts : public ui::KitWidget {
  Q_OBJECT
 public:
  // `onOpen` gets the chosen reminder.
  CalendarReminderAlerts(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen,
                         QWidget* parent = nullptr);

  // The label of a snooze choice: "meetings.reminders.snoozeOption.m" +
  // minutes when that key exists, else "calendar.details.minutes" with the
  // count; -1 is "meetings.reminders.snoozeOption.atStart".
  static QString snoozeLabel(int minutes, const Translations& t);
  // When the meeting starts, from "minutes_until_start".
  static QString timing(qint64 minutesUntilStart, const Translations& t);

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  void snooze(const QCborMap& reminder, QWidget* anchor);

  QPointer<CalendarReminders> reminders_;
  std::function<void(const QCborMap&)> onOpen_;
  ui::Label* count_;
  ui::Label* error_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
};

}  // namespace kivo::features
