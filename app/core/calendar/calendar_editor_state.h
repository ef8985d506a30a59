#pragma once
// The state of the event editor, without widgets: the inputs it was opened
// with, the form's values, the load of the writable calendars and of the
// edited event, the checks and body of the save (through the editor's own
// BusinessWrite), the room availability check and the people search.
//
// Every change emits `changed()`; a successful save emits `saved(reply)`.
// The page keeps its controls in step with the state and asks it before it
// lets the user close (`canClose`): while a save runs, or after one whose
// outcome is uncertain, the page stays until a save succeeds or fails for
// certain.
//
// Checks and searches each take a ticket from their own generation counter:
// only the newest may change the state, and after `end` (the page went away)
// nothing does.
#include "app_export.h"

#include <QCborMap>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/business/business_write.h"
#include "core/calendar/calendar_api.h"
// The page state's header (for CalendarEditRequest) reads these types whole.
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"
#include "core/calendar/calendar_screen_state.h"

namespace kivo {

class ApiClient;
class Clock;
class Timer;

class KIVO_APP_EXPORT CalendarEditorState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSearchDelayMs = 250;
  static constexpr int kSearchMinLength = 2;
  static constexpr int kSearchRowsShown = 8;
  static constexpr int kUntilYearFirst = 2000;
  static inline const QString kOccurrence = QStringLiteral("occurrence");
  static inline const QString kWaitingRoom = QStringLiteral("waiting_room");
  static inline const QString kOpenEntry = QStringLiteral("open");
  // The default colour's text: the palette never offers it a second time.
  static inline const QString kDefaultColorText = QStringLiteral("#c15b47");

  // `clock` times the search's delay and gives today when the request has
  // no start (Clock::instance() when null).
  CalendarEditorState(ApiClient* client, CalendarEditRequest request, Clock* clock = nullptr,
                      QObject* parent = nullptr);
  ~CalendarEditorState() override;

  const CalendarEditRequest& request() const { return request_; }
  bool isNew() const { return !request_.event.has_value(); }
  bool occurrenceScope() const { return request_.scope == kOccurrence; }
  // The id of the edited event (none when creating).
  std::optional<qint64> eventId() const;
  CalendarApi& api() { return api_; }
  BusinessWrite& write() { return write_; }

  // ---- Texts -----------------------------------------------------------------
  const QString& title() const { return title_; }
  const QString& description() const { return description_; }
  const QString& location() const { return location_; }
  const QString& repeatUntil() const { return until_; }
  void setTitle(const QString& text);
  void setDescription(const QString& text);
  void setLocation(const QString& text);
  void setRepeatUntil(const QString& text);

  // ---- Choices ---------------------------------------------------------------
  const QList<QCborMap>& calendars() const { return calendars_; }
  const QStringList& palette() const { return palette_; }
  const QString& colour() const { return colour_; }
  std::optional<qint64> calendarId() const { return calendarId_; }
  // Whether some listed calendar has the chosen id (the select shows it).
  bool calendarListed() const;
  void setCalendarId(qint64 id);
  void setColour(const QString& value);
  // The swatches in order: the default ("" in the default colour), then
  // each palette text that reads as a colour.
  QList<std::pair<QString, QColor>> swatches() const;
  // The name of a known colour ("blue" for "#1677ff"), by its exact text;
  // empty for any other.
  static QString colourName(const QString& value);
  // The tooltip of a swatch: a key, or the value itself.
  static QString swatchLabel(const QString& value);

  // ---- Times -----------------------------------------------------------------
  QDateTime startsAt() const;
  QDateTime endsAt() const;
  bool allDay() const { return allDay_; }
  // Setting it moves the times to whole days: the start's date at 00:00 to
  // the next date at 00:00. Clearing it changes no time.
  void setAllDay(bool on);
  // A value chosen for the start keeps the event's length when the end would
  // no longer follow it; one chosen for the end is taken as it is (the save
  // refuses an end that is not after the start). Either clears the room
  // availability shown.
  void chooseStart(const QDateTime& value);
  void chooseEnd(const QDateTime& value);
  // The default start of a new event.
  QDateTime defaultStart() const;

  // ---- Meeting, repetition, reminder ------------------------------------------
  bool meeting() const;
  void setMeeting(bool on);
  const QString& entryMode() const { return entryMode_; }
  void setEntryMode(const QString& mode);
  const QString& recurrenceKind() const { return recurrenceKind_; }
  const std::set<int>& recurrenceDays() const { return recurrenceDays_; }
  bool recurrenceChanged() const { return recurrenceChanged_; }
  void setRecurrenceKind(const QString& kind);
  void toggleRecurrenceDay(int weekday);
  // The series keeps its repetition: an existing event whose repetition
  // is untouched and not empty (the note shows, the settings hide).
  bool recurrenceKept() const;
  bool showsRecurrenceSettings() const;
  bool showsWeekdays() const;
  int reminder() const;
  bool reminderChanged() const { return reminderChanged_; }
  void setReminder(int minutes);
  // The reminder select's values: -1, 0, 5, 10, 15, 30, 60, 1440 and the
  // current reminder when it is none of these.
  QList<int> reminderOptions() const;
  const QString& seriesZone() const { return seriesZone_; }

