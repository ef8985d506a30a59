// The shell's menus driven with real mouse and key events over accounts
// signed in on the test workspace: one open menu in the whole application,
// its place and size, Escape, a press outside and a back request closing
// it; the account menu's rows, their busy state and a failed switch shown
// in the shell's message bar host; the chat menu's mini inbox; the
// notification panel's reads and writes through the activity inbox.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "../root/root_test_support.h"
#include "app/core/auth/auth_test_support.h"
#include "app/core/session/session_test_support.h"
#include "core/activity/activity_inbox.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "shell_test_support.h"
#include "ui/docked/docked_windows_controller.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/shell/back_navigation.h"
#include "ui/shell/notification_panel.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_top_bar.h"
#include "ui/shell/workspace_shortcuts.h"
#include "workspace/demo_notifications.h"
#include "workspace/workspace_server.h"

namespace kivo::ui {
namespace {

class ShellMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    server.demo().advertiseRealtime = false;
    ASSERT_TRUE(server.listen());
    auth = std::make_unique<AuthController>(store, Credentials(keychain), [] { return kivo::root_test::AuthRig::noop(); });
    kivo::test::await(auth->restore());
    ASSERT_TRUE(kivo::test::await(auth->signIn(server.baseUrl().toString(), "manager@kivo.test", "demo-password")));
    ASSERT_TRUE(kivo::test::await(auth->signIn(server.baseUrl().toString(), "demo@kivo.test", "demo-password")));
    ASSERT_EQ(auth->accounts().size(), 2);
    session = auth->session();
    window.resize(1200, 700);
    host = new MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new Navigator(host);
    nav->setGeometry(host->rect());
    page = new QWidget;
    nav->push(new Route(Route::Kind::Page, page, QStringLiteral("home")));
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
  }
  void TearDown() override {
    ShellMenu::dismissAll();
    settle();
    if (auth) auth->dispose();
  }

