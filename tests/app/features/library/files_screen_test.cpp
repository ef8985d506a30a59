// The library screen against the test workspace, driven with real mouse and
// key events: the first load, empty states, the key table of the list,
// clicks with and without modifiers, the search debounce, paging on scroll,
// writes that lock the list, the reload after finished uploads and the back
// request.
#include "features/library/files_screen.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "app/core/session/session_test_support.h"
#include "app/features/screen_host.h"
#include "core/library/files_controller.h"
#include "features/library/files_item_delegate.h"
#include "features/library/files_list_model.h"
#include "features/library/files_list_view.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/text_field.h"
#include "ui/shell/keyboard_help.h"
#include "ui/theme/theme.h"
#include "workspace/demo_library.h"

namespace kivo::files_screen_test {
namespace {

using library::FilesScreen;
using test::await;
using workspace::Reply;

class FilesScreenTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {1200, 800});
    host = frame.host;
    nav = frame.nav;
  }
  void TearDown() override {
    delete screen.data();
    settle();
    if (session) await(session->close());
    SessionFixture::TearDown();
  }

  FilesScreen* open(library::FilesActions actions = {}, std::function<QStringList()> finished = {}) {
    FilesScreen::Params params;
    params.session = session.get();
    params.actions = std::move(actions);
    params.finishedUploads = std::move(finished);
    params.clock = &clock;
    screen = new FilesScreen(std::move(params));
    nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("files")));
    idle();
    return screen;
  }
  FilesController* files() { return screen->controller(); }
  void idle() {
    EXPECT_TRUE(test::spinUntil(
        [this] { return !files()->loading() && !files()->loadingMore() && !files()->busy(); }));
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  library::FilesListView* view() { return screen->listView(); }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key(k), m);
    settle();
  }
  // Clicks the item's row (its name area), with modifiers.
  void click(const QString& itemKey, Qt::KeyboardModifiers m = Qt::NoModifier) {
    view()->scrollTo(screen->listModel()->index(screen->listModel()->rowOfKey(itemKey)));
    settle();
    const QRect r = view()->itemRect(itemKey);
    ASSERT_FALSE(r.isEmpty()) << qPrintable(itemKey);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, m, QPoint(r.left() + 120, r.center().y()));
    settle();
  }
  QSet<QString> selection() { return files()->selection(); }
  // A shown control of the selection bar (replaced ones linger hidden until deleted).
  QWidget* barControl(const char* name) {
    for (QWidget* w : screen->selectionBar()->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QPointer<FilesScreen> screen;
};

TEST_F(FilesScreenTest, OpensOnTheMineRootWithTheBusyBarUntilTheFirstReply) {
  server.script(
      "GET", "/api/v1/files",
      Reply::json(QJsonObject{{"folders", QJsonArray{}}, {"documents", QJsonArray{}}}).withDelay(300));
  FilesScreen::Params params;
  params.session = session.get();
  params.clock = &clock;
  screen = new FilesScreen(std::move(params));
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("files")));
  settle();
  EXPECT_EQ(files()->scope(), "mine");
  EXPECT_TRUE(files()->loading());
  EXPECT_NE(screen->findChild<QWidget*>("files-busy-bar"), nullptr);
  EXPECT_TRUE(view()->isRowHidden(screen->listModel()->emptyRow()));  // no empty state while loading
  idle();
  EXPECT_EQ(screen->findChild<QWidget*>("files-busy-bar"), nullptr);
  EXPECT_FALSE(view()->isRowHidden(screen->listModel()->emptyRow()));
  EXPECT_EQ(screen->emptyState()->property("files-title-key"), "files.empty.none");
  EXPECT_EQ(screen->emptyState()->property("files-message-key"), "files.empty.createHint");

  // The demo root: folders first, the count line under the list.
  screen->navigate("mine");
  idle();
  EXPECT_EQ(screen->listModel()->items().first().key(), "folders:2");
  EXPECT_EQ(screen->countLine()->text(), "7 items");
  EXPECT_TRUE(view()->isRowHidden(screen->listModel()->emptyRow()));
}

