// The event details over the test workspace server: what they show, the
// answer chips, edit / cancel / delete through the scope dialog and the
// confirmation (driven with real clicks), the one write shared by all of
// them (a different write refused while one is uncertain), and the external
// guests' page opened from them.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOTS_DIR for a look
// (--gtest_also_run_disabled_tests).
#include "features/calendar/calendar_event_details.h"

#include <QApplication>
#include <QCborArray>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/calendar/calendar_event_details_state.h"
#include "core/calendar/calendar_guests_state.h"
#include "core/i18n/translations.h"
#include "features/calendar/calendar_guests.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/text_field.h"
#include "ui/shell/modal_page.h"
#include "ui/theme/theme.h"
#include "workspace/demo_calendar.h"

namespace kivo::features {
namespace {

using workspace::Reply;

QCborMap calMap(std::initializer_list<std::pair<const char*, QCborValue>> fields) {
  QCborMap m;
  for (const auto& [k, v] : fields) m.insert(QString::fromLatin1(k), v);
  return m;
}

QCborArray calPeople(std::initializer_list<std::pair<const char*, const char*>> people) {
  QCborArray list;
  for (const auto& [name, response] : people)
    list.append(calMap({{"name", name}, {"avatar_url", QCborValue(QCborValue::Null)}, {"response", response}}));
  return list;
}

// The start of the stand-up series' occurrence on Tuesday 1 April 2025, as
// the server writes it.
QString standUpOccurrence() { return workspace::DemoCalendar::utcText(QDateTime(QDate(2025, 4, 1), QTime(9, 30))); }

// A meeting in a calendar the user may write into, to which she is invited,
// with three attendees.
QCborMap designReview() {
  return calMap({{"id", 43},
                 {"title", "Design review"},
                 {"description", "Walk through the new onboarding screens and agree on the next steps."},
                 {"starts_at", "2025-03-31T09:00:00"},
                 {"ends_at", "2025-03-31T10:30:00"},
                 {"is_owner", false},
                 {"is_meeting", true},
                 {"can_join", true},
                 {"my_response", "tentative"},
                 {"owner", calMap({{"name", "Mira Chen"}})},
                 {"calendar", calMap({{"id", 3}, {"name", "Projects"}})},
                 {"location_text", "Building 2, third floor"},
                 {"meeting_room", calMap({{"name", "Aurora"}})},
                 {"participants", calPeople({{"Mira Chen", "accepted"},
                                             {"Dana Demo", "tentative"},
                                             {"Sam Ortiz", "needs_action"}})}});
}
const QList<QCborMap> kWritable{calMap({{"id", 3}, {"can_write_events", true}})};

// The user's own online meeting, with two external guests.
QCborMap productSync() {
  return calMap({{"id", 42},
                 {"title", "Product sync"},
                 {"starts_at", "2025-03-31T11:00:00"},
                 {"ends_at", "2025-03-31T11:45:00"},
                 {"is_owner", true},
                 {"is_meeting", true},
                 {"owner", calMap({{"name", "Dana Demo"}})},
                 {"calendar", calMap({{"id", 1}, {"name", "Dana Demo"}})},
                 {"participants", calPeople({{"Dana Demo", "accepted"}, {"Sam Ortiz", "accepted"}})}});
}

// One occurrence of a weekly series the user owns.
QCborMap standUp(bool withOccurrence = true) {
  QCborMap event = calMap({{"id", 77},
                           {"title", "Stand-up"},
                           {"starts_at", "2025-04-01T09:30:00"},
                           {"ends_at", "2025-04-01T09:45:00"},
                           {"is_owner", true},
                           {"is_recurring", true},
                           {"recurrence_kind", "weekly"},
                           {"timezone", "Europe/Berlin"},
                           {"owner", calMap({{"name", "Dana Demo"}})},
                           {"calendar", calMap({{"id", 1}, {"name", "Dana Demo"}})},
                           {"participants", calPeople({{"Dana Demo", "accepted"}, {"Sam Ortiz", "tentative"}})}});
  if (withOccurrence) event.insert(QStringLiteral("occurrence_start"), standUpOccurrence());
  return event;
}

class CalendarEventDetailsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    installRoutes();
    session = makeSession();
    window.resize(1000, 800);
    host = new ui::MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new ui::Navigator(host);
    nav->setGeometry(host->rect());
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
  }
  void TearDown() override {
    // Pages a test left open are closed, so the coroutines awaiting them end.
    while (nav && nav->routes().size() > 1) nav->removeRoute(nav->routes().last());
    QApplication::processEvents();
    delete nav;
    nav = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kivo::test::await(session->close());
  }