  ShellActions recording() { return kivo::ui::test::recordingActions(&log); }
  ShellTopBar* topBar() {
    ShellTopBar::Params p;
    p.session = session;
    p.auth = auth.get();
    p.fallbackTitle = QStringLiteral("Chat");
    p.actions = recording();
    p.onThemeChange = [this](ThemeMode mode) { log << QStringLiteral("theme:%1").arg(int(mode)); };
    auto* bar = new ShellTopBar(p, page);
    bar->setGeometry(0, 0, window.width(), ShellTopBar::kHeight);
    bar->show();
    settle();
    return bar;
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << qPrintable(w->objectName());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  template <class T = QWidget>
  static T* in(ShellMenu* menu, const QString& key) {
    return menu->content() ? menu->content()->findChild<T*>(key) : nullptr;
  }
  QWidget* shown(const QString& key) {
    for (QWidget* w : window.findChildren<QWidget*>(key))
      if (w->isVisible()) return w;
    return nullptr;
  }

  workspace::WorkspaceServer server;
  std::shared_ptr<kivo::test::SwitchableStore> store = std::make_shared<kivo::test::SwitchableStore>();
  std::shared_ptr<auth_test::MemorySecureStore> keychain = std::make_shared<auth_test::MemorySecureStore>();
  std::unique_ptr<AuthController> auth;
  Session* session = nullptr;
  QWidget window;
  MessageBarHost* host = nullptr;
  Navigator* nav = nullptr;
  QWidget* page = nullptr;
  QStringList log;
};

TEST(ShellMenuPlacement, WidthHeightAndEdgesFollowTheWindow) {
  struct Case {
    const char* name;
    QRect button;
    QSize window;
    int width, content;
    bool atRightEdge;
    QRect expected;
  };
  const QList<Case> cases{
      {"under the button, right edges aligned", {900, 6, 28, 28}, {1200, 800}, 280, 300, false, {648, 39, 280, 300}},
      {"chat: 12 from the window's right edge", {900, 6, 28, 28}, {1200, 800}, 320, 300, true, {868, 39, 320, 300}},
      {"300 wide window: 276 wide, kept inside", {250, 8, 40, 40}, {300, 800}, 280, 300, false, {14, 53, 276, 300}},
      {"at most 75 % of the window high", {900, 6, 28, 28}, {1200, 400}, 200, 900, false, {728, 39, 200, 300}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShellMenu::placementFor(c.button, c.window, c.width, c.content, c.atRightEdge), c.expected) << c.name;
}

TEST(ShellTopBarGeometry, TheSearchBoxFollowsTheBarWidth) {
  using S = ShellTopBar::Geometry::Search;
  struct Case {
    int w;  // the bar's width less 16 on each side
    S search;
    int searchWidth, titleWidth;
  };
  const QList<Case> cases{
      {699, S::Compact, 28, 699 - 200 - 8 - 28 - 8},
      {700, S::Narrow, 180, 700 - 200 - 8 - 180 - 8},
      {959, S::Narrow, 180, 959 - 200 - 8 - 180 - 8},
      {960, S::Full, 420, (960 - 420 - 24) / 2},
      {1200, S::Full, 520, (1200 - 520 - 24) / 2},
      {1400, S::Full, 520, (1400 - 520 - 24) / 2},
  };
  for (const Case& c : cases) {
    const ShellTopBar::Geometry g = ShellTopBar::geometryFor(c.w + 32, 200);
    EXPECT_EQ(g.search, c.search) << c.w;
    EXPECT_EQ(g.searchWidth, c.searchWidth) << c.w;
    EXPECT_EQ(g.titleWidth, c.titleWidth) << c.w;
  }
  // The full box sits in the middle of the bar.
  const ShellTopBar::Geometry centred = ShellTopBar::geometryFor(992, 200);
  EXPECT_EQ(centred.searchX + centred.searchWidth / 2, 992 / 2);
}

TEST_F(ShellMenusTest, OneMenuAtATimeClosedByEscapeAPressOutsideOrBack) {
  ShellTopBar* bar = topBar();
  EXPECT_EQ(bar->height(), 40);
  ShellThemeMenu* theme = bar->themeMenu();
  ShellAccountButton* account = bar->accountButton();
  click(account);
  ASSERT_TRUE(account->isOpen());
  EXPECT_EQ(account->popup()->width(), 280);
  EXPECT_EQ(account->popup()->geometry().top(), account->mapTo(&window, QPoint()).y() + account->height() + 5);
  click(theme);
  EXPECT_TRUE(theme->isOpen());
  EXPECT_FALSE(account->isOpen()) << "never two shell menus at once";
  EXPECT_EQ(ShellMenu::current(), theme);
  EXPECT_EQ(theme->content()->objectName(), "shell-theme-menu");

  // Escape in the menu closes it and gives the focus back to its button.
  QTest::keyClick(theme->popup()->focusWidget() ? theme->popup()->focusWidget() : theme->popup(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(theme->isOpen());
  EXPECT_TRUE(theme->hasFocus());

  // A press outside closes it; so does pressing its button again.
  click(theme);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(600, 500));
  settle();
  EXPECT_FALSE(theme->isOpen());
  click(theme);
  click(theme);
  EXPECT_FALSE(theme->isOpen());

  // A back request closes the open menu and reports it handled, once.
  click(account);
  EXPECT_TRUE(app_navigation::closeShellMenu()());
  EXPECT_FALSE(account->isOpen());
  EXPECT_FALSE(app_navigation::closeShellMenu()());
}

TEST_F(ShellMenusTest, ThemeAndAccountItemsCloseThenAct) {
  ShellTopBar* bar = topBar();
  click(bar->themeMenu());
  click(in(bar->themeMenu(), "shell-theme-dark"));
  EXPECT_FALSE(bar->themeMenu()->isOpen());

  ShellAccountButton* account = bar->accountButton();
  for (const char* key : {"shell-account-profile", "shell-account-customize", "shell-account-add",
                          "shell-account-sign-out", "shell-account-manage"}) {
    click(account);
    click(in(account, QLatin1String(key)));
    EXPECT_FALSE(account->isOpen()) << key;
  }
  EXPECT_EQ(log, QStringList({"theme:2", "profile", "customize", "add", "signOut", "manage"}));
}

TEST_F(ShellMenusTest, AccountRowsCarryShortcutsAndWaitWhileASignInRuns) {
  ShellTopBar* bar = topBar();
  ShellAccountButton* account = bar->accountButton();
  click(account);
  const QList<WorkspaceAccount*> accounts = auth->accounts();
  QWidget* first = in(account, QStringLiteral("shell-switch-") + accounts[0]->id());
  QWidget* second = in(account, QStringLiteral("shell-switch-") + accounts[1]->id());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(workspace_shortcuts::workspaceShortcutLabel(9), std::nullopt) << "the tenth account has no shortcut";

  // A rebuild of the shell with the same inputs keeps the open rows (and
  // the keyboard in them); a sign-out that started disables its row.
  in(account, "shell-account-manage")->setFocus();
  account->setParams({session, auth.get(), true, true, recording()});
  settle();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "shell-account-manage");
  ShellActions signingOut = recording();
  signingOut.signOut = {};
  account->setParams({session, auth.get(), true, true, signingOut});
  settle();
  EXPECT_FALSE(in(account, "shell-account-sign-out")->isEnabled());
  first = in(account, QStringLiteral("shell-switch-") + accounts[0]->id());

  auto signingIn = auth->signIn(server.baseUrl().toString(), "limited@kivo.test", "demo-password");
  QApplication::processEvents();
  ASSERT_TRUE(auth->busy());
  settle();
  for (const WorkspaceAccount* a : accounts)
    EXPECT_FALSE(in(account, QStringLiteral("shell-switch-") + a->id())->isEnabled());
  EXPECT_FALSE(in(account, "shell-account-add")->isEnabled());
  EXPECT_FALSE(in(account, "shell-account-sign-out")->isEnabled());
  EXPECT_TRUE(in(account, "shell-account-profile")->isEnabled());
  EXPECT_TRUE(in(account, "shell-account-manage")->isEnabled());
  ASSERT_TRUE(kivo::test::await(std::move(signingIn)));
  settle();
  EXPECT_EQ(auth->accounts().size(), 3);
  EXPECT_TRUE(in(account, "shell-account-add")->isEnabled()) << "the open menu follows the controller";
}

TEST_F(ShellMenusTest, AFailedSwitchIsShownInTheShellsMessageBar) {
  ShellTopBar* bar = topBar();
  ShellAccountButton* account = bar->accountButton();
  const QString other = auth->accounts()[0]->id();
  ASSERT_NE(auth->activeId(), other);
  store->failWrites = true;
  click(account);
  click(in(account, QStringLiteral("shell-switch-") + other));
  EXPECT_FALSE(account->isOpen()) << "the menu closes before the switch begins";
  ASSERT_TRUE(kivo::test::spinUntil([&] { return MessageBar::current(page) != nullptr; }, 3000));
  EXPECT_FALSE(MessageBar::current(page)->text().isEmpty());
  EXPECT_NE(auth->activeId(), other) << "the user stays on the old account and is told so";

  store->failWrites = false;
  click(account);
  click(in(account, QStringLiteral("shell-switch-") + other));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return auth->activeId() == other; }, 3000));
}

