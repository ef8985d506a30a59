// The desktop window host on a real (offscreen) window with injected
// displays, the fake clock, a "/native" handler on the host side of a real
// Messenger and a recording notifier: bounds restore and coalesced saves,
// the tray table, close and focus, start at login, quitting and the
// new-message alerts.
#include "ui/root/desktop_host.h"

#include "core/api/json.h"
#include "core/desktop/desktop_notifier.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "support/test_support.h"

#include <kivo/channel.h>
#include <kivo/clock.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>

namespace kivo::ui::desktop_host_test {

using kivo::test::await;

// Shows nothing; records each notification and keeps its click.
class RecordingNotifier : public DesktopNotifier {
 public:
  struct Shown {
    QString title, body;
    bool sound;
    std::function<void()> click;
  };
  QList<Shown> shown;
  bool fail = false;
  QCoro::Task<> show(QString title, QString body, bool sound, std::function<void()> onClick) override {
    if (fail) throw std::runtime_error("org.freedesktop.DBus.Error.ServiceUnknown");
    shown.append({title, body, sound, std::move(onClick)});
    co_return;
  }
};

QCborMap boundsRecord(const QString& json) { return json::decode(json.toUtf8())->toMap(); }

class DesktopHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    messenger.setHandler(channel::Side::Host, channel::channelName(QStringLiteral("/native")),
                         [this](const channel::MethodCall& call, channel::Reply reply) {
                           calls.append(call);
                           if (holdReplies) {
                             held.append(reply);
                             return;
                           }
                           if (!loginError.isEmpty()) reply.error(QStringLiteral("start_at_login"), loginError);
                           else reply.success(loginStatus);
                         });
  }
  void TearDown() override {
    for (const channel::Reply& r : held) r.success(loginStatus);
    held.clear();
  }

  std::unique_ptr<DesktopHost> makeHost(QList<QRect> screens = {QRect(0, 0, 1920, 1080)}) {
    DesktopHost::Options options;
    options.tray = false;
    options.clock = &clock;
    options.screens = [screens] { return screens; };
    options.notifier = notifier;
    auto host = std::make_unique<DesktopHost>(store, &window, &messenger, options);
    host->quitApplication = false;
    return host;
  }
  std::optional<QCborMap> stored() {
    const auto text = await(store->read(QStringLiteral("kivo.window")));
    if (!text) return std::nullopt;
    return boundsRecord(*text);
  }
  void send(QEvent::Type type) {
    QEvent event(type);
    QCoreApplication::sendEvent(&window, &event);
  }

  FakeClock clock;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  channel::Messenger messenger{nullptr, &clock};
  QMainWindow window;
  QList<channel::MethodCall> calls;
  QVariant loginStatus = QStringLiteral("disabled");
  QString loginError;
  bool holdReplies = false;
  QList<channel::Reply> held;
};

TEST_F(DesktopHostTest, WindowIsSetUpCentredWhenNothingIsStored) {
  auto host = makeHost({QRect(0, 0, 1920, 1080)});
  await(host->initialize());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kivo"));
  EXPECT_EQ(window.minimumSize(), QSize(720, 600));
  EXPECT_EQ(window.geometry(), QRect(340, 120, 1240, 840));
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(stored()) << "showing the window is no move of the user's";
}