  // The events the server keeps for the maps the tests show.
  void installRoutes() {
    using Event = workspace::DemoCalendarEvent;
    auto* calendar = workspace::DemoCalendar::of(server);
    Event sync;
    sync.id = 42;
    sync.calendarId = 1;
    sync.ownerId = 1;
    sync.title = QStringLiteral("Product sync");
    sync.start = QDateTime(QDate(2025, 3, 31), QTime(11, 0)).toUTC();
    sync.end = sync.start.addSecs(45 * 60);
    sync.meeting = true;
    sync.participants = {{1, QStringLiteral("host"), QStringLiteral("accepted")}};
    sync.guests = {{7, QStringLiteral("Ada Guest"), QStringLiteral("ada@partner.test"), QStringLiteral("https://meet.kivo.test/guest/ada")},
                   {8, QStringLiteral("No Mail"), QString(), QString()}};
    calendar->addEvent(sync);
    Event review;
    review.id = 43;
    review.calendarId = 3;  // Mira's "Projects", where the user is an editor
    review.ownerId = 3;
    review.title = QStringLiteral("Design review");
    review.start = QDateTime(QDate(2025, 3, 31), QTime(9, 0)).toUTC();
    review.end = review.start.addSecs(90 * 60);
    review.meeting = true;
    review.participants = {{3, QStringLiteral("host"), QStringLiteral("accepted")},
                           {1, QStringLiteral("attendee"), QStringLiteral("tentative")}};
    calendar->addEvent(review);
    Event series;
    series.id = 77;
    series.calendarId = 1;
    series.ownerId = 1;
    series.title = QStringLiteral("Stand-up");
    series.start = QDateTime(QDate(2025, 4, 1), QTime(9, 30)).toUTC();
    series.end = series.start.addSecs(15 * 60);
    series.recurrenceKind = QStringLiteral("weekly");
    series.recurrenceDays = {2};
    series.participants = {{1, QStringLiteral("host"), QStringLiteral("accepted")}};
    calendar->addEvent(series);
  }

  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }

  CalendarEventDetails* open(const QCborMap& event, QList<QCborMap> calendars = {}) {
    CalendarDetailsCallbacks callbacks;
    callbacks.onEdit = [this](const QString& scope) { edits.append(scope); };
    callbacks.onChanged = [this] { ++changes; };
    callbacks.onJoin = [this] { ++joins; };
    details = new CalendarEventDetails(session.get(), event, std::move(calendars), callbacks);
    nav->push(new ui::Route(ui::Route::Kind::Page, details, QStringLiteral("details")));
    settle();
    return details;
  }

  template <class T = QWidget>
  T* find(const QString& name) const {
    for (T* w : window.findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  ui::KivoModal* dialog(const QString& name) const { return find<ui::KivoModal>(name); }
  QString shown(const QString& name) const {
    auto* label = find<ui::Label>(name);
    return label ? label->fullText() : QStringLiteral("<none>");
  }
  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }
  // Clicks `name` in the details, then the choices of the dialogs that follow.
  void clickThrough(const QString& name, const QStringList& dialogButtons) {
    click(find(name));
    for (const QString& button : dialogButtons) {
      ASSERT_TRUE(kivo::test::spinUntil([&] { return find(button) != nullptr; }, 2000)) << qPrintable(button);
      click(find(button));
    }
  }
  bool idle() const {
    return kivo::test::spinUntil([this] { return details && !details->state()->busy(); });
  }
  QList<workspace::Request> meetingWrites() const {
    QList<workspace::Request> writes;
    for (const workspace::Request& r : server.journal())
      if (r.path.startsWith(QLatin1String("/api/v1/meetings")) && r.method != "GET") writes.append(r);
    return writes;
  }
  static QString tr(const char* key) { return Translations::current()(QString::fromLatin1(key)); }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QPointer<CalendarEventDetails> details;
  QStringList edits;
  int changes = 0;
  int joins = 0;
};

