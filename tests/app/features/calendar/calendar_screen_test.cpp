// The calendar page over a real session and its state, against the test
// workspace server on loopback (the meetings routes this page reads are
// installed by the fixture with a small, fixed calendar): the toolbar moves
// through time and switches views, the create menu asks for the right
// editor or starts an instant meeting, the visibility boxes follow the
// server, the banner is dismissed, the layout follows the window width
// (sidebar, details panel or modal), the editor's reply comes back as a
// toast at the bottom right, and the bell shows and opens due reminders.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR for a look
// (--gtest_also_run_disabled_tests).
#include "features/calendar/calendar_screen.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "app/features/screen_host.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "features/calendar/calendar_modules.h"
#include "features/calendar/calendar_sidebar.h"
#include "ui/kit/combobox.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/select.h"
#include "ui/kit/text_field.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/phone_actions.h"
#include "workspace/demo_calendar.h"
#include "workspace/demo_hub.h"

namespace kivo::features {
namespace calendar_screen_test {

using workspace::Reply;
using workspace::Request;

// Friday 31 January 2025, 10:00 local time: the page's today.
const QDate kToday(2025, 1, 31);

// A join that is over at once.
QCoro::Task<> finished() { co_return; }

QString at(QDate day, int hour, int minute = 0) {
  return calendar::utcText(QDateTime(day, QTime(hour, minute)));
}

QJsonObject event(qint64 id, qint64 calendar, const QString& title, QDate day, int from, int to) {
  return QJsonObject{{"id", id},
                     {"title", title},
                     {"starts_at", at(day, from)},
                     {"ends_at", at(day, to)},
                     {"is_owner", true},
                     {"calendar", QJsonObject{{"id", calendar}, {"name", calendar == 1 ? "Work" : "Family"}}}};
}

class CalendarScreenTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    clock.setWallTime(QDateTime(kToday, QTime(10, 0)));
    events = QJsonArray{
        event(13, 1, "Stand-up", kToday, 8, 9),  // over: never up next
        event(11, 1, "Design review", kToday, 11, 12),
        event(12, 2, "Dentist", kToday, 15, 16),
    };
    for (int i = 0; i < 5; ++i) events.append(event(20 + i, 1, QStringLiteral("Planning %1").arg(i + 1), kToday.addDays(i + 1), 10, 11));
    calendars = QJsonArray{
        QJsonObject{{"id", 1}, {"name", "Work"}, {"color", "#1E88E5"}},
        QJsonObject{{"id", 2}, {"name", "Family"}, {"color", "#000000"}, {"display_color", "#43A047"}},
        QJsonObject{{"id", 3}, {"name", "Shared with a very long name that wraps"}, {"color", "not a colour"}},
    };
    server.route("GET", QStringLiteral("/api/v1/meetings"), [this](const Request&) {
      return Reply::json(QJsonObject{{"events", events}, {"hidden_calendar_ids", hiddenIds}});
    });
    server.route("GET", QStringLiteral("/api/v1/meetings/calendars/manage"), [this](const Request&) {
      return Reply::json(QJsonObject{{"calendars", calendars}, {"can_create", true}});
    });
    server.route("GET", QStringLiteral("/api/v1/meetings/{id}"), [this](const Request& r) {
      for (const QJsonValue& e : events)
        if (e.toObject().value("id").toInteger() == r.params.value("id").toLongLong()) {
          QJsonObject detail = e.toObject();
          detail["description"] = "From the server";
          return Reply::json(QJsonObject{{"event", detail}});
        }
      return Reply::error(404, "Not found.");
    });
    server.route("POST", QStringLiteral("/api/v1/meetings/calendars/{id}/visibility"),
                 [](const Request&) { return Reply::json(QJsonObject{}); });
    server.route("POST", QStringLiteral("/api/v1/meetings/meet-now"), [](const Request&) {
      return Reply::json(QJsonObject{{"event", QJsonObject{{"id", 77}, {"title", "Instant"}}},
                                     {"join", QJsonObject{{"url", "wss://media.example"}, {"token", "t-77"}}}});
    });
    session = makeSession();
    frame = test::showScreenHost(window, {1400, 900});
  }
  void TearDown() override {
    // Modals first: they live over the navigator, not in the page.
    while (frame.nav && frame.nav->routes().size() > 1) frame.nav->pop();
    settle();
    delete screen;
    screen = nullptr;
    settle();
    kivo::test::await(session->close());
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
  }

