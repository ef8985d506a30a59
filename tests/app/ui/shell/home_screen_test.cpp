// The home screen over a real session against the test workspace server:
// landing, the rail and its badges, apps keeping their page stacks, the
// compact layout, back, and the openers (notifications, chats, reminders),
// checked on the request journal and the placeholders the apps build.
#include <QApplication>
#include <QCborArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "app/core/auth/auth_test_support.h"
#include "core/activity/activity_inbox.h"
#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/communications/calendar_reminders.h"
#include "core/communications/communications.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "core/sidebar_order/sidebar_order.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/mobile_tab_bar.h"
#include "ui/shell/module_placeholder.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/shell/section_hub_page.h"
#include "ui/shell/shell_rail.h"
#include "ui/theme/theme.h"

namespace kivo::ui {
namespace {

using workspace::Reply;

class HomeScreenTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    LayoutEnvironment::instance()->setReducedMotion(true);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
  }
  void TearDown() override {
    home = nullptr;
    window.reset();
    LayoutEnvironment::instance()->setReducedMotion(false);
    SessionFixture::TearDown();
  }

  // Signs user `userId` in (with `me` when given) and shows the home screen
  // in a window of `size`, as the root view would.
  // `beforeEvents` runs once the home screen exists, before any event is delivered.
  void open(int userId = 1, QSize size = {1200, 800}, std::optional<QCborMap> me = std::nullopt,
            const std::function<void()>& beforeEvents = {}) {
    token = server.issueToken(userId);
    if (!signedIn) session = makeSession(me ? *me : kivo::test::cborObject(server.meRecord(userId)));
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* nav = new Navigator(window.get());
    nav->setGeometry(window->rect());
    HomeScreen::Params params;
    params.session = signedIn ? signedIn.data() : session.get();
    home = new HomeScreen(params);
    nav->push(new Route(Route::Kind::Page, home, QStringLiteral("home")));
    if (beforeEvents) beforeEvents();
    window->show();
    QApplication::setActiveWindow(window.get());
    settle();
  }
  void resize(int width) {
    window->resize(width, window->height());
    window->findChild<Navigator*>()->setGeometry(window->rect());
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }
  void waitLanded() {
    ASSERT_TRUE(kivo::test::spinUntil([&] { return home->state()->sidebarOrder()->isReady(); }, 3000));
    settle();
  }
  // The placeholder of module `name` on top of the app in front.
  ModulePlaceholder* top() const {
    Navigator* nav = home->navigator()->current();
    if (!nav || !nav->current()) return nullptr;
    QWidget* content = nav->current()->content();
    if (auto* p = qobject_cast<ModulePlaceholder*>(content)) return p;
    return content->findChild<ModulePlaceholder*>();
  }
  QString topName() const { return top() ? top()->name() : QString(); }
  QString error() const {
    MessageBar* bar = MessageBar::current(home);
    return bar ? bar->text() : QString();
  }
  void clickRail(const QString& key, Qt::MouseButton button = Qt::LeftButton) {
    const QRect r = home->rail()->itemRect(key);
    ASSERT_FALSE(r.isEmpty()) << qPrintable(key);
    QTest::mouseClick(home->rail(), button, {}, r.center());
    settle();
  }

  std::unique_ptr<Session> session;
  QPointer<Session> signedIn;  // a session of an account registry, shown instead of `session`
  std::unique_ptr<QWidget> window;
  HomeScreen* home = nullptr;
};

TEST_F(HomeScreenTest, LandsOnTheStoredStartPageUnlessTheUserMovedFirst) {
  // Mira keeps finance as her start page.
  std::optional<QString> first;
  open(3, {1200, 800}, std::nullopt, [&] { first = home->activeApp(); });
  EXPECT_EQ(first, "chat");
  waitLanded();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return home->activeApp() == "finance"; }, 2000));
  EXPECT_EQ(topName(), "FinanceScreen");

  // Opening anything before the preferences arrive keeps the user there.
  open(3, {1200, 800}, std::nullopt, [&] { home->openSidebarApp(QStringLiteral("files")); });
  waitLanded();
  settle();
  EXPECT_EQ(home->activeApp(), "files");
}