TEST_F(CalendarEventDetailsTest, ShowsTheMeetingWithItsAttendees) {
  open(designReview(), kWritable);
  EXPECT_EQ(shown("details-title"), QStringLiteral("Design review"));
  EXPECT_EQ(shown("details-time-text"), QStringLiteral("Mon, 31 Mar 2025\n09:00 \u2013 10:30"));
  EXPECT_EQ(find("details-recurrence"), nullptr);
  QCborMap name;
  name.insert(QStringLiteral("name"), QStringLiteral("Mira Chen"));
  EXPECT_EQ(shown("details-organizer-text"), Translations::current()(QStringLiteral("calendar.details.organizedBy"), name));
  EXPECT_EQ(shown("details-calendar-text"), QStringLiteral("Projects"));
  EXPECT_EQ(shown("details-place-text"), QStringLiteral("Building 2, third floor"));
  EXPECT_EQ(shown("details-room-text"), QStringLiteral("Aurora"));
  EXPECT_TRUE(find("details-description"));
  EXPECT_FALSE(find("details-error"));

  QCborMap count;
  count.insert(QStringLiteral("count"), 3);
  EXPECT_EQ(shown("details-attendees-heading"), Translations::current()(QStringLiteral("calendar.details.attendees"), count));
  auto* attendees = find<CalendarAttendeeList>(QStringLiteral("details-attendees"));
  ASSERT_NE(attendees, nullptr);
  ASSERT_EQ(attendees->rows().size(), 3);
  EXPECT_EQ(attendees->rows()[0].answer, tr("calendar.details.response.accepted"));
  EXPECT_EQ(attendees->rows()[2].answer, QStringLiteral("needs action"));
  EXPECT_EQ(attendees->height(), 3 * attendees->rowHeight());

  // The invitee's answer is pre-selected; a writer of the calendar may
  // edit, but only the owner manages guests.
  EXPECT_TRUE(find<ui::KitChip>(QStringLiteral("details-rsvp-tentative"))->isChecked());
  EXPECT_FALSE(find<ui::KitChip>(QStringLiteral("details-rsvp-accepted"))->isChecked());
  EXPECT_FALSE(find("details-response-saved"));
  for (const char* key : {"details-edit", "details-cancel", "details-delete"}) EXPECT_TRUE(find(QString::fromLatin1(key))) << key;
  EXPECT_FALSE(find("details-guests"));
  click(find("details-join"));
  EXPECT_EQ(joins, 1);
}

TEST_F(CalendarEventDetailsTest, OffersWhatTheUserMayDo) {
  QCborMap invited = designReview();
  invited.insert(QStringLiteral("is_owner"), false);
  invited.insert(QStringLiteral("can_join"), false);
  invited.remove(QStringLiteral("my_response"));
  const QList<QCborMap> writable{calMap({{"id", 3}, {"can_write_events", true}})};
  const QList<QCborMap> readOnly{calMap({{"id", 3}, {"can_write_events", false}})};
  QCborMap ownNotMeeting = productSync();
  ownNotMeeting.insert(QStringLiteral("is_meeting"), false);
  const struct {
    const char* name;
    QCborMap event;
    QList<QCborMap> calendars;
    bool answers, guests, edits, join;
  } cases[] = {
      {"own meeting", productSync(), {}, false, true, true, false},
      {"own event, no meeting", ownNotMeeting, {}, false, false, true, false},
      {"not invited, read-only", invited, readOnly, false, false, false, false},
      {"writable calendar", invited, writable, false, false, true, false},
      {"answer null", [&] { QCborMap e = invited; e.insert(QStringLiteral("my_response"), QCborValue(QCborValue::Null)); return e; }(),
       readOnly, false, false, false, false},
      {"answer empty", [&] { QCborMap e = invited; e.insert(QStringLiteral("my_response"), QString()); return e; }(), readOnly,
       true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.event, c.calendars);
    EXPECT_EQ(find("details-rsvp-accepted") != nullptr, c.answers);
    EXPECT_EQ(find("details-guests") != nullptr, c.guests);
    EXPECT_EQ(find("details-edit") != nullptr, c.edits);
    EXPECT_EQ(find("details-delete") != nullptr, c.edits);
    EXPECT_EQ(find("details-join") != nullptr, c.join);
    if (c.answers) {
      for (const QString& answer : calendar::rsvpAnswers())
        EXPECT_FALSE(find<ui::KitChip>(QStringLiteral("details-rsvp-") + answer)->isChecked());
    }
    nav->pop();
    settle();
  }
}