// restoreBounds over injected displays, each case from a fresh start.
TEST_F(DesktopHostTest, StoredBoundsAreRestoredOntoTheDisplaysConnectedNow) {
  const QList<QRect> displays = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  struct Case {
    const char* name;
    QString record;
    QRect expected;  // empty: the set-up bounds stay
    bool maximized = false;
  } cases[] = {
      {"as saved", R"({"x": 100, "y": 80, "width": 900, "height": 700, "maximized": false})", {100, 80, 900, 700}},
      {"50 px left of the display", R"({"x": -50, "y": 80, "width": 900, "height": 700})", {0, 80, 900, 700}},
      {"wider than the display", R"({"x": 0, "y": 0, "width": 3000, "height": 700})", {0, 0, 1920, 700}},
      {"on the second display", R"({"x": 2000, "y": 500, "width": 1000, "height": 800})", {2000, 224, 1000, 800}},
      {"within the corner margin", R"({"x": -90, "y": -30, "width": 900, "height": 700})", {0, 0, 900, 700}},
      {"on a display no longer connected", R"({"x": -200, "y": 80, "width": 900, "height": 700})", {}},
      {"below the minimum width", R"({"x": 10, "y": 10, "width": 700, "height": 700})", {}},
      {"not numbers", R"({"x": "10", "y": 10, "width": 900, "height": 700})", {}},
      {"not an object", R"([1, 2, 3])", {}},
      {"not JSON", R"({"x": )", {}},
      {"maximised", R"({"x": 100, "y": 80, "width": 900, "height": 700, "maximized": 1})", {100, 80, 900, 700}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.hide();
    window.setWindowState(Qt::WindowNoState);
    await(store->write(QStringLiteral("kivo.window"), c.record));
    auto host = makeHost(displays);
    await(host->initialize());
    const QRect expected = c.expected.isEmpty() ? QRect(340, 120, 1240, 840) : c.expected;
    EXPECT_EQ(window.isMaximized() ? window.normalGeometry() : window.geometry(), expected);
    EXPECT_EQ(window.isMaximized(), c.maximized);
  }
}

TEST_F(DesktopHostTest, MovesAreSavedOnce300MsAfterTheLast) {
  auto host = makeHost();
  await(host->initialize());
  window.move(200, 100);
  clock.advance(std::chrono::milliseconds(200));
  window.move(210, 110);
  clock.advance(std::chrono::milliseconds(299));
  EXPECT_FALSE(stored());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(stored());
  EXPECT_EQ(*stored(), boundsRecord(R"({"x": 210, "y": 110, "width": 1240, "height": 840, "maximized": false})"));
}

TEST_F(DesktopHostTest, AMaximisedWindowKeepsItsNormalBounds) {
  auto host = makeHost();
  await(host->initialize());
  // Maximised before it was ever moved or resized: no normal bounds yet.
  window.setWindowState(Qt::WindowMaximized);
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(stored());
  window.setWindowState(Qt::WindowNoState);
  window.setGeometry(150, 90, 1000, 760);
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(stored());

  window.setWindowState(Qt::WindowMaximized);
  await(host->quit());
  EXPECT_EQ(*stored(), boundsRecord(R"({"x": 150, "y": 90, "width": 1000, "height": 760, "maximized": true})"));

  // The next start restores those bounds and maximises.
  window.hide();
  window.setWindowState(Qt::WindowNoState);
  auto next = makeHost();
  await(next->initialize());
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(window.normalGeometry(), QRect(150, 90, 1000, 760));
}

TEST_F(DesktopHostTest, QuittingMinimisedOrFullScreenWritesNothing) {
  for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowFullScreen}) {
    const QString record = QStringLiteral(R"({"x":1,"y":2,"width":800,"height":600,"maximized":false})");
    await(store->write(QStringLiteral("kivo.window"), record));
    window.hide();
    window.setWindowState(Qt::WindowNoState);
    auto host = makeHost();
    await(host->initialize());
    window.setWindowState(state);
    await(host->quit());
    EXPECT_EQ(await(store->read(QStringLiteral("kivo.window"))), record);
  }
}

TEST_F(DesktopHostTest, CloseHidesTheWindowAndShowBringsItBack) {
  auto host = makeHost();
  await(host->initialize());
  QList<bool> foreground;
  host->onForegroundChanged = [&](bool f) { foreground.append(f); };
  window.move(300, 200);
  EXPECT_FALSE(window.close()) << "the close button hides, it does not close";
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(host->focused());
  EXPECT_EQ(foreground, QList<bool>{false});
  ASSERT_TRUE(stored()) << "saved at once, not after the delay";
  EXPECT_EQ(stored()->value(QStringLiteral("x")).toInteger(), 300);

  host->trayItemClicked(QStringLiteral("show"));
  EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopHostTest, FocusRefreshesStartAtLoginAndTellsTheListener) {
  auto host = makeHost();
  await(host->initialize());
  QList<bool> foreground;
  host->onForegroundChanged = [&](bool f) { foreground.append(f); };
  calls.clear();
  send(QEvent::WindowDeactivate);
  EXPECT_FALSE(host->focused());
  send(QEvent::WindowActivate);
  EXPECT_TRUE(host->focused());
  EXPECT_EQ(foreground, (QList<bool>{false, true}));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !calls.isEmpty() && !host->loginState().busy; }));
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].method, QStringLiteral("getStartAtLogin"));
  EXPECT_EQ(host->loginState().status, QStringLiteral("disabled"));
}