  void showScreen(std::optional<qint64> eventId = std::nullopt, QString occurrence = {}) {
    CalendarScreen::Params p;
    p.session = session.get();
    p.reminders = session->calendarReminders();
    p.join = [this](QCborMap event, std::optional<QCborMap> bundle) {
      joined.append({event, bundle});
      return finished();
    };
    p.eventId = eventId;
    p.occurrenceStart = occurrence;
    p.tabRoot = true;
    p.clock = &clock;
    screen = new CalendarScreen(p);
    frame.nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("calendar")));
    idle();
  }
  void idle() {
    ASSERT_TRUE(kivo::test::spinUntil([this] { return !screen->state()->loading() && !screen->state()->busy(); }));
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  void resize(int width) {
    window.resize(width, 900);
    frame.host->setGeometry(window.rect());
    frame.nav->setGeometry(frame.host->rect());
    settle();
  }
  template <class T = QWidget>
  T* child(const QString& name) const {
    return window.findChild<T*>(name);
  }
  void click(const QString& name) {
    QWidget* w = child(name);
    ASSERT_TRUE(w) << qPrintable(name);
    ASSERT_TRUE(w->isVisible()) << qPrintable(name);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  // The open modal frames, outermost first (a closed one may wait for its deletion).
  QList<ui::KivoModalScope*> modals() const {
    QList<ui::KivoModalScope*> open;
    for (ui::KivoModalScope* m : window.findChildren<ui::KivoModalScope*>())
      if (m->isVisible()) open.append(m);
    return open;
  }
  int listReads() const { return server.journal("GET", QStringLiteral("/api/v1/meetings")).size(); }
  void chooseView(const QString& name) {
    ui::KivoCombobox* combo = screen->findChild<ui::KivoSelect*>()->combobox();
    ASSERT_TRUE(combo);
    combo->lineEdit()->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    ASSERT_TRUE(combo->popover());
    const QList<QString> order{"month", "week", "day", "agenda"};
    QTest::mouseClick(combo->popover()->listView()->viewport(), Qt::LeftButton, {},
                      combo->popover()->rowRect(order.indexOf(name)).center());
    idle();
  }
  void chooseCreate(int row) {
    click(QStringLiteral("calendar-create"));
    auto* menu = screen->findChild<ui::KivoMenuButton*>(QStringLiteral("calendar-create-items"));
    ASSERT_TRUE(menu && menu->isMenuOpen());
    QTest::mouseClick(menu->popover()->listView()->viewport(), Qt::LeftButton, {},
                      menu->popover()->rowRect(row).center());
    settle();
  }
  QString text(const QString& key, const QCborMap& args = {}) const { return Translations::current()(key, args); }

  QJsonArray events;
  QJsonArray calendars;
  QJsonArray hiddenIds;
  std::unique_ptr<Session> session;
  QWidget window;
  test::ScreenHost frame;
  CalendarScreen* screen = nullptr;
  QList<std::pair<QCborMap, std::optional<QCborMap>>> joined;
};

TEST_F(CalendarScreenTest, ToolbarMovesThroughTimeAndSwitchesViews) {
  showScreen();
  auto* period = child<ui::Label>(QStringLiteral("calendar-period"));
  EXPECT_EQ(period->fullText(), date_patterns::formatPattern(QDateTime(kToday, QTime(0, 0)), "MMMM yyyy"));
  const QWidget* monthView = screen->viewWidget();
  ASSERT_TRUE(monthView);

  // Next from 31 January is 1 February; each step loads its own window.
  int reads = listReads();
  click(QStringLiteral("calendar-next"));
  idle();
  EXPECT_EQ(screen->state()->focusDate(), QDate(2025, 2, 1));
  EXPECT_EQ(period->fullText(), date_patterns::formatPattern(QDateTime(QDate(2025, 2, 1), QTime(0, 0)), "MMMM yyyy"));
  EXPECT_EQ(listReads(), reads + 1);
  const Request last = server.journal("GET", QStringLiteral("/api/v1/meetings")).last();
  EXPECT_EQ(last.query("from"), calendar::utcText(calendar::calendarWeek(QDate(2025, 2, 1))));
  click(QStringLiteral("calendar-previous"));
  idle();
  click(QStringLiteral("calendar-previous"));
  idle();
  EXPECT_EQ(screen->state()->focusDate(), QDate(2024, 12, 1));
  click(QStringLiteral("calendar-today"));
  idle();
  EXPECT_EQ(screen->state()->focusDate(), kToday);

  // The day view titles the day; week and day share the time grid, the
  // agenda has its own view; the focus date stays and each choice loads.
  reads = listReads();
  chooseView(QStringLiteral("day"));
  EXPECT_EQ(screen->state()->view(), CalendarView::day);
  EXPECT_EQ(period->fullText(), date_patterns::formatPattern(QDateTime(kToday, QTime(0, 0)), "EEE, d MMM yyyy"));
  EXPECT_EQ(listReads(), reads + 1);
  const QWidget* dayView = screen->viewWidget();
  EXPECT_NE(dayView, monthView);
  chooseView(QStringLiteral("week"));
  EXPECT_EQ(screen->state()->view(), CalendarView::week);
  EXPECT_EQ(screen->viewWidget(), dayView);
  EXPECT_EQ(screen->state()->focusDate(), kToday);
  chooseView(QStringLiteral("agenda"));
  EXPECT_NE(screen->viewWidget(), dayView);
  EXPECT_EQ(period->fullText(), date_patterns::formatPattern(QDateTime(kToday, QTime(0, 0)), "MMMM yyyy"));
  EXPECT_EQ(screen->findChild<ui::KivoSelect*>()->params().value.toString(), QStringLiteral("agenda"));
  EXPECT_EQ(screen->findChild<ui::KivoSelect*>()->width(), CalendarScreen::kViewSelectWidth);
}

TEST_F(CalendarScreenTest, CreateMenuAsksForTheRightEditor) {
  showScreen();
  QList<CalendarEditRequest> requests;
  QObject::connect(screen->state(), &CalendarScreenState::editRequested, screen,
                   [&requests](const CalendarEditRequest& r) { requests.append(r); });
  struct Case {
    int row;
    bool meeting;
    bool reminder;
  };
  for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
    SCOPED_TRACE(c.row);
    chooseCreate(c.row);
    ASSERT_EQ(requests.size(), 1);
    const CalendarEditRequest request = requests.takeFirst();
    EXPECT_EQ(request.meeting, c.meeting);
    EXPECT_EQ(request.reminder, c.reminder);
    EXPECT_FALSE(request.event.has_value());
    // The editor opens in its 720 × 740 modal; closed without a save it changes nothing.
    ASSERT_EQ(modals().size(), 1);
    EXPECT_EQ(modals()[0]->params().width, CalendarScreen::kEditorModal.width());
    EXPECT_EQ(modals()[0]->params().height, CalendarScreen::kEditorModal.height());
    const int reads = listReads();
    ui::modal::closeDialog(modals()[0]->page());
    settle();
    EXPECT_TRUE(modals().isEmpty());
    EXPECT_EQ(listReads(), reads);
  }

  // Meet now: one instant meeting, joined with the bundle it came with.
  chooseCreate(3);
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !joined.isEmpty(); }));
  idle();
  EXPECT_TRUE(requests.isEmpty());
  const auto posts = server.journal("POST", QStringLiteral("/api/v1/meetings/meet-now"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts[0].json().value("title").toString(), text(QStringLiteral("calendar.instantMeetingTitle")));
  ASSERT_EQ(joined.size(), 1);
  EXPECT_EQ(JsonValues::number(joined[0].first, QStringLiteral("id")), 77);
  ASSERT_TRUE(joined[0].second.has_value());
  EXPECT_EQ(JsonValues::text(*joined[0].second, QStringLiteral("token")), QStringLiteral("t-77"));
}