TEST_F(CalendarEventDetailsTest, AnUnreadableStartStillOffersEveryAction) {
  QCborMap event = designReview();
  event.insert(QStringLiteral("is_owner"), true);
  event.insert(QStringLiteral("starts_at"), QStringLiteral("31/03/2025 9am"));
  open(event);
  EXPECT_EQ(shown("details-time-text"), tr("calendar.details.timeUnavailable"));
  for (const char* key : {"details-join", "details-rsvp-accepted", "details-guests", "details-edit", "details-cancel",
                          "details-delete"})
    EXPECT_TRUE(find(QString::fromLatin1(key))) << key;
}

TEST_F(CalendarEventDetailsTest, AnswersAreSentAndShownAtOnce) {
  open(designReview(), kWritable);
  click(find("details-rsvp-accepted"));
  // Held while the answer is on its way.
  EXPECT_FALSE(find("details-rsvp-declined")->isEnabled());
  EXPECT_FALSE(find("details-cancel")->isEnabled());
  ASSERT_TRUE(idle());
  settle();
  EXPECT_TRUE(find<ui::KitChip>(QStringLiteral("details-rsvp-accepted"))->isChecked());
  EXPECT_FALSE(find<ui::KitChip>(QStringLiteral("details-rsvp-tentative"))->isChecked());
  EXPECT_EQ(shown("details-response-saved"), tr("calendar.details.responseSaved"));
  EXPECT_TRUE(find("details-cancel")->isEnabled());

  // The chosen chip again sends the answer again; the host hears nothing.
  click(find("details-rsvp-accepted"));
  ASSERT_TRUE(idle());
  settle();
  EXPECT_TRUE(find<ui::KitChip>(QStringLiteral("details-rsvp-accepted"))->isChecked());
  const auto sent = server.journal("POST", QStringLiteral("/api/v1/meetings/43/respond"));
  ASSERT_EQ(sent.size(), 2);
  for (const auto& r : sent) {
    EXPECT_EQ(r.json(), (QJsonObject{{"response", "accepted"}}));
    EXPECT_FALSE(r.header("Idempotency-Key").isEmpty());
  }
  // Two successful writes: two request ids.
  EXPECT_NE(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
  EXPECT_EQ(changes, 0);
}

TEST_F(CalendarEventDetailsTest, DeletesOneOccurrenceOrCancelsTheSeriesThroughTheScopeDialog) {
  open(standUp());
  EXPECT_EQ(shown("details-recurrence-text"),
            tr("calendar.details.recurrence.weekly") + QStringLiteral(" \u00B7 Europe/Berlin"));

  click(find("details-delete"));
  ui::KivoModal* scope = dialog(QStringLiteral("calendar-scope-dialog"));
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->params().title, tr("calendar.details.scope.delete"));
  EXPECT_EQ(shown("scope-body"), tr("calendar.details.scopeBody"));
  // Cancel, this occurrence, entire series: in that order, as text, outlined and filled buttons.
  const QStringList order{"scope-cancel", "scope-occurrence", "scope-series"};
  const ui::KitButton::Variant variants[] = {ui::KitButton::Variant::Text, ui::KitButton::Variant::Outlined,
                                             ui::KitButton::Variant::Filled};
  for (int i = 0; i < order.size(); ++i) {
    auto* button = find<ui::KitButton>(order[i]);
    ASSERT_NE(button, nullptr) << qPrintable(order[i]);
    EXPECT_EQ(button->variant(), variants[i]);
    if (i > 0) {
      EXPECT_LT(find(order[i - 1])->mapTo(scope, QPoint()).x(), button->mapTo(scope, QPoint()).x());
    }
  }
  click(find("scope-occurrence"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return dialog(QStringLiteral("calendar-remove-dialog")) != nullptr; }, 2000));
  EXPECT_EQ(dialog(QStringLiteral("calendar-remove-dialog"))->params().title, tr("calendar.details.deleteTitle"));
  EXPECT_EQ(shown("confirm-body"), QStringLiteral("Stand-up\n") + tr("calendar.details.onlyOccurrence"));
  EXPECT_EQ(find<ui::KitButton>(QStringLiteral("confirm-remove"))->textKey(), QStringLiteral("calendar.details.delete"));
  click(find("confirm-remove"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return changes == 1; }));

  auto deleted = server.journal("DELETE", QStringLiteral("/api/v1/meetings/77"));
  ASSERT_EQ(deleted.size(), 1);
  EXPECT_EQ(deleted[0].query(QStringLiteral("scope")), QStringLiteral("occurrence"));
  EXPECT_EQ(deleted[0].query(QStringLiteral("occurrence_start")), standUpOccurrence());
  EXPECT_EQ(deleted[0].json(), QJsonObject());

  // The whole series, cancelled: the notice joins the confirmation.
  clickThrough(QStringLiteral("details-cancel"), {QStringLiteral("scope-series")});
  ASSERT_TRUE(kivo::test::spinUntil([&] { return dialog(QStringLiteral("calendar-remove-dialog")) != nullptr; }, 2000));
  EXPECT_EQ(shown("confirm-body"), QStringLiteral("Stand-up\n") + tr("calendar.details.entireSeries") + u'\n' +
                                       tr("calendar.details.cancelNotice"));
  click(find("confirm-remove"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return changes == 2; }));
  const auto cancelled = server.journal("POST", QStringLiteral("/api/v1/meetings/77/cancel"));
  ASSERT_EQ(cancelled.size(), 1);
  EXPECT_EQ(cancelled[0].json(), (QJsonObject{{"scope", "series"}}));
}