TEST_F(HomeScreenTest, TheRailShowsTheSidebarWithBadgesFromTheSession) {
  open(1);
  waitLanded();
  ASSERT_TRUE(kivo::test::spinUntil(
      [&] { return home->rail()->badgeText(QStringLiteral("rail-badge-Messages")) == QLatin1String("2"); }, 3000));
  const QStringList visible = home->state()->sidebarOrder()->resolved();
  QStringList shown;
  for (const RailItem& item : home->rail()->sidebarItems()) shown << item.appId;
  EXPECT_EQ(shown, visible);
  EXPECT_TRUE(kivo::test::spinUntil(
      [&] { return home->rail()->badgeText(QStringLiteral("rail-badge-mail")) == QLatin1String("3"); }, 3000));
  EXPECT_TRUE(kivo::test::spinUntil(
      [&] { return home->rail()->badgeText(QStringLiteral("rail-badge-approvals")) == QLatin1String("2"); }, 3000));
  EXPECT_EQ(home->rail()->badgeText(QStringLiteral("rail-badge-Workspace")), QString());

  // A tap opens the app; the rail marks it.
  clickRail(QStringLiteral("sidebar-rail-mail"));
  EXPECT_EQ(home->activeApp(), "mail");
  EXPECT_EQ(topName(), "MailScreen");
  bool marked = false;
  for (const RailItem& item : home->rail()->sidebarItems()) marked |= item.appId == "mail" && item.selected;
  EXPECT_TRUE(marked);
  clickRail(QStringLiteral("rail-workspace"));
  EXPECT_EQ(home->activeApp(), "workspace");
}

TEST_F(HomeScreenTest, EveryAppKeepsItsPageStackWhileOthersAreUsed) {
  open(1);
  waitLanded();
  home->openSidebarApp(QStringLiteral("mail"));
  settle();
  home->pushWithin([] { return new QLabel(QStringLiteral("thread")); }, QStringLiteral("thread"));
  settle();
  EXPECT_TRUE(home->state()->canPop(QStringLiteral("mail")));
  home->openSidebarApp(QStringLiteral("files"));
  settle();
  EXPECT_EQ(topName(), "FilesScreen");
  home->openSidebarApp(QStringLiteral("chat"));
  settle();
  home->openSidebarApp(QStringLiteral("mail"));
  settle();
  Navigator* mail = home->navigator()->navigatorOf(QStringLiteral("mail"));
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->current()->name(), "thread");
  // Back pops the thread, then leaves mail for the page under it.
  home->backToApp();
  settle();
  EXPECT_EQ(mail->routes().size(), 1);
  EXPECT_EQ(home->activeApp(), "mail");
  home->backToApp();
  settle();
  EXPECT_EQ(home->activeApp(), "chat");
}

TEST_F(HomeScreenTest, OpeningEveryAppBuildsItsScreenOrItsPlaceholder) {
  // Mira holds rights and modules beyond the organisation's defaults.
  open(3);
  waitLanded();
  const QCborMap me = session->me();
  int opened = 0;
  for (const WorkspaceApp& app : workspace_apps::all()) {
    if (!app.allowed(me)) continue;
    home->openApplication(app);
    settle();
    const QString active = home->activeApp();
    // The modal and dialog apps leave the app in front; the others come to it.
    // Saved pushes its page onto the app in front.
    if (app.id == "profile" || app.id == "qr" || app.id == "contacts" || app.id == "saved") {
      if (app.id == "saved") home->backToApp();
      while (window->findChild<Navigator*>()->routes().size() > 1) window->findChild<Navigator*>()->pop();
      settle();
      continue;
    }
    EXPECT_EQ(active, app.id) << qPrintable(app.id);
    ++opened;
  }
  EXPECT_GT(opened, 10);
  // A guarded app the user may not use opens nothing.
  const WorkspaceApp* finance = workspace_apps::find(u"systems");
  ASSERT_NE(finance, nullptr);
  const QString before = home->activeApp();
  home->openApplication(*finance);
  settle();
  EXPECT_EQ(home->activeApp(), before);
}

