// The calendar settings, members and import pages driven by real clicks
// against the test workspace on loopback (replies scripted per test): what
// each control sends, what the pages show after it, and the refusals that
// keep the user's input. DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR
// (--gtest_also_run_disabled_tests).
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "app/features/screen_host.h"
#include "core/api/json_values.h"
#include "core/calendar/calendar_import_state.h"
#include "core/calendar/calendar_members_state.h"
#include "core/calendar/calendar_settings_state.h"
#include "core/i18n/translations.h"
#include "features/calendar/calendar_import_page.h"
#include "features/calendar/calendar_members_page.h"
#include "features/calendar/calendar_settings_screen.h"
#include "ui/kit/add_action.h"
#include "ui/kit/combobox.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/select.h"
#include "ui/kit/text_field.h"
#include "ui/shell/modal_page.h"

namespace kivo::features {
namespace {

using workspace::Reply;
using workspace::Request;

const QString kManage = QStringLiteral("/api/v1/meetings/calendars/manage");
const QString kCalendars = QStringLiteral("/api/v1/meetings/calendars");
const QString kFeed = QStringLiteral("/api/v1/meetings/feed");

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

QJsonObject calendarRecord(int id, const char* name, QJsonObject extra = {}) {
  QJsonObject c{{"id", id},           {"name", name},       {"color", "#3366cc"},         {"role", "owner"},
                {"is_active", true},  {"is_hidden", false}, {"can_edit_settings", true}, {"can_share", true},
                {"can_delete", true}, {"is_shared", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
  return c;
}

// Dates the user "picks": each question takes the next answer.
class ScriptedPickers final : public ui::DateTimePickers {
 public:
  ScriptedPickers() { ui::DateTimePickers::setInstance(this); }
  ~ScriptedPickers() override { ui::DateTimePickers::setInstance(nullptr); }
  QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate initial, QDate first, QDate last) override {
    asked.append({initial, first, last});
    co_return dates.isEmpty() ? std::nullopt : dates.takeFirst();
  }
  QCoro::Task<std::optional<QTime>> pickTime(QWidget*, QTime) override { co_return std::nullopt; }
  QList<std::optional<QDate>> dates;
  QList<std::tuple<QDate, QDate, QDate>> asked;
};

class CalendarManagePagesTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {1300, 900});
    nav = frame.nav;
    nav->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("base")));
    ASSERT_TRUE(files.isValid());
    CalendarImportScreen::setFilePicker([this](QWidget*) -> QCoro::Task<std::optional<QString>> {
      return answerPick(this);
    });
  }
  void TearDown() override {
    CalendarImportScreen::setFilePicker({});
    while (nav->routes().size() > 1) nav->removeRoute(nav->routes().last(), {});
    settle();
    tasks.clear();
    kivo::test::await(session->close());
  }
  static QCoro::Task<std::optional<QString>> answerPick(CalendarManagePagesTest* self) {
    ++self->picks;
    co_return self->pickAnswers.isEmpty() ? std::nullopt : self->pickAnswers.takeFirst();
  }
  // Opens `builder`'s page as a modal page; `closedWith` gets its value.
  void openModal(std::function<QWidget*()> builder, qreal width, qreal height) {
    auto run = [](ui::Navigator* nav, std::function<QWidget*()> builder, qreal w, qreal h, QVariant* out,
                  bool* done) -> QCoro::Task<> {
      auto shown = ui::navigation::showKivoModal(nav, std::move(builder), w, h);
      *out = co_await std::move(shown);
      *done = true;
    };
    modalDone = false;
    tasks.push_back(run(nav, std::move(builder), width, height, &closedWith, &modalDone));
    settle();
  }
  void settleUntil(const std::function<bool()>& done, int line = __builtin_LINE()) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(kivo::test::spinUntil(done, 20000));
    settle();
  }
  static void settle() {
    kivo::test::spinUntil([] { return false; }, 30);
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  template <typename T = QWidget>
  T* shown(const QString& key) const {
    for (T* w : window.findChildren<T*>(key))
      if (w->isVisibleTo(&window)) return w;
    return nullptr;
  }
  void click(const QString& key, int line = __builtin_LINE()) {
    QWidget* w = shown(key);
    ASSERT_TRUE(w) << key.toStdString() << " line " << line;
    ASSERT_TRUE(w->isEnabled()) << key.toStdString() << " line " << line;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  void type(const QString& key, const QString& text) {
    auto* input = shown<ui::KivoInput>(key);
    ASSERT_TRUE(input) << key.toStdString();
    if (input->lineEdit()) input->lineEdit()->selectAll();
    QTest::keyClick(input->focus(), Qt::Key_Backspace);
    QTest::keyClicks(input->focus(), text);
    settle();
  }
  void choose(const QString& key, int row) {
    auto* select = shown<ui::KivoSelect>(key);
    ASSERT_TRUE(select) << key.toStdString();
    ui::KivoCombobox* combo = select->combobox();
    combo->showPopover();
    combo->popover()->pickRow(row);
    settle();
  }
  // Clicks the preview row of the event with `key` where the list shows it.
  void clickRow(const QString& key, int line = __builtin_LINE()) {
    auto* list = shown<CalendarImportPreviewList>(QStringLiteral("calendar-import-events"));
    ASSERT_TRUE(list) << "line " << line;
    const QRect row = list->rowRect(key);
    ASSERT_FALSE(row.isEmpty()) << key.toStdString() << " line " << line;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    settle();
  }
  bool rowEnabled(const QString& key) const {
    auto* list = shown<CalendarImportPreviewList>(QStringLiteral("calendar-import-events"));
    if (!list) return false;
    const CalendarImportPreviewModel* model = list->previewModel();
    return (model->flags(model->index(model->rowOf(key))) & Qt::ItemIsEnabled) != 0;
  }
  QString text(const QString& key) const {
    auto* label = shown<ui::Label>(key);
    return label ? label->text() : QString();
  }
  QList<Request> sent(const QByteArray& method, const QString& path) const { return server.journal(method, path); }
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(files.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return files.filePath(name);
  }
  void serveCalendars(const QJsonArray& calendars, int times = 1, QJsonObject extra = {}) {
    QJsonObject reply{{"calendars", calendars}, {"can_create", true}, {"colors", QJsonArray{"#3366cc", "#c15b47"}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) reply.insert(it.key(), it.value());
    server.script("GET", kManage, Reply::json(reply), times);
  }
  CalendarSettingsScreen* openSettings() {
    openModal([this] { return new CalendarSettingsScreen(session.get()); }, CalendarSettingsScreen::kWidth,
              CalendarSettingsScreen::kHeight);
    auto* screen = window.findChild<CalendarSettingsScreen*>();
    settleUntil([&] { return screen && !screen->state()->loading(); });
    return screen;
  }
  void importCalendars() {
    server.script("GET", kCalendars,
                  Reply::json(QJsonObject{{"calendars", QJsonArray{QJsonObject{{"id", 3}, {"name", "Home"}},
                                                                   QJsonObject{{"id", 8}, {"name", "Team"}}}},
                                          {"timezone", "Europe/Berlin"}}));
  }
  CalendarImportScreen* openImport() {
    importCalendars();
    openModal([this] { return new CalendarImportScreen(session.get()); }, ui::KivoModalScope::kDefaultWidth,
              ui::KivoModalScope::kDefaultHeight);
    auto* screen = window.findChild<CalendarImportScreen*>();
    settleUntil([&] { return screen && !screen->state()->loading(); });
    return screen;
  }
  static QJsonObject previewEvent(const char* key, const char* title, QJsonObject extra = {}) {
    QJsonObject e{{"key", key},
                  {"title", title},
                  {"starts_at", "2027-03-01T09:00:00Z"},
                  {"ends_at", "2027-03-01T10:00:00Z"},
                  {"timezone", "Europe/Berlin"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) e.insert(it.key(), it.value());
    return e;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::Navigator* nav = nullptr;
  std::vector<QCoro::Task<>> tasks;
  QVariant closedWith;
  bool modalDone = false;
  QTemporaryDir files;
  QList<std::optional<QString>> pickAnswers;
  int picks = 0;
};

// ---- Settings ---------------------------------------------------------------------

TEST_F(CalendarManagePagesTest, SettingsShowsCalendarsAndWritesThem) {
  serveCalendars(QJsonArray{calendarRecord(4, "Team", {{"role", "auditor"}}),
                            calendarRecord(5, "Me", {{"is_personal", true}, {"can_delete", false}, {"can_share", false}}),
                            calendarRecord(6, "Old", {{"is_active", false}, {"is_hidden", true}})});
  CalendarSettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(shown(QStringLiteral("calendar-card-4")));
  EXPECT_EQ(text(QStringLiteral("calendar-role-4")), QStringLiteral("auditor"));  // no key: as sent
  EXPECT_EQ(text(QStringLiteral("calendar-role-6")), tr(QStringLiteral("calendar.settings.archived")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-archive-5")));  // personal: no archive
  EXPECT_FALSE(shown(QStringLiteral("calendar-delete-5")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-members-5")));
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-archive-6"))->textKey(), QStringLiteral("calendar.settings.restore"));
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-visibility-6"))->textKey(), QStringLiteral("calendar.settings.show"));
  EXPECT_FALSE(shown(QStringLiteral("calendar-settings-empty")));

  // Restore: the write, then a reload showing the server's new state.
  server.script("PUT", kCalendars + QStringLiteral("/6"), Reply::json(QJsonObject{}));
  serveCalendars(QJsonArray{calendarRecord(6, "Old")});
  click(QStringLiteral("calendar-archive-6"));
  settleUntil([&] { return !screen->state()->busy(); });
  EXPECT_EQ(sent("PUT", kCalendars + QStringLiteral("/6")).first().json(), (QJsonObject{{"is_active", true}}));
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-archive-6"))->textKey(), QStringLiteral("calendar.settings.archive"));
  EXPECT_FALSE(shown(QStringLiteral("calendar-card-4")));

  // Delete asks; cancel sends nothing, confirm deletes.
  click(QStringLiteral("calendar-delete-6"));
  click(QStringLiteral("calendar-delete-cancel"));
  EXPECT_TRUE(sent("DELETE", kCalendars + QStringLiteral("/6")).isEmpty());
  server.script("DELETE", kCalendars + QStringLiteral("/6"), Reply::json(QJsonObject{}));
  serveCalendars(QJsonArray{});
  click(QStringLiteral("calendar-delete-6"));
  click(QStringLiteral("calendar-delete-confirm"));
  settleUntil([&] { return !screen->state()->busy() && screen->state()->calendars().isEmpty(); });
  EXPECT_EQ(sent("DELETE", kCalendars + QStringLiteral("/6")).size(), 1);
  EXPECT_TRUE(shown(QStringLiteral("calendar-settings-empty")));
}

TEST_F(CalendarManagePagesTest, SettingsEditorNeedsANameAndSendsTheBody) {
  serveCalendars(QJsonArray{calendarRecord(5, "Me", {{"is_personal", true}, {"color", "#000000"}})});
  CalendarSettingsScreen* screen = openSettings();
  ASSERT_TRUE(shown(QStringLiteral("calendar-settings-new")));
  auto* add = shown<ui::KivoAddAction>(QStringLiteral("calendar-settings-new"));
  QTest::mouseClick(add->button(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(shown(QStringLiteral("calendar-editor")));
  type(QStringLiteral("calendar-editor-name"), QStringLiteral("   "));
  click(QStringLiteral("calendar-editor-save"));
  EXPECT_TRUE(shown(QStringLiteral("calendar-editor")));  // spaces only: stays
  type(QStringLiteral("calendar-editor-name"), QStringLiteral("  Team  "));
  choose(QStringLiteral("calendar-editor-color"), 1);
  server.script("POST", kCalendars, Reply::json(QJsonObject{{"id", 9}}));
  serveCalendars(QJsonArray{calendarRecord(5, "Me", {{"is_personal", true}})});
  click(QStringLiteral("calendar-editor-save"));
  settleUntil([&] { return !sent("POST", kCalendars).isEmpty() && !screen->state()->busy(); });
  EXPECT_EQ(sent("POST", kCalendars).first().json(),
            (QJsonObject{{"name", "Team"}, {"color", "#c15b47"}, {"is_shared", true}}));

  // A personal calendar: no shared tick, no "is_shared"; its unoffered colour starts at the first offered.
  click(QStringLiteral("calendar-edit-5"));
  EXPECT_FALSE(shown(QStringLiteral("calendar-editor-shared")));
  EXPECT_EQ(shown<ui::KivoSelect>(QStringLiteral("calendar-editor-color"))->params().value.toString(), QStringLiteral("#3366cc"));
  server.script("PUT", kCalendars + QStringLiteral("/5"), Reply::json(QJsonObject{}));
  serveCalendars(QJsonArray{});
  click(QStringLiteral("calendar-editor-save"));
  settleUntil([&] { return !sent("PUT", kCalendars + QStringLiteral("/5")).isEmpty() && !screen->state()->busy(); });
  EXPECT_EQ(sent("PUT", kCalendars + QStringLiteral("/5")).first().json(), (QJsonObject{{"name", "Me"}, {"color", "#3366cc"}}));
}

TEST_F(CalendarManagePagesTest, SettingsFeedOnRequestCopyAndRevoke) {
  serveCalendars(QJsonArray{});
  CalendarSettingsScreen* screen = openSettings();
  EXPECT_TRUE(sent("GET", kFeed).isEmpty());
  EXPECT_FALSE(shown(QStringLiteral("calendar-feed-copy")));
  server.script("GET", kFeed, Reply::json(QJsonObject{{"webcal_url", "webcal://feed/abc"}, {"url", "https://feed/abc"}}));
  click(QStringLiteral("calendar-feed-show"));
  settleUntil([&] { return !screen->state()->feedUrl().isEmpty(); });
  EXPECT_EQ(text(QStringLiteral("calendar-feed-url")), QStringLiteral("webcal://feed/abc"));
  click(QStringLiteral("calendar-feed-copy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("webcal://feed/abc"));
  server.script("DELETE", kFeed, Reply::json(QJsonObject{}));
  click(QStringLiteral("calendar-feed-revoke"));
  settleUntil([&] { return screen->state()->feedUrl().isEmpty() && !screen->state()->busy(); });
  EXPECT_FALSE(shown(QStringLiteral("calendar-feed-url")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-feed-copy")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-feed-replace")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-feed-revoke")));
  EXPECT_TRUE(shown(QStringLiteral("calendar-feed-show")));
  EXPECT_EQ(sent("DELETE", kFeed).size(), 1);
}

TEST_F(CalendarManagePagesTest, SettingsOpensImportAndReportsTheCounts) {
  serveCalendars(QJsonArray{calendarRecord(4, "Team")}, 2);
  CalendarSettingsScreen* screen = openSettings();
  importCalendars();
  click(QStringLiteral("calendar-settings-import"));
  auto* import = window.findChild<CalendarImportScreen*>();
  ASSERT_NE(import, nullptr);
  settleUntil([&] { return !import->state()->loading(); });
  pickAnswers = {writeFile(QStringLiteral("a.ics"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")};
  click(QStringLiteral("calendar-import-file"));
  settleUntil([&] { return !import->state()->content().isEmpty(); });
  server.script("POST", CalendarImportState::kPreviewPath,
                Reply::json(QJsonObject{{"review_token", "t"}, {"events", QJsonArray{previewEvent("k1", "Kick-off")}}}));
  click(QStringLiteral("calendar-import-preview"));
  settleUntil([&] { return import->state()->hasReview(); });
  server.script("POST", CalendarImportState::kImportPath, Reply::json(QJsonObject{{"imported", 3}}));
  const int loads = sent("GET", kManage).size();
  click(QStringLiteral("calendar-import-run"));
  settleUntil([&] { return !window.findChild<CalendarImportScreen*>(); });
  ui::MessageBar* bar = ui::MessageBar::current(screen);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), tr(QStringLiteral("calendar.settings.imported"),
                            QCborMap{{QStringLiteral("imported"), 3}, {QStringLiteral("skipped"), 0}}));
  settleUntil([&] { return sent("GET", kManage).size() == loads + 1; });
}

// ---- Members ----------------------------------------------------------------------

TEST_F(CalendarManagePagesTest, MembersSearchAddChangeAndRemove) {
  const QString base = QStringLiteral("/api/v1/meetings/calendars/4/members");
  const QJsonObject members{{"owner", QJsonObject{{"name", "Ada Owner"}}},
                            {"can_manage", true},
                            {"members", QJsonArray{QJsonObject{{"id", 31}, {"user_id", 5}, {"name", "Bo"}, {"email", "bo@x"}, {"role", "viewer"}},
                                                   QJsonObject{{"id", 32}, {"user_id", 6}, {"name", "Cy"}, {"role", "guest"}}}}};
  server.script("GET", base, Reply::json(members), 10);
  serveCalendars(QJsonArray{calendarRecord(4, "Team")});
  openSettings();
  click(QStringLiteral("calendar-members-4"));
  auto* page = window.findChild<CalendarMembersScreen*>();
  ASSERT_NE(page, nullptr);
  settleUntil([&] { return !page->state()->members().isEmpty(); });
  EXPECT_EQ(text(QStringLiteral("calendar-members-owner")),
            tr(QStringLiteral("calendar.settings.owner"), QCborMap{{QStringLiteral("name"), QStringLiteral("Ada Owner")}}));
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-member-role-32"))->params().label, QStringLiteral("guest"));

  type(QStringLiteral("calendar-members-search"), QStringLiteral(" a "));
  click(QStringLiteral("calendar-members-find"));
  EXPECT_TRUE(sent("GET", QStringLiteral("/api/v1/meetings/users")).isEmpty());
  server.script("GET", QStringLiteral("/api/v1/meetings/users"),
                Reply::json(QJsonObject{{"users", QJsonArray{QJsonObject{{"label", "Dee (dee@x)"}, {"value", 9}}}}}));
  type(QStringLiteral("calendar-members-search"), QStringLiteral("dee"));
  click(QStringLiteral("calendar-members-find"));
  settleUntil([&] { return shown(QStringLiteral("calendar-result-9")); });
  choose(QStringLiteral("calendar-members-role"), 1);  // editor
  server.script("POST", base, Reply::json(QJsonObject{}));
  click(QStringLiteral("calendar-result-add-9"));
  settleUntil([&] { return !sent("POST", base).isEmpty() && !page->state()->busy(); });
  EXPECT_EQ(sent("POST", base).first().json(), (QJsonObject{{"user_id", 9}, {"role", "editor"}}));
  EXPECT_FALSE(shown(QStringLiteral("calendar-result-9")));
  EXPECT_TRUE(shown<ui::KivoInput>(QStringLiteral("calendar-members-search"))->params().controller->text().isEmpty());

  // The role menu: a role is the same POST with the member's user id; remove names the membership.
  const auto menuChoice = [&](const QString& action) {
    click(QStringLiteral("calendar-member-role-31"));
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("calendar-member-menu"));
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->objectName() == action) a->trigger();
    menu->close();
    settleUntil([&] { return !page->state()->busy(); });
  };
  server.clearJournal();
  server.script("POST", base, Reply::json(QJsonObject{}));
  menuChoice(QStringLiteral("role-editor"));
  EXPECT_EQ(sent("POST", base).first().json(), (QJsonObject{{"user_id", 5}, {"role", "editor"}}));
  server.script("DELETE", base + QStringLiteral("/31"), Reply::json(QJsonObject{}));
  menuChoice(QStringLiteral("role-remove"));
  EXPECT_EQ(sent("DELETE", base + QStringLiteral("/31")).size(), 1);
}

TEST_F(CalendarManagePagesTest, MembersReadOnlyForOthers) {
  const QString base = QStringLiteral("/api/v1/meetings/calendars/4/members");
  server.script("GET", base,
                Reply::json(QJsonObject{{"owner", QJsonObject{{"name", "Ada"}}},
                                        {"can_manage", false},
                                        {"members", QJsonArray{QJsonObject{{"id", 31}, {"user_id", 5}, {"name", "Bo"}, {"role", "editor"}}}}}));
  openModal([this] { return new CalendarMembersScreen(session.get(), QCborMap{{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Team")}}); },
            CalendarSettingsScreen::kMembersWidth, CalendarSettingsScreen::kMembersHeight);
  settleUntil([&] { return shown(QStringLiteral("calendar-member-31")); });
  EXPECT_FALSE(shown(QStringLiteral("calendar-members-search")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-members-role")));
  auto* role = shown<ui::Label>(QStringLiteral("calendar-member-role-31"));
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->text(), tr(QStringLiteral("calendar.settings.role.editor")));
}

// ---- Import -----------------------------------------------------------------------

TEST_F(CalendarManagePagesTest, ImportRefusesLargeAndBrokenFilesKeepingTheInputs) {
  CalendarImportScreen* screen = openImport();
  EXPECT_EQ(screen->state()->timezone(), QStringLiteral("Europe/Berlin"));
  EXPECT_FALSE(shown(QStringLiteral("calendar-import-preview"))->isEnabled());  // no file yet
  pickAnswers = {writeFile(QStringLiteral("ok.ics"), "BEGIN:VCALENDAR\r\n"),
                 writeFile(QStringLiteral("big.ics"), QByteArray(CalendarImportState::kMaxBytes + 1, 'a')),
                 writeFile(QStringLiteral("latin.ics"), "SUMMARY:Caf\xe9\r\n"),
                 std::nullopt};
  click(QStringLiteral("calendar-import-file"));
  settleUntil([&] { return screen->state()->fileName() == QStringLiteral("ok.ics"); });
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-import-file"))->params().label, QStringLiteral("ok.ics"));
  click(QStringLiteral("calendar-import-file"));
  settleUntil([&] { return !screen->state()->error().isEmpty(); });
  EXPECT_EQ(text(QStringLiteral("calendar-import-error")), tr(QStringLiteral("calendar.import.tooLarge")));
  click(QStringLiteral("calendar-import-file"));
  settleUntil([&] { return screen->state()->error() == QStringLiteral("calendar.import.notUtf8"); });
  click(QStringLiteral("calendar-import-file"));  // cancelled: nothing changes
  EXPECT_EQ(picks, 4);
  EXPECT_EQ(screen->state()->fileName(), QStringLiteral("ok.ics"));
  EXPECT_EQ(screen->state()->content(), QStringLiteral("BEGIN:VCALENDAR\r\n"));
  EXPECT_TRUE(shown(QStringLiteral("calendar-import-preview"))->isEnabled());
}

TEST_F(CalendarManagePagesTest, ImportPreviewSelectAndImport) {
  ScriptedPickers pickers;
  CalendarImportScreen* screen = openImport();
  pickAnswers = {writeFile(QStringLiteral("team.ics"), "BEGIN:VCALENDAR\r\n")};
  click(QStringLiteral("calendar-import-file"));
  settleUntil([&] { return !screen->state()->content().isEmpty(); });
  choose(QStringLiteral("calendar-import-calendar"), 1);
  EXPECT_EQ(screen->state()->calendarId(), 8);
  pickers.dates = {QDate(2027, 3, 1), QDate(2027, 3, 31)};
  click(QStringLiteral("calendar-import-from"));
  click(QStringLiteral("calendar-import-through"));
  ASSERT_EQ(pickers.asked.size(), 2);
  EXPECT_EQ(std::get<1>(pickers.asked[0]), QDate(1900, 1, 1));
  EXPECT_EQ(std::get<2>(pickers.asked[0]), QDate(2099, 12, 31));
  EXPECT_EQ(screen->state()->through(), QDate(2027, 3, 31));

  server.script("POST", CalendarImportState::kPreviewPath,
                Reply::json(QJsonObject{{"review_token", "tok"},
                                        {"expires", "2027-01-01T00:00:00Z"},
                                        {"warnings", QJsonArray{"Line 9: unknown property"}},
                                        {"events", QJsonArray{previewEvent("k2", "Retro"),
                                                              previewEvent("k1", "Kick-off", {{"from_series", 1}}),
                                                              previewEvent("k3", "Old", {{"duplicate", true}})}}}));
  click(QStringLiteral("calendar-import-preview"));
  settleUntil([&] { return screen->state()->hasReview(); });
  const QJsonObject previewBody = sent("POST", CalendarImportState::kPreviewPath).first().json();
  EXPECT_EQ(previewBody.value("calendar_id").toInt(), 8);
  EXPECT_EQ(previewBody.value("from").toString(), QStringLiteral("2027-03-01"));
  EXPECT_EQ(previewBody.value("timezone").toString(), QStringLiteral("Europe/Berlin"));
  EXPECT_FALSE(shown(QStringLiteral("calendar-import-file-card")));
  EXPECT_TRUE(shown(QStringLiteral("calendar-import-selected")));
  EXPECT_EQ(text(QStringLiteral("calendar-import-summary")),
            tr(QStringLiteral("calendar.import.summary"), QCborMap{{QStringLiteral("count"), 3}, {QStringLiteral("selected"), 2}}));
  // Rows as assistive technology reads them: named by the title, described
  // by the date and the notes, checked while selected, a duplicate disabled.
  CalendarImportPreviewList* list = shown<CalendarImportPreviewList>(QStringLiteral("calendar-import-events"));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(rowEnabled(QStringLiteral("k3")));  // a duplicate
  EXPECT_TRUE(rowEnabled(QStringLiteral("k1")));
  QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->childCount(), 3);
  QAccessibleInterface* kickOff = rows->child(list->previewModel()->rowOf(QStringLiteral("k1")));
  ASSERT_NE(kickOff, nullptr);
  EXPECT_EQ(kickOff->text(QAccessible::Name), QStringLiteral("Kick-off"));
  EXPECT_TRUE(kickOff->text(QAccessible::Description).contains(tr(QStringLiteral("calendar.import.fromSeries"))));
  EXPECT_TRUE(kickOff->state().checked);
  EXPECT_FALSE(rows->child(list->previewModel()->rowOf(QStringLiteral("k3")))->state().checked);
  // Untick one: the button counts what is left.
  clickRow(QStringLiteral("k2"));
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-import-run"))->params().label, tr(QStringLiteral("calendar.import.importOne")));
  clickRow(QStringLiteral("k2"));
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-import-run"))->params().label,
            tr(QStringLiteral("calendar.import.importMany"), QCborMap{{QStringLiteral("count"), 2}}));
  // A duplicate takes no click; the keyboard moves over the rows it may
  // tick and Space flips the current one.
  clickRow(QStringLiteral("k3"));
  EXPECT_FALSE(screen->state()->selected().contains(QStringLiteral("k3")));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Home);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), list->previewModel()->rowOf(QStringLiteral("k1")));
  QTest::keyClick(list, Qt::Key_Down);  // past the last row it may tick: it stays
  EXPECT_EQ(list->currentIndex().row(), list->previewModel()->rowOf(QStringLiteral("k1")));
  QTest::keyClick(list, Qt::Key_Space);
  settle();
  EXPECT_EQ(screen->state()->selected(), QSet<QString>{QStringLiteral("k2")});
  EXPECT_FALSE(kickOff->state().checked);
  QTest::keyClick(list, Qt::Key_Space);
  settle();
  EXPECT_EQ(screen->state()->selected().size(), 2);

  // Change brings back the inputs as they were, without the review.
  click(QStringLiteral("calendar-import-change"));
  EXPECT_TRUE(shown(QStringLiteral("calendar-import-file-card")));
  EXPECT_FALSE(screen->state()->hasReview());
  EXPECT_EQ(screen->state()->calendarId(), 8);
  EXPECT_EQ(screen->state()->fileName(), QStringLiteral("team.ics"));
  server.script("POST", CalendarImportState::kPreviewPath,
                Reply::json(QJsonObject{{"review_token", "tok2"}, {"events", QJsonArray{previewEvent("k2", "Retro"), previewEvent("k1", "Kick-off")}}}));
  click(QStringLiteral("calendar-import-preview"));
  settleUntil([&] { return screen->state()->hasReview(); });

  // A 5xx leaves the outcome open: locked, the retry label, the same body again.
  server.script("POST", CalendarImportState::kImportPath, Reply::error(500, "oops"));
  click(QStringLiteral("calendar-import-run"));
  settleUntil([&] { return screen->state()->uncertain() && !screen->state()->busy(); });
  EXPECT_EQ(shown<ui::KitButton>(QStringLiteral("calendar-import-run"))->params().label, tr(QStringLiteral("calendar.import.retry")));
  EXPECT_FALSE(shown(QStringLiteral("calendar-import-change"))->isEnabled());
  EXPECT_FALSE(shown(QStringLiteral("calendar-import-select-all"))->isEnabled());
  server.script("POST", CalendarImportState::kImportPath, Reply::json(QJsonObject{{"imported", 2}, {"skipped", 0}}));
  click(QStringLiteral("calendar-import-run"));
  settleUntil([&] { return modalDone; });
  const auto tries = sent("POST", CalendarImportState::kImportPath);
  ASSERT_EQ(tries.size(), 2);
  EXPECT_EQ(tries[0].body, tries[1].body);
  EXPECT_EQ(tries[0].header("Idempotency-Key"), tries[1].header("Idempotency-Key"));
  EXPECT_EQ(tries[0].json().value("selected").toArray(), (QJsonArray{"k1", "k2"}));
  EXPECT_EQ(tries[0].json().value("review_token").toString(), QStringLiteral("tok2"));
  EXPECT_EQ(JsonValues::number(closedWith.value<QCborMap>(), QStringLiteral("imported")), 2);
}

// The whole round against the test workspace's own calendar routes: a new
// calendar archived, restored, shared and deleted; the feed; an import.
TEST_F(CalendarManagePagesTest, AgainstTheWorkspaceCalendar) {
  CalendarSettingsScreen* screen = openSettings();
  ASSERT_FALSE(screen->state()->calendars().isEmpty());
  const auto idOf = [&](const QString& name) -> qint64 {
    for (const QCborMap& c : screen->state()->calendars())
      if (JsonValues::text(c, QStringLiteral("name")) == name) return JsonValues::number(c, QStringLiteral("id"));
    return 0;
  };
  QTest::mouseClick(shown<ui::KivoAddAction>(QStringLiteral("calendar-settings-new"))->button(), Qt::LeftButton);
  settle();
  type(QStringLiteral("calendar-editor-name"), QStringLiteral("Offsite"));
  click(QStringLiteral("calendar-editor-save"));
  settleUntil([&] { return idOf(QStringLiteral("Offsite")) != 0 && !screen->state()->busy(); });
  const QString id = QString::number(idOf(QStringLiteral("Offsite")));
  click(QStringLiteral("calendar-archive-") + id);
  settleUntil([&] { return text(QStringLiteral("calendar-role-") + id) == tr(QStringLiteral("calendar.settings.archived")); });
  click(QStringLiteral("calendar-archive-") + id);
  settleUntil([&] { return text(QStringLiteral("calendar-role-") + id) == tr(QStringLiteral("calendar.settings.role.owner")); });

  // Shared with a person found by name, then made a viewer, then removed.
  click(QStringLiteral("calendar-members-") + id);
  auto* members = window.findChild<CalendarMembersScreen*>();
  ASSERT_NE(members, nullptr);
  settleUntil([&] { return members->state()->canManage(); });
  type(QStringLiteral("calendar-members-search"), QStringLiteral("mi"));
  click(QStringLiteral("calendar-members-find"));
  settleUntil([&] { return !members->state()->results().isEmpty(); });
  const qint64 userId = JsonValues::number(members->state()->results().first(), QStringLiteral("value"));
  choose(QStringLiteral("calendar-members-role"), 1);
  click(QStringLiteral("calendar-result-add-%1").arg(userId));
  settleUntil([&] { return members->state()->members().size() == 1 && !members->state()->busy(); });
  const QCborMap member = members->state()->members().first();
  EXPECT_EQ(JsonValues::text(member, QStringLiteral("role")), QStringLiteral("editor"));
  const qint64 membership = JsonValues::number(member, QStringLiteral("id"));
  const auto menuChoice = [&](const QString& action) {
    click(QStringLiteral("calendar-member-role-%1").arg(membership));
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("calendar-member-menu"));
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->objectName() == action) a->trigger();
    menu->close();
    settleUntil([&] { return !members->state()->busy(); });
  };
  menuChoice(QStringLiteral("role-viewer"));
  EXPECT_EQ(JsonValues::text(members->state()->members().value(0), QStringLiteral("role")), QStringLiteral("viewer"));
  menuChoice(QStringLiteral("role-remove"));
  EXPECT_TRUE(members->state()->members().isEmpty());
  EXPECT_TRUE(members->state()->error().isEmpty());
  nav->removeRoute(nav->routes().last(), {});
  settle();

  // The feed: asked for, then revoked.
  click(QStringLiteral("calendar-feed-show"));
  settleUntil([&] { return !screen->state()->feedUrl().isEmpty(); });
  click(QStringLiteral("calendar-feed-revoke"));
  settleUntil([&] { return screen->state()->feedUrl().isEmpty() && !screen->state()->busy(); });
  EXPECT_TRUE(screen->state()->error().isEmpty());

  // An import into the new calendar.
  click(QStringLiteral("calendar-settings-import"));
  auto* import = window.findChild<CalendarImportScreen*>();
  ASSERT_NE(import, nullptr);
  settleUntil([&] { return !import->state()->loading(); });
  int target = -1;
  for (int i = 0; i < import->state()->calendars().size(); ++i)
    if (JsonValues::text(import->state()->calendars().at(i), QStringLiteral("name")) == QStringLiteral("Offsite")) target = i;
  ASSERT_GE(target, 0);
  choose(QStringLiteral("calendar-import-calendar"), target);
  const QDate day = import->state()->from().addDays(3);
  const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                         "BEGIN:VEVENT\r\nUID:a1\r\nSUMMARY:Kick-off\r\nDTSTART:" + day.toString("yyyyMMdd").toLatin1() +
                         "T090000Z\r\nDTEND:" + day.toString("yyyyMMdd").toLatin1() + "T100000Z\r\nEND:VEVENT\r\n"
                         "BEGIN:VEVENT\r\nUID:a2\r\nSUMMARY:Dinner\r\nDTSTART:" + day.toString("yyyyMMdd").toLatin1() +
                         "T180000Z\r\nDTEND:" + day.toString("yyyyMMdd").toLatin1() + "T200000Z\r\nEND:VEVENT\r\n"
                         "END:VCALENDAR\r\n";
  pickAnswers = {writeFile(QStringLiteral("offsite.ics"), ics)};
  click(QStringLiteral("calendar-import-file"));
  settleUntil([&] { return !import->state()->content().isEmpty(); });
  click(QStringLiteral("calendar-import-preview"));
  settleUntil([&] { return import->state()->hasReview() || !import->state()->error().isEmpty(); });
  ASSERT_TRUE(import->state()->hasReview()) << import->state()->error().toStdString();
  EXPECT_EQ(import->state()->selected().size(), 2);
  click(QStringLiteral("calendar-import-run"));
  settleUntil([&] { return !window.findChild<CalendarImportScreen*>() && ui::MessageBar::current(screen); });
  ui::MessageBar* bar = ui::MessageBar::current(screen);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), tr(QStringLiteral("calendar.settings.imported"),
                            QCborMap{{QStringLiteral("imported"), 2}, {QStringLiteral("skipped"), 0}}));

  // And the calendar goes.
  click(QStringLiteral("calendar-delete-") + id);
  click(QStringLiteral("calendar-delete-confirm"));
  settleUntil([&] { return idOf(QStringLiteral("Offsite")) == 0 && !screen->state()->busy(); });
  EXPECT_TRUE(screen->state()->error().isEmpty());
}

TEST_F(CalendarManagePagesTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  const QString base = QStringLiteral("/api/v1/meetings/calendars/4/members");
  for (const qreal scale : {1.0, 1.5}) {
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    serveCalendars(QJsonArray{calendarRecord(4, "Team calendar", {{"role", "owner"}}),
                              calendarRecord(5, "Personal", {{"is_personal", true}, {"can_delete", false}, {"can_share", false}, {"color", "#c15b47"}}),
                              calendarRecord(6, "Projects 2026", {{"is_active", false}, {"is_hidden", true}, {"role", "editor"}, {"color", "#2e8b57"}})});
    CalendarSettingsScreen* screen = openSettings();
    server.script("GET", kFeed, Reply::json(QJsonObject{{"webcal_url", "webcal://kivo.example/feed/3f2a9c1e7b"}}));
    click(QStringLiteral("calendar-feed-show"));
    settleUntil([&] { return !screen->state()->feedUrl().isEmpty(); });
    window.grab().save(dir + QStringLiteral("/calendar-settings-%1.png").arg(suffix));

    server.script("GET", base,
                  Reply::json(QJsonObject{{"owner", QJsonObject{{"name", "Ada Lovelace"}}},
                                          {"can_manage", true},
                                          {"members", QJsonArray{QJsonObject{{"id", 31}, {"user_id", 5}, {"name", "Bo Berg"}, {"email", "bo@kivo.example"}, {"role", "viewer"}},
                                                                 QJsonObject{{"id", 32}, {"user_id", 6}, {"name", "Cy Chen"}, {"email", "cy@kivo.example"}, {"role", "editor"}}}}}));
    click(QStringLiteral("calendar-members-4"));
    settleUntil([&] { return shown(QStringLiteral("calendar-member-31")); });
    window.grab().save(dir + QStringLiteral("/calendar-members-%1.png").arg(suffix));
    while (nav->routes().size() > 1) nav->removeRoute(nav->routes().last(), {});
    settle();

    CalendarImportScreen* import = openImport();
    pickAnswers = {writeFile(QStringLiteral("team-offsite.ics"), "BEGIN:VCALENDAR\r\n")};
    click(QStringLiteral("calendar-import-file"));
    settleUntil([&] { return !import->state()->content().isEmpty(); });
    window.grab().save(dir + QStringLiteral("/calendar-import-%1.png").arg(suffix));
    server.script("POST", CalendarImportState::kPreviewPath,
                  Reply::json(QJsonObject{{"review_token", "tok"},
                                          {"warnings", QJsonArray{"Line 42: RRULE with COUNT=0 skipped"}},
                                          {"events", QJsonArray{previewEvent("k1", "Offsite kick-off"),
                                                                previewEvent("k2", "Team dinner", {{"from_series", true}}),
                                                                previewEvent("k3", "Workshop day", {{"all_day", true}, {"starts_at", "2027-03-02"}, {"ends_at", "2027-03-04"}}),
                                                                previewEvent("k4", "Weekly sync", {{"duplicate", true}})}}}));
    click(QStringLiteral("calendar-import-preview"));
    settleUntil([&] { return import->state()->hasReview(); });
    window.grab().save(dir + QStringLiteral("/calendar-import-preview-%1.png").arg(suffix));
    while (nav->routes().size() > 1) nav->removeRoute(nav->routes().last(), {});
    settle();
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::features