TEST_F(FilesScreenTest, EmptyStatesSayWhy) {
  open();
  struct Case {
    std::function<void()> go;
    QString title;
    QString message;
  };
  const QList<Case> cases{
      {[&] { screen->navigate("shared", 6); }, "", ""},  // has items: no empty state
      {[&] { screen->navigate("starred"); }, "", ""},
      {[&] {
         screen->navigate("mine");
         idle();
         screen->toggleSearch();
         settle();
         screen->setSearchText("zzz-nothing");
         clock.advance(std::chrono::milliseconds(300));
       },
       "files.empty.noMatches", "files.empty.createHint"},
      {[&] {
         workspace::DemoLibrary::of(server)->find(false, 18)->sharedWith.clear();
         workspace::DemoLibrary::of(server)->find(true, 6)->sharedWith.clear();
         screen->navigate("shared");
       },
       "files.empty.none", "files.empty.accessHint"},
      {[&] {
         server.script("GET", "/api/v1/files/recycle", Reply::error(500, "Bin unavailable."));
         screen->navigate("recycle");
       },
       "files.empty.unavailable", "files.empty.unavailableHint"},
  };
  for (const Case& tc : cases) {
    tc.go();
    idle();
    if (tc.title.isEmpty()) {
      EXPECT_TRUE(view()->isRowHidden(screen->listModel()->emptyRow())) << qPrintable(files()->scope());
      continue;
    }
    EXPECT_FALSE(view()->isRowHidden(screen->listModel()->emptyRow()));
    EXPECT_EQ(screen->emptyState()->property("files-title-key"), tc.title);
    EXPECT_EQ(screen->emptyState()->property("files-message-key"), tc.message);
  }
  EXPECT_TRUE(screen->notice()->isVisible());
  EXPECT_EQ(screen->notice()->shownText(), "Bin unavailable.");
}

TEST_F(FilesScreenTest, TheCursorMovesWithoutSelectingAndShiftExtendsFromTheAnchor) {
  open();
  const QStringList keys{"folders:2", "folders:1", "folders:3", "files:3", "files:4", "files:2", "files:1"};
  QStringList listed;
  for (const LibraryItem& i : screen->listModel()->items()) listed << i.key();
  ASSERT_EQ(listed, keys);

  key(Qt::Key_Down);
  EXPECT_EQ(screen->cursor(), keys[0]);
  EXPECT_TRUE(selection().isEmpty());
  EXPECT_TRUE(screen->cursorOutlined(keys[0]));
  key(Qt::Key_End);
  EXPECT_EQ(screen->cursor(), keys[6]);
  key(Qt::Key_J);
  EXPECT_EQ(screen->cursor(), keys[6]);  // no wrap-around
  key(Qt::Key_Home);
  key(Qt::Key_K);
  EXPECT_EQ(screen->cursor(), keys[0]);
  EXPECT_TRUE(selection().isEmpty());

  // Shift+Down twice from a fresh cursor, then back past the anchor.
  screen->navigate("mine");
  idle();
  EXPECT_EQ(screen->cursor(), std::nullopt);
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selection(), QSet<QString>{keys[0]});
  EXPECT_EQ(screen->anchor(), keys[0]);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Down, Qt::ShiftModifier);  // anchor keys[2] (set by the plain moves), cursor keys[3]
  EXPECT_EQ(selection(), (QSet<QString>{keys[2], keys[3]}));
  key(Qt::Key_Up, Qt::ShiftModifier);
  key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(selection(), (QSet<QString>{keys[1], keys[2]}));
  EXPECT_EQ(screen->cursor(), keys[1]);

  // Space toggles the cursor's item; Escape clears and anchors at the cursor.
  key(Qt::Key_Space);
  EXPECT_EQ(selection(), QSet<QString>{keys[2]});
  key(Qt::Key_Escape);
  EXPECT_TRUE(selection().isEmpty());
  EXPECT_EQ(screen->anchor(), keys[1]);
}

