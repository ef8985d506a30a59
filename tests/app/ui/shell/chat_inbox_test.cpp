// The home chat inbox: its rules as tables, and the page inside a real home
// screen over a session on the test workspace server, driven with mouse and
// key events; writes are checked on the server's request journal.
#include <QApplication>
#include <QCborArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/chat_search/chat_search_controller.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tabs.h"
#include "ui/shell/chat_home_page.h"
#include "ui/shell/chat_inbox_model.h"
#include "ui/shell/chat_inbox_parts.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/keyboard_help.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/theme/theme.h"
#include "workspace/demo_chat.h"

namespace kivo::ui {
namespace {

using chat_inbox::Filter;
using workspace::Reply;

QCborMap conv(qint64 id, std::initializer_list<std::pair<const char*, QCborValue>> fields) {
  QCborMap c{{QStringLiteral("id"), id}};
  for (const auto& [k, v] : fields) c.insert(QString::fromLatin1(k), v);
  return c;
}

QList<qint64> ids(const QList<QCborMap>& list) {
  QList<qint64> out;
  for (const QCborMap& c : list) out.append(JsonValues::number(c, QStringLiteral("id")));
  return out;
}

TEST(ChatInboxRules, FiltersAndOrder) {
  const QList<QCborMap> inbox = {
      conv(1, {{"type", "direct"}, {"last_message_at", "2026-01-02T10:00:00Z"}}),
      conv(2, {{"type", "channel"}, {"favorite", true}, {"last_message_at", "2026-01-01T10:00:00Z"}}),
      conv(3, {{"type", "direct"}, {"is_self_note", true}}),
      conv(4, {{"type", "channel"}, {"unread", 0}, {"marked_unread", true}, {"last_message_at", "2026-01-03T10:00:00Z"}}),
      conv(5, {{"type", "direct"}, {"unread", "3"}}),
      conv(6, {{"type", "channel"}, {"favorite", 1}, {"last_message_at", "2026-01-05T10:00:00Z"}}),
  };
  struct Case {
    Filter filter;
    QList<qint64> expected;
  } cases[] = {
      // Self notes, then favourites (newest first), then the rest newest first, no time last.
      {Filter::all, {3, 6, 2, 4, 1, 5}},
      {Filter::unread, {4, 5}},
      {Filter::favourites, {6, 2}},
      {Filter::groups, {6, 2, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ids(chat_inbox::visibleConversations(inbox, c.filter)), c.expected) << qPrintable(filterName(c.filter));
  EXPECT_TRUE(chat_inbox::hasUnread(inbox));
  EXPECT_EQ(chat_inbox::unreadCount(inbox), 2);
  EXPECT_FALSE(chat_inbox::hasUnread({inbox[0], inbox[1]}));
  // A self note falls in the favourites section; channels and direct chats in theirs.
  EXPECT_EQ(chat_inbox::sectionOf(inbox[2]), chat_inbox::Section::favourites);
  EXPECT_EQ(chat_inbox::sectionOf(inbox[3]), chat_inbox::Section::channels);
  EXPECT_EQ(chat_inbox::sectionOf(inbox[0]), chat_inbox::Section::direct);
}

TEST(ChatInboxRules, ChipCountsMenusAndLocalChanges) {
  const QCborMap reply{
      {QStringLiteral("mention_total"), 2},
      {QStringLiteral("thread_unread_total"), 3},
      {QStringLiteral("unread_total"), 160},
      {QStringLiteral("conversations"),
       QCborArray{conv(1, {{"unread", 150}, {"thread_unread", 4}, {"mentions", 2}}),
                  conv(2, {{"unread", 5}, {"muted", true}, {"thread_unread", 9}}),
                  conv(3, {{"marked_unread", true}})}}};
  const chat_inbox::ChipCounts counts = chat_inbox::chipCounts(reply);
  EXPECT_EQ(counts.unreads, 1);  // muted and merely marked conversations do not count
  EXPECT_EQ(counts.activity, 5);
  EXPECT_EQ(counts.threads, 4);

  // A marked-unread conversation offers "read"; a read one "unread".
  const QList<chat_inbox::MenuEntry> marked = chat_inbox::rowMenu(conv(3, {{"marked_unread", true}, {"type", "channel"}}));
  ASSERT_EQ(marked.size(), 4);
  EXPECT_EQ(marked[2].action, "read");
  EXPECT_EQ(marked[3].labelKey, "chat.leaveChannel");
  const QList<chat_inbox::MenuEntry> plain = chat_inbox::rowMenu(conv(4, {{"favorite", true}, {"muted", true}}));
  EXPECT_EQ(plain[0].labelKey, "chat.unfavorite");
  EXPECT_EQ(plain[1].labelKey, "home.unmute");
  EXPECT_EQ(plain[2].action, "unread");
  EXPECT_EQ(plain[3].labelKey, "home.removeConversation");

  const QCborMap one = conv(1, {{"unread", 4}, {"marked_unread", true}, {"muted", false}});
  EXPECT_EQ(chat_inbox::afterAction(one, QStringLiteral("read")).value(QStringLiteral("unread")).toInteger(), 0);
  EXPECT_FALSE(chat_inbox::afterAction(one, QStringLiteral("read")).value(QStringLiteral("marked_unread")).toBool());
  EXPECT_TRUE(chat_inbox::afterAction(one, QStringLiteral("mute")).value(QStringLiteral("muted")).toBool());
  EXPECT_EQ(chat_inbox::afterAction(one, QStringLiteral("leave")), one);

  const QCborMap zeroed = chat_inbox::allRead(reply);
  EXPECT_EQ(zeroed.value(QStringLiteral("unread_total")).toInteger(), 0);
  for (const QCborValue& c : zeroed.value(QStringLiteral("conversations")).toArray()) {
    EXPECT_EQ(c.toMap().value(QStringLiteral("unread")).toInteger(), 0);
    EXPECT_EQ(c.toMap().value(QStringLiteral("mentions")).toInteger(), 0);
  }
  // "marked_unread" waits for the reload.
  EXPECT_TRUE(zeroed.value(QStringLiteral("conversations")).toArray().at(2).toMap().value(QStringLiteral("marked_unread")).toBool());

  ASSERT_EQ(chat_inbox::shortcutRows().size(), 13);
  EXPECT_EQ(chat_inbox::keyLabel(chat_inbox::shortcutRows()[4].keys), QStringLiteral("Alt Shift ↑ ↓"));
}

class ChatInboxTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    LayoutEnvironment::instance()->setReducedMotion(true);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    // A direct chat beside the demo's self note and two groups.
    workspace::DemoConversation alice;
    alice.id = 20;
    alice.title = QStringLiteral("Alice");
    alice.members = {1, 2};
    alice.lastMessageAt = QStringLiteral("2026-01-04 10:00:00");
    alice.type = QStringLiteral("direct");
    alice.unread = 150;
    alice.mentions = 1;
    chat().putConversation(alice);
  }
  void TearDown() override {
    home = nullptr;
    window.reset();
    session.reset();
    LayoutEnvironment::instance()->setReducedMotion(false);
    SessionFixture::TearDown();
  }

  void open(QSize size = {1200, 800}, ChatDisplayMode mode = ChatDisplayMode::expanded) {
    session = makeSession();
    kivo::test::await(session->chatDisplay()->setMode(mode));
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* nav = new Navigator(window.get());
    nav->setGeometry(window->rect());
    HomeScreen::Params params;
    params.session = session.get();
    home = new HomeScreen(params);
    nav->push(new Route(Route::Kind::Page, home, QStringLiteral("home")));
    window->show();
    QApplication::setActiveWindow(window.get());
    home->state()->setPage(HomeState::ChatPage);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return page() && page()->model()->rowCount() >= 4; }, 3000));
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }
  ChatHomePage* page() const { return home ? home->findChild<ChatHomePage*>() : nullptr; }
  QListView* list() const { return page()->list(); }
  const ChatInboxRow* row(const QString& key) const {
    const int at = page()->model()->rowOf(key);
    return at < 0 ? nullptr : &page()->model()->row(at);
  }
  void click(const QString& key, Qt::MouseButton button = Qt::LeftButton) {
    const QRect r = page()->elementRect(key);
    ASSERT_FALSE(r.isEmpty()) << qPrintable(key);
    QTest::mouseClick(list()->viewport(), button, {}, r.center());
  }
  // Chooses `name` in the open popup menu with the mouse.
  void choose(const QString& name) {
    ASSERT_TRUE(kivo::test::spinUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 1000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* action = menu->findChild<QAction*>(name);
    ASSERT_TRUE(action) << qPrintable(name);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    settle();
  }
  QAction* popupAction(const QString& name) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? menu->findChild<QAction*>(name) : nullptr;
  }
  void clickButton(const QString& name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    ASSERT_TRUE(button && button->isVisible()) << qPrintable(name);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    settle();
  }
  // A dialog is up (closed ones go with the deferred deletes).
  bool modalShown() const {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window->findChild<KivoModal*>() != nullptr;
  }
  int posts(const QString& path) const { return int(server.journal("POST", path).size()); }
  const workspace::DemoConversation* demo(qint64 id) {
    for (const workspace::DemoConversation& c : chat().conversations())
      if (c.id == id) {
        found = c;
        return &found;
      }
    return nullptr;
  }
  bool idle() const { return page()->busy().isEmpty() && !session->inbox()->busy(); }

  std::unique_ptr<Session> session;
  std::unique_ptr<QWidget> window;
  HomeScreen* home = nullptr;
  workspace::DemoConversation found;
};