TEST_F(CalendarScreenTest, EditorReplyComesBackAsAToastAtTheBottomRight) {
  showScreen();
  for (const int width : {1400, 500}) {
    SCOPED_TRACE(width);
    resize(width);
    chooseCreate(0);
    ASSERT_EQ(modals().size(), 1);
    const int reads = listReads();
    ui::modal::closeDialog(modals()[0]->page(),
                           QVariant::fromValue(QCborMap{{QStringLiteral("warning"), QStringLiteral("The room is taken.")}}));
    ASSERT_TRUE(kivo::test::spinUntil([&] { return listReads() > reads; }));
    idle();
    ui::MessageBar* toast = ui::MessageBar::current(screen);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text(), text(QStringLiteral("calendar.savedWarning"),
                                  QCborMap{{QStringLiteral("warning"), QStringLiteral("The room is taken.")}}));
    const QRect box(toast->mapTo(&window, QPoint(0, 0)), toast->size());
    EXPECT_EQ(box.left(), width > 600 ? width - 380 : 16);
    EXPECT_EQ(window.width() - 1 - box.right(), 16);
    EXPECT_EQ(window.height() - 1 - box.bottom(), 16);
    // Its close button takes it away at once.
    ASSERT_TRUE(toast->closeButton());
    QTest::mouseClick(toast->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(ui::MessageBar::current(screen), nullptr);
  }
}