TEST_F(HomeScreenTest, MePageBackReturnsToTheAppItCameFrom) {
  open(1);
  waitLanded();
  home->openSidebarApp(QStringLiteral("files"));
  settle();
  home->state()->setPage(HomeState::MePage);
  settle();
  EXPECT_EQ(home->activeApp(), "me");
  // The features' page where they were registered by an earlier test, else its placeholder.
  Navigator* nav = home->navigator()->current();
  ASSERT_TRUE(nav && nav->current());
  QWidget* content = nav->current()->content();
  EXPECT_TRUE(content->objectName() == "me-page" || topName() == "MePage") << qPrintable(topName());
  home->backToApp();
  settle();
  EXPECT_EQ(home->activeApp(), "files");
}

TEST_F(HomeScreenTest, ApprovalsFromAPageReopensAtItsRootFromTheRail) {
  open(1);
  waitLanded();
  home->approvals(false);
  settle();
  ASSERT_EQ(home->activeApp(), "approvals");
  EXPECT_NE(top()->argumentLabel(QStringLiteral("breadcrumbs")), nullptr);
  home->pushWithin([] { return new QLabel(QStringLiteral("detail")); }, QStringLiteral("detail"));
  settle();
  // The rail tap is no re-selection: approvals comes back at its root form,
  // without the home breadcrumb, and the page above it stays.
  EXPECT_FALSE(home->reselected(QStringLiteral("approvals")));
  clickRail(QStringLiteral("sidebar-rail-approvals"));
  EXPECT_TRUE(home->state()->approvalsAtRoot());
  Navigator* nav = home->navigator()->navigatorOf(QStringLiteral("approvals"));
  ASSERT_EQ(nav->routes().size(), 2);
  auto* root = nav->routes().first()->content()->findChild<ModulePlaceholder*>();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->argumentLabel(QStringLiteral("breadcrumbs")), nullptr);
  EXPECT_TRUE(home->reselected(QStringLiteral("approvals")));
}

TEST_F(HomeScreenTest, CompactLayoutBelow640KeepsTheAppAndItsStack) {
  open(1, {1000, 800});
  waitLanded();
  home->openSidebarApp(QStringLiteral("mail"));
  settle();
  home->pushWithin([] { return new QLabel(QStringLiteral("thread")); }, QStringLiteral("thread"));
  settle();
  resize(639);
  EXPECT_FALSE(home->rail()->isVisible());
  EXPECT_TRUE(home->tabBar()->isVisible());
  EXPECT_EQ(home->activeApp(), "mail");
  EXPECT_EQ(home->navigator()->navigatorOf(QStringLiteral("mail"))->routes().size(), 2);
  resize(640);
  EXPECT_TRUE(home->rail()->isVisible());
  EXPECT_FALSE(home->tabBar()->isVisible());
  EXPECT_EQ(home->activeApp(), "mail");

  // Back from a personal app on a phone-sized window leads to the my-work hub.
  token = server.issueToken(3);
  open(3, {600, 800});
  waitLanded();
  home->openSidebarApp(QStringLiteral("payslips"));
  settle();
  ASSERT_EQ(home->activeApp(), "payslips");
  home->backToApp();
  settle();
  EXPECT_EQ(home->activeApp(), "my-work");
}

