// The settings, members and import states against the test workspace on
// loopback: what each action sends, what it keeps on failure, the
// uncertain-write rules, and the pure rules (colours, roles, editor bodies,
// file limits, date texts) as tables.
#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/calendar/calendar_import_state.h"
#include "core/calendar/calendar_members_state.h"
#include "core/calendar/calendar_settings_state.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"

namespace kivo {
namespace {

using workspace::Reply;
using workspace::Request;

QJsonObject calendarRecord(int id, const char* name, QJsonObject extra = {}) {
  QJsonObject c{{"id", id},       {"name", name},          {"color", "#3366cc"},         {"role", "owner"},
                {"is_active", true}, {"is_hidden", false}, {"can_edit_settings", true}, {"can_share", true},
                {"can_delete", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
  return c;
}

class CalendarManageStatesTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    client = newClient();
  }
  QList<Request> sent(const QByteArray& method, const QString& path) const { return server.journal(method, path); }

  std::unique_ptr<ApiClient> client;
};

// ---- Settings ---------------------------------------------------------------------

TEST(CalendarSettingsRules, ColoursRolesAndEditorBodies) {
  const struct {
    const char* text;
    QRgb list;
    QRgb swatch;
  } colours[] = {{"#3366cc", 0xFF3366CC, 0xFF3366CC},
                 {"", 0xFFD54C48, 0xFFD54C48},
                 {"#zzzzzz", 0xFFD54C48, 0xFFD54C48},
                 {"3366cc", 0x003366CC, 0xFF3366CC}};
  for (const auto& c : colours) {
    EXPECT_EQ(CalendarSettingsState::listColor(QString::fromLatin1(c.text)), c.list) << c.text;
    EXPECT_EQ(CalendarSettingsState::swatchColor(QString::fromLatin1(c.text)), c.swatch) << c.text;
  }
  const Translations& t = Translations::current();
  EXPECT_EQ(CalendarSettingsState::roleLabel(QStringLiteral("editor"), t), t(QStringLiteral("calendar.settings.role.editor")));
  EXPECT_EQ(CalendarSettingsState::roleLabel(QStringLiteral("auditor"), t), QStringLiteral("auditor"));
  EXPECT_EQ(CalendarSettingsState::roleLine(QCborMap{{QStringLiteral("is_active"), 0}, {QStringLiteral("role"), QStringLiteral("owner")}}, t),
            t(QStringLiteral("calendar.settings.archived")));

  const QCborMap data{{QStringLiteral("colors"), QCborArray{QStringLiteral("#111111"), QStringLiteral("#222222")}}};
  // A colour not offered starts at the first offered; a new calendar is shared.
  const auto fresh = CalendarSettingsState::editorStart(data, std::nullopt);
  EXPECT_EQ(fresh.color, QStringLiteral("#111111"));
  EXPECT_TRUE(fresh.shared && fresh.showShared);
  const QCborMap personal{{QStringLiteral("name"), QStringLiteral("Me")}, {QStringLiteral("color"), QStringLiteral("#222222")},
                          {QStringLiteral("is_personal"), true}, {QStringLiteral("is_shared"), false}};
  const auto own = CalendarSettingsState::editorStart(data, personal);
  EXPECT_EQ(own.color, QStringLiteral("#222222"));
  EXPECT_FALSE(own.showShared);
  EXPECT_FALSE(CalendarSettingsState::editorStart(QCborMap(), personal).color.has_value());

  EXPECT_FALSE(CalendarSettingsState::editBody(QStringLiteral("   "), QStringLiteral("#111111"), true, true));
  const auto body = CalendarSettingsState::editBody(QStringLiteral("  Team  "), std::nullopt, false, true);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->value(QStringLiteral("name")).toString(), QStringLiteral("Team"));
  EXPECT_TRUE(body->value(QStringLiteral("color")).isNull());  // none offered: sent as null
  EXPECT_FALSE(body->contains(QStringLiteral("is_shared")));    // a personal calendar's sharing is not sent
  EXPECT_TRUE(CalendarSettingsState::editBody(QStringLiteral("Team"), {}, true, true)->value(QStringLiteral("is_shared")).toBool());
}

TEST_F(CalendarManageStatesTest, SettingsWritesReloadAndKeepTheListOnFailure) {
  const QString manage = QStringLiteral("/api/v1/meetings/calendars/manage");
  const QJsonObject first{{"calendars", QJsonArray{calendarRecord(4, "Team")}}, {"can_create", true}};
  server.script("GET", manage, Reply::json(first), 1);
  CalendarSettingsState state(client.get());
  EXPECT_TRUE(state.loading());
  kivo::test::await(state.load());
  EXPECT_FALSE(state.loading());
  ASSERT_EQ(state.calendars().size(), 1);
  EXPECT_TRUE(state.canCreate());
  EXPECT_TRUE(sent("GET", QStringLiteral("/api/v1/meetings/feed")).isEmpty());  // never fetched unasked

  // Each write: its path, method and body, then a reload.
  const QCborMap team = state.calendars().first();
  const struct {
    std::function<QCoro::Task<bool>()> run;
    QByteArray method;
    QString path;
    QJsonObject body;
  } writes[] = {
      {[&] { return state.toggleVisibility(team); }, "POST", "/api/v1/meetings/calendars/4/visibility", {{"hidden", true}}},
      {[&] { return state.toggleArchived(team); }, "PUT", "/api/v1/meetings/calendars/4", {{"is_active", false}}},
      {[&] { return state.remove(team); }, "DELETE", "/api/v1/meetings/calendars/4", {}},
      {[&] { return state.save(std::nullopt, QCborMap{{QStringLiteral("name"), QStringLiteral("New")}}); }, "POST",
       "/api/v1/meetings/calendars", {{"name", "New"}}},
  };
  for (const auto& w : writes) {
    server.clearJournal();
    server.script(w.method, w.path, Reply::json(QJsonObject{{"ok", true}}));
    server.script("GET", manage, Reply::json(first));
    EXPECT_TRUE(kivo::test::await(w.run())) << w.path.toStdString();
    const auto requests = sent(w.method, w.path);
    ASSERT_EQ(requests.size(), 1) << w.path.toStdString();
    EXPECT_EQ(requests[0].json(), w.body) << w.path.toStdString();
    EXPECT_EQ(sent("GET", manage).size(), 1) << w.path.toStdString();
    EXPECT_FALSE(state.busy());
  }

  // A refusal: the server's message, the list kept.
  server.script("PUT", QStringLiteral("/api/v1/meetings/calendars/4"), Reply::error(422, "calendar.error.personal"));
  EXPECT_FALSE(kivo::test::await(state.toggleArchived(team)));
  EXPECT_EQ(state.error(), QStringLiteral("calendar.error.personal"));
  EXPECT_EQ(state.calendars().size(), 1);
}

TEST_F(CalendarManageStatesTest, AnUncertainWriteIsOnlySentAgainAsItself) {
  server.script("GET", QStringLiteral("/api/v1/meetings/calendars/manage"),
                Reply::json(QJsonObject{{"calendars", QJsonArray{calendarRecord(4, "Team")}}}), 3);
  CalendarSettingsState state(client.get());
  kivo::test::await(state.load());
  const QCborMap team = state.calendars().first();
  const QString path = QStringLiteral("/api/v1/meetings/calendars/4/visibility");
  server.script("POST", path, Reply::error(503, "busy"));
  EXPECT_FALSE(kivo::test::await(state.toggleVisibility(team)));
  EXPECT_TRUE(state.uncertain());
  // Another write is refused without sending anything.
  EXPECT_FALSE(kivo::test::await(state.remove(team)));
  EXPECT_EQ(state.error(), QStringLiteral("business.validate.retryFirst"));
  EXPECT_TRUE(sent("DELETE", QStringLiteral("/api/v1/meetings/calendars/4")).isEmpty());
  // The same write again carries the same request id.
  server.script("POST", path, Reply::json(QJsonObject{}));
  EXPECT_TRUE(kivo::test::await(state.toggleVisibility(team)));
  const auto tries = sent("POST", path);
  ASSERT_EQ(tries.size(), 2);
  EXPECT_FALSE(tries[0].header("Idempotency-Key").isEmpty());
  EXPECT_EQ(tries[0].header("Idempotency-Key"), tries[1].header("Idempotency-Key"));
  EXPECT_FALSE(state.uncertain());
}

TEST_F(CalendarManageStatesTest, FeedIsFetchedOnRequestReplacedAndRevoked) {
  CalendarSettingsState state(client.get());
  const QString feed = QStringLiteral("/api/v1/meetings/feed");
  server.script("GET", feed, Reply::json(QJsonObject{{"webcal_url", "webcal://a"}, {"url", "https://a"}}));
  kivo::test::await(state.subscription(QStringLiteral("GET")));
  EXPECT_EQ(state.feedUrl(), QStringLiteral("webcal://a"));
  server.script("POST", feed, Reply::json(QJsonObject{{"url", "https://b"}}));
  kivo::test::await(state.subscription(QStringLiteral("POST")));
  EXPECT_EQ(state.feedUrl(), QStringLiteral("https://b"));
  EXPECT_EQ(sent("POST", feed).first().json(), QJsonObject{});
  // A failure keeps the address.
  server.script("DELETE", feed, Reply::error(403, "calendar.error.forbidden"));
  kivo::test::await(state.subscription(QStringLiteral("DELETE")));
  EXPECT_EQ(state.feedUrl(), QStringLiteral("https://b"));
  EXPECT_EQ(state.error(), QStringLiteral("calendar.error.forbidden"));
  server.script("DELETE", feed, Reply::json(QJsonObject{}));
  kivo::test::await(state.subscription(QStringLiteral("DELETE")));
  EXPECT_TRUE(state.feedUrl().isEmpty());
  EXPECT_TRUE(state.error().isEmpty());
}

// ---- Members ----------------------------------------------------------------------

TEST_F(CalendarManageStatesTest, MembersFindShareAndRemoveByMembershipId) {
  const QString base = QStringLiteral("/api/v1/meetings/calendars/7/members");
  const QJsonObject reply{{"owner", QJsonObject{{"name", "Ada"}}},
                          {"can_manage", 1},
                          {"members", QJsonArray{QJsonObject{{"id", 31}, {"user_id", 5}, {"name", "Bo"}, {"role", "viewer"}}}}};
  server.script("GET", base, Reply::json(reply), 10);
  CalendarMembersState state(client.get(), QCborMap{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("Team")}});
  EXPECT_EQ(state.base(), base);
  kivo::test::await(state.load());
  EXPECT_TRUE(state.canManage());
  ASSERT_EQ(state.members().size(), 1);