TEST_F(CalendarScreenTest, SidebarColoursAndVisibilityFollowTheServer) {
  hiddenIds = QJsonArray{"2"};
  showScreen();
  ASSERT_TRUE(screen->sidebarShown());
  const QList<CalendarCheckRow*> rows = screen->sidebar()->calendarRows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->color(), QColor(0x1E88E5));
  EXPECT_EQ(rows[1]->color(), QColor(0x43A047));  // the user's own colour wins
  EXPECT_EQ(rows[2]->color(), QColor(0xD54C48));  // unreadable: the fallback
  // A calendar hidden by "hidden_calendar_ids" as a text of digits.
  EXPECT_TRUE(rows[0]->isChecked());
  EXPECT_FALSE(rows[1]->isChecked());
  // Up next: at most five, none over, none of a hidden calendar.
  QStringList next;
  for (CalendarUpNextRow* row : screen->sidebar()->upNextRows()) next << row->text();
  EXPECT_EQ(next, (QStringList{"Design review", "Planning 1", "Planning 2", "Planning 3", "Planning 4"}));

  // Hiding Work: stored on the server, its events gone without a reload.
  const int reads = listReads();
  QTest::mouseClick(screen->sidebar()->calendarRows()[0], Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([this] { return screen->state()->hiddenCalendarIds().contains(1); }));
  settle();
  const auto posts = server.journal("POST", QStringLiteral("/api/v1/meetings/calendars/1/visibility"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts[0].json(), (QJsonObject{{"hidden", true}}));
  EXPECT_FALSE(screen->sidebar()->calendarRows()[0]->isChecked());
  EXPECT_TRUE(screen->sidebar()->upNextRows().isEmpty());
  EXPECT_EQ(listReads(), reads);
  // Rebuilt rows leave nothing of the old ones on screen.
  int manageButtons = 0;
  for (QWidget* w : screen->sidebar()->findChildren<QWidget*>(QStringLiteral("calendar-sidebar-manage")))
    manageButtons += w->isVisible();
  EXPECT_EQ(manageButtons, 1);

  // A failed change leaves the box as it was and says why; dismissed, the banner goes.
  server.script("POST", QStringLiteral("/api/v1/meetings/calendars/2/visibility"),
                Reply::error(422, "calendar.error.visibility", "invalid"));
  auto* banner = child<ui::Notice>(QStringLiteral("calendar-error"));
  EXPECT_FALSE(banner->isVisible());
  QTest::mouseClick(screen->sidebar()->calendarRows()[1], Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !screen->state()->error().isEmpty(); }));
  settle();
  EXPECT_FALSE(screen->sidebar()->calendarRows()[1]->isChecked());
  EXPECT_TRUE(screen->state()->hiddenCalendarIds().contains(2));
  EXPECT_TRUE(banner->isVisible());
  EXPECT_FALSE(banner->shownText().isEmpty());
  click(QStringLiteral("calendar-dismiss-error"));
  settle();
  EXPECT_FALSE(banner->isVisible());
  EXPECT_TRUE(screen->state()->error().isEmpty());
}