TEST_F(CalendarEventDetailsTest, ClosingADialogSendsNothing) {
  open(standUp(false));
  // Without an occurrence start only the series is offered.
  click(find("details-delete"));
  ASSERT_NE(dialog(QStringLiteral("calendar-scope-dialog")), nullptr);
  EXPECT_EQ(find("scope-occurrence"), nullptr);
  click(find("scope-cancel"));
  EXPECT_EQ(dialog(QStringLiteral("calendar-scope-dialog")), nullptr);

  // Escape on the scope dialog, then "keep" on the confirmation.
  click(find("details-cancel"));
  QTest::keyClick(find("scope-series"), Qt::Key_Escape);
  settle();
  EXPECT_EQ(dialog(QStringLiteral("calendar-scope-dialog")), nullptr);
  clickThrough(QStringLiteral("details-cancel"), {QStringLiteral("scope-series"), QStringLiteral("confirm-keep")});
  EXPECT_EQ(dialog(QStringLiteral("calendar-remove-dialog")), nullptr);
  // Edit with its scope dialog closed.
  clickThrough(QStringLiteral("details-edit"), {QStringLiteral("scope-cancel")});
  settle();
  EXPECT_TRUE(meetingWrites().isEmpty());
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(edits.isEmpty());
  EXPECT_FALSE(find("details-error"));
  EXPECT_TRUE(find("details-delete")->isEnabled());
}

TEST_F(CalendarEventDetailsTest, ASingleEventSkipsTheScopeDialog) {
  open(designReview(), kWritable);
  click(find("details-edit"));
  EXPECT_EQ(edits, QStringList{QStringLiteral("series")});
  EXPECT_EQ(dialog(QStringLiteral("calendar-scope-dialog")), nullptr);

  click(find("details-delete"));
  EXPECT_EQ(dialog(QStringLiteral("calendar-scope-dialog")), nullptr);
  ASSERT_NE(dialog(QStringLiteral("calendar-remove-dialog")), nullptr);
  EXPECT_EQ(shown("confirm-body"), QStringLiteral("Design review\n") + tr("calendar.details.thisEvent"));
  click(find("confirm-remove"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return changes == 1; }));
  const auto deleted = server.journal("DELETE", QStringLiteral("/api/v1/meetings/43"));
  ASSERT_EQ(deleted.size(), 1);
  EXPECT_EQ(deleted[0].query(QStringLiteral("scope")), QStringLiteral("series"));
  EXPECT_FALSE(deleted[0].hasQuery(QStringLiteral("occurrence_start")));

  // A recurring event is edited with the scope chosen.
  open(standUp());
  clickThrough(QStringLiteral("details-edit"), {QStringLiteral("scope-occurrence")});
  EXPECT_EQ(edits, (QStringList{QStringLiteral("series"), QStringLiteral("occurrence")}));
}