  // Fewer than two characters, spaces aside, send nothing.
  for (const char* text : {"a", " b ", ""}) {
    state.setSearch(QString::fromLatin1(text));
    kivo::test::await(state.find());
  }
  EXPECT_TRUE(sent("GET", QStringLiteral("/api/v1/meetings/users")).isEmpty());
  server.script("GET", QStringLiteral("/api/v1/meetings/users"),
                Reply::json(QJsonObject{{"users", QJsonArray{QJsonObject{{"label", "Cy"}, {"value", 9}}}}}));
  state.setSearch(QStringLiteral(" cy "));
  kivo::test::await(state.find());
  ASSERT_EQ(state.results().size(), 1);
  EXPECT_EQ(sent("GET", QStringLiteral("/api/v1/meetings/users")).first().query(QStringLiteral("q")), QStringLiteral("cy"));

  // A failed add keeps the search and the results.
  server.script("POST", base, Reply::error(422, "calendar.error.member"));
  state.setRole(QStringLiteral("editor"));
  EXPECT_FALSE(kivo::test::await(state.share(9)));
  EXPECT_EQ(state.error(), QStringLiteral("calendar.error.member"));
  EXPECT_EQ(state.search(), QStringLiteral(" cy "));
  EXPECT_EQ(state.results().size(), 1);
  // Added with the selected role; then cleared and reloaded.
  server.clearJournal();
  server.script("POST", base, Reply::json(QJsonObject{}));
  EXPECT_TRUE(kivo::test::await(state.share(9)));
  EXPECT_EQ(sent("POST", base).first().json(), (QJsonObject{{"user_id", 9}, {"role", "editor"}}));
  EXPECT_TRUE(state.results().isEmpty());
  EXPECT_TRUE(state.search().isEmpty());
  EXPECT_EQ(sent("GET", base).size(), 1);
  // Removal names the membership, not the user.
  server.script("DELETE", base + QStringLiteral("/31"), Reply::json(QJsonObject{}));
  EXPECT_TRUE(kivo::test::await(state.share(5, std::nullopt, 31)));
  EXPECT_EQ(sent("DELETE", base + QStringLiteral("/31")).size(), 1);
  EXPECT_TRUE(sent("DELETE", base + QStringLiteral("/5")).isEmpty());
  EXPECT_FALSE(state.busy());
}