TEST_F(CalendarScreenTest, LayoutFollowsTheWindowWidth) {
  showScreen();
  struct Case {
    int width;
    bool sidebar;
    bool panel;
  };
  for (const Case c : {Case{1400, true, true}, Case{1100, true, false}, Case{900, false, false}}) {
    SCOPED_TRACE(c.width);
    resize(c.width);
    EXPECT_EQ(screen->sidebarShown(), c.sidebar);
    // Opened from the calendar: a panel beside the view, or a 540 × 680 modal.
    async::runDetached(screen->state()->open(kivo::test::cborObject(events[1].toObject())));
    idle();
    if (c.panel) {
      EXPECT_TRUE(screen->panelShown());
      EXPECT_TRUE(modals().isEmpty());
      EXPECT_EQ(child(QStringLiteral("calendar-details-panel"))->width(), CalendarScreen::kPanelWidth + 1);
      // The panel goes when the window narrows, and the selection stays.
      resize(1100);
      EXPECT_FALSE(screen->panelShown());
      EXPECT_TRUE(screen->state()->selected().has_value());
      resize(c.width);
      EXPECT_TRUE(screen->panelShown());
      click(QStringLiteral("calendar-close-details"));
      settle();
      EXPECT_FALSE(screen->panelShown());
      EXPECT_FALSE(screen->state()->selected().has_value());
    } else {
      EXPECT_FALSE(screen->panelShown());
      ASSERT_EQ(modals().size(), 1);
      EXPECT_EQ(modals()[0]->params().width, CalendarScreen::kDetailsModal.width());
      EXPECT_EQ(modals()[0]->params().height, CalendarScreen::kDetailsModal.height());
      auto* bar = modals()[0]->findChild<ui::KivoPageBar*>();
      ASSERT_TRUE(bar);
      EXPECT_EQ(bar->params().title, text(QStringLiteral("calendar.eventDetails")));
      ui::modal::closeDialog(modals()[0]->page());
      settle();
    }
  }
  // The time-zone note names the local zone.
  EXPECT_TRUE(child<ui::Label>(QStringLiteral("calendar-timezone"))->fullText().contains(
      QTimeZone::systemTimeZone().displayName(screen->state()->now(), QTimeZone::LongName, QLocale())));
}

TEST_F(CalendarScreenTest, BellCountsDueRemindersAndOpensThem) {
  auto* hub = workspace::DemoHub::of(server);
  hub->addReminder(1, QJsonObject{{"event_id", 11}, {"minutes_until_start", 10}, {"title", "Design review"},
                                  {"starts_at", at(kToday.addDays(3), 11)}});
  showScreen();
  auto* bell = child<ui::KitIconButton>(QStringLiteral("calendar-reminders"));
  ASSERT_TRUE(bell);
  EXPECT_EQ(bell->params().badge, 0);
  kivo::test::await(session->calendarReminders()->refresh());
  settle();
  EXPECT_EQ(bell->params().badge, 1);

  click(QStringLiteral("calendar-reminders"));
  settle();
  ASSERT_EQ(modals().size(), 1);
  EXPECT_EQ(modals()[0]->params().width, CalendarScreen::kRemindersModal.width());
  EXPECT_EQ(modals()[0]->params().height, CalendarScreen::kRemindersModal.height());
  EXPECT_EQ(modals()[0]->findChild<ui::KivoPageBar*>()->params().title, text(QStringLiteral("calendar.reminders")));
  QWidget* open = modals()[0]->findChild<QWidget*>(QStringLiteral("reminder-open-1"));
  ASSERT_TRUE(open);
  QTest::mouseClick(open, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([this] { return screen->state()->selected().has_value(); }));
  settle();
  EXPECT_TRUE(modals().isEmpty());
  // Its event opens in the panel, at the reminder's day.
  EXPECT_EQ(screen->state()->focusDate(), kToday.addDays(3));
  EXPECT_EQ(JsonValues::number(*screen->state()->selected(), QStringLiteral("id")), 11);
  EXPECT_TRUE(screen->panelShown());
}