TEST_F(ChatInboxTest, ExpandedRowsShowBadgesAndTheRowMenuChangesAtOncePostingOnce) {
  open();
  ASSERT_EQ(page()->inboxPane()->width(), ChatHomePage::kWidePane);
  // Self note first, then the newest.
  EXPECT_EQ(ids(page()->visibleConversations()).first(), 5);
  const ChatInboxRow* alice = row(QStringLiteral("chat-inbox-20"));
  ASSERT_TRUE(alice);
  EXPECT_FALSE(page()->elementRect(QStringLiteral("chat-unread-20")).isEmpty());
  EXPECT_TRUE(page()->elementRect(QStringLiteral("chat-unread-16")).isEmpty());

  // Mute through the row menu: shown at once, one request even when chosen twice.
  click(QStringLiteral("chat-inbox-16"), Qt::RightButton);
  choose(QStringLiteral("chat-row-menu-mute"));
  EXPECT_TRUE(row(QStringLiteral("chat-inbox-16"))->muted);
  EXPECT_TRUE(page()->busy().contains(16));
  click(QStringLiteral("chat-inbox-16"), Qt::RightButton);
  EXPECT_EQ(popupAction(QStringLiteral("chat-row-menu-mute"))->text(), i18n::text(QStringLiteral("home.unmute")));
  choose(QStringLiteral("chat-row-menu-mute"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return idle(); }, 3000));
  settle();
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/conversations/16/mute")), 1);
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/chat/conversations/16/mute")).first().body.isEmpty());
  EXPECT_TRUE(demo(16)->muted);
  EXPECT_TRUE(row(QStringLiteral("chat-inbox-16"))->muted);

  // A refused action puts the row back and says why.
  server.script("POST", QStringLiteral("/api/v1/chat/conversations/20/favorite"), Reply::error(500, QStringLiteral("Broken.")));
  click(QStringLiteral("chat-inbox-20"), Qt::RightButton);
  choose(QStringLiteral("chat-row-menu-favorite"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return idle(); }, 3000));
  settle();
  EXPECT_FALSE(JsonValues::flag(row(QStringLiteral("chat-inbox-20"))->conversation, QStringLiteral("favorite")));
  EXPECT_FALSE(demo(20)->favorite);
  ASSERT_TRUE(MessageBar::current(home));

  // Marking read clears the badge.
  click(QStringLiteral("chat-inbox-20"), Qt::RightButton);
  choose(QStringLiteral("chat-row-menu-read"));
  EXPECT_TRUE(page()->elementRect(QStringLiteral("chat-unread-20")).isEmpty());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return idle(); }, 3000));
  EXPECT_EQ(demo(20)->unread, 0);
}