TEST_F(DesktopHostTest, StartAtLoginDropsRequestsWhileBusyAndKeepsTheStatusOnFailure) {
  auto host = makeHost();
  loginStatus = QStringLiteral("requiresApproval");
  await(host->refreshStartAtLogin());
  calls.clear();

  // The tray's checkbox asks for the opposite of "on" (requiresApproval counts as on).
  holdReplies = true;
  host->trayItemClicked(QStringLiteral("startAtLogin"));
  EXPECT_TRUE(host->loginState().busy);
  await(host->refreshStartAtLogin());  // dropped: the change is running
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !held.isEmpty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].method, QStringLiteral("setStartAtLogin"));
  EXPECT_EQ(calls[0].arguments.toMap().value(QStringLiteral("enabled")), QVariant(false));
  held.takeFirst().error(QStringLiteral("start_at_login"), QStringLiteral("Operation not permitted"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !host->loginState().busy; }));
  EXPECT_EQ(host->loginState(),
            (DesktopHost::LoginState{QStringLiteral("requiresApproval"), false, QStringLiteral("desktop.login.failed")}));

  // A reply no status names reads as unsupported, and the error clears.
  holdReplies = false;
  loginStatus = QStringLiteral("Enabled");
  await(host->refreshStartAtLogin());
  EXPECT_EQ(host->loginState(), (DesktopHost::LoginState{QStringLiteral("unsupported"), false, QString()}));
}

