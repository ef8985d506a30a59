#pragma once
// The due meeting reminders as the body of the dialog the home shell raises
// over any screen: the error line of the poller, then per reminder a bell
// mark, its title (opens it), its timing, and under them the snooze control
// and the dismiss button. The dialog's title counts the reminders
// (`title()`, `titleChanged`). Rebuilt at every notification of the
// CalendarReminders it follows; when the last reminder has gone it closes
// its dialog, once, after the current frame.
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
}  // namespace kivo

namespace kivo::ui {
class Label;
}

namespace kivo::features {

class KIVO_APP_EXPORT CalendarReminderAlerts : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 380;

  // `onOpen` gets the chosen reminder.
  CalendarReminderAlerts(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen,
                         QWidget* parent = nullptr);

  // "calendar.details.reminderCount.one" for one reminder, else ".other".
  QString title() const { return title_; }
  // The dialog has asked to be closed.
  bool closing() const { return closing_; }

 Q_SIGNALS:
  void titleChanged(const QString& title);

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  void close();

  QPointer<CalendarReminders> reminders_;
  std::function<void(const QCborMap&)> onOpen_;
  ui::Label* error_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  QString title_;
  bool closing_ = false;
};

}  // namespace kivo::features
