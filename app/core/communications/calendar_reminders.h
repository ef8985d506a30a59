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
// So far it lists the due reminders; dismissing and snoozing come with the
// calendar's reminder alerts.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QString>
#include <kivo/clock.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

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
  bool started() const { return timer_ != nullptr; }
  bool disposed() const { return disposed_; }

  // Starts polling and fetches at once; later calls do nothing.
  void start();
  // Fetches the due reminders now, unless hidden, disposed or already
  // fetching. Never fails: a failure keeps the list and sets the error.
  QCoro::Task<> refresh();
  // The application became active (fetches at once) or went inactive
  // (the poll skips its ticks until it is active again).
  void setResumed(bool resumed);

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
  bool loading_ = false;
  bool resumed_ = true;
  bool disposed_ = false;
};

}  // namespace kivo
