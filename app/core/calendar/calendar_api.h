#pragma once
// The calendar's REST client, over one workspace ApiClient. Reads go
// straight through the client; writes go through the BusinessWrite the
// caller keeps for that logical write, so a write that may have reached the
// server is only ever sent again as itself. All paths begin
// "/api/v1/meetings". Instants go out as UTC ISO-8601 with milliseconds and
// a trailing "Z" (`calendar::utcText`).
//
// The client keeps no state between calls; it may be copied freely.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class ApiClient;
class BusinessWrite;

// Query parameters in their order: text keys, text values.
using CalendarQuery = QList<QPair<QString, QString>>;

class KIVO_APP_EXPORT CalendarApi {
 public:
  static inline const QString kBase = QStringLiteral("/api/v1/meetings");

  explicit CalendarApi(ApiClient* client) : client_(client) {}
  ApiClient* client() const { return client_; }

  // kBase + `path`, then "?" and the form-encoded parameters when there are
  // any. Sends nothing.
  static QString query(const QString& path, const CalendarQuery& parameters = {});

  // The events of [from, to): the whole reply ("events",
  // "hidden_calendar_ids").
  QCoro::Task<QCborMap> list(QDateTime from, QDateTime to) const;
  // One event (a series when it recurs): the reply's "event", {} without one.
  QCoro::Task<QCborMap> detail(qint64 id) const;
  // The calendars the user manages or sees: "calendars", "can_create".
  QCoro::Task<QCborMap> calendars() const;
  // The calendars the user may write into, with "event_colors".
  QCoro::Task<QCborMap> writableChoices() const;
  // People matching `q`: the reply's "users" ("label", "value").
  QCoro::Task<QList<QCborMap>> users(QString q) const;
  // Room availability over [from, to): the whole reply.
  QCoro::Task<QCborMap> rooms(QDateTime from, QDateTime to, std::optional<int> capacity = std::nullopt,
                              std::optional<qint64> ignoreEventId = std::nullopt) const;

  // Creates an event (no `existing`) or updates `existing` with the scope
  // map of `eventScope(*existing, scope)` added to a copy of `body`. Fails
  // with FormatError("calendar.error.occurrence") before sending anything
  // when an occurrence write is asked of an event that is no occurrence.
  QCoro::Task<QCborMap> save(BusinessWrite& write, QCborMap body, std::optional<QCborMap> existing = std::nullopt,
                             QString scope = QStringLiteral("series")) const;
  // Deletes the event (or the occurrence), or with `cancel` cancels it.
  QCoro::Task<QCborMap> remove(BusinessWrite& write, QCborMap event, QString scope, bool cancel = false) const;
  // "accepted", "tentative" or "declined"; anything else fails with
  // FormatError("calendar.error.response") and sends nothing.
  QCoro::Task<QCborMap> respond(BusinessWrite& write, qint64 id, QString response) const;
  // The join bundle ("url", "token") of the event's online meeting; {}
  // when the reply has none.
  QCoro::Task<QCborMap> join(BusinessWrite& write, qint64 id) const;
  // An instant meeting: the whole reply ("event", "join").
  QCoro::Task<QCborMap> meetNow(BusinessWrite& write, QString title) const;

 private:
  ApiClient* client_;
};

}  // namespace kivo