TEST_F(ChatInboxTest, LeavingTheOpenConversationAsksThenBringsBackTheWelcomePane) {
  open();
  click(QStringLiteral("chat-inbox-16"));
  settle();
  ASSERT_TRUE(home->state()->openChat());
  EXPECT_TRUE(row(QStringLiteral("chat-inbox-16"))->open);
  EXPECT_FALSE(qobject_cast<ChatWelcomePane*>(page()->pane()));

  click(QStringLiteral("chat-inbox-16"), Qt::RightButton);
  choose(QStringLiteral("chat-row-menu-leave"));
  // Cancelled: nothing is sent.
  clickButton(QStringLiteral("chat-confirm-cancel"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !modalShown(); }, 2000));
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/conversations/16/leave")), 0);

  click(QStringLiteral("chat-inbox-16"), Qt::RightButton);
  choose(QStringLiteral("chat-row-menu-leave"));
  clickButton(QStringLiteral("chat-confirm-ok"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return posts(QStringLiteral("/api/v1/chat/conversations/16/leave")) == 1 && idle(); }, 3000));
  settle();
  EXPECT_FALSE(row(QStringLiteral("chat-inbox-16")));
  EXPECT_FALSE(home->state()->openChat());
  EXPECT_TRUE(qobject_cast<ChatWelcomePane*>(page()->pane()));
}