TEST(ShellChatMenuRows, KeysAndCountsReadNumbersAlsoFromText) {
  struct Case {
    QCborMap conversation;
    QString key;
    qint64 unread;
  };
  const QList<Case> cases{
      {{{QStringLiteral("id"), 7}, {QStringLiteral("unread"), QStringLiteral("3")}}, "mini-chat-conversation-7", 3},
      {{{QStringLiteral("id"), QStringLiteral("abc")}, {QStringLiteral("unread"), 150}}, "mini-chat-conversation-0", 150},
      {{{QStringLiteral("id"), QStringLiteral("12")}}, "mini-chat-conversation-12", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell_buttons::miniChatKey(c.conversation), c.key);
    EXPECT_EQ(shell_buttons::miniChatUnread(c.conversation), c.unread);
  }
}

TEST_F(ShellMenusTest, TheChatMenuListsTheFirstFifteenConversations) {
  QJsonArray conversations;
  QJsonArray ids;
  for (int i = 0; i < 23; ++i) {
    conversations.append(QJsonObject{{"id", 100 + i}, {"title", QStringLiteral("C%1").arg(i)}, {"unread", i % 3}});
    ids.append(100 + i);
  }
  // The same reply serves the full list and the inbox's delta ("ids": only these stay).
  server.script("GET", Session::kInboxPath,
                workspace::Reply::json(QJsonObject{{"conversations", conversations}, {"ids", ids}, {"unread_total", 153}}), 1000);
  ShellTopBar* bar = topBar();
  Resource* inbox = session->inbox();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !inbox->busy(); }));
  kivo::test::await(inbox->reload());
  settle();
  ShellChatButton* chat = bar->chatButton();
  EXPECT_EQ(chat->params().badge, 153);
  server.clearJournal();
  click(chat);
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !server.journal("GET", Session::kInboxPath).isEmpty(); }, 3000))
      << "opening reloads the inbox";
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !inbox->busy(); }));
  settle();
  EXPECT_EQ(chat->popup()->geometry().right(), window.width() - 1 - 12);
  EXPECT_EQ(chat->popup()->width(), 320);
  const QList<QCborMap> data = JsonValues::list(*inbox->data(), "conversations");
  ASSERT_EQ(data.size(), 23);
  QStringList expected, shown;
  for (int i = 0; i < 15; ++i) expected << shell_buttons::miniChatKey(data[i]);
  for (QAbstractButton* row : chat->content()->findChildren<QAbstractButton*>(
           QRegularExpression(QStringLiteral("^mini-chat-conversation-"))))
    shown << row->objectName();
  EXPECT_EQ(shown, expected) << "the first 15 in the inbox's order";
  click(in(chat, expected.first()));
  EXPECT_FALSE(chat->isOpen());
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log.first(), "chat:" + QString::number(JsonValues::number(data.first(), "id")));
  click(chat);
  click(in(chat, "shell-chat-open-app"));
  EXPECT_EQ(log.last(), "open:chat");

  // Where docked windows exist, the picked conversation opens as a docked
  // chat and the chat app is left as it is.
  DockedWindowsController docked;
  new DockedWindowsScope(&window, &docked);
  docked.syncAccounts({session}, session);
  const qsizetype logged = log.size();
  click(chat);
  click(in(chat, expected[1]));
  EXPECT_EQ(log.size(), logged);
  EXPECT_TRUE(docked.find(session, DockedKind::chat, JsonValues::number(data[1], "id")));
}

