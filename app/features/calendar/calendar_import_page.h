#pragma once
// The iCalendar import page (a modal page of the calendar settings): pick
// an ".ics" file, a calendar, a window of dates and a time zone; ask the
// server for a preview; tick the events to import; import them. It closes
// with the server's reply after an import; any other way it returns
// nothing. While a request runs it refuses the back and escape gestures.
//
// The file dialog and the date picker are seams: `setFilePicker` replaces
// the ".ics" dialog (tests script it), and dates come from
// `ui::DateTimePickers::instance()`.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "ui/kit/kit_widget.h"

class QVBoxLayout;

namespace kivo {
class CalendarImportState;
class Session;
}  // namespace kivo

namespace kivo::ui {
class ContentCard;
class EmptyState;
class KitButton;
class KivoBusyBar;
class KivoInput;
class KivoPageBar;
class KivoSelect;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT CalendarImportScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  // Asks for one ".ics" file over `context`: its path, or none when cancelled.
  using FilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

  explicit CalendarImportScreen(Session* session, QWidget* parent = nullptr);
  ~CalendarImportScreen() override;

  CalendarImportState* state() const { return state_; }

  // Replaces the system's ".ics" dialog (none: the system's again).
  static void setFilePicker(FilePicker picker);

 protected:
  void environmentChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void rebuildCalendars();
  void rebuildReview();
  void pickFile();
  void pickDate(bool from);
  void runImport();

  CalendarImportState* state_;
  ui::KivoPageBar* bar_;
  ui::KivoBusyBar* busyBar_;
  ui::ContentCard* intro_;
  ui::Label* introText_;
  ui::ContentCard* fileCard_;
  ui::KitButton* fileButton_;
  ui::Label* noCalendars_;
  ui::KivoSelect* calendarSelect_;
  QList<qint64> selectIds_;
  ui::KitButton* fromButton_;
  ui::KitButton* throughButton_;
  ui::TextController* timezone_;
  ui::KivoInput* timezoneInput_;
  ui::Label* timezoneHint_;
  ui::ContentCard* selectedCard_;
  ui::Label* selectedName_;
  ui::Label* selectedLine_;
  ui::KitButton* change_;
  ui::Label* error_;
  ui::KitButton* preview_;
  ui::ContentCard* reviewCard_;
  ui::Label* summary_;
  ui::EmptyState* noEvents_;
  QWidget* warnings_;
  QVBoxLayout* warningsLayout_;
  ui::KitButton* selectAll_;
  QWidget* events_;
  QVBoxLayout* eventsLayout_;
  ui::KitButton* import_;
  QWidget* errorBox_;
  QWidget* previewBox_;
  QWidget* importBox_;
  bool lockedInput_ = false;
};

}  // namespace kivo::features