TEST_F(HomeScreenTest, CompactChatOpensTheConversationAsAPageWithoutTabs) {
  open(1, {600, 800});
  waitLanded();
  home->state()->setPage(HomeState::ChatPage);
  settle();
  home->openChat(QCborMap{{QStringLiteral("id"), 12}});
  ASSERT_TRUE(kivo::test::spinUntil([&] { return topName() == "ChatScreen"; }, 2000));
  settle();
  EXPECT_TRUE(home->state()->conversationOpen());
  EXPECT_FALSE(home->tabBar()->isVisible());
  home->backToApp();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !home->state()->conversationOpen(); }, 2000));
  settle();
  EXPECT_TRUE(home->tabBar()->isVisible());
}

TEST_F(HomeScreenTest, ADropSavesTheNewOrderAndTheRailFollowsTheServer) {
  open(1);
  waitLanded();
  const QStringList before = home->state()->sidebarOrder()->resolved();
  ASSERT_GE(before.size(), 3);
  kivo::test::await(home->reorderSidebar(0, 2));
  const auto puts = server.journal("PUT", SidebarOrder::kPath);
  ASSERT_EQ(puts.size(), 1);
  QStringList expected = before;
  expected.move(0, 2);
  settle();
  QStringList shown;
  for (const RailItem& item : home->rail()->sidebarItems()) shown << item.appId;
  EXPECT_EQ(shown.mid(0, 3), expected.mid(0, 3));

  // A refused save keeps the confirmed order and says why.
  server.script("PUT", SidebarOrder::kPath, Reply::json(500, QJsonObject{{"message", "Server error"}}));
  kivo::test::await(home->reorderSidebar(0, 1));
  settle();
  shown.clear();
  for (const RailItem& item : home->rail()->sidebarItems()) shown << item.appId;
  EXPECT_EQ(shown.mid(0, 3), expected.mid(0, 3));
  EXPECT_FALSE(error().isEmpty());
}

TEST_F(HomeScreenTest, NotificationsOfAnotherAccountOpenNothingAndMarkNothing) {
  open(1);
  waitLanded();
  NotificationTarget target;
  target.workspaceId = QStringLiteral("another");
  target.toUserId = 1;
  target.notificationId = 101;
  kivo::test::await(home->openNotification(target));
  EXPECT_EQ(error(), i18n::text(QStringLiteral("home.otherAccount")));
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/notifications/101/read")).isEmpty());
}

TEST_F(HomeScreenTest, AChatNotificationMarksReadThenOpensTheConversation) {
  open(1);
  waitLanded();
  NotificationTarget target;
  target.workspaceId = JsonValues::text(session->me(), QStringLiteral("workspace_id"));
  target.toUserId = 1;
  target.conversationId = 12;
  target.messageId = 5;
  target.notificationId = 101;
  kivo::test::await(home->openNotification(target));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/notifications/101/read")).size(), 1);
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/conversations/12")).size(), 1);
  ASSERT_TRUE(home->state()->openChat());
  EXPECT_EQ(JsonValues::number(home->state()->openChat()->conversation, QStringLiteral("id")), 12);
  EXPECT_EQ(home->state()->openChat()->messageId, 5);
  EXPECT_EQ(home->activeApp(), "chat");

  // A gone conversation shows the server's error and opens nothing else.
  const int counter = home->state()->openChat()->counter;
  target.conversationId = 999;
  target.notificationId.reset();
  kivo::test::await(home->openNotification(target));
  EXPECT_FALSE(error().isEmpty());
  EXPECT_EQ(home->state()->openChat()->counter, counter);
}

TEST_F(HomeScreenTest, TheLaterOfTwoNotificationsWins) {
  open(1);
  waitLanded();
  NotificationTarget chat;
  chat.workspaceId = JsonValues::text(session->me(), QStringLiteral("workspace_id"));
  chat.toUserId = 1;
  chat.conversationId = 12;
  NotificationTarget files = chat;
  files.conversationId = 0;
  files.app = QStringLiteral("projects");
  files.recordId = 7;
  auto first = home->openNotification(chat);
  auto second = home->openNotification(files);
  kivo::test::await(std::move(second));
  kivo::test::await(std::move(first));
  settle();
  EXPECT_EQ(home->activeApp(), "projects");
  EXPECT_FALSE(home->state()->openChat());
  EXPECT_EQ(topName(), "ProjectWorkspace");
  ASSERT_NE(top()->argumentLabel(QStringLiteral("breadcrumbs")), nullptr);
}

