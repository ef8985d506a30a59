// The emoji picker dialog driven headless with real key presses and clicks
// over a session of the test workspace: opening, searching, choosing (and
// the recent list it leaves), cancelling, the category row, the warning
// notice with its retry, and the grid's square cells.
#include "ui/chat/emoji_picker_view.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "ui/chat/emoji_grid.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

namespace kivo::ui {
namespace {

QCoro::Task<void> pickInto(Navigator* nav, Session* session, std::optional<QString>* result, bool* done) {
  *result = co_await emoji::pickEmoji(nav, session);
  *done = true;
}

class EmojiPickerViewTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    session = makeSession();
    const QString path = dir.filePath(QStringLiteral("emoji.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArrayLiteral(R"([{"s":"smileys_emotion","e":[["😀","grinning face"],["😍","heart eyes"]]},)"
                                 R"({"s":"odd_things","e":[["💯","hundred points"],["🫠","melting face"],["🙂","slight smile"]]}])"));
    file.close();
    source = std::make_unique<EmojiCatalogueSource>(path);
  }
  void TearDown() override {
    tasks.clear();
    kivo::test::await(session->close());
  }
  // The view, shown and loaded.
  std::unique_ptr<EmojiPickerView> openView() {
    auto view = std::make_unique<EmojiPickerView>(session.get(), source.get());
    view->show();
    EXPECT_TRUE(kivo::test::spinUntil([&] { return view->picker()->state().catalogue || !view->picker()->state().error.isEmpty(); }));
    QApplication::processEvents();
    return view;
  }
  void clickEntry(EmojiGrid* grid, int entry) {
    const QRect cell = grid->entryRect(entry);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  QTemporaryDir dir;
  std::unique_ptr<EmojiCatalogueSource> source;
  std::unique_ptr<Session> session;
  std::vector<QCoro::Task<void>> tasks;
};

TEST_F(EmojiPickerViewTest, SearchAndChooseCloseTheDialogAndTheNextOpensOnRecent) {
  QWidget window;
  window.resize(900, 700);
  auto* nav = new Navigator(&window);
  nav->setGeometry(window.rect());
  nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("home")));
  window.show();
  QApplication::setActiveWindow(&window);

  std::optional<QString> result;
  bool done = false;
  tasks.push_back(pickInto(nav, session.get(), &result, &done));
  QApplication::processEvents();
  auto* view = window.findChild<EmojiPickerView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return bool(view->picker()->state().catalogue); }));
  QApplication::processEvents();
  EXPECT_EQ(view->size(), QSize(420, 370));
  EXPECT_EQ(QApplication::focusWidget(), view->searchInput()->focus());
  // First use: the first category of the generated catalogue.
  EXPECT_EQ(view->picker()->state().category, QStringLiteral("smileys_emotion"));
  EXPECT_TRUE(view->categoryRow()->isVisible());
  EXPECT_GT(view->categoryRow()->height(), 20);
  EXPECT_TRUE(view->categoryButtons().at(1)->isVisible());
  // The whole content shows inside the dialog's scrolling body.
  QWidget* viewport = view->parentWidget()->parentWidget();
  EXPECT_TRUE(viewport->rect().contains(QRect(view->mapTo(viewport, QPoint(0, 0)), view->size())));

  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("HEART"));
  EXPECT_EQ(view->picker()->state().search, QStringLiteral("HEART"));
  EXPECT_FALSE(view->categoryRow()->isVisible());
  const QList<EmojiCell>& cells = view->grid()->gridModel()->cells();
  ASSERT_GE(cells.size(), 10);
  EXPECT_LE(cells.size(), 300);
  const QString first = cells.first().emoji;
  EXPECT_FALSE(view->grid()->gridModel()->data(view->grid()->gridModel()->index(0, 0), Qt::ToolTipRole).toString().isEmpty());
  clickEntry(view->grid(), 0);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return done; }));
  EXPECT_EQ(result, first);
  EXPECT_EQ(store->text(session->scope() + QStringLiteral("emoji-recents")), QStringLiteral("[\"%1\"]").arg(first));

  // Again: "recent" with that emoji; Cancel closes with none.
  const QPointer<EmojiPickerView> closed(view);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(closed.isNull());
  done = false;
  tasks.push_back(pickInto(nav, session.get(), &result, &done));
  QApplication::processEvents();
  view = window.findChild<EmojiPickerView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return bool(view->picker()->state().catalogue); }));
  QApplication::processEvents();
  EXPECT_EQ(view->picker()->state().category, QStringLiteral("recent"));
  EXPECT_EQ(view->grid()->gridModel()->cells(), (QList<EmojiCell>{{first, first}}));
  auto* cancel = window.findChild<KitButton*>(QStringLiteral("emoji-cancel"));
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return done; }));
  EXPECT_FALSE(result.has_value());
}