TEST_F(FilesScreenTest, KeysActOnTheTargetsOrFallThrough) {
  QList<QStringList> starred, deleted, purged, renamed;
  library::FilesActions actions;
  const auto record = [](QList<QStringList>* log) {
    return [log](QList<LibraryItem> items) -> QCoro::Task<> {
      QStringList keys;
      for (const LibraryItem& i : items) keys << i.key();
      log->append(keys);
      return [](QList<LibraryItem>) -> QCoro::Task<> { co_return; }(items);
    };
  };
  actions.starItems = record(&starred);
  actions.deleteItems = record(&deleted);
  actions.purgeItems = record(&purged);
  actions.rename = [&renamed](LibraryItem item) -> QCoro::Task<> {
    renamed.append({item.key()});
    return [](LibraryItem) -> QCoro::Task<> { co_return; }(item);
  };
  open(actions);

  const auto handled = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, m);
    const bool taken = screen->listKey(&press);
    settle();
    return taken;
  };
  // Nothing to act on without cursor or selection.
  EXPECT_FALSE(handled(Qt::Key_S));
  EXPECT_FALSE(handled(Qt::Key_Delete));
  EXPECT_FALSE(handled(Qt::Key_Backspace));                       // at the root
  EXPECT_FALSE(handled(Qt::Key_F, Qt::ControlModifier));          // the shell's find
  EXPECT_FALSE(handled(Qt::Key_Backspace, Qt::ControlModifier));  // the shell's recycle

  key(Qt::Key_Down);  // cursor on folders:2
  EXPECT_TRUE(handled(Qt::Key_S));
  EXPECT_TRUE(handled(Qt::Key_F2));
  EXPECT_TRUE(handled(Qt::Key_Delete));
  EXPECT_EQ(starred, (QList<QStringList>{{"folders:2"}}));
  EXPECT_EQ(renamed, (QList<QStringList>{{"folders:2"}}));
  EXPECT_EQ(deleted, (QList<QStringList>{{"folders:2"}}));

  // Two targets: F2 falls through, Enter opens nothing.
  files()->selectOnly({"files:3", "files:4"});
  EXPECT_FALSE(handled(Qt::Key_F2));
  EXPECT_FALSE(handled(Qt::Key_Return));
  EXPECT_EQ(files()->folder(), std::nullopt);
  // One of them cannot be managed: Delete does nothing.
  files()->selectOnly({"files:3", "files:18"});  // files:18 is not listed: ignored
  EXPECT_TRUE(handled(Qt::Key_Delete));
  EXPECT_EQ(deleted.last(), QStringList{"files:3"});

  // Enter opens the cursor's folder; Backspace inside it goes up.
  files()->selectOnly({});
  EXPECT_TRUE(handled(Qt::Key_Return));
  idle();
  EXPECT_EQ(files()->folder(), 2);
  EXPECT_EQ(screen->cursor(), std::nullopt);
  EXPECT_TRUE(handled(Qt::Key_Backspace));
  idle();
  EXPECT_EQ(files()->folder(), std::nullopt);

  // In the bin: Enter does nothing, Delete purges, R restores.
  screen->navigate("recycle");
  idle();
  key(Qt::Key_Down);
  EXPECT_FALSE(handled(Qt::Key_Return));
  EXPECT_TRUE(handled(Qt::Key_Delete));
  EXPECT_EQ(purged, (QList<QStringList>{{"folders:8"}}));
  EXPECT_FALSE(handled(Qt::Key_S));
  EXPECT_TRUE(handled(Qt::Key_R));
  idle();
  EXPECT_TRUE(
      workspace::DemoLibrary::of(server)->find(true, 8)->deletedAt.isEmpty());  // restored by the default

  // A held Delete acts once; a held Down repeats.
  screen->navigate("mine");
  idle();
  key(Qt::Key_Down);
  deleted.clear();
  QKeyEvent repeatDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
  EXPECT_FALSE(screen->listKey(&repeatDelete));
  EXPECT_TRUE(deleted.isEmpty());
  QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
  EXPECT_TRUE(screen->listKey(&repeatDown));
  EXPECT_EQ(screen->cursor(), "folders:2");  // after the restored "Archive 2024"
}