TEST_F(HomeScreenTest, RecordTargetsFollowTheirTable) {
  // Mira, with the profile-change requests of her own.
  QCborMap me = kivo::test::cborObject(server.meRecord(3));
  QCborArray modules = me.value(QStringLiteral("modules")).toArray();
  modules.append(QStringLiteral("my.info-changes"));
  me.insert(QStringLiteral("modules"), modules);
  QCborArray gates = me.value(QStringLiteral("gates")).toArray();
  gates.append(QStringLiteral("view-info-change-requests-self"));
  me.insert(QStringLiteral("gates"), gates);
  open(3, {1200, 800}, me);
  waitLanded();
  const QString workspaceId = JsonValues::text(session->me(), QStringLiteral("workspace_id"));
  struct Case {
    const char* app;
    std::optional<qint64> record;
    QString activeApp;
    QString pushed;  // empty: the app stays at its root
    QString error;
  };
  const Case cases[] = {
      {"payslips", 4, "payslips", "", ""},
      {"mail", 7, "mail", "MailScreen", ""},
      {"info-changes", 33, "info-changes", "ProfileRequestDetail", ""},
      {"info-changes", 999, "info-changes", "", "home.requestUnavailable"},
      {"systems", 1, "", "", "home.appUnavailable"},
      {"no-such-app", 1, "", "", "home.appUnavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    home->state()->setPage(HomeState::WorkspacePage);
    settle();
    if (MessageBar* bar = MessageBar::current(home)) bar->deleteLater();
    settle();
    NotificationTarget target;
    target.workspaceId = workspaceId;
    target.toUserId = 3;
    target.app = QString::fromLatin1(c.app);
    target.recordId = c.record;
    kivo::test::await(home->openNotification(target));
    settle();
    if (!c.activeApp.isEmpty()) EXPECT_EQ(home->activeApp(), c.activeApp);
    if (!c.pushed.isEmpty()) EXPECT_EQ(topName(), c.pushed);
    if (!c.error.isEmpty()) EXPECT_EQ(error(), i18n::text(c.error));
  }
}

TEST_F(HomeScreenTest, CalendarNeedsItsRightAndDropsAStaleEventPush) {
  QCborMap me = kivo::test::cborObject(server.meRecord(1));
  open(1, {1200, 800});
  waitLanded();
  home->calendar(7);
  home->openSidebarApp(QStringLiteral("files"));  // before the next frame
  ASSERT_TRUE(kivo::test::spinUntil([&] { return home->activeApp() == "files"; }, 1000));
  for (int i = 0; i < 5; ++i) settle();
  EXPECT_EQ(home->navigator()->navigatorOf(QStringLiteral("calendar"))->routes().size(), 1);
  home->calendar(8);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return topName() == "CalendarScreen" && top()->context().id == 8; }, 2000));

  me.insert(QStringLiteral("gates"), QCborArray());
  open(1, {1200, 800}, me);
  waitLanded();
  home->calendar();
  EXPECT_EQ(error(), i18n::text(QStringLiteral("home.calendarUnavailable")));
  EXPECT_NE(home->activeApp(), "calendar");
}

