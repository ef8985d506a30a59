// The global search palette driven as a user drives it: Ctrl+K and typed
// keys on a real window over the test workspace, the session's fake clock
// for the search debounce.
#include "features/global_search/global_search_palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/global_search/global_search_controller.h"
#include "features/global_search/global_search_button.h"
#include "features/global_search/global_search_host.h"
#include "support/test_support.h"
#include "ui/kit/navigator.h"
#include "ui/kit/table_lazy.h"

namespace kivo::features {
namespace {

class GlobalSearchPaletteTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    controller = std::make_unique<GlobalSearchController>(session.get());
    test::await(controller->ready());
  }
  void TearDown() override {
    navigator.reset();
    controller.reset();
    if (session) test::await(session->close());
    SessionFixture::TearDown();
  }

  // The host over a small shell with the search button, in a window `width` wide.
  void show(int width = 900) {
    navigator = std::make_unique<ui::Navigator>();
    auto* shell = new QWidget;
    auto* column = new QVBoxLayout(shell);
    column->addWidget(new GlobalSearchButton(false));
    column->addStretch(1);
    host = new GlobalSearchHost(controller.get(), [this](const SearchSelection& s) { chosen.append(s); }, shell,
                                [this] { ++beforeOpen; });
    navigator->push(new ui::Route(ui::Route::Kind::Page, host));
    navigator->resize(width, 700);
    navigator->show();
    QApplication::setActiveWindow(navigator.get());
    QApplication::processEvents();
  }
  QWidget* focus() const {
    QWidget* widget = QApplication::focusWidget();
    return widget ? widget : navigator.get();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focus(), k, modifiers);
    QApplication::processEvents();
  }
  void type(const QString& text) {
    QTest::keyClicks(focus(), text);
    QApplication::processEvents();
  }
  // Lets the debounce run out and the search reply arrive.
  void settle() {
    clock.advance(GlobalSearchController::kDebounce);
    ASSERT_TRUE(test::spinUntil([&] { return !controller->searching(); }));
    QApplication::processEvents();
  }
  QStringList ids() const {
    QStringList out;
    for (const SearchResult& row : host->palette()->rows()) out << row.id;
    return out;
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<GlobalSearchController> controller;
  std::unique_ptr<ui::Navigator> navigator;
  GlobalSearchHost* host = nullptr;
  QList<SearchSelection> chosen;
  int beforeOpen = 0;
};

