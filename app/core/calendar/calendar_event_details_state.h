#pragma once
// What the details of one calendar event show and do, without a window: the
// texts of its rows, which blocks and actions it offers, and its three
// writes (an answer to the invitation, a cancellation, a deletion), which
// share one BusinessWrite so that a write that may have reached the server
// is only ever sent again as itself. The view makes one state per shown
// event and drops it with the view: a write that ends after that changes
// nothing here.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>

namespace kivo {

class BusinessWrite;
class Session;
class Translations;

namespace calendar {

// The answers to an invitation, in the order they are offered.
KIVO_APP_EXPORT const QStringList& rsvpAnswers();

// The text of `prefix` + "." + `value` when the translations hold that key;
// else `value` with each "_" turned into a space.
KIVO_APP_EXPORT QString codedLabel(const Translations& t, const QString& prefix, const QString& value);

// Whether the user may edit, cancel and delete `event`: its owner, or
// someone who may write events into its calendar (a calendar of
// `calendars` with the same id and "can_write_events").
KIVO_APP_EXPORT bool canEditEvent(const QCborMap& event, const QList<QCborMap>& calendars);

// The two lines of the time row: the start's date ("EEE, d MMM yyyy") and
// "All day" or "HH:mm – HH:mm" (nothing after the dash when the end does
// not read). A single line "calendar.details.timeUnavailable" when the
// start does not read. Only the start's date is shown.
KIVO_APP_EXPORT QStringList eventTimeLines(const QCborMap& event, const Translations& t);

// "<recurrence label> · <time zone>" of a recurring event (the workspace's
// time zone when the event names none); empty for a single event.
KIVO_APP_EXPORT QString eventRecurrenceText(const QCborMap& event, const Translations& t);

// The calendar's name, or the calendar app's title when it has none.
KIVO_APP_EXPORT QString eventCalendarText(const QCborMap& event, const Translations& t);

// The confirmation asked before cancelling or deleting with `scope`: its
// title key, its body (lines joined by line feeds) and its confirm key.
struct EventRemovalConfirmation {
  QString titleKey;
  QString body;
  QString confirmKey;
};
KIVO_APP_EXPORT EventRemovalConfirmation removalConfirmation(const QCborMap& event, const QString& scope, bool cancel,
                                                             const Translations& t);

}  // namespace calendar

class KIVO_APP_EXPORT CalendarEventDetailsState : public QObject {
  Q_OBJECT
 public:
  CalendarEventDetailsState(Session* session, QCborMap event, QList<QCborMap> calendars, QObject* parent = nullptr);
  ~CalendarEventDetailsState() override;

  const QCborMap& event() const { return event_; }
  Session* session() const;

  // ---- What the view offers ---------------------------------------------------
  bool canEdit() const { return canEdit_; }
  bool canJoin() const;
  // The answer block: only for an invited user ("my_response" present and
  // not null), also when the user owns the event.
  bool asksForAnswer() const;
  // The answer shown as chosen: the one saved here, else "my_response".
  QString chosenAnswer() const;
  // The external guests' page: the owner's online meeting.
  bool managesGuests() const;
  // Edit, cancel and delete ask for a scope first only for a recurring
  // event; "occurrence" is offered only with an "occurrence_start".
  bool asksScope() const;
  bool offersOccurrence() const;

  // ---- State ------------------------------------------------------------------
  bool busy() const { return busy_; }
  // A message key or text (shown through Translations::orRaw); empty: none.
  const QString& error() const { return error_; }
  const QString& savedAnswer() const { return savedAnswer_; }
  // The last write may have reached the server: only that write goes now.
  bool writeUncertain() const;

  // ---- Writes -----------------------------------------------------------------
  // Sends the user's answer ("accepted", "tentative" or "declined"); nothing
  // while busy. True when the server took it.
  QCoro::Task<bool> rsvp(QString answer);
  // Cancels (`cancel`) or deletes the event or occurrence with `scope`
  // ("occurrence" or "series"), already chosen and confirmed. True when the
  // server took it; the caller then tells its host.
  QCoro::Task<bool> remove(QString scope, bool cancel);

 signals:
  void changed();

 private:
  void setBusy(bool busy, const QString& error);

  QPointer<Session> session_;
  QCborMap event_;
  bool canEdit_ = false;
  // Shared with the running write, which may outlive this state.
  std::shared_ptr<BusinessWrite> write_;
  QString error_;
  QString savedAnswer_;
  bool busy_ = false;
};

}  // namespace kivo