TEST_F(ChatInboxTest, MarkAllReadConfirmsWithTheCountAndPostsAnEmptyObject) {
  open();
  QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("chat-inbox-more")), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([] { return QApplication::activePopupWidget(); }, 1000));
  EXPECT_TRUE(popupAction(QStringLiteral("chat-inbox-menu-keys")));
  choose(QStringLiteral("chat-inbox-menu-read"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return window->findChild<KivoModal*>(); }, 2000));
  auto* body = window->findChild<QWidget*>(QStringLiteral("chat-confirm-body"));
  ASSERT_TRUE(body);
  EXPECT_TRUE(qobject_cast<QLabel*>(body)->text().contains(QStringLiteral("2"))) << "General and Alice are unread";
  clickButton(QStringLiteral("chat-confirm-ok"));
  // The zeroes show before the server answers.
  EXPECT_TRUE(page()->elementRect(QStringLiteral("chat-unread-20")).isEmpty());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return posts(QStringLiteral("/api/v1/chat/read-all")) == 1 && idle(); }, 3000));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/read-all")).first().body, QByteArray("{}"));
  EXPECT_EQ(demo(12)->unread, 0);
  settle();

  // Nothing unread: the entry is disabled and the call asks nothing.
  QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("chat-inbox-more")), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([] { return QApplication::activePopupWidget(); }, 1000));
  EXPECT_FALSE(popupAction(QStringLiteral("chat-inbox-menu-read"))->isEnabled());
  QApplication::activePopupWidget()->close();
  settle();
  ASSERT_FALSE(modalShown());
  kivo::test::await(page()->markAllRead());
  EXPECT_FALSE(modalShown());
}