TEST_F(EmojiPickerViewTest, CategoryButtonsSelectAndUnknownSlugsReadWithSpaces) {
  auto view = openView();
  QStringList labels;
  for (EmojiCategoryButton* button : view->categoryButtons()) labels.append(button->label());
  EXPECT_EQ(labels, (QStringList{"Recent", "Smileys", "odd things"}));
  EmojiCategoryButton* odd = view->categoryButtons().at(2);
  EXPECT_FALSE(odd->selected());
  EXPECT_EQ(odd->fill().alpha(), 0);
  QTest::mouseClick(odd, Qt::LeftButton);
  EXPECT_EQ(view->picker()->state().category, QStringLiteral("odd_things"));
  EXPECT_TRUE(odd->selected());
  EXPECT_FALSE(view->categoryButtons().at(1)->selected());
  const QColor primary = Theme::of(odd).scheme.primary;
  EXPECT_EQ(odd->fill().rgb(), primary.rgb());
  EXPECT_NEAR(odd->fill().alphaF(), 0.09, 0.005);
  EXPECT_EQ(view->grid()->gridModel()->cells().size(), 3);

  // Keyboard: Enter on the current cell chooses it.
  QSignalSpy chosen(view.get(), &EmojiPickerView::chosen);
  view->grid()->setFocus();
  view->grid()->setCurrentIndex(view->grid()->gridModel()->indexOfEntry(1));
  QTest::keyClick(view->grid(), Qt::Key_Return);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return chosen.count() == 1; }));
  EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("🫠"));
}

TEST_F(EmojiPickerViewTest, AFailedReadShowsTheNoticeAndItsRetryReadsAgain) {
  store->failReads = true;
  auto view = openView();
  EXPECT_TRUE(view->notice()->isVisible());
  EXPECT_EQ(view->notice()->shownText(), QStringLiteral("Cache store is closed."));
  EXPECT_TRUE(view->grid()->gridModel()->cells().isEmpty());

  store->failReads = false;
  ASSERT_NE(view->notice()->retryButton(), nullptr);
  QTest::mouseClick(view->notice()->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return view->picker()->state().error.isEmpty(); }));
  QApplication::processEvents();
  EXPECT_FALSE(view->notice()->isVisible());
  EXPECT_EQ(view->grid()->gridModel()->cells().size(), 2);
}

TEST_F(EmojiPickerViewTest, CellsAreSquareAndAtMost42Wide) {
  const struct {
    int width;
    int columns;
  } cases[] = {{0, 1}, {42, 1}, {43, 2}, {84, 2}, {300, 8}, {420, 10}, {421, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(emoji_grid::columnsFor(c.width), c.columns);
  }
  EmojiGrid grid;
  QList<EmojiCell> cells;
  for (int i = 0; i < 250; ++i) cells.append(EmojiCell{QStringLiteral("😀"), QStringLiteral("grinning face")});
  grid.setCells(cells);
  for (const int width : {420, 300, 97}) {
    SCOPED_TRACE(width);
    grid.resize(width, 300);
    grid.show();
    // The scroll bar comes after a queued call, and narrows the viewport.
    ASSERT_TRUE(kivo::test::spinUntil([&] { return grid.verticalScrollBar()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_LT(grid.viewport()->width(), width);
    const int viewport = grid.viewport()->width();
    const int columns = grid.gridModel()->columns();
    EXPECT_EQ(columns, emoji_grid::columnsFor(viewport));
    int sum = 0;
    for (int c = 0; c < columns; ++c) {
      const int w = grid.columnWidth(c);
      EXPECT_LE(w, 42);
      EXPECT_LE(std::abs(w - grid.cellSize()), 1);
      sum += w;
    }
    EXPECT_EQ(sum, viewport);
    EXPECT_EQ(grid.gridModel()->rowCount(), (250 + columns - 1) / columns);
    EXPECT_EQ(grid.rowHeight(0), grid.cellSize());
    // The cells after the last entry are empty and inert.
    const QModelIndex past = grid.gridModel()->index(grid.gridModel()->rowCount() - 1, columns - 1);
    if (250 % columns != 0) {
      EXPECT_EQ(grid.gridModel()->flags(past), Qt::NoItemFlags);
    }
  }
}

}  // namespace
}  // namespace kivo::ui
