// Docked windows: the row geometry, the controller's rules (ten windows per
// account, identity by kind, id and source, one maximised window, accounts
// that go), and the layer driven with real mouse and key events: headers
// and their buttons, title gestures, the unread badge, Escape and the focus
// around maximising, the "+N" menu, the background taken out of the
// foreground, pointer events passing through beside the windows, and one
// row per account with only the active one shown.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/refresh/resource.h"
#include "support/test_support.h"
#include "ui/docked/docked_panel.h"
#include "ui/docked/docked_row.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/docked/docked_windows_layer.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/popover_list.h"
#include "ui/root/root_layers.h"
#include "workspace/demo_chat.h"

namespace kivo::ui {
namespace {

QCborMap conversation(qint64 id, const QString& title = {}) {
  QCborMap c;
  c.insert(QStringLiteral("id"), id);
  c.insert(QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Chat %1").arg(id) : title);
  c.insert(QStringLiteral("type"), QStringLiteral("channel"));
  return c;
}

DockedWindowRef rowWindow(DockedKind kind, bool collapsed = false, bool maximized = false) {
  auto w = std::make_shared<DockedWindow>();
  w->kind = kind;
  w->collapsed = collapsed;
  w->maximized = maximized;
  return w;
}

void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(DockedRowTest, VisibleWindowsWidthsAndOverflow) {
  struct Case {
    int width;
    int windows;
    int visible;
    int each;
    int overflow;
  };
  for (const Case& c : std::initializer_list<Case>{{1000, 4, 3, 288, 1},
                                                   {1280, 3, 3, 360, 0},
                                                   {300, 2, 1, 196, 1},
                                                   {300, 1, 1, 268, 0},
                                                   {1000, 0, 0, 0, 0},
                                                   {2000, 10, 7, 257, 3},
                                                   {600, 3, 2, 240, 1}}) {
    QList<DockedWindowRef> windows;
    for (int i = 0; i < c.windows; ++i) windows.append(rowWindow(DockedKind::chat));
    const docked_row::Placement p = docked_row::place(windows, {c.width, 900});
    EXPECT_EQ(p.visible.size(), c.visible) << c.width << " " << c.windows;
    EXPECT_EQ(p.overflow.size(), c.overflow) << c.width << " " << c.windows;
    if (c.visible > 0) {
      EXPECT_EQ(p.width, c.each) << c.width << " " << c.windows;
    }
    EXPECT_EQ(p.overflowButton.isEmpty(), c.overflow == 0);
    // The newest windows are the visible ones.
    if (c.windows > 0) {
      EXPECT_EQ(p.visible.last(), windows.last());
    }
  }
}

TEST(DockedRowTest, PositionsHeightsAndTheMaximisedWindow) {
  QList<DockedWindowRef> windows = {rowWindow(DockedKind::chat), rowWindow(DockedKind::chat, true),
                                    rowWindow(DockedKind::document)};
  docked_row::Placement p = docked_row::place(windows, {1280, 800});
  ASSERT_EQ(p.rects.size(), 3);
  // The oldest visible window stands rightmost; new ones appear on the left.
  EXPECT_EQ(p.rects[0], QRect(1280 - 16 - 360, 800 - 16 - 430, 360, 430));
  EXPECT_EQ(p.rects[1], QRect(1280 - 392 - 360, 800 - 16 - 36, 360, 36));
  EXPECT_EQ(p.rects[2], QRect(1280 - 768 - 360, 800 - 16 - 232, 360, 232));
  // A low area caps the heights at H - 32.
  EXPECT_EQ(docked_row::place(windows, {1280, 461}).rects[0].height(), 429);
  EXPECT_EQ(docked_row::place(windows, {1280, 462}).rects[0].height(), 430);
  EXPECT_EQ(docked_row::place(windows, {1280, 20}).rects[0].height(), 0);

  // The overflow button stands just left of the row.
  QList<DockedWindowRef> four;
  for (int i = 0; i < 4; ++i) four.append(rowWindow(DockedKind::chat));
  p = docked_row::place(four, {1000, 800});
  EXPECT_EQ(p.overflowButton, QRect(1000 - (3 * (288 + 16) + 16) - 56, 800 - 16 - 36, 56, 36));

  // With the only window maximised nothing stands in the row.
  const QList<DockedWindowRef> one = {rowWindow(DockedKind::document, false, true)};
  p = docked_row::place(one, {1000, 800});
  EXPECT_EQ(p.maximized, one[0]);
  EXPECT_TRUE(p.visible.isEmpty());
  EXPECT_TRUE(p.overflowButton.isEmpty());
}

class DockedWindowsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    session = makeSession();
  }
  void TearDown() override { settle(); }
  QWidget* document(const QString& name) {
    auto* page = new QLineEdit;
    page->setObjectName(name);
    return page;
  }
  std::unique_ptr<Session> session;
};

TEST_F(DockedWindowsTest, ControllerKeepsTenWindowsAndIdentifiesThemByKindIdAndSource) {
  DockedWindowsController c;
  int changes = 0;
  QObject::connect(&c, &DockedWindowsController::changed, [&] { ++changes; });
  Session* s = session.get();
  EXPECT_EQ(c.find(s, DockedKind::chat, 1), nullptr);
  EXPECT_TRUE(c.accounts().isEmpty()) << "find makes no record";
  for (int i = 1; i <= 11; ++i) c.openChat(s, conversation(i));
  DockedAccount& account = c.account(s);
  ASSERT_EQ(account.windows.size(), 10);
  EXPECT_EQ(account.windows.first()->id, 2) << "the eleventh window drops the oldest";
  EXPECT_EQ(changes, 11);

  // A document with the same id but another source is another window.
  auto doc = c.openDocument([this] { return document("doc"); }, 3, std::nullopt, s, "files", "Plan.pdf");
  auto mailDoc = c.openDocument([this] { return document("mail-doc"); }, 3, QString("From mail"), s, "mail:2",
                                "Plan.pdf");
  EXPECT_NE(doc, mailDoc);
  EXPECT_FALSE(doc->maximized);
  EXPECT_TRUE(mailDoc->maximized);
  // Opening it again maximises it; the notice changes only when one is given.
  EXPECT_EQ(c.openDocument({}, 3, std::nullopt, s, "mail:2", "x"), mailDoc);
  EXPECT_EQ(mailDoc->notice, QString("From mail"));
  EXPECT_EQ(c.openDocument({}, 3, QString("Newer"), s, "files", "x"), doc);
  EXPECT_EQ(doc->notice, QString("Newer"));
  EXPECT_TRUE(doc->maximized);
  EXPECT_FALSE(mailDoc->maximized) << "one maximised window per account";
  EXPECT_FALSE(c.focusDocument(s, 99, std::nullopt));
  EXPECT_TRUE(c.focusDocument(s, 3, std::nullopt, "mail:2"));
  EXPECT_TRUE(mailDoc->maximized);

  // A docked chat opened again is un-maximised and takes the collapsed flag
  // without moving.
  DockedWindowRef five = c.find(s, DockedKind::chat, 5);
  ASSERT_NE(five, nullptr);
  const qsizetype place = account.windows.indexOf(five);
  c.maximize(s, five);
  EXPECT_TRUE(five->maximized);
  c.toggleCollapsed(c.find(s, DockedKind::chat, 6));
  c.maximize(s, c.find(s, DockedKind::chat, 7));
  EXPECT_FALSE(five->maximized);
  EXPECT_TRUE(c.find(s, DockedKind::chat, 6)->collapsed) << "others keep their collapsed flags";
  c.maximize(s, five);
  EXPECT_EQ(c.openChat(s, conversation(5), true), five);
  EXPECT_FALSE(five->maximized);
  EXPECT_TRUE(five->collapsed);
  EXPECT_EQ(account.windows.indexOf(five), place);

  // Bringing forward makes it the newest; a closed window changes nothing more.
  c.bringForward(s, five);
  EXPECT_EQ(account.windows.last(), five);
  EXPECT_FALSE(five->collapsed);
  c.close(s, five);
  EXPECT_FALSE(account.windows.contains(five));
  const int before = changes;
  const int focus = five->focusCount;
  c.maximize(s, five);
  c.bringForward(s, five);
  c.close(s, five);
  EXPECT_EQ(changes, before);
  EXPECT_EQ(five->focusCount, focus);
  c.toggleCollapsed(five);
  EXPECT_TRUE(five->collapsed) << "only the detached record changes";
  EXPECT_EQ(changes, before + 1);

  // Accounts that leave the registry (or whose session closed) go with their windows.
  auto other = makeSession();
  c.openChat(other.get(), conversation(1));
  c.syncAccounts({s, other.get()}, other.get());
  EXPECT_EQ(c.accounts().size(), 2);
  EXPECT_EQ(c.activeSession(), other.get());
  kivo::test::await(other->close());
  c.syncAccounts({s, other.get()}, s);
  EXPECT_EQ(c.accounts().size(), 1);
  c.syncAccounts({}, nullptr);
  EXPECT_TRUE(c.accounts().isEmpty());
  c.openChat(s, conversation(1));
  EXPECT_EQ(c.account(s).windows.size(), 1) << "signing in again starts with no windows";
}

class DockedLayerTest : public DockedWindowsTest {
 protected:
  void SetUp() override {
    DockedWindowsTest::SetUp();
    window.resize(1280, 800);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    background = new DockedBackground;
    column->addWidget(background);
    content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    field = new QLineEdit(content);
    field->setObjectName("app-field");
    contentColumn->addWidget(field);
    contentColumn->addStretch(1);
    background->setChild(content);
    background->setController(&controller);
    layer = new DockedWindowsLayer(&controller, &window);
    controller.syncAccounts({session.get()}, session.get());
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
  }
  void TearDown() override {
    controller.dispose();
    DockedWindowsTest::TearDown();
  }
  AccountWindows* rows() const { return layer->windowsOf(session.get()); }
  DockedPanel* panel(const DockedWindowRef& w) const { return rows()->panelOf(w); }
  template <class T = QWidget>
  T* key(const QString& name) const {
    return window.findChild<T*>(name);
  }
  void click(QWidget* w, QPoint at = {}) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    settle();
  }