TEST_F(ChatInboxTest, SearchFieldFiltersTabsAndEscape) {
  open();
  KivoInput* search = page()->searchField();
  QWidget* editor = search->focus();
  QTest::mouseClick(editor, Qt::LeftButton);
  QTest::keyClicks(editor, QStringLiteral("   "));
  settle();
  // Blanks: the clear button shows, the query stays empty, the list stays.
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("chat-search-clear"))->isVisible());
  EXPECT_FALSE(home->state()->chatSearch()->active());
  EXPECT_TRUE(list()->isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(editor, &escape);
  settle();
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("chat-search-clear"))->isVisible());

  QTest::keyClicks(editor, QStringLiteral("gen"));
  settle();
  EXPECT_TRUE(home->state()->chatSearch()->active());
  EXPECT_FALSE(list()->isVisible());
  EXPECT_TRUE(page()->searchResults()->isVisible());
  QTest::keyClick(editor, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(home->state()->chatSearch()->active());
  EXPECT_TRUE(list()->isVisible());

  // The groups tab lists only groups; favourites has none here.
  auto* tabs = window->findChild<KivoTabs*>(QStringLiteral("chat-filter-tabs"));
  ASSERT_TRUE(tabs);
  QTest::mouseClick(tabs->itemFor(3), Qt::LeftButton);
  settle();
  EXPECT_EQ(ids(page()->visibleConversations()), (QList<qint64>{16, 12}));
  QTest::mouseClick(tabs->itemFor(2), Qt::LeftButton);
  settle();
  EXPECT_FALSE(list()->isVisible());
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("chat-inbox-empty"))->isVisible());
}

TEST_F(ChatInboxTest, CompactSectionsChipsCatchUpAndTheTip) {
  open({1000, 800}, ChatDisplayMode::compact);
  EXPECT_EQ(page()->inboxPane()->width(), ChatHomePage::kPane);
  ASSERT_TRUE(page()->compact());
  // Favourites (the self note), groups, direct chats.
  EXPECT_EQ(page()->model()->row(0).key, "compact-section-favourites");
  EXPECT_TRUE(row(QStringLiteral("compact-inbox-5")));
  EXPECT_FALSE(page()->elementRect(QStringLiteral("compact-inbox-mentions-20")).isEmpty());
  click(QStringLiteral("compact-section-channels"));
  settle();
  EXPECT_FALSE(row(QStringLiteral("compact-inbox-12")));
  EXPECT_TRUE(row(QStringLiteral("compact-section-channels"))->collapsed);
  click(QStringLiteral("compact-section-channels"));
  settle();
  EXPECT_TRUE(row(QStringLiteral("compact-inbox-12")));

  // The quiet count of unread conversations, and a chip opening its catch-up view.
  auto* count = window->findChild<QWidget*>(QStringLiteral("shortcut-count-unreads"));
  ASSERT_TRUE(count && count->isVisible());
  EXPECT_EQ(qobject_cast<QLabel*>(count)->text(), "2");
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("shortcut-badge-activity"))->isVisible());
  clickButton(QStringLiteral("chat-shortcut-threads"));
  ASSERT_TRUE(page()->pane());
  EXPECT_EQ(page()->pane()->objectName(), "chat-catchup-threads");
  EXPECT_TRUE(window->findChild<ChatShortcutChip*>(QStringLiteral("chat-shortcut-threads"))->params().active);
  // Opening a conversation takes its place.
  click(QStringLiteral("compact-inbox-20"));
  settle();
  EXPECT_FALSE(page()->catchUp());

  // The tip: dismissed at once and remembered.
  ASSERT_TRUE(kivo::test::spinUntil([&] { return window->findChild<QWidget*>(QStringLiteral("chat-settings-tip")); }, 2000));
  settle();
  clickButton(QStringLiteral("chat-settings-tip-dismiss"));
  EXPECT_FALSE(home->state()->chatTip());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return store->has(QStringLiteral("kivo-chat-settings-tip")); }, 2000));
  EXPECT_EQ(store->text(QStringLiteral("kivo-chat-settings-tip")), QStringLiteral("seen"));
}