// ---- Import -----------------------------------------------------------------------

TEST(CalendarImportFiles, SizeLimitAndStrictUtf8) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir.filePath(name);
  };
  const QByteArray limit(CalendarImportState::kMaxBytes, 'a');
  const struct {
    const char* name;
    QByteArray bytes;
    const char* error;
  } cases[] = {
      {"limit.ics", limit, ""},
      {"over.ics", limit + 'a', "calendar.import.tooLarge"},
      {"latin1.ics", QByteArray("SUMMARY:Caf\xe9\r\n"), "calendar.import.notUtf8"},
      {"cut.ics", QByteArray("SUMMARY:\xe2\x82"), "calendar.import.notUtf8"},
      {"utf8.ics", QByteArray("SUMMARY:Caf\xc3\xa9\r\n"), ""},
  };
  for (const auto& c : cases) {
    const CalendarImportFile file = CalendarImportState::readFile(write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_EQ(file.error, QString::fromLatin1(c.error)) << c.name;
    EXPECT_EQ(file.name, QString::fromLatin1(c.name));
    if (!*c.error) {
      EXPECT_EQ(file.text.toUtf8(), c.bytes) << c.name;
    }
  }
  EXPECT_EQ(CalendarImportState::readFile(dir.filePath(QStringLiteral("missing.ics"))).error,
            QStringLiteral("calendar.import.unreadable"));
}