TEST_F(GlobalSearchPaletteTest, CtrlKOpensTypesMovesAndOpens) {
  show();
  // Shift or Alt with Ctrl+K does nothing.
  key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  key(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(host->palette(), nullptr);

  key(Qt::Key_K, Qt::ControlModifier);
  GlobalSearchPalette* palette = host->palette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(beforeOpen, 1);
  EXPECT_TRUE(palette->floating());
  EXPECT_EQ(palette->surface()->objectName(), QStringLiteral("global-search-palette"));
  EXPECT_EQ(palette->surface()->width(), GlobalSearchPalette::kFloatingWidth);
  EXPECT_EQ(palette->surface()->y(), int(700 * 0.12));
  EXPECT_EQ(palette->statusLines(),
            (QStringList{QStringLiteral("Type to search pages. Records appear from two characters."),
                         QStringLiteral("Pin the pages you use most and they will wait here.")}));
  EXPECT_EQ(palette->countText(), QStringLiteral("0 results"));
  ASSERT_TRUE(test::spinUntil([&] { return controller->pinsLoaded(); }));

  // One character: pages only, and the line that asks for a second one.
  type(QStringLiteral("c"));
  EXPECT_FALSE(controller->searching());
  EXPECT_FALSE(ids().isEmpty());
  EXPECT_TRUE(palette->statusLines().contains(QStringLiteral("Type at least two characters to search records.")));

  // Pages first, then the people and records the server found.
  type(QStringLiteral("hat"));
  EXPECT_EQ(controller->query(), QStringLiteral("chat"));
  settle();
  EXPECT_EQ(ids().first(), QStringLiteral("page:chat"));

  for (int i = 0; i < 4; ++i) key(Qt::Key_Backspace);
  type(QStringLiteral("relaunch"));
  settle();
  const QStringList found = ids();
  ASSERT_GE(found.size(), 3);
  EXPECT_TRUE(found.contains(QStringLiteral("record:projects:5:0")));
  // The link with the record's href is listed once, as the record.
  int relaunchRows = 0;
  for (const SearchResult& row : palette->rows())
    if (row.selection.href == QStringLiteral("/projects/5")) ++relaunchRows;
  EXPECT_EQ(relaunchRows, 1);
  EXPECT_EQ(palette->countText(), QStringLiteral("%1 results").arg(found.size()));

  // Arrow keys wrap around both ends.
  EXPECT_EQ(palette->selectedIndex(), 0);
  key(Qt::Key_Up);
  EXPECT_EQ(palette->selectedIndex(), found.size() - 1);
  key(Qt::Key_Down);
  EXPECT_EQ(palette->selectedIndex(), 0);
  key(Qt::Key_Down);
  EXPECT_EQ(palette->selectedIndex(), 1);
  // A rebuild with the same rows keeps the selection.
  Q_EMIT controller->changed();
  EXPECT_EQ(palette->selectedIndex(), 1);

  // Enter hands the selected row to the shell and closes.
  const SearchSelection expected = palette->rows()[1].selection;
  key(Qt::Key_Return);
  ASSERT_TRUE(test::spinUntil([&] { return !chosen.isEmpty(); }));
  EXPECT_EQ(chosen.first(), expected);
  EXPECT_EQ(host->palette(), nullptr);

  // Ctrl+K opens with an empty query; Ctrl+K again closes; Escape closes.
  key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_NE(host->palette(), nullptr);
  EXPECT_TRUE(controller->query().isEmpty());
  key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(test::spinUntil([&] { return host->palette() == nullptr; }));
  key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_NE(host->palette(), nullptr);
  key(Qt::Key_Escape);
  ASSERT_TRUE(test::spinUntil([&] { return host->palette() == nullptr; }));
  EXPECT_EQ(chosen.size(), 1);
}

TEST_F(GlobalSearchPaletteTest, AChosenPageIsRecentAtTheNextOpening) {
  show();
  key(Qt::Key_K, Qt::ControlModifier);
  type(QStringLiteral("mail"));
  ASSERT_FALSE(ids().isEmpty());
  EXPECT_EQ(ids().first(), QStringLiteral("page:mail"));
  key(Qt::Key_Enter);
  ASSERT_TRUE(test::spinUntil([&] { return controller->recents().value(0) == QLatin1String("mail"); }));
  ASSERT_EQ(chosen.size(), 1);
  ASSERT_TRUE(chosen.first().page);

  key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_NE(host->palette(), nullptr);
  EXPECT_EQ(ids(), QStringList{QStringLiteral("page:mail")});
  auto* header = host->palette()->findChild<QWidget*>(QStringLiteral("global-search-section-Recent"));
  EXPECT_NE(header, nullptr);
  key(Qt::Key_Escape);
}

TEST_F(GlobalSearchPaletteTest, PinButtonsWaitForThePinsAndAFailedWriteSaysSo) {
  show();
  server.script("PUT", QStringLiteral("/api/v1/me/nav-pins"), workspace::Reply::error(500, QStringLiteral("Broken.")));
  key(Qt::Key_K, Qt::ControlModifier);
  type(QStringLiteral("mail"));
  GlobalSearchPalette* palette = host->palette();
  ASSERT_NE(palette, nullptr);
  // Rows scrolled out or rebuilt go with deleteLater: look at the live ones.
  auto pinButton = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return palette->list()->findChild<QAbstractButton*>(QStringLiteral("global-search-pin"));
  };
  ASSERT_NE(pinButton(), nullptr);
  EXPECT_FALSE(pinButton()->isEnabled());  // the pins are not loaded yet
  ASSERT_TRUE(test::spinUntil([&] { return controller->pinsLoaded(); }));
  ASSERT_TRUE(pinButton()->isEnabled());
  QTest::mouseClick(pinButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return !controller->pinBusy(); }));
  QApplication::processEvents();
  EXPECT_TRUE(controller->pins().isEmpty());
  EXPECT_TRUE(palette->statusLines().contains(QStringLiteral("Your pins could not be saved. Try again.")));
  EXPECT_EQ(controller->query(), QStringLiteral("mail"));
  key(Qt::Key_Escape);
}

TEST_F(GlobalSearchPaletteTest, NarrowWindowsGetTheFullScreenFormAndKeyboardHighlight) {
  show(500);
  key(Qt::Key_K, Qt::ControlModifier);
  GlobalSearchPalette* palette = host->palette();
  ASSERT_NE(palette, nullptr);
  EXPECT_FALSE(palette->floating());
  EXPECT_EQ(palette->surface()->objectName(), QStringLiteral("global-search-fullscreen"));
  EXPECT_EQ(palette->surface()->size(), palette->size());
  type(QStringLiteral("ma"));
  EXPECT_FALSE(palette->keyboardSelection());
  key(Qt::Key_Down);
  EXPECT_TRUE(palette->keyboardSelection());
  key(Qt::Key_Escape);
}

}  // namespace
}  // namespace kivo::features