TEST_F(CalendarEventDetailsTest, AnUncertainWriteRefusesADifferentOneUntilItIsSentAgain) {
  open(designReview(), kWritable);
  // The answer's reply is lost: it may have reached the server.
  server.script("POST", QStringLiteral("/api/v1/meetings/43/respond"), Reply::error(503, QStringLiteral("Try later.")));
  click(find("details-rsvp-declined"));
  ASSERT_TRUE(idle());
  settle();
  EXPECT_TRUE(details->state()->writeUncertain());
  EXPECT_EQ(shown("details-error"), QStringLiteral("Try later."));
  EXPECT_TRUE(find<ui::KitChip>(QStringLiteral("details-rsvp-tentative"))->isChecked());
  EXPECT_FALSE(find("details-response-saved"));

  // A cancellation now is refused without a request, and so is another answer.
  clickThrough(QStringLiteral("details-cancel"), {QStringLiteral("confirm-remove")});
  ASSERT_TRUE(idle());
  settle();
  EXPECT_EQ(shown("details-error"), tr("business.validate.retryFirst"));
  click(find("details-rsvp-accepted"));
  ASSERT_TRUE(idle());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/meetings/43/cancel")).size(), 0);
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/meetings/43/respond")).size(), 1);

  // The same answer again goes under the same request id, and frees the write.
  click(find("details-rsvp-declined"));
  ASSERT_TRUE(idle());
  settle();
  const auto sent = server.journal("POST", QStringLiteral("/api/v1/meetings/43/respond"));
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
  EXPECT_FALSE(find("details-error"));
  EXPECT_TRUE(find<ui::KitChip>(QStringLiteral("details-rsvp-declined"))->isChecked());
  clickThrough(QStringLiteral("details-cancel"), {QStringLiteral("confirm-remove")});
  ASSERT_TRUE(kivo::test::spinUntil([&] { return changes == 1; }));
}

TEST_F(CalendarEventDetailsTest, AFailedDeletionKeepsTheEventAndMayBeTriedAgain) {
  open(designReview(), kWritable);
  server.script("DELETE", QStringLiteral("/api/v1/meetings/43"),
                Reply::error(422, QStringLiteral("The meeting has already started.")));
  clickThrough(QStringLiteral("details-delete"), {QStringLiteral("confirm-remove")});
  ASSERT_TRUE(idle());
  settle();
  EXPECT_EQ(shown("details-error"), QStringLiteral("The meeting has already started."));
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(details->state()->writeUncertain());
  EXPECT_TRUE(find("details-delete")->isEnabled());
  // A certain failure leaves the answers free.
  click(find("details-rsvp-accepted"));
  ASSERT_TRUE(idle());
  settle();
  EXPECT_FALSE(find("details-error"));
  EXPECT_TRUE(find("details-response-saved"));
}

TEST_F(CalendarEventDetailsTest, AWriteEndingAfterTheViewClosedChangesNothing) {
  open(designReview(), kWritable);
  server.script("POST", QStringLiteral("/api/v1/meetings/43/respond"),
                Reply::json(QJsonObject{{"ok", true}}).withDelay(150));
  click(find("details-rsvp-accepted"));
  nav->pop();
  settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(details.isNull());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return server.journal("POST", QStringLiteral("/api/v1/meetings/43/respond")).size() == 1; }));
  // Let the reply arrive and its continuation run.
  kivo::test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(changes, 0);
}

// ---- Guests -------------------------------------------------------------------

class CalendarGuestsTest : public CalendarEventDetailsTest {
 protected:
  void SetUp() override {
    CalendarEventDetailsTest::SetUp();
    open(productSync());
    click(find("details-guests"));
    ASSERT_TRUE(kivo::test::spinUntil([&] { return page() && find("guest-7"); }));
  }
  CalendarGuests* page() const { return find<CalendarGuests>(QStringLiteral("calendar-guests")); }
  void type(const QString& key, const QString& text) {
    auto* input = find<ui::KivoInput>(key);
    ASSERT_NE(input, nullptr);
    QWidget* editor = input->focus();
    editor->setFocus();
    QTest::keyClicks(editor, text);
    settle();
  }
  bool guestsIdle() const {
    return kivo::test::spinUntil([this] { return page() && !page()->state()->busy(); });
  }
};

