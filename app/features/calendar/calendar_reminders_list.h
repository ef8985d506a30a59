#pragma once
// The due meeting reminders as a page body (the calendar page shows it
// from its bell, in a modal page titled "calendar.reminders"): a column
// that can always be pulled to poll again, the poller's error line, an
// empty text when nothing is due, and one outlined card per reminder with
// its title (opens it), its timing, and the dismiss button and the snooze
// control side by side. Rebuilt at every notification of the poller; it
// keeps no state of its own.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <functional>

#include "ui/kit/kit_widget.h"

class QScrollArea;
class QVBoxLayout;

namespace kivo {
class CalendarReminders;
}

namespace kivo::ui {
class KivoPullRefresh;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT CalendarRemindersList : public ui::KitWidget {
  Q_OBJECT
 public:
  CalendarRemindersList(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen,
                        QWidget* parent = nullptr);

  ui::KivoPullRefresh* pullRefresh() const { return pull_; }

 protected:
  void environmentChanged() override;

 private:
  void rebuild();

  QPointer<CalendarReminders> reminders_;
  std::function<void(const QCborMap&)> onOpen_;
  ui::KivoPullRefresh* pull_;
  QScrollArea* scroll_;
  ui::Label* error_;
  ui::Label* empty_;
  QWidget* cards_;
  QVBoxLayout* cardsLayout_;
};

// The name the reminders' own documents use for the same list.
using CalendarReminderList = CalendarRemindersList;

}  // namespace kivo::features
