#include "core/calendar/calendar_event_details_state.h"

#include <QCborValue>
#include <QDateTime>
#include <exception>
#include <optional>
#include <utility>

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/calendar/calendar_api.h"
#include "core/calendar/calendar_functions.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"

namespace kivo {

namespace calendar {

const QStringList& rsvpAnswers() {
  static const QStringList answers{QStringLiteral("accepted"), QStringLiteral("tentative"), QStringLiteral("declined")};
  return answers;
}

QString codedLabel(const Translations& t, const QString& prefix, const QString& value) {
  const QString key = prefix + u'.' + value;
  if (t.has(key)) return t(key);
  QString shown = value;
  shown.replace(u'_', u' ');
  return shown;
}

bool canEditEvent(const QCborMap& event, const QList<QCborMap>& calendars) {
  if (JsonValues::flag(event, QStringLiteral("is_owner"))) return true;
  // An event without a readable calendar id belongs to no calendar listed.
  const qint64 calendarId = JsonValues::number(JsonValues::obj(event, QStringLiteral("calendar")), QStringLiteral("id"));
  if (calendarId == 0) return false;
  for (const QCborMap& entry : calendars) {
    if (JsonValues::number(entry, QStringLiteral("id")) == calendarId &&
        JsonValues::flag(entry, QStringLiteral("can_write_events")))
      return true;
  }
  return false;
}

QStringList eventTimeLines(const QCborMap& event, const Translations& t) {
  const std::optional<QDateTime> start = calendarTime(event.value(QStringLiteral("starts_at")));
  if (!start) return {t(QStringLiteral("calendar.details.timeUnavailable"))};
  const QString date = date_patterns::formatPattern(*start, QStringLiteral("EEE, d MMM yyyy"));
  if (JsonValues::flag(event, QStringLiteral("all_day"))) return {date, t(QStringLiteral("calendar.details.allDay"))};
  QString range = date_patterns::formatPattern(*start, QStringLiteral("HH:mm")) + QStringLiteral(" \u2013 ");
  if (const std::optional<QDateTime> end = calendarTime(event.value(QStringLiteral("ends_at"))))
    range += date_patterns::formatPattern(*end, QStringLiteral("HH:mm"));
  return {date, range};
}

QString eventRecurrenceText(const QCborMap& event, const Translations& t) {
  if (!JsonValues::flag(event, QStringLiteral("is_recurring"))) return {};
  const QString kind =
      codedLabel(t, QStringLiteral("calendar.details.recurrence"), JsonValues::text(event, QStringLiteral("recurrence_kind")));
  const QCborValue zone = event.value(QStringLiteral("timezone"));
  // Only a missing or null zone is the workspace's; an empty text stays empty.
  const QString zoneText = zone.isUndefined() || zone.isNull() ? t(QStringLiteral("calendar.details.workspaceTimezone"))
                                                                : JsonValues::textOf(zone);
  return kind + QStringLiteral(" \u00B7 ") + zoneText;
}

QString eventCalendarText(const QCborMap& event, const Translations& t) {
  const QCborValue name = JsonValues::obj(event, QStringLiteral("calendar")).value(QStringLiteral("name"));
  if (name.isUndefined() || name.isNull()) return t(QStringLiteral("apps.calendar.title"));
  return JsonValues::textOf(name);
}

EventRemovalConfirmation removalConfirmation(const QCborMap& event, const QString& scope, bool cancel,
                                             const Translations& t) {
  EventRemovalConfirmation confirmation;
  confirmation.titleKey = cancel ? QStringLiteral("calendar.details.cancelTitle") : QStringLiteral("calendar.details.deleteTitle");
  confirmation.confirmKey = cancel ? QStringLiteral("calendar.details.cancelEvent") : QStringLiteral("calendar.details.delete");
  QStringList lines{JsonValues::text(event, QStringLiteral("title"))};
  if (scope == QLatin1String("occurrence"))
    lines << t(QStringLiteral("calendar.details.onlyOccurrence"));
  else if (JsonValues::flag(event, QStringLiteral("is_recurring")))
    lines << t(QStringLiteral("calendar.details.entireSeries"));
  else
    lines << t(QStringLiteral("calendar.details.thisEvent"));
  if (cancel) lines << t(QStringLiteral("calendar.details.cancelNotice"));
  confirmation.body = lines.join(u'\n');
  return confirmation;
}

}  // namespace calendar

namespace {

// The text of a failed write, whatever was thrown.
QString detailsFailureText(const std::exception_ptr& failure) { return api::errorText(failure); }

}  // namespace

CalendarEventDetailsState::CalendarEventDetailsState(Session* session, QCborMap event, QList<QCborMap> calendars,
                                                     QObject* parent)
    : QObject(parent),
      session_(session),
      event_(std::move(event)),
      canEdit_(calendar::canEditEvent(event_, calendars)),
      write_(std::make_shared<BusinessWrite>()) {}

CalendarEventDetailsState::~CalendarEventDetailsState() = default;

Session* CalendarEventDetailsState::session() const { return session_.data(); }

bool CalendarEventDetailsState::canJoin() const { return JsonValues::flag(event_, QStringLiteral("can_join")); }

bool CalendarEventDetailsState::asksForAnswer() const {
  const QCborValue response = event_.value(QStringLiteral("my_response"));
  return !response.isUndefined() && !response.isNull();
}

QString CalendarEventDetailsState::chosenAnswer() const {
  if (!savedAnswer_.isEmpty()) return savedAnswer_;
  return JsonValues::text(event_, QStringLiteral("my_response"));
}

bool CalendarEventDetailsState::managesGuests() const {
  return JsonValues::flag(event_, QStringLiteral("is_owner")) && JsonValues::flag(event_, QStringLiteral("is_meeting"));
}

bool CalendarEventDetailsState::asksScope() const { return JsonValues::flag(event_, QStringLiteral("is_recurring")); }

bool CalendarEventDetailsState::offersOccurrence() const {
  return !JsonValues::text(event_, QStringLiteral("occurrence_start")).isEmpty();
}

bool CalendarEventDetailsState::writeUncertain() const { return write_->uncertain(); }

void CalendarEventDetailsState::setBusy(bool busy, const QString& error) {
  busy_ = busy;
  error_ = error;
  emit changed();
}

QCoro::Task<bool> CalendarEventDetailsState::rsvp(QString answer) {
  if (busy_ || !session_ || session_->isClosed()) co_return false;
  QPointer<CalendarEventDetailsState> self(this);
  // The write and the client's wrapper stay alive in this frame even when
  // the state goes away while the request runs.
  std::shared_ptr<BusinessWrite> write = write_;
  const CalendarApi api(session_->client());
  const qint64 id = JsonValues::number(event_, QStringLiteral("id"));
  setBusy(true, {});
  std::exception_ptr failure;
  try {
    auto request = api.respond(*write, id, answer);
    co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (!failure) self->savedAnswer_ = answer;
  self->setBusy(false, failure ? detailsFailureText(failure) : QString());
  co_return !failure;
}

QCoro::Task<bool> CalendarEventDetailsState::remove(QString scope, bool cancel) {
  if (busy_ || !session_ || session_->isClosed()) co_return false;
  QPointer<CalendarEventDetailsState> self(this);
  std::shared_ptr<BusinessWrite> write = write_;
  const CalendarApi api(session_->client());
  const QCborMap event = event_;
  setBusy(true, {});
  std::exception_ptr failure;
  try {
    auto request = api.remove(*write, event, scope, cancel);
    co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  self->setBusy(false, failure ? detailsFailureText(failure) : QString());
  co_return !failure;
}

}  // namespace kivo