TEST_F(CalendarGuestsTest, ListsTheGuestsInAModalPage) {
  auto* modal = page()->parentWidget();
  while (modal && !qobject_cast<ui::KivoModalScope*>(modal)) modal = modal->parentWidget();
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(static_cast<ui::KivoModalScope*>(modal)->params().width, 540);
  EXPECT_EQ(static_cast<ui::KivoModalScope*>(modal)->params().height, 620);
  EXPECT_EQ(page()->state()->path(), QStringLiteral("/api/v1/meetings/42/guests"));
  EXPECT_EQ(shown("guest-name-7"), QStringLiteral("Ada Guest"));
  EXPECT_EQ(shown("guest-email-7"), QStringLiteral("ada@partner.test"));
  EXPECT_EQ(shown("guest-link-7"), QStringLiteral("https://meet.kivo.test/guest/ada"));
  EXPECT_EQ(find("guest-email-8"), nullptr);
  EXPECT_EQ(shown("guest-link-8"), QString());
  EXPECT_LT(find("guest-7")->mapTo(&window, QPoint()).y(), find("guest-8")->mapTo(&window, QPoint()).y());

  // Copying puts the link on the clipboard and says so; an empty link too.
  click(find("guest-copy-7"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://meet.kivo.test/guest/ada"));
  ASSERT_NE(ui::MessageBar::current(page()), nullptr);
  EXPECT_EQ(ui::MessageBar::current(page())->text(), tr("calendar.details.linkCopied"));
  click(find("guest-copy-8"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(CalendarGuestsTest, InvitesTrimmedAndRevokes) {
  // A name of spaces sends nothing and says nothing.
  type(QStringLiteral("guest-name"), QStringLiteral("   "));
  click(find("guest-invite"));
  EXPECT_TRUE(meetingWrites().isEmpty());
  EXPECT_FALSE(find("guests-error"));

  page()->nameText()->setText(QString());
  type(QStringLiteral("guest-name"), QStringLiteral("  Bo Extern "));
  // Held while the invitation runs and the list is read again; copying stays usable.
  server.script("POST", QStringLiteral("/api/v1/meetings/42/guests"),
                Reply::json(201, QJsonObject{{"ok", true}}).withDelay(100));
  click(find("guest-invite"));
  EXPECT_FALSE(find("guest-invite")->isEnabled());
  EXPECT_FALSE(find<ui::KivoInput>(QStringLiteral("guest-name"))->params().enabled);
  EXPECT_FALSE(find<ui::KivoInput>(QStringLiteral("guest-email"))->params().enabled);
  EXPECT_FALSE(find("guest-revoke-7")->isEnabled());
  EXPECT_TRUE(find("guest-copy-7")->isEnabled());
  ASSERT_TRUE(guestsIdle());
  auto posted = server.journal("POST", QStringLiteral("/api/v1/meetings/42/guests"));
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted[0].json(), (QJsonObject{{"name", "Bo Extern"}, {"email", QJsonValue::Null}}));
  EXPECT_FALSE(posted[0].header("Idempotency-Key").isEmpty());
  EXPECT_EQ(page()->nameText()->text(), QString());

  // With an address: trimmed; the new guest shows after the list is read again.
  type(QStringLiteral("guest-name"), QStringLiteral("Cy"));
  type(QStringLiteral("guest-email"), QStringLiteral(" cy@partner.test  "));
  click(find("guest-invite"));
  ASSERT_TRUE(guestsIdle());
  settle();
  posted = server.journal("POST", QStringLiteral("/api/v1/meetings/42/guests"));
  ASSERT_EQ(posted.size(), 2);
  EXPECT_EQ(posted[1].json(), (QJsonObject{{"name", "Cy"}, {"email", "cy@partner.test"}}));
  EXPECT_EQ(page()->emailText()->text(), QString());
  qint64 cy = 0;
  for (const QCborMap& guest : page()->state()->guests())
    if (JsonValues::text(guest, QStringLiteral("name")) == QLatin1String("Cy")) cy = JsonValues::number(guest, QStringLiteral("id"));
  ASSERT_NE(cy, 0);
  EXPECT_EQ(shown(QStringLiteral("guest-email-%1").arg(cy)), QStringLiteral("cy@partner.test"));

  click(find("guest-revoke-7"));
  ASSERT_TRUE(guestsIdle());
  settle();
  const auto revoked = server.journal("DELETE", QStringLiteral("/api/v1/meetings/42/guests/7"));
  ASSERT_EQ(revoked.size(), 1);
  EXPECT_EQ(revoked[0].body.trimmed(), QByteArray("{}"));
  EXPECT_EQ(find("guest-7"), nullptr);
  EXPECT_TRUE(find("guest-8"));
  // Each write is followed by a read of the list.
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/meetings/42/guests")).size(), 4);
}

TEST_F(CalendarGuestsTest, FailuresKeepWhatWasTypedAndAnUncertainInvitationBlocksRevoking) {
  // The server refuses the address: what was typed stays.
  type(QStringLiteral("guest-name"), QStringLiteral("Dee"));
  type(QStringLiteral("guest-email"), QStringLiteral("not-an-address"));
  click(find("guest-invite"));
  ASSERT_TRUE(guestsIdle());
  settle();
  EXPECT_FALSE(shown("guests-error").isEmpty());
  EXPECT_NE(shown("guests-error"), QStringLiteral("<none>"));
  EXPECT_EQ(page()->nameText()->text(), QStringLiteral("Dee"));
  EXPECT_EQ(page()->emailText()->text(), QStringLiteral("not-an-address"));
  EXPECT_TRUE(find("guest-invite")->isEnabled());
  EXPECT_FALSE(page()->state()->writeUncertain());

  // The connection drops: the invitation may have gone through.
  page()->emailText()->setText(QStringLiteral("dee@partner.test"));
  server.script("POST", QStringLiteral("/api/v1/meetings/42/guests"), Reply::drop(), 2);
  click(find("guest-invite"));
  ASSERT_TRUE(guestsIdle());
  settle();
  EXPECT_TRUE(page()->state()->writeUncertain());
  EXPECT_EQ(page()->nameText()->text(), QStringLiteral("Dee"));
  click(find("guest-revoke-7"));
  ASSERT_TRUE(guestsIdle());
  settle();
  EXPECT_EQ(shown("guests-error"), tr("business.validate.retryFirst"));
  EXPECT_TRUE(server.journal("DELETE", QStringLiteral("/api/v1/meetings/42/guests/7")).isEmpty());
  EXPECT_TRUE(find("guest-7"));

  // Sent again as itself (the same request id), it settles and the revocation goes.
  click(find("guest-invite"));
  ASSERT_TRUE(guestsIdle());
  settle();
  EXPECT_FALSE(find("guests-error"));
  const auto posted = server.journal("POST", QStringLiteral("/api/v1/meetings/42/guests"));
  ASSERT_GE(posted.size(), 3);
  EXPECT_EQ(posted[posted.size() - 2].header("Idempotency-Key"), posted.last().header("Idempotency-Key"));
  EXPECT_EQ(page()->nameText()->text(), QString());
  click(find("guest-revoke-7"));
  ASSERT_TRUE(guestsIdle());
  EXPECT_EQ(server.journal("DELETE", QStringLiteral("/api/v1/meetings/42/guests/7")).size(), 1);
}

TEST_F(CalendarGuestsTest, AFailedReadKeepsTheListShown) {
  server.script("GET", QStringLiteral("/api/v1/meetings/42/guests"), Reply::error(500, QStringLiteral("Server trouble.")));
  click(find("guest-revoke-8"));
  ASSERT_TRUE(guestsIdle());
  settle();
  // The revocation stands; the failed read's text shows over the old list.
  EXPECT_EQ(shown("guests-error"), QStringLiteral("Server trouble."));
  EXPECT_TRUE(find("guest-8"));
  EXPECT_EQ(server.journal("DELETE", QStringLiteral("/api/v1/meetings/42/guests/8")).size(), 1);
}

// ---- Screenshots ----------------------------------------------------------------

TEST_F(CalendarEventDetailsTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR", QStringLiteral("/tmp"));
  QDir().mkpath(dir);
  // Page transitions run on real time: let them end before a picture.
  const auto rest = [] {
    kivo::test::spinUntil([] { return false; }, 600);
    settle();
  };
  const auto fresh = [&](const QCborMap& event, const QList<QCborMap>& calendars, qreal scale) {
    while (nav->current()) nav->pop();
    rest();
    open(event, calendars);
    // The details as the calendar's side panel shows them: 400 px wide.
    details->setFixedWidth(int(400 * scale));
    rest();
  };
  for (const qreal scale : {1.0, 1.5}) {
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    window.resize(int(1000 * scale), int(720 * scale));
    host->setGeometry(window.rect());
    nav->setGeometry(host->rect());
    fresh(designReview(), kWritable, scale);
    details->grab().save(dir + QStringLiteral("/details-meeting-%1.png").arg(suffix));
    fresh(productSync(), {}, scale);
    click(find("details-guests"));
    kivo::test::spinUntil([&] { return find("guest-8") != nullptr; });
    rest();
    window.grab().save(dir + QStringLiteral("/guests-%1.png").arg(suffix));
    fresh(standUp(), {}, scale);
    click(find("details-delete"));
    rest();
    window.grab().save(dir + QStringLiteral("/details-recurring-scope-%1.png").arg(suffix));
    click(find("scope-cancel"));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::features