TEST(CalendarImportFiles, DateTexts) {
  const Translations& t = Translations::current();
  const auto label = [&](QCborMap event) { return CalendarImportState::importDateLabel(event, t); };
  const auto allDay = [](const char* start, const char* end) {
    return QCborMap{{QStringLiteral("starts_at"), QString::fromLatin1(start)},
                    {QStringLiteral("ends_at"), QString::fromLatin1(end)},
                    {QStringLiteral("all_day"), 1}};
  };
  const QString march1 = date_patterns::formatSkeleton(QDateTime(QDate(2027, 3, 1), QTime(12, 0)), QStringLiteral("yMMMd"));
  const QString march3 = date_patterns::formatSkeleton(QDateTime(QDate(2027, 3, 3), QTime(12, 0)), QStringLiteral("yMMMd"));
  EXPECT_EQ(label(allDay("2027-03-01", "2027-03-02")), march1);  // the end is exclusive
  EXPECT_EQ(label(allDay("2027-03-01", "2027-03-04")), march1 + QStringLiteral(" – ") + march3);
  EXPECT_EQ(label(allDay("2027-03-01", "soon")), t(QStringLiteral("calendar.import.dateUnavailable")));
  EXPECT_EQ(label(QCborMap{{QStringLiteral("starts_at"), QStringLiteral("2027-03-01T10:00:00Z")}}),
            t(QStringLiteral("calendar.import.dateUnavailable")));

  // Timed events in local time, with the zone's name at the start: both
  // sides of the spring change in Berlin.
  QString winter;
  QString summer;
  {
    const kivo::test::LocalZone berlin("Europe/Berlin");
    winter = label(QCborMap{{QStringLiteral("starts_at"), QStringLiteral("2025-03-30T00:30:00Z")},
                            {QStringLiteral("ends_at"), QStringLiteral("2025-03-30T01:30:00Z")}});
    summer = label(QCborMap{{QStringLiteral("starts_at"), QStringLiteral("2025-03-30T01:30:00Z")},
                            {QStringLiteral("ends_at"), QStringLiteral("2025-03-30T02:30:00Z")}});
  }
  EXPECT_TRUE(winter.startsWith(QStringLiteral("30 Mar 2025, 1:30"))) << winter.toStdString();
  EXPECT_TRUE(winter.contains(QStringLiteral(" – 30 Mar, 3:30"))) << winter.toStdString();
  EXPECT_TRUE(summer.startsWith(QStringLiteral("30 Mar 2025, 3:30"))) << summer.toStdString();
  EXPECT_NE(winter.section(QLatin1Char('('), 1), summer.section(QLatin1Char('('), 1));
}