  DockedWindowsController controller;
  QWidget window;
  DockedBackground* background = nullptr;
  QWidget* content = nullptr;
  QLineEdit* field = nullptr;
  DockedWindowsLayer* layer = nullptr;
};

TEST_F(DockedLayerTest, ChatHeadersCollapseOpenInChatAndClose) {
  QList<QCborMap> openedInChat;
  controller.account(session.get()).onOpenChat = [&](const QCborMap& c) { openedInChat << c; };
  DockedWindowRef general = controller.openChat(session.get(), conversation(12, "General"));
  settle();
  DockedPanel* p = panel(general);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->geometry(), QRect(1280 - 16 - 360, 800 - 16 - 430, 360, 430));
  EXPECT_EQ(p->header()->height(), 36);
  EXPECT_NE(key("docked-chat-avatar-12"), nullptr);
  EXPECT_EQ(p->titleLabel()->fullText(), "General");
  EXPECT_EQ(key<KitIconButton>("mini-chat-minimize-12")->toolTip(), "Minimise");

  // Pointer events pass through beside the window.
  EXPECT_TRUE(layer->isVisible());
  EXPECT_FALSE(layer->mask().contains(QPoint(100, 100)));
  EXPECT_TRUE(layer->mask().contains(p->geometry().center()));
  EXPECT_EQ(window.childAt(QPoint(100, 30)), field);

  click(key("mini-chat-minimize-12"));
  EXPECT_TRUE(general->collapsed);
  EXPECT_EQ(p->height(), 36);
  EXPECT_FALSE(p->content()->isVisible()) << "kept offstage";
  EXPECT_EQ(key<KitIconButton>("mini-chat-minimize-12")->toolTip(), "Expand");
  // A click on a collapsed chat's title expands it; a double click collapses it.
  click(p->titleLabel());
  EXPECT_FALSE(general->collapsed);
  QTest::mouseDClick(p->titleLabel(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(general->collapsed);

  click(key("mini-chat-expand-12"));
  EXPECT_TRUE(controller.account(session.get()).windows.isEmpty());
  ASSERT_EQ(openedInChat.size(), 1);
  EXPECT_EQ(JsonValues::number(openedInChat[0], "id"), 12);
  EXPECT_FALSE(layer->isVisible()) << "nothing drawn: nothing in the way";

  // Without an opener the window still closes.
  controller.account(session.get()).onOpenChat = {};
  controller.openChat(session.get(), conversation(16));
  settle();
  click(key("mini-chat-expand-16"));
  EXPECT_TRUE(controller.account(session.get()).windows.isEmpty());
  controller.openChat(session.get(), conversation(16));
  settle();
  click(key("docked-close-16"));
  EXPECT_TRUE(controller.account(session.get()).windows.isEmpty());
}

TEST_F(DockedLayerTest, UnreadBadgeComesFromTheInbox) {
  workspace::DemoConversation general = chat().conversations()[1];
  ASSERT_EQ(general.id, 12);
  general.unread = 120;
  chat().putConversation(general);
  Resource* inbox = session->inbox();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return inbox->data().has_value(); }));
  DockedWindowRef w = controller.openChat(session.get(), conversation(12));
  settle();
  ASSERT_TRUE(panel(w)->badge()->isVisible());
  EXPECT_EQ(panel(w)->badge()->fullText(), "99+");
  EXPECT_EQ(panel(w)->unreadCount(), 120);
  controller.maximize(session.get(), w);
  settle();
  EXPECT_FALSE(panel(w)->badge()->isVisible()) << "not on a maximised window";
}