TEST_F(FilesScreenTest, ClicksOpenSelectAndExtend) {
  open();
  click("files:3");  // a document: opens (no hook here), becomes cursor and anchor
  EXPECT_EQ(screen->cursor(), "files:3");
  EXPECT_TRUE(selection().isEmpty());
  click("files:1", Qt::ShiftModifier);
  EXPECT_EQ(selection(), (QSet<QString>{"files:3", "files:4", "files:2", "files:1"}));
  click("folders:1", Qt::ShiftModifier);  // the other side of the anchor
  EXPECT_EQ(selection(), (QSet<QString>{"folders:1", "folders:3", "files:3"}));
  click("files:4", Qt::ControlModifier);
  click("files:4", Qt::ControlModifier);
  EXPECT_FALSE(selection().contains("files:4"));
  EXPECT_EQ(screen->cursor(), "files:4");
  EXPECT_EQ(screen->anchor(), "files:4");

  // The check box selects without opening.
  files()->selectOnly({});
  const QRect r = view()->itemRect("files:2");
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, screen->delegate()->checkBoxRect(r).center());
  settle();
  EXPECT_EQ(selection(), QSet<QString>{"files:2"});
  ASSERT_TRUE(screen->selectionBar()->isVisible());
  EXPECT_NE(barControl("files-select-all"), nullptr);

  // A plain click on a folder opens it.
  click("folders:1");
  idle();
  EXPECT_EQ(files()->folder(), 1);

  // In the bin a plain click toggles and never opens.
  screen->navigate("recycle");
  idle();
  click("files:19");
  EXPECT_EQ(selection(), QSet<QString>{"files:19"});
  EXPECT_NE(barControl("files-restore"), nullptr);
  EXPECT_EQ(barControl("files-star"), nullptr);
  click("files:19");
  EXPECT_TRUE(selection().isEmpty());
  // Shift-click when the anchor's item is gone does nothing.
  click("folders:8");
  workspace::DemoLibrary::of(server)->find(true, 8)->deletedAt.clear();
  await(files()->reload());
  settle();
  click("files:19", Qt::ShiftModifier);
  EXPECT_TRUE(selection().isEmpty());
}

TEST_F(FilesScreenTest, SelectAllDisappearsOnceEverythingIsSelected) {
  open();
  files()->selectOnly({"files:1"});
  settle();
  auto* all = qobject_cast<QAbstractButton*>(barControl("files-select-all"));
  ASSERT_NE(all, nullptr);
  QTest::mouseClick(all, Qt::LeftButton);
  idle();
  EXPECT_EQ(selection().size(), 7);
  EXPECT_EQ(barControl("files-select-all"), nullptr);
}

TEST_F(FilesScreenTest, TypingIsDebouncedAndEscapeClosesTheSearch) {
  open();
  screen->toggleSearch();
  settle();
  ASSERT_TRUE(screen->searchField()->isVisible());
  QWidget* editor = screen->searchField()->focus();
  editor->setFocus();
  server.clearJournal();
  QTest::keyClicks(editor, "rep");
  clock.advance(std::chrono::milliseconds(299));
  EXPECT_TRUE(server.journal("GET", "/api/v1/files").isEmpty());
  clock.advance(std::chrono::milliseconds(1));
  idle();
  ASSERT_EQ(server.journal("GET", "/api/v1/files").size(), 1);
  EXPECT_EQ(server.journal("GET", "/api/v1/files").last().query("q"), "rep");
  EXPECT_EQ(files()->query(), "rep");
  // Keys typed in the field never reach the list's rules.
  QTest::keyClick(editor, Qt::Key_S);
  EXPECT_EQ(screen->cursor(), std::nullopt);

  // Down moves to the list's first item; Escape there clears nothing and
  // closes the search.
  QTest::keyClick(editor, Qt::Key_Backspace);
  clock.advance(std::chrono::milliseconds(300));
  idle();
  QTest::keyClick(editor, Qt::Key_Down);
  settle();
  EXPECT_TRUE(view()->hasFocus());
  EXPECT_EQ(screen->cursor(), screen->listModel()->items().first().key());
  key(Qt::Key_Space);
  key(Qt::Key_Escape);
  EXPECT_TRUE(screen->searchOpen());  // the first Escape cleared the selection
  key(Qt::Key_Escape);
  idle();
  EXPECT_FALSE(screen->searchOpen());
  EXPECT_TRUE(files()->query().isEmpty());
}