TEST(DesktopHostTray, RowsFollowTheStartAtLoginState) {
  using Row = DesktopHost::TrayRow;
  using Kind = Row::Kind;
  const Translations& t = Translations::current();
  const Row open{QStringLiteral("show"), Kind::Action, QStringLiteral("Open Kivo")};
  const Row separator{QString(), Kind::Separator, QString(), false, false};
  const Row quit{QStringLiteral("quit"), Kind::Action, QStringLiteral("Quit Kivo")};
  const auto login = [&](bool checked, bool enabled) {
    return Row{QStringLiteral("startAtLogin"), Kind::Checkbox, t(QStringLiteral("desktop.login.title")), checked, enabled};
  };
  const Row approval{QString(), Kind::Action, t(QStringLiteral("desktop.login.approval")), false, false};
  const Row failed{QString(), Kind::Action, t(QStringLiteral("desktop.login.failed")), false, false};
  struct Case {
    const char* name;
    DesktopHost::LoginState state;
    QList<Row> rows;
  } cases[] = {
      {"unsupported", {QStringLiteral("unsupported")}, {open, separator, quit}},
      {"disabled", {QStringLiteral("disabled")}, {open, separator, login(false, true), quit}},
      {"enabled", {QStringLiteral("enabled")}, {open, separator, login(true, true), quit}},
      {"busy", {QStringLiteral("enabled"), true}, {open, separator, login(true, false), quit}},
      {"requires approval", {QStringLiteral("requiresApproval")}, {open, separator, login(true, true), approval, quit}},
      {"failed", {QStringLiteral("disabled"), false, QStringLiteral("desktop.login.failed")},
       {open, separator, login(false, true), failed, quit}},
      {"unsupported with an error", {QStringLiteral("unsupported"), false, QStringLiteral("desktop.login.failed")},
       {open, separator, failed, quit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DesktopHost::trayRows(c.state, t), c.rows);
  }
}

// A quit hook that fails (a flush that cannot write) is logged, and the
// window still closes: Quit never ends up doing nothing.
TEST_F(DesktopHostTest, QuitGoesOnWhenTheQuitHookFails) {
  auto host = makeHost();
  await(host->initialize());
  QStringList order;
  host->onQuit = [&]() -> QCoro::Task<> {
    order.append(stored() ? QStringLiteral("hook after save") : QStringLiteral("hook before save"));
    throw std::runtime_error("disk full");
    co_return;
  };
  window.move(120, 60);  // a save pending on the clock
  await(host->quit());
  EXPECT_EQ(order, QStringList{QStringLiteral("hook after save")});
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(host->quitting());
  await(host->quit());  // a second quit does nothing
  EXPECT_EQ(order.size(), 1);
}

class DesktopHostUnreadTest : public DesktopHostTest {
 protected:
  void SetUp() override {
    DesktopHostTest::SetUp();
    await(store->write(QStringLiteral("kivo.notifications"), QStringLiteral("true")));
    host = makeHost();
    await(host->initialize());
    ASSERT_TRUE(host->notificationsEnabled());
    send(QEvent::WindowDeactivate);
  }
  void TearDown() override {
    // Gaining the focus refreshes start at login: its answer comes first.
    ASSERT_TRUE(kivo::test::spinUntil([&] { return !host->loginState().busy; }));
    DesktopHostTest::TearDown();
  }
  static QCborMap conversation(qint64 id, QCborValue unread, QCborValue muted = false, QString title = {}) {
    QCborMap c{{QStringLiteral("id"), id}, {QStringLiteral("unread"), unread}, {QStringLiteral("muted"), muted}};
    if (!title.isEmpty()) c.insert(QStringLiteral("title"), title);
    return c;
  }
  QStringList titles() const {
    QStringList out;
    for (const auto& s : notifier->shown) out << s.title;
    return out;
  }
  std::unique_ptr<DesktopHost> host;
};

TEST_F(DesktopHostUnreadTest, NotifiesEachConversationWhoseUnreadGrew) {
  host->updateUnread({conversation(1, 2, false, QStringLiteral("Ana")), conversation(2, 0), conversation(3, 0, 1)});
  EXPECT_TRUE(notifier->shown.isEmpty()) << "the first list only remembers";

  host->updateUnread({conversation(1, 2, false, QStringLiteral("Ana")), conversation(2, QStringLiteral("1")),
                      conversation(3, 4, 1), conversation(4, 1, false, QStringLiteral("Team"))});
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("Kivo"), QStringLiteral("Team")}));
  EXPECT_EQ(notifier->shown[0].body, Translations::current()(QStringLiteral("desktop.notification.newMessage")));
  EXPECT_TRUE(notifier->shown[0].sound);

  // Clicking shows the window, then opens the conversation.
  qint64 opened = 0;
  host->onOpenConversation = [&](qint64 id) { opened = id; };
  window.hide();
  notifier->shown[1].click();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(opened, 4);
}

TEST_F(DesktopHostUnreadTest, StaysQuietWhenFocusedOffOrTakenOverByAHub) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"focused", [&] { send(QEvent::WindowActivate); }},
      {"notifications off", [&] { host->setNotificationsEnabled(false); }},
      {"a hub shows the alerts", [&] { host->setHubAlerts(true); }},
      {"after a reset", [&] { host->resetAccount(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host->resetAccount();
    send(QEvent::WindowDeactivate);
    host->setNotificationsEnabled(true);
    host->setHubAlerts(false);
    host->updateUnread({conversation(1, 0)});
    c.arrange();
    host->updateUnread({conversation(1, 3)});
    EXPECT_TRUE(notifier->shown.isEmpty());
  }
}

TEST_F(DesktopHostUnreadTest, AFailingNotifierIsLoggedAndCountsMoveOn) {
  notifier->fail = true;
  host->updateUnread({conversation(1, 0)});
  host->updateUnread({conversation(1, 1)});
  notifier->fail = false;
  host->updateUnread({conversation(1, 1)});
  EXPECT_TRUE(notifier->shown.isEmpty());
  host->updateUnread({conversation(1, 2)});
  EXPECT_EQ(notifier->shown.size(), 1);
}

}  // namespace kivo::ui::desktop_host_test
