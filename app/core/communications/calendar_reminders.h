#pragma once
// The meeting reminders of one session that are due now, as the server
// computes them: polled from "/api/v1/meetings/reminders/due" every 60 s
// once started, while the app is active. Each reminder is kept as the
// server sent it ("id", "event_id", "occurrence_start", "title",
// "minutes_until_start", ...), soonest first. One per session, made on
// first use (`Session::calendarReminders`) with the session's client and a
// check that answers true while the session is closed or its user may not
// see the calendar; nothing is fetched then.
//
// `act` dismisses a reminder or snoozes it for one of `snoozes` minutes; a
// reminder acted on stays out of `due` until the server stops listing it.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QSet>
#include <QPointer>
#include <QString>
#include <kivo/clock.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class ApiClient;

class KIVO_APP_EXPORT CalendarReminders : public AccountService {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollInterval{60};
  static inline const QString kDuePath = QStringLiteral("/api/v1/meetings/reminders/due");

  // `client` must outlive the reminders; `hidden` answers true while
  // nothing may be fetched.
  CalendarReminders(ApiClient* client, std::function<bool()> hidden, Clock* clock = Clock::instance(),
                    QObject* parent = nullptr);
  ~CalendarReminders() override;

  const QList<QCborMap>& due() const { return due_; }
  // The last failure's text (a message key for the client's failures); empty when none.
  const QString& error() const { return error_; }
  bool loading() const { return loading_; }
  bool resumed() const { return resumed_; }
  // Reminders whose dismiss or snooze is in flight, and those acted on.
  const QSet<qint64>& acting() const { return acting_; }
  const QSet<qint64>& handled() const { return handled_; }
  bool started() const { return timer_ != nullptr; }
  bool disposed() const { return disposed_; }

  // Starts polling and fetches at once; later calls do nothing.
  void start();
  // Fetches the due reminders now, unless hidden, disposed or already
  // fetching. Never fails: a failure keeps the list and sets the error.
  QCoro::Task<> refresh();
  // Dismisses the reminder (no minutes) or snoozes it for `minutes`, one of
  // `snoozes(reminder)`; true when the server accepted it. Other minutes
  // are refused with "calendar.error.snooze" without asking the server.
  QCoro::Task<bool> act(QCborMap reminder, std::optional<int> minutes = std::nullopt);
  // 5, 10, 15, 30 and 60 minutes, and -1 ("at the start") while the
  // meeting is still ahead.
  static QList<int> snoozes(const QCborMap& reminder);
  // The application's lifecycle state ("resumed", "inactive", "hidden",
  // "paused"): resumed fetches at once; otherwise the poll skips its ticks.
  void didChangeAppLifecycleState(const QString& state);
  void setResumed(bool resumed) { didChangeAppLifecycleState(resumed ? QStringLiteral("resumed") : QStringLiteral("inactive")); }

  void dispose();
  QCoro::Task<> close() override;

 Q_SIGNALS:
  void changed();

 private:
  bool hidden() const { return hidden_ && hidden_(); }

  ApiClient* client_;
  std::function<bool()> hidden_;
  Clock* clock_;
  QPointer<Timer> timer_;
  QList<QCborMap> due_;
  QString error_;
  QSet<qint64> acting_;
  QSet<qint64> handled_;
  bool loading_ = false;
  bool resumed_ = true;
  bool disposed_ = false;
};

}  // namespace kivo