TEST_F(FilesScreenTest, ScrollingNearTheEndLoadsTheNextPageOnce) {
  auto* library = workspace::DemoLibrary::of(server);
  const qint64 folder = library->addFolder("Bulk");
  for (int i = 0; i < 450; ++i)
    library->addDocument(QStringLiteral("Doc %1.pdf").arg(i, 3, 10, QLatin1Char('0')), folder);
  open();
  screen->navigate("mine", folder);
  idle();
  ASSERT_EQ(files()->items().size(), 200);
  EXPECT_FALSE(view()->isRowHidden(screen->listModel()->footerRow()));
  EXPECT_EQ(screen->countLine()->text(), "200 of 450 items");
  server.clearJournal();
  view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() - 400);
  view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() - 300);
  idle();
  EXPECT_EQ(server.journal("GET", "/api/v1/files").size(), 1);
  EXPECT_EQ(files()->items().size(), 400);
}

TEST_F(FilesScreenTest, WhileAWriteRunsClicksAndKeysAreIgnored) {
  open();
  server.script("POST", "/api/v1/files/stars/files/3", Reply::json(QJsonObject{}).withDelay(300));
  auto star = files()->star(*files()->itemByKey("files:3"));
  ASSERT_TRUE(files()->busy());
  settle();
  const QRect r = view()->itemRect("files:1");
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, screen->delegate()->checkBoxRect(r).center());
  click("files:1", Qt::ControlModifier);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  EXPECT_FALSE(screen->listKey(&down));
  EXPECT_TRUE(selection().isEmpty());
  EXPECT_EQ(screen->cursor(), std::nullopt);
  await(std::move(star));
}

TEST_F(FilesScreenTest, AFinishedUploadReloadsOnceAndBackGoesUp) {
  QStringList finished{"u1"};
  open({}, [&finished] { return finished; });
  server.clearJournal();
  session->refresh();
  idle();
  EXPECT_EQ(server.journal("GET", "/api/v1/files").size(), 1);  // seen uploads start empty
  session->refresh();
  idle();
  EXPECT_EQ(server.journal("GET", "/api/v1/files").size(), 1);
  finished << "u2";
  session->refresh();
  idle();
  EXPECT_EQ(server.journal("GET", "/api/v1/files").size(), 2);

  EXPECT_FALSE(screen->canHandleBack());
  screen->navigate("mine", 1);
  idle();
  screen->navigate("mine", 4);
  idle();
  EXPECT_TRUE(screen->canHandleBack());
  EXPECT_TRUE(screen->handleBack());
  idle();
  EXPECT_EQ(files()->folder(), 1);
}

TEST(FilesScreenKeys, TheHelpListsFifteenRows) {
  const auto rows = FilesScreen::keyRows();
  ASSERT_EQ(rows.size(), 15);
  EXPECT_EQ(rows[0].keys, QString::fromUtf8("↑ ↓"));
  EXPECT_EQ(rows[1].keys, QString::fromUtf8("⇧ ↑ ↓"));
  EXPECT_EQ(rows[4].keys, "Ctrl A");
  EXPECT_EQ(rows[13].keys, "Ctrl Alt D");
  EXPECT_EQ(rows[13].description, "files.download");
  EXPECT_EQ(rows[14].description, "files.keys.click");
}

TEST(FilesDates, ListDates) {
  EXPECT_EQ(library::fileDate(""), QString::fromUtf8("—"));
  EXPECT_EQ(library::fileDate("not a time"), QString::fromUtf8("—"));
  const QString shown = library::fileDate("2026-03-04T12:00:00Z");
  EXPECT_TRUE(shown.startsWith("4 ") && shown.endsWith(" 2026")) << qPrintable(shown);
}

}  // namespace
}  // namespace kivo::files_screen_test