  // ---- Status ----------------------------------------------------------------
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool uncertain() const { return uncertain_; }
  const QString& error() const { return error_; }
  const std::optional<QCborMap>& loadedEvent() const { return loaded_; }
  // Not saving and the write not uncertain.
  bool editable() const;
  // The page may close: no save running and the write not uncertain.
  bool canClose() const;
  bool canSave() const { return !loading_ && !saving_; }
  // The page bar's title key and the save button's label key.
  QString titleKey() const;
  QString saveLabelKey() const;

  // ---- Rooms -----------------------------------------------------------------
  const QList<QCborMap>& rooms() const { return rooms_; }
  std::optional<qint64> roomId() const { return roomId_; }
  bool checking() const { return checking_; }
  const QString& roomMessage() const { return roomMessage_; }
  std::optional<std::pair<int, int>> roomCounts() const { return roomCounts_; }
  // 0 sets none.
  void setRoomId(qint64 id);

  // ---- Attendees -------------------------------------------------------------
  const QList<QCborMap>& attendees() const { return attendees_; }
  const QSet<qint64>& existingAttendees() const { return existing_; }
  const QList<QCborMap>& searchResults() const { return results_; }
  bool searching() const { return searching_; }
  // Whether an attendee can be taken off here: not one the event already had.
  bool removable(const QCborMap& attendee) const;
  // Adds a search result as an attendee and ends the search.
  void pick(const QCborMap& result);
  void removeAttendee(qint64 value);
  // Every change of the search input's text: nothing under two characters;
  // otherwise one request 250 ms after the last change.
  void search(const QString& text);

  // ---- Operations ------------------------------------------------------------
  QCoro::Task<> load();
  QCoro::Task<> save();
  QCoro::Task<> checkRooms();
  // The first failing check's key, or empty.
  QString check() const;
  // What the save sends (before the scope is added).
  QCborMap body() const;
  // The steps of `load` once the replies are in: the writable calendars and
  // the palette (for a new event, the first calendar is chosen); and the
  // event read for editing, which fills the form and becomes the loaded
  // event. An event the client cannot read throws FormatError and changes
  // nothing.
  void applyChoices(const QCborMap& choices);
  void applyEvent(const QCborMap& event);
  // The page went away: timers stop and late replies change nothing.
  void end();
  bool ended() const { return ended_; }

  // A value of the recurrence days list read as a weekday number; none when
  // it is no whole number.
  static std::optional<int> weekdayOf(const QCborValue& value);

 Q_SIGNALS:
  void changed();
  void saved(const QCborMap& reply);

 private:
  void notify();
  void clearAvailability();
  void ensureTimes() const;
  QCoro::Task<> runSearch(QString text, int generation);
  static qint64 attendeeValue(const QCborMap& map);

  ApiClient* client_;
  CalendarApi api_;
  CalendarEditRequest request_;
  Clock* clock_;
  BusinessWrite write_;

  QString title_, description_, location_, until_;
  QList<QCborMap> calendars_;
  QStringList palette_;
  QString colour_;
  std::optional<QCborMap> loaded_;
  std::optional<qint64> calendarId_;
  mutable std::optional<QDateTime> start_, end_;
  std::optional<bool> meeting_;
  bool allDay_ = false;
  QString entryMode_ = kWaitingRoom;
  QString recurrenceKind_;
  std::set<int> recurrenceDays_;
  bool recurrenceChanged_ = false;
  std::optional<int> reminder_;
  bool reminderChanged_ = false;
  QString seriesZone_;
  bool loading_ = true;
  bool saving_ = false;
  bool uncertain_ = false;
  QString error_;

  QList<QCborMap> attendees_;
  QSet<qint64> existing_;
  QList<QCborMap> results_;
  bool searching_ = false;
  int searchGeneration_ = 0;
  Timer* searchTimer_ = nullptr;

  QList<QCborMap> rooms_;
  std::optional<qint64> roomId_;
  bool checking_ = false;
  QString roomMessage_;
  std::optional<std::pair<int, int>> roomCounts_;
  int roomsGeneration_ = 0;

  bool ended_ = false;
  // Lets coroutines tell whether the state still exists after a suspension.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kivo