class CalendarImportStateTest : public CalendarManageStatesTest {
 protected:
  void SetUp() override {
    CalendarManageStatesTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("team.ics")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    f.close();
    server.script("GET", CalendarImportState::kCalendarsPath,
                  Reply::json(QJsonObject{{"calendars", QJsonArray{QJsonObject{{"id", 3}, {"name", "Home"}},
                                                                   QJsonObject{{"id", 8}, {"name", "Team"}}}}}));
    state = std::make_unique<CalendarImportState>(client.get(), QDate(2027, 1, 10));
    kivo::test::await(state->load());
    kivo::test::await(state->pick(dir.filePath(QStringLiteral("team.ics"))));
  }
  static QJsonObject event(const char* key, bool duplicate = false) {
    return QJsonObject{{"key", key}, {"title", key}, {"duplicate", duplicate}};
  }
  void preview(const QJsonArray& events, const QString& token = QStringLiteral("tok")) {
    server.script("POST", CalendarImportState::kPreviewPath,
                  Reply::json(QJsonObject{{"review_token", token}, {"expires", 1700}, {"events", events}}));
    kivo::test::await(state->preview());
  }
  QTemporaryDir dir;
  std::unique_ptr<CalendarImportState> state;
};

TEST_F(CalendarImportStateTest, LoadDatesAndInputs) {
  EXPECT_EQ(state->calendarId(), 3);
  EXPECT_EQ(state->timezone(), QStringLiteral("UTC"));  // the server named none
  EXPECT_EQ(state->through(), QDate(2028, 1, 10));
  EXPECT_EQ(state->fileName(), QStringLiteral("team.ics"));
  state->setFrom(QDate(2028, 2, 1));  // past through: through follows
  EXPECT_EQ(state->through(), QDate(2028, 2, 1));
  state->setThrough(QDate(2027, 12, 1));  // before from: kept, the server decides
  EXPECT_EQ(state->through(), QDate(2027, 12, 1));
  state->setTimezone(QStringLiteral(" Europe/Berlin "));
  EXPECT_EQ(state->input(), (QCborMap{{QStringLiteral("calendar_id"), 3},
                                      {QStringLiteral("content"), QStringLiteral("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")},
                                      {QStringLiteral("from"), QStringLiteral("2028-02-01")},
                                      {QStringLiteral("through"), QStringLiteral("2027-12-01")},
                                      {QStringLiteral("timezone"), QStringLiteral("Europe/Berlin")}}));
}

