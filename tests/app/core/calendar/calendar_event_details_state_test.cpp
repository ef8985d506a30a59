// The details' texts, the blocks and actions they offer, and the
// confirmation asked before a cancellation or deletion, from event maps as
// the server sends them. The writes run in the details' view tests.
#include "core/calendar/calendar_event_details_state.h"

#include <QCborArray>
#include <QCborMap>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

#include "core/i18n/translations.h"

namespace kivo::calendar {
namespace {

QCborMap detailsMap(std::initializer_list<std::pair<const char*, QCborValue>> fields) {
  QCborMap m;
  for (const auto& [k, v] : fields) m.insert(QString::fromLatin1(k), v);
  return m;
}

const QCborValue kNull(QCborValue::Null);

TEST(CalendarDetailsTexts, CodedValuesAndTheirFallback) {
  const Translations& t = Translations::english();
  EXPECT_EQ(codedLabel(t, QStringLiteral("calendar.details.recurrence"), QStringLiteral("weekly")),
            t(QStringLiteral("calendar.details.recurrence.weekly")));
  EXPECT_NE(t(QStringLiteral("calendar.details.recurrence.weekly")), QStringLiteral("calendar.details.recurrence.weekly"));
  // No translation: the value with its underscores as spaces.
  EXPECT_EQ(codedLabel(t, QStringLiteral("calendar.details.recurrence"), QStringLiteral("every_other_day")),
            QStringLiteral("every other day"));
  EXPECT_EQ(codedLabel(t, QStringLiteral("calendar.details.response"), QStringLiteral("needs_action")),
            QStringLiteral("needs action"));
  EXPECT_EQ(codedLabel(t, QStringLiteral("calendar.details.response"), QString()), QString());
}

TEST(CalendarDetailsTexts, TimeRow) {
  const Translations& t = Translations::english();
  const QString allDay = t(QStringLiteral("calendar.details.allDay"));
  const struct {
    const char* name;
    QCborMap event;
    QStringList lines;
  } cases[] = {
      {"timed", detailsMap({{"starts_at", "2025-03-30T09:00:00"}, {"ends_at", "2025-03-30T10:30:00"}}),
       {QStringLiteral("Sun, 30 Mar 2025"), QStringLiteral("09:00 \u2013 10:30")}},
      // Only the start's date, also for an event over several days.
      {"over days", detailsMap({{"starts_at", "2025-10-25T22:00:00"}, {"ends_at", "2025-10-27T01:15:00"}}),
       {QStringLiteral("Sat, 25 Oct 2025"), QStringLiteral("22:00 \u2013 01:15")}},
      {"end unreadable", detailsMap({{"starts_at", "2025-03-30T09:00:00"}, {"ends_at", "soon"}}),
       {QStringLiteral("Sun, 30 Mar 2025"), QStringLiteral("09:00 \u2013 ")}},
      {"all day", detailsMap({{"starts_at", "2025-06-02"}, {"ends_at", "2025-06-04"}, {"all_day", true}}),
       {QStringLiteral("Mon, 2 Jun 2025"), allDay}},
      {"start unreadable", detailsMap({{"starts_at", "2025-02-30T09:00:00"}, {"ends_at", "2025-03-01T10:00:00"}}),
       {t(QStringLiteral("calendar.details.timeUnavailable"))}},
      {"no start", detailsMap({{"all_day", true}}), {t(QStringLiteral("calendar.details.timeUnavailable"))}},
  };
  for (const auto& c : cases) EXPECT_EQ(eventTimeLines(c.event, t), c.lines) << c.name;
  EXPECT_NE(t(QStringLiteral("calendar.details.timeUnavailable")), QStringLiteral("calendar.details.timeUnavailable"));
}

TEST(CalendarDetailsTexts, RecurrenceOrganiserAndCalendarRows) {
  const Translations& t = Translations::english();
  const QString weekly = t(QStringLiteral("calendar.details.recurrence.weekly"));
  const QString workspace = t(QStringLiteral("calendar.details.workspaceTimezone"));
  const QString dot = QStringLiteral(" \u00B7 ");
  const struct {
    const char* name;
    QCborMap event;
    QString text;
  } recurrence[] = {
      {"single", detailsMap({{"recurrence_kind", "weekly"}, {"timezone", "Europe/Berlin"}}), QString()},
      {"with zone", detailsMap({{"is_recurring", true}, {"recurrence_kind", "weekly"}, {"timezone", "Europe/Berlin"}}),
       weekly + dot + QStringLiteral("Europe/Berlin")},
      {"zone missing", detailsMap({{"is_recurring", true}, {"recurrence_kind", "weekly"}}), weekly + dot + workspace},
      {"zone null", detailsMap({{"is_recurring", true}, {"recurrence_kind", "weekly"}, {"timezone", kNull}}),
       weekly + dot + workspace},
      {"zone empty", detailsMap({{"is_recurring", true}, {"recurrence_kind", "weekly"}, {"timezone", ""}}), weekly + dot},
      {"unknown kind", detailsMap({{"is_recurring", true}, {"recurrence_kind", "every_third_day"}, {"timezone", "UTC"}}),
       QStringLiteral("every third day") + dot + QStringLiteral("UTC")},
  };
  for (const auto& c : recurrence) EXPECT_EQ(eventRecurrenceText(c.event, t), c.text) << c.name;

  EXPECT_EQ(eventCalendarText(detailsMap({{"calendar", detailsMap({{"id", 3}, {"name", "Team"}})}}), t), QStringLiteral("Team"));
  EXPECT_EQ(eventCalendarText(detailsMap({{"calendar", detailsMap({{"id", 3}, {"name", kNull}})}}), t),
            t(QStringLiteral("apps.calendar.title")));
  EXPECT_EQ(eventCalendarText(detailsMap({}), t), t(QStringLiteral("apps.calendar.title")));
}

TEST(CalendarDetailsRules, WhoMayEdit) {
  const QList<QCborMap> calendars{detailsMap({{"id", 3}, {"can_write_events", true}}),
                                  detailsMap({{"id", "4"}, {"can_write_events", false}}),
                                  detailsMap({{"can_write_events", true}})};
  const auto in = [](QCborValue id) { return detailsMap({{"calendar", detailsMap({{"id", id}})}}); };
  const struct {
    const char* name;
    QCborMap event;
    bool editable;
  } cases[] = {
      {"owner, calendar unknown", detailsMap({{"is_owner", true}}), true},
      {"writable calendar", in(3), true},
      {"id as text", in(QStringLiteral("3")), true},
      {"read-only calendar", in(4), false},
      {"calendar not listed", in(9), false},
      // A calendar entry without an id is no match for an event without one.
      {"no calendar id", detailsMap({}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(canEditEvent(c.event, calendars), c.editable) << c.name;
}

TEST(CalendarDetailsRules, RemovalConfirmation) {
  const Translations& t = Translations::english();
  const QString notice = t(QStringLiteral("calendar.details.cancelNotice"));
  const QCborMap single = detailsMap({{"title", "Design review"}});
  const QCborMap series = detailsMap({{"title", "Stand-up"}, {"is_recurring", true}});
  const struct {
    const char* name;
    QCborMap event;
    const char* scope;
    bool cancel;
    QStringList body;
    const char* title;
    const char* confirm;
  } cases[] = {
      {"delete single", single, "series", false,
       {QStringLiteral("Design review"), t(QStringLiteral("calendar.details.thisEvent"))}, "calendar.details.deleteTitle",
       "calendar.details.delete"},
      {"cancel single", single, "series", true,
       {QStringLiteral("Design review"), t(QStringLiteral("calendar.details.thisEvent")), notice},
       "calendar.details.cancelTitle", "calendar.details.cancelEvent"},
      {"delete occurrence", series, "occurrence", false,
       {QStringLiteral("Stand-up"), t(QStringLiteral("calendar.details.onlyOccurrence"))}, "calendar.details.deleteTitle",
       "calendar.details.delete"},
      {"cancel series", series, "series", true,
       {QStringLiteral("Stand-up"), t(QStringLiteral("calendar.details.entireSeries")), notice},
       "calendar.details.cancelTitle", "calendar.details.cancelEvent"},
  };
  for (const auto& c : cases) {
    const EventRemovalConfirmation confirmation = removalConfirmation(c.event, QString::fromLatin1(c.scope), c.cancel, t);
    EXPECT_EQ(confirmation.body, c.body.join(u'\n')) << c.name;
    EXPECT_EQ(confirmation.titleKey, QString::fromLatin1(c.title)) << c.name;
    EXPECT_EQ(confirmation.confirmKey, QString::fromLatin1(c.confirm)) << c.name;
  }
}

TEST(CalendarDetailsRules, BlocksOffered) {
  const struct {
    const char* name;
    QCborMap event;
    bool answers;
    QString chosen;
    bool guests;
    bool scope;
    bool occurrence;
  } cases[] = {
      {"answer missing, owner", detailsMap({{"is_owner", true}, {"is_meeting", true}}), false, {}, true, false, false},
      {"answer null", detailsMap({{"my_response", kNull}, {"is_meeting", true}}), false, {}, false, false, false},
      {"answer empty", detailsMap({{"my_response", ""}}), true, {}, false, false, false},
      {"answer given", detailsMap({{"my_response", "tentative"}, {"is_owner", true}}), true, QStringLiteral("tentative"), false,
       false, false},
      {"occurrence", detailsMap({{"is_recurring", true}, {"occurrence_start", "2025-03-31T07:00:00.000Z"}}), false, {}, false,
       true, true},
      {"recurring without occurrence start", detailsMap({{"is_recurring", true}, {"occurrence_start", ""}}), false, {}, false,
       true, false},
  };
  for (const auto& c : cases) {
    const CalendarEventDetailsState state(nullptr, c.event, {});
    EXPECT_EQ(state.asksForAnswer(), c.answers) << c.name;
    EXPECT_EQ(state.chosenAnswer(), c.chosen) << c.name;
    EXPECT_EQ(state.managesGuests(), c.guests) << c.name;
    EXPECT_EQ(state.asksScope(), c.scope) << c.name;
    EXPECT_EQ(state.offersOccurrence(), c.occurrence) << c.name;
    EXPECT_FALSE(state.busy());
    EXPECT_TRUE(state.error().isEmpty());
  }
}

}  // namespace
}  // namespace kivo::calendar
