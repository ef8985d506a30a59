#pragma once
// The state of the calendar page: the focus date and view, the window of
// days they give, the loaded events and calendars, the hidden calendars,
// the selected event, the banner's error, the moves being saved and the
// page's writes (one per purpose). Loads and openings each take a ticket
// from their own generation counter: only the newest of each applies, and
// after `end` (the page went away) nothing does.
//
// What needs a window (the details panel or modal, the editor, settings,
// the reminders list, toasts, a move's failure message) is asked for by
// signal; the page answers by showing it and, for the editor, by calling
// `edited` with what the editor closed with.
#include "app_export.h"

#include <QCborMap>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/calendar/calendar_api.h"
#include "core/calendar/calendar_layout.h"
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"

namespace kivo {

class BusinessWrite;
class CalendarReminders;
class Clock;
class Session;

enum class CalendarView { month, week, day, agenda };

// "month", "week", "day", "agenda" (its label key is "calendar.view." + name).
KIVO_APP_EXPORT QString calendarViewName(CalendarView view);

// What the editor opens with.
struct CalendarEditRequest {
  std::optional<QDateTime> at;       // the start; the focus date's midnight when none
  std::optional<QDateTime> until;    // the end, when chosen
  std::optional<QCborMap> event;     // none when creating
  bool meeting = false;
  bool reminder = false;
  QString scope = QStringLiteral("series");
};

class KIVO_APP_EXPORT CalendarScreenState : public QObject {
  Q_OBJECT
 public:
  // Joins an event's online meeting, with the bundle when one came with it.
  using JoinCallback = std::function<QCoro::Task<>(QCborMap event, std::optional<QCborMap> bundle)>;

  static constexpr int kFirstScroll = 364;  // 07:00 at 52 px an hour

  CalendarScreenState(Session* session, CalendarReminders* reminders, JoinCallback join,
                      std::optional<qint64> eventId = std::nullopt, QString occurrenceStart = {},
                      Clock* clock = nullptr, QObject* parent = nullptr);
  ~CalendarScreenState() override;

  Session* session() const { return session_; }
  CalendarApi& service() { return service_; }
  CalendarReminders* reminders() const { return reminders_; }
  Clock* clock() const { return clock_; }

  // ---- State -----------------------------------------------------------------
  QDate focusDate() const { return focus_; }
  CalendarView view() const { return view_; }
  const QCborMap& calendarsReply() const { return calendarsReply_; }
  QList<QCborMap> calendars() const;
  bool canCreate() const;
  const QList<QCborMap>& events() const { return events_; }
  // What the views read of each loaded event (its times in local time, key,
  // calendar, ...), read once when the events loaded: one per event, in the
  // order of `events()`.
  const QList<calendar::EventFacts>& eventFacts() const { return facts_; }
  const QSet<qint64>& hiddenCalendarIds() const { return hidden_; }
  const std::optional<QCborMap>& selected() const { return selected_; }
  const QString& error() const { return error_; }
  const QSet<QString>& movingKeys() const { return moving_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  int timeGridScroll() const { return scroll_; }
  void setTimeGridScroll(int offset) { scroll_ = offset; }
  // The present local date and time, from the page's clock.
  QDateTime now() const;

  // ---- Reading ---------------------------------------------------------------
  // The first day of the current view's window and the day after its last.
  std::pair<QDate, QDate> window() const;
  static std::pair<QDate, QDate> windowOf(CalendarView view, QDate focus);
  // The loaded events on `day` whose calendar is not hidden, in list order.
  QList<QCborMap> forDay(QDate day) const;
  bool calendarHidden(const QCborMap& event) const;
  // At most five shown events whose end lies after now, in list order.
  QList<QCborMap> upNext() const;
  // The user owns the event, or may write into its calendar.
  bool canMove(const QCborMap& event) const;
  // The focus date one step back (-1) or forward (+1) in `view`.
  static QDate stepped(CalendarView view, QDate focus, int delta);

  // ---- Operations ------------------------------------------------------------
  QCoro::Task<> load();
  QCoro::Task<> open(QCborMap event);
  QCoro::Task<> openById();
  void edit(CalendarEditRequest request);
  // What the editor closed with: its save reply, or none when cancelled.
  QCoro::Task<> edited(std::optional<QCborMap> reply, bool existing);
  QCoro::Task<> join(QCborMap event, std::optional<QCborMap> bundle = std::nullopt);
  QCoro::Task<> meetNow();
  QCoro::Task<> navigate(int delta);
  QCoro::Task<> today();
  QCoro::Task<> setView(CalendarView view);
  // Makes `day` the focus date; loads only when asked.
  void setFocusDate(QDate day);
  QCoro::Task<> toggleCalendar(QCborMap calendar, bool visible);
  QCoro::Task<> moveEvent(QCborMap event, QDateTime start);
  // A reminder from the reminders list: the focus date moves to its start
  // (no reload) and its event opens with the reminder's own times over the
  // series' details.
  QCoro::Task<> openReminder(QCborMap reminder);
  void select(std::optional<QCborMap> event);
  void dismissError();
  // The page went away: replies arriving later change nothing.
  void end();
  bool ended() const { return ended_; }

 Q_SIGNALS:
  void changed();
  // An opened event's details, merged with its occurrence: the page shows
  // them in its panel (`select`) or in a modal.
  void detailsReady(const QCborMap& event);
  void editRequested(const kivo::CalendarEditRequest& request);
  // A short message for a toast: a key or a keyed text.
  void toastRequested(const QString& text);
  // A failure shown as a passing message bar (a move that failed).
  void errorShown(const QString& text);

 private:
  BusinessWrite& write(const QString& purpose);
  void emitChanged();

  QPointer<Session> session_;
  QPointer<CalendarReminders> reminders_;
  JoinCallback join_;
  std::optional<qint64> eventId_;
  QString occurrenceStart_;
  Clock* clock_;
  CalendarApi service_;

  QDate focus_;
  CalendarView view_ = CalendarView::month;
  QCborMap calendarsReply_;
  QList<QCborMap> events_;
  QList<calendar::EventFacts> facts_;
  QSet<qint64> hidden_;
  std::optional<QCborMap> selected_;
  QString error_;
  QSet<QString> moving_;
  bool loading_ = true;
  bool busy_ = false;
  int loadGeneration_ = 0;
  int openGeneration_ = 0;
  int scroll_ = kFirstScroll;
  bool ended_ = false;
  QHash<QString, std::shared_ptr<BusinessWrite>> writes_;
  // Lets coroutines tell whether the state still exists after a suspension.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kivo