TEST_F(CalendarScreenTest, ShellModuleOpensTheEventItWasGiven) {
  ui::ModuleRegistry registry;
  registerCalendarModules(registry);
  EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("CalendarScreen")));
  ui::ModuleContext context;
  context.session = session.get();
  context.model = session->calendarReminders();
  context.id = 12;
  context.onJoinMeeting = [this](QCborMap event, std::optional<QCborMap> bundle) {
    joined.append({event, bundle});
    return finished();
  };
  screen = qobject_cast<CalendarScreen*>(registry.create(QStringLiteral("CalendarScreen"), context));
  ASSERT_TRUE(screen);
  frame.nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("calendar-event")));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return screen->state()->selected().has_value(); }));
  idle();
  EXPECT_FALSE(server.journal("GET", QStringLiteral("/api/v1/meetings/12")).isEmpty());
  EXPECT_EQ(JsonValues::text(*screen->state()->selected(), QStringLiteral("description")), QStringLiteral("From the server"));
  // Not the tab's root: its bar offers the way back.
  EXPECT_FALSE(screen->pageBar()->params().tabRoot);
  // The join callback is the shell's, awaited through the state.
  kivo::test::await(screen->state()->join(*screen->state()->selected()));
  ASSERT_EQ(joined.size(), 1);
  EXPECT_EQ(JsonValues::number(joined[0].first, QStringLiteral("id")), 12);
}

// The same page over the demo calendar of the test workspace (its own
// routes, its demo week around the page's today).
class CalendarScreenDemoTest : public CalendarScreenTest {
 protected:
  void SetUp() override {
    kivo::test::SessionFixture::SetUp();
    clock.setWallTime(QDateTime(kToday, QTime(10, 0)));
    workspace::DemoCalendar* demo = workspace::DemoCalendar::of(server);
    ASSERT_TRUE(demo);
    demo->now = [this] { return clock.now().toLocalTime(); };
    demo->reseed();
    session = makeSession();
    frame = test::showScreenHost(window, {1400, 900});
  }
};

TEST_F(CalendarScreenDemoTest, TheShellsEventPageOpensItsOccurrence) {
  // The shell gives the page no clock of its own: it reads the app's.
  const ScopedClock appClock(&clock);
  // The Friday stand-up of the weekly series, as a reminder names it.
  const QString occurrence = at(kToday, 9);
  ui::ModuleRegistry registry;
  registerCalendarModules(registry);
  ui::ModuleContext context;
  context.session = session.get();
  context.model = session->calendarReminders();
  context.id = 1;
  context.occurrenceStart = occurrence;
  screen = qobject_cast<CalendarScreen*>(registry.create(QStringLiteral("CalendarScreen"), context));
  ASSERT_TRUE(screen);
  frame.nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("calendar-event")));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return screen->state()->selected().has_value(); }));
  idle();
  const QCborMap selected = *screen->state()->selected();
  EXPECT_EQ(JsonValues::number(selected, QStringLiteral("id")), 1);
  EXPECT_EQ(calendar::calendarTime(selected.value(QStringLiteral("starts_at"))), QDateTime(kToday, QTime(9, 0)));
  EXPECT_EQ(screen->state()->focusDate(), kToday);
  EXPECT_TRUE(screen->panelShown());
  // The demo's calendars, "Projects" hidden by her; the next events.
  QStringList names;
  QList<bool> shown;
  for (CalendarCheckRow* row : screen->sidebar()->calendarRows()) {
    names << row->text();
    shown << row->isChecked();
  }
  ASSERT_GE(names.size(), 3);
  EXPECT_EQ(names.mid(0, 3), (QStringList{"Dana Demo", "Team", "Projects"}));
  EXPECT_EQ(shown.mid(0, 3), (QList<bool>{true, true, false}));
  QStringList next;
  for (CalendarUpNextRow* row : screen->sidebar()->upNextRows()) next << row->text();
  EXPECT_TRUE(next.contains(QStringLiteral("Product sync")));
  EXPECT_FALSE(next.contains(QStringLiteral("Project Atlas review")));
}

TEST_F(CalendarScreenDemoTest, DISABLED_Screenshots) {
  workspace::DemoCalendar::of(server)->addDueReminders(workspace::DemoHub::of(server), 1);
  kivo::test::await(session->calendarReminders()->refresh());
  showScreen();
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    for (const int width : {1400, 900}) {
      resize(width);
      if (width == 1400 && !screen->state()->upNext().isEmpty()) {
        async::runDetached(screen->state()->open(screen->state()->upNext().first()));
        idle();
      }
      settle();
      window.grab().save(dir + QStringLiteral("/calendar-screen-%1-%2.png").arg(width).arg(scale > 1 ? "150" : "100"));
      // The narrow window opens details in a modal: close it for the next shot.
      while (frame.nav->routes().size() > 1) frame.nav->pop();
      settle();
    }
  }
}

}  // namespace calendar_screen_test
}  // namespace kivo::features