TEST_F(ShellMenusTest, TheNotificationPanelReadsAndWritesThroughTheInbox) {
  auto* notifications = workspace::DemoNotifications::of(server);
  const qint64 user = session->userId();
  for (int i = 0; i < 24; ++i)
    notifications->add(user, QJsonObject{{"title", QStringLiteral("Note %1").arg(i)}, {"tone", "warning"}, {"read", i % 2 == 0}});
  ShellTopBar* bar = topBar();
  ShellNotificationButton* bell = bar->notificationButton();
  click(bell);
  ActivityInbox* inbox = session->activity();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return inbox->listLoaded() && !inbox->loading(); }));
  settle();
  EXPECT_EQ(bell->popup()->width(), 300);
  const QList<QAbstractButton*> toggles =
      bell->content()->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^notification-toggle-")));
  EXPECT_EQ(toggles.size(), 8);
  ASSERT_NE(in(bell, "notification-see-all"), nullptr);
  EXPECT_GT(inbox->unreadCount(), 0);
  QAbstractButton* markAll = in<QAbstractButton>(bell, "notification-mark-all");
  ASSERT_TRUE(markAll->isEnabled());

  // The newest is unread (odd index 23): its toggle marks it read on the server.
  const QCborMap newest = inbox->items().first();
  const qint64 id = newest.value(QStringLiteral("id")).toInteger();
  ASSERT_FALSE(ActivityInbox::isRead(newest));
  EXPECT_EQ(NotificationPanel::dotColour(newest, Theme::of(bell)), QColor(0xE0, 0x9B, 0x1A));
  auto* toggle = in<KitButton>(bell, QStringLiteral("notification-toggle-%1").arg(id));
  EXPECT_EQ(toggle->textKey(), "shell.markRead");
  server.clearJournal();
  click(toggle);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !inbox->writing(); }));
  settle();
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/notifications/%1/read").arg(id)).size(), 1);
  EXPECT_EQ(in<KitButton>(bell, QStringLiteral("notification-toggle-%1").arg(id))->textKey(), "shell.markUnread");

  // Mark all: zero at once, before the server answers.
  click(in(bell, "notification-mark-all"));
  EXPECT_EQ(inbox->unreadCount(), 0);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !inbox->writing(); }));
  settle();
  EXPECT_FALSE(in<QAbstractButton>(bell, "notification-mark-all")->isEnabled());
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/notifications/read-all")).size(), 1);

  click(in(bell, "notification-see-all"));
  EXPECT_FALSE(bell->isOpen());
  EXPECT_EQ(log, QStringList({"activity"}));
}

TEST_F(ShellMenusTest, OpeningARecordMarksItReadClosesTheMenuThenOpensItsTarget) {
  ShellTopBar* bar = topBar();
  ShellNotificationButton* bell = bar->notificationButton();
  click(bell);
  ActivityInbox* inbox = session->activity();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return inbox->listLoaded() && !inbox->loading(); }));
  settle();
  // The expense-claim approval (unread) leads to the approvals app.
  QCborMap approval;
  for (const QCborMap& item : inbox->items())
    if (item.value(QStringLiteral("approval_type")).isString() && !ActivityInbox::isRead(item)) approval = item;
  ASSERT_FALSE(approval.isEmpty());
  const qint64 id = approval.value(QStringLiteral("id")).toInteger();
  server.clearJournal();
  click(in(bell, QStringLiteral("notification-row-%1").arg(id)));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !log.isEmpty(); }, 3000));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/notifications/%1/read").arg(id)).size(), 1);
  EXPECT_FALSE(bell->isOpen());
  EXPECT_TRUE(log.first().startsWith("target:")) << qPrintable(log.join(','));
}

}  // namespace
}  // namespace kivo::ui