TEST_F(CalendarImportStateTest, PreviewSelectionAndChange) {
  preview(QJsonArray{event("b"), event("dup", true), event("a")});
  ASSERT_TRUE(state->hasReview());
  EXPECT_EQ(state->selected(), (QSet<QString>{"a", "b"}));
  state->toggle(QStringLiteral("dup"), true);  // a duplicate cannot be ticked
  EXPECT_FALSE(state->selected().contains(QStringLiteral("dup")));
  state->selectAll();  // all selectable ones are selected: clears
  EXPECT_TRUE(state->selected().isEmpty());
  EXPECT_FALSE(state->canImport());
  state->selectAll();
  EXPECT_EQ(state->selected().size(), 2);
  // Any change of the inputs drops the review.
  state->setCalendar(8);
  EXPECT_FALSE(state->hasReview());
  EXPECT_TRUE(state->selected().isEmpty());
  EXPECT_EQ(state->content().size(), 32);  // the file is kept

  // All duplicates: nothing selected, select all selects nothing.
  preview(QJsonArray{event("x", true)});
  EXPECT_TRUE(state->selected().isEmpty());
  state->selectAll();
  EXPECT_TRUE(state->selected().isEmpty());
  // An empty review token is refused.
  preview(QJsonArray{event("a")}, QString());
  EXPECT_FALSE(state->hasReview());
  EXPECT_EQ(state->error(), QStringLiteral("calendar.import.previewUnconfirmed"));
}

TEST_F(CalendarImportStateTest, ImportSendsSortedKeysAndRetriesUnderTheSameId) {
  preview(QJsonArray{event("c"), event("a"), event("b")});
  state->toggle(QStringLiteral("b"), false);
  server.script("POST", CalendarImportState::kImportPath, Reply::error(502, "gateway"));
  EXPECT_FALSE(kivo::test::await(state->import()).has_value());
  EXPECT_TRUE(state->uncertain());
  EXPECT_TRUE(state->locked());
  EXPECT_TRUE(state->hasReview());  // kept with the selection
  state->setFrom(QDate(2027, 6, 1));  // locked: no change
  EXPECT_EQ(state->from(), QDate(2027, 1, 10));
  // The retry: the same body under the same id; a reply without "imported" is no success.
  server.script("POST", CalendarImportState::kImportPath, Reply::json(QJsonObject{{"skipped", 1}}));
  EXPECT_FALSE(kivo::test::await(state->import()).has_value());
  EXPECT_EQ(state->error(), QStringLiteral("calendar.import.resultUnconfirmed"));
  EXPECT_FALSE(state->uncertain());
  const auto tries = sent("POST", CalendarImportState::kImportPath);
  ASSERT_EQ(tries.size(), 2);
  EXPECT_EQ(tries[0].header("Idempotency-Key"), tries[1].header("Idempotency-Key"));
  EXPECT_EQ(tries[0].body, tries[1].body);
  const QJsonObject body = tries[0].json();
  EXPECT_EQ(body.value("selected").toArray(), (QJsonArray{"a", "c"}));
  EXPECT_EQ(body.value("review_token").toString(), QStringLiteral("tok"));
  EXPECT_EQ(body.value("expires").toInt(), 1700);
  EXPECT_EQ(body.value("calendar_id").toInt(), 3);
  server.script("POST", CalendarImportState::kImportPath, Reply::json(QJsonObject{{"imported", 2}}));
  const auto reply = kivo::test::await(state->import());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(JsonValues::number(*reply, QStringLiteral("imported")), 2);
}

}  // namespace
}  // namespace kivo