TEST_F(DockedLayerTest, MaximisingCoversTheWorkspaceAndEscapeGivesTheFocusBack) {
  DockedWindowRef older = controller.openChat(session.get(), conversation(12));
  field->setFocus();
  settle();
  ASSERT_TRUE(field->hasFocus());
  DockedWindowRef doc = controller.openDocument([this] { return document("doc-editor"); }, 40,
                                                QString("Opened from the library"), session.get(), "files", "Plan");
  settle();
  DockedPanel* p = panel(doc);
  EXPECT_EQ(p->geometry(), QRect(0, 0, 1280, 800));
  EXPECT_EQ(p->header()->height(), 32);
  EXPECT_TRUE(p->noticeLabel()->isVisible());
  EXPECT_FALSE(panel(older)->isVisible()) << "the others are offstage";
  EXPECT_TRUE(background->covered());
  EXPECT_FALSE(background->foreground()->isForeground());
  EXPECT_FALSE(app_navigation::appPageVisible(field));
  EXPECT_FALSE(field->isEnabled()) << "the content is out of the focus chain";
  EXPECT_TRUE(key("doc-editor")->hasFocus()) << "the maximised window takes the focus";

  QTest::keyClick(key("doc-editor"), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(doc->maximized);
  EXPECT_TRUE(field->hasFocus()) << "back where it was";
  EXPECT_TRUE(background->foreground()->isForeground());
  // In the row a document shows only its header; its content stays laid out
  // at the maximised size.
  EXPECT_EQ(p->height(), 232);
  EXPECT_FALSE(p->content()->isVisible());
  EXPECT_EQ(p->scope()->size(), QSize(1280, 800 - 32));

  // A double click on a document's title maximises it; the button minimises.
  QTest::mouseDClick(p->titleLabel(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(doc->maximized);
  EXPECT_EQ(key<KitIconButton>("docked-maximize-40")->toolTip(), "Minimise");
  click(key("docked-maximize-40"));
  EXPECT_FALSE(doc->maximized);
}

TEST_F(DockedLayerTest, OverflowMenuBringsAWindowForward) {
  window.resize(1000, 800);
  settle();
  QList<DockedWindowRef> opened;
  for (qint64 id : {1, 2, 3, 4}) opened << controller.openChat(session.get(), conversation(id));
  settle();
  auto* more = key<DockOverflow>("docked-overflow");
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->isVisible());
  EXPECT_EQ(more->count(), 1);
  EXPECT_EQ(more->toolTip(), "1 more windows");
  EXPECT_FALSE(panel(opened[0])->isVisible());
  EXPECT_EQ(panel(opened[1])->width(), 288);
  click(more);
  ASSERT_TRUE(more->isMenuOpen());
  KivoPopoverList* list = more->popover();
  const QRect row = list->rowRect(list->indexOfKey("docked-overflow-1"));
  QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, row.center());
  settle();
  EXPECT_EQ(controller.account(session.get()).windows.last(), opened[0]);
  EXPECT_TRUE(panel(opened[0])->isVisible());
  EXPECT_FALSE(panel(opened[1])->isVisible()) << "the oldest visible one moved behind the button";
}

TEST_F(DockedLayerTest, OnlyTheActiveAccountsRowShowsAndHiddenRowsKeepTheirWindows) {
  auto second = makeSession();
  DockedWindowRef mine = controller.openChat(session.get(), conversation(12));
  DockedWindowRef theirs = controller.openChat(second.get(), conversation(12));
  controller.syncAccounts({session.get(), second.get()}, session.get());
  settle();
  QWidget* theirContent = layer->windowsOf(second.get())->panelOf(theirs)->content();
  EXPECT_TRUE(panel(mine)->isVisible());
  EXPECT_FALSE(layer->entryOf(second.get())->isVisible());
  controller.syncAccounts({session.get(), second.get()}, second.get());
  settle();
  EXPECT_FALSE(layer->entryOf(session.get())->isVisible());
  EXPECT_TRUE(layer->windowsOf(second.get())->panelOf(theirs)->isVisible());
  EXPECT_EQ(layer->windowsOf(second.get())->panelOf(theirs)->content(), theirContent) << "content kept alive";
  // A maximised window of a hidden account leaves the content in front.
  controller.maximize(session.get(), mine);
  settle();
  EXPECT_FALSE(background->covered());
  // The second account leaves: its row goes.
  controller.syncAccounts({session.get()}, session.get());
  settle();
  EXPECT_EQ(layer->entryOf(second.get()), nullptr);
  EXPECT_TRUE(background->covered());
}

}  // namespace
}  // namespace kivo::ui