TEST_F(HomeScreenTest, TheRailMenuAndStepCommands) {
  open(1);
  waitLanded();
  clickRail(QStringLiteral("rail-workspace"), Qt::RightButton);
  auto* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "sidebar-menu");
  menu->close();

  ASSERT_TRUE(kivo::test::spinUntil([&] { return !home->conversations().isEmpty(); }, 3000));
  home->state()->setPage(HomeState::ChatPage);
  auto commands = home->workspaceCommands();
  ASSERT_TRUE(commands.contains(WorkspaceCommand::NextConversation));
  commands.value(WorkspaceCommand::NextConversation)();
  ASSERT_TRUE(home->state()->openChat());
  EXPECT_EQ(home->state()->openChat()->conversation, home->conversations().first());
  home->openSidebarApp(QStringLiteral("files"));
  commands = home->workspaceCommands();
  EXPECT_FALSE(commands.contains(WorkspaceCommand::NextConversation));
  EXPECT_TRUE(commands.contains(WorkspaceCommand::Settings));
}


TEST_F(HomeScreenTest, MeetingsGoToTheHubAndAJoinedMeetingIsRestored) {
  // The hub holds meetings of signed-in accounts only.
  AuthController auth(store, Credentials(std::make_shared<auth_test::MemorySecureStore>(), &clock), {}, &clock);
  kivo::test::await(auth.restore());
  ASSERT_TRUE(kivo::test::await(auth.signInWithToken(server.baseUrl().toString(), server.issueToken(1))));
  signedIn = auth.session();
  open(1);
  waitLanded();
  const QCborMap meeting{{QStringLiteral("id"), 41}, {QStringLiteral("title"), QStringLiteral("Standup")}};
  kivo::test::await(home->joinMeeting(meeting));
  EXPECT_EQ(error(), i18n::text(QStringLiteral("home.callsStarting")));

  Communications::Options options;
  options.clock = &clock;
  options.followApplicationState = false;
  Communications hub(&auth, options);
  new CommunicationsScope(window.get(), &hub);
  kivo::test::await(home->joinMeeting(meeting));
  ASSERT_TRUE(hub.presentation());
  EXPECT_EQ(JsonValues::number(hub.presentation()->meeting, QStringLiteral("id")), 41);
  hub.minimizeMeeting(true);
  // The same meeting again: restored, not reserved a second time.
  kivo::test::await(home->joinMeeting(meeting));
  EXPECT_FALSE(hub.presentation()->minimized);
  // Another meeting while one is held: refused with its reason.
  kivo::test::await(home->joinMeeting(QCborMap{{QStringLiteral("id"), 42}}));
  EXPECT_EQ(error(), i18n::text(QStringLiteral("meetings.room.leaveCurrentCall")));
  EXPECT_EQ(JsonValues::number(hub.presentation()->meeting, QStringLiteral("id")), 41);
  home = nullptr;
  window.reset();
  kivo::test::await(hub.close());
  auth.dispose();
}

TEST_F(HomeScreenTest, DueRemindersShowOneDialogAtATime) {
  QJsonObject alert{{"id", 5}, {"event_id", 9}, {"minutes_until_start", 10}, {"title", "Review"}};
  server.script("GET", CalendarReminders::kDuePath, Reply::json(200, QJsonObject{{"alerts", QJsonArray{alert}}}), 5);
  open(1);
  waitLanded();
  CalendarReminders* reminders = session->calendarReminders();
  ASSERT_NE(reminders, nullptr);
  reminders->start();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !reminders->due().isEmpty(); }, 3000));
  const auto dialogs = [&] {
    int n = 0;
    for (auto* p : window->findChildren<ModulePlaceholder*>())
      n += p->name() == QLatin1String("CalendarReminderAlerts") && p->isVisible();
    for (auto* v : window->findChildren<QWidget*>(QStringLiteral("calendar-reminder-alerts")))
      n += v->isVisible();
    return n;
  };
  ASSERT_TRUE(kivo::test::spinUntil([&] { return dialogs() == 1; }, 3000));
  home->remindersDue();
  kivo::test::await(reminders->refresh());
  settle();
  EXPECT_EQ(dialogs(), 1);
  EXPECT_TRUE(home->state()->reminderDialog());
}

}  // namespace
}  // namespace kivo::ui
