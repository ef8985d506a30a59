#pragma once
// What the reminder dialog and the reminders list share: the timing text of
// a due reminder, the labels of the snooze choices, the snooze control (a
// button opening a menu of the choices the poller offers) and one
// reminder's controls (title button, timing, dismiss, snooze). The views
// send nothing themselves: every action goes through CalendarReminders,
// whose notification rebuilds them.
#include "app_export.h"

#include <QAbstractButton>
#include <QCborMap>
#include <QPointer>
#include <functional>

namespace kivo {
class CalendarReminders;
class Translations;
}  // namespace kivo

namespace kivo::ui {
class KitButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

namespace calendar_details {

// From "minutes_until_start" (0 when missing): starting now, in N minutes,
// N minutes ago.
KIVO_APP_EXPORT QString reminderTiming(const QCborMap& alert, const Translations& t);
// "meetings.reminders.snoozeOption.m" + minutes when a table holds it, else
// "calendar.details.minutes" with the count; -1 is "at the start".
KIVO_APP_EXPORT QString snoozeLabel(int minutes, const Translations& t);
// The snooze control of one reminder, named "reminder-snooze-<id>"; its
// menu is "reminder-snooze-menu" with one action "snooze-<minutes>" per
// choice. Disabled while the reminder is being acted on.
KIVO_APP_EXPORT ui::KitButton* reminderSnooze(CalendarReminders* reminders, const QCborMap& alert,
                                              const Translations& t, QWidget* parent);

}  // namespace calendar_details

// The reminder's title as a semi-bold text button at the start of its row.
class KIVO_APP_EXPORT ReminderTitleButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ReminderTitleButton(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  bool hovered_ = false;
};

// One reminder's controls, built for a row or a card.
struct ReminderControls {
  ReminderTitleButton* title = nullptr;
  ui::Label* timing = nullptr;
  ui::KitButton* dismiss = nullptr;
  ui::KitButton* snooze = nullptr;
};

// Builds the controls of `alert` under `parent`: the title opens it through
// `onOpen`, dismiss acts without minutes. `filledDismiss` picks the
// dialog's filled dismiss button over the list's outlined one.
KIVO_APP_EXPORT ReminderControls reminderControls(CalendarReminders* reminders, const QCborMap& alert,
                                                  const std::function<void(const QCborMap&)>& onOpen,
                                                  bool filledDismiss, QWidget* parent);

}  // namespace kivo::features