// The sheet is the shell's key dialog (420 wide, keys in a 130 column) with the chat's lines.
TEST_F(ChatInboxTest, TheKeySheetListsThirteenLinesInTheShellsKeyDialog) {
  open();
  page()->showShortcuts();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return window->findChild<keyboard_help::KeyboardHelpList*>(); }, 2000));
  settle();
  auto* sheet = window->findChild<keyboard_help::KeyboardHelpList*>();
  EXPECT_EQ(sheet->width(), keyboard_help::kDialogWidth);
  const QList<QLabel*> keys = sheet->findChildren<QLabel*>(QStringLiteral("keyboard-help-keys"));
  ASSERT_EQ(keys.size(), 13);
  EXPECT_EQ(keys.first()->text(), "Ctrl K");
  EXPECT_EQ(keys.last()->text(), "Alt 1–9");
  EXPECT_EQ(keys.first()->width(), keyboard_help::kKeyColumn);
  EXPECT_EQ(sheet->findChildren<QLabel*>(QStringLiteral("keyboard-help-description")).first()->text(),
            i18n::text(QStringLiteral("keys.chat.search")));
  clickButton(QStringLiteral("keyboard-help-close"));
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !modalShown(); }, 2000));
}

// Screenshots for a person to look at: only when KIVO_INBOX_SHOTS names a folder.
TEST_F(ChatInboxTest, Screenshots) {
  const QString folder = qEnvironmentVariable("KIVO_INBOX_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "KIVO_INBOX_SHOTS is not set";
  workspace::DemoConversation bob;
  bob.id = 21;
  bob.title = QStringLiteral("Bob Martin");
  bob.members = {1, 2};
  bob.lastMessageAt = QStringLiteral("2026-01-04 12:00:00");
  bob.type = QStringLiteral("direct");
  bob.topic = QStringLiteral("Can you send me the quarterly figures before the meeting?");
  bob.markedUnread = true;
  bob.muted = true;
  chat().putConversation(bob);
  for (const qreal scale : {1.0, 1.5}) {
    for (const ChatDisplayMode mode : {ChatDisplayMode::expanded, ChatDisplayMode::compact}) {
      LayoutEnvironment::instance()->setTextScale(scale);
      open({1200, 760}, mode);
      click(page()->compact() ? QStringLiteral("compact-inbox-20") : QStringLiteral("chat-inbox-20"));
      ASSERT_TRUE(kivo::test::spinUntil([&] { return window->findChild<QWidget*>(QStringLiteral("chat-settings-tip")); }, 2000));
      settle();
      const QString name = QStringLiteral("%1/inbox-%2-%3.png")
                               .arg(folder, mode == ChatDisplayMode::compact ? QStringLiteral("compact") : QStringLiteral("expanded"),
                                    QString::number(scale));
      EXPECT_TRUE(window->grab().save(name)) << qPrintable(name);
      window.reset();
      home = nullptr;
      session.reset();
    }
    open({480, 800}, ChatDisplayMode::expanded);
    settle();
    EXPECT_TRUE(window->grab().save(QStringLiteral("%1/inbox-page-%2.png").arg(folder, QString::number(scale))));
    window.reset();
    home = nullptr;
    session.reset();
    open({1200, 760}, ChatDisplayMode::expanded);
    page()->showShortcuts();
    ASSERT_TRUE(kivo::test::spinUntil([&] { return window->findChild<keyboard_help::KeyboardHelpList*>(); }, 2000));
    settle();
    EXPECT_TRUE(window->grab().save(QStringLiteral("%1/inbox-keys-%2.png").arg(folder, QString::number(scale))));
    clickButton(QStringLiteral("keyboard-help-close"));
    window.reset();
    home = nullptr;
    session.reset();
  }
  LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::ui
