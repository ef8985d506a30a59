// The sticker picker dialog over a session of the test workspace, driven
// with real clicks and key presses: chips, search, choosing (and the recents
// it leaves for the next picker), closing without a choice, the empty and
// failure states, and the grid's tiles. DISABLED_Screenshots saves PNGs to
// $KIVO_SHOT_DIR at the scale of KIVO_SHOT_SCALE
// (--gtest_also_run_disabled_tests).
#include "features/chat/sticker_picker.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "app/features/screen_host.h"
#include "core/chat/stickers.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "workspace/demo_chat_stickers.h"

namespace kivo::test::sticker_picker_test {

using features::StickerPicker;

// What a picker handed back; shared with the waiting task, which may resume
// after its test has ended (its dialog closed with the window).
struct PickOutcome {
  std::optional<QCborMap> result;
  bool done = false;
};

QCoro::Task<void> pickInto(ui::Navigator* nav, Session* session, std::shared_ptr<PickOutcome> out) {
  std::optional<QCborMap> sticker = co_await features::composer_media::pickSticker(nav, session);
  out->result = std::move(sticker);
  out->done = true;
}

class StickerPickerTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    parts = showScreenHost(window, QSize(900, 700));
    parts.nav->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("home")));
    QApplication::setActiveWindow(&window);
    session = makeSession();
  }
  void TearDown() override {
    tasks.clear();
    await(session->close());
  }
  // Opens the picker and waits for the list.
  StickerPicker* open() {
    done = false;
    result.reset();
    tasks.push_back(pickInto(parts.nav, session.get(), outcome));
    QApplication::processEvents();
    auto* view = window.findChild<StickerPicker*>();
    if (!view) return nullptr;
    EXPECT_TRUE(spinUntil([&] { return !view->state()->resource()->loading(); }));
    QApplication::processEvents();
    return view;
  }
  ui::KitChip* chip(StickerPicker* view, const QString& value) {
    return view->findChild<ui::KitChip*>(QStringLiteral("sticker-chip-") + value);
  }
  QStringList chipLabels(StickerPicker* view) {
    QStringList labels;
    for (ui::KitChip* c : view->chips()) labels.append(c->params().label);
    return labels;
  }
  QStringList shownNames(StickerPicker* view) {
    QStringList names;
    for (const QCborMap& s : view->grid()->gridModel()->stickers()) names.append(s.value(QStringLiteral("name")).toString());
    return names;
  }
  void clickTile(StickerPicker* view, int entry) {
    const QRect tile = view->grid()->entryRect(entry);
    ASSERT_TRUE(tile.isValid());
    QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, tile.center());
  }
  void closeWithoutChoice() {
    auto* close = window.findChild<ui::KitButton*>(QStringLiteral("stickers-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString recentsKey() const { return chat::stickers::recentsKey(session->scope()); }

  std::shared_ptr<PickOutcome> outcome = std::make_shared<PickOutcome>();
  std::optional<QCborMap>& result = outcome->result;
  bool& done = outcome->done;
  QWidget window;
  ScreenHost parts;
  std::unique_ptr<Session> session;
  std::vector<QCoro::Task<void>> tasks;
};

TEST_F(StickerPickerTest, ChipsSearchAndAChoiceCloseWithTheStickerAndTheNextPickerHasItUnderRecent) {
  StickerPicker* view = open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), QSize(480, 400));
  EXPECT_EQ(QApplication::focusWidget(), view->searchInput()->focus());
  // Reserved chips first, then each category once in the order it first occurs.
  EXPECT_EQ(chipLabels(view), (QStringList{i18n::text(QStringLiteral("chat.composerMedia.allStickers")),
                                           i18n::text(QStringLiteral("chat.recentStickers")), "Greetings", "Moods",
                                           "Work"}));
  EXPECT_TRUE(chip(view, QStringLiteral(":all"))->params().selected);
  EXPECT_EQ(view->shownBody(), view->grid());
  EXPECT_EQ(shownNames(view).size(), 8);
  EXPECT_FALSE(view->notice()->isVisible());

  QTest::mouseClick(chip(view, QStringLiteral("Greetings")), Qt::LeftButton);
  EXPECT_TRUE(chip(view, QStringLiteral("Greetings"))->params().selected);
  EXPECT_FALSE(chip(view, QStringLiteral(":all"))->params().selected);
  EXPECT_EQ(shownNames(view), (QStringList{"Hello", "Good morning", "See you"}));
  // A second press keeps the chip chosen.
  QTest::mouseClick(chip(view, QStringLiteral("Greetings")), Qt::LeftButton);
  EXPECT_TRUE(chip(view, QStringLiteral("Greetings"))->params().selected);

  QTest::keyClicks(view->searchInput()->focus(), QStringLiteral("MORN"));
  EXPECT_EQ(shownNames(view), QStringList{"Good morning"});
  const QModelIndex first = view->grid()->gridModel()->index(0, 0);
  EXPECT_EQ(view->grid()->gridModel()->data(first, Qt::ToolTipRole).toString(), QStringLiteral("Good morning"));
  clickTile(view, 0);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->value(QStringLiteral("id")).toInteger(), 4);
  EXPECT_EQ(result->value(QStringLiteral("url")).toString(), QStringLiteral("/storage/stickers/good-morning.png?w=160&h=160"));
  ASSERT_TRUE(spinUntil([&] { return store->text(recentsKey()) == QStringLiteral("[4]"); }));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<StickerPicker*>(), nullptr);

  // The next picker: the chosen one under "recent"; Enter on a tile chooses too.
  view = open();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(spinUntil([&] { return view->state()->recents() == QList<qint64>{4}; }));
  QTest::mouseClick(chip(view, QStringLiteral(":recent")), Qt::LeftButton);
  EXPECT_EQ(shownNames(view), QStringList{"Good morning"});
  QTest::mouseClick(chip(view, QStringLiteral(":all")), Qt::LeftButton);
  view->grid()->setFocus();
  view->grid()->setCurrentIndex(view->grid()->gridModel()->indexOfEntry(6));
  QTest::keyClick(view->grid(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->value(QStringLiteral("name")).toString(), QStringLiteral("Kivo"));
  ASSERT_TRUE(spinUntil([&] { return store->text(recentsKey()) == QStringLiteral("[7,4]"); }));
}

TEST_F(StickerPickerTest, ClosingReturnsNothingAndLeavesTheRecentsAndRecentWithoutAnyIsEmpty) {
  StickerPicker* view = open();
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(chip(view, QStringLiteral(":recent")), Qt::LeftButton);
  EXPECT_EQ(view->shownBody(), view->emptyState());
  EXPECT_EQ(view->emptyState()->params().title, i18n::text(QStringLiteral("chat.composerMedia.noStickers")));
  EXPECT_EQ(view->emptyState()->params().message, i18n::text(QStringLiteral("chat.composerMedia.noStickersHint")));
  closeWithoutChoice();
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(store->has(recentsKey()));

  store->put(recentsKey(), QStringLiteral("[2,1]"));
  view = open();
  ASSERT_NE(view, nullptr);
  // A search that finds nothing: the empty state too.
  QTest::keyClicks(view->searchInput()->focus(), QStringLiteral("zebra"));
  EXPECT_EQ(view->shownBody(), view->emptyState());
  closeWithoutChoice();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(store->text(recentsKey()), QStringLiteral("[2,1]"));
}

TEST_F(StickerPickerTest, AFailedReloadShowsItsErrorAndTheLoadedStickersStayUsable) {
  StickerPicker* view = open();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(shownNames(view).size(), 8);
  server.script("GET", QStringLiteral("/api/v1/chat/stickers"),
                workspace::Reply::error(500, QStringLiteral("Stickers are resting.")));
  await(view->state()->resource()->reload());
  QApplication::processEvents();
  EXPECT_TRUE(view->notice()->isVisible());
  EXPECT_EQ(view->notice()->shownText(), QStringLiteral("Stickers are resting."));
  EXPECT_EQ(view->shownBody(), view->grid());
  EXPECT_EQ(shownNames(view).size(), 8);
  clickTile(view, 1);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->value(QStringLiteral("id")).toInteger(), 2);
}

TEST_F(StickerPickerTest, AFirstLoadShowsTheLoadingViewAndAFailureItsNotice) {
  server.script("GET", QStringLiteral("/api/v1/chat/stickers"),
                workspace::Reply::error(500, QStringLiteral("Stickers are resting.")));
  StickerPicker picker(session.get());
  EXPECT_EQ(picker.shownBody(), picker.loadingView());
  picker.show();
  ASSERT_TRUE(spinUntil([&] { return !picker.state()->resource()->loading(); }));
  QApplication::processEvents();
  EXPECT_EQ(picker.notice()->shownText(), QStringLiteral("Stickers are resting."));
  EXPECT_EQ(picker.shownBody(), picker.emptyState());
}

TEST_F(StickerPickerTest, TilesAreSquareAtMost110WideAndABlankAddressHasNoPicture) {
  const struct {
    int width;
    int columns;
  } cases[] = {{0, 1}, {110, 1}, {111, 2}, {220, 2}, {480, 5}, {470, 5}};
  for (const auto& c : cases) EXPECT_EQ(features::sticker_picker::columnsFor(c.width), c.columns) << c.width;

  QJsonArray many;
  for (int i = 1; i <= 40; ++i)
    many.append(QJsonObject{{"id", i}, {"name", QStringLiteral("S%1").arg(i)}, {"url", i == 2 ? QString() : QStringLiteral("/storage/stickers/s%1.png?w=64&h=64").arg(i)}, {"category", ""}});
  workspace::DemoStickers::of(server).stickers = many;
  StickerPicker* view = open();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(spinUntil([&] { return view->grid()->verticalScrollBar()->isVisible(); }));
  QApplication::processEvents();
  const int viewport = view->grid()->viewport()->width();
  EXPECT_EQ(view->grid()->gridModel()->columns(), features::sticker_picker::columnsFor(viewport));
  EXPECT_LE(view->grid()->cellSize(), 110);
  const QRect tile = view->grid()->entryRect(0);
  EXPECT_LE(std::abs(tile.width() - tile.height()), 1);
  EXPECT_TRUE(view->grid()->gridModel()->imageUrl(0).startsWith(server.baseUrl().toString()));
  EXPECT_TRUE(view->grid()->gridModel()->imageUrl(1).isEmpty());
  // Only the tiles in view load their pictures.
  ASSERT_TRUE(spinUntil([&] { return !server.journal("GET", QStringLiteral("/storage/stickers/s1.png")).isEmpty(); }));
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/storage/stickers/s40.png")).isEmpty());
}

TEST_F(StickerPickerTest, DISABLED_Screenshots) {
  const double scale = qEnvironmentVariable("KIVO_SHOT_SCALE", QStringLiteral("1")).toDouble();
  ui::LayoutEnvironment::instance()->setTextScale(scale);
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  const QString suffix = scale == 1.0 ? QStringLiteral("-1.0") : QStringLiteral("-1.5");
  const auto save = [&](const QString& name) {
    spinUntil([] { return false; }, 600);
    window.grab().save(dir + QStringLiteral("/") + name + suffix + QStringLiteral(".png"));
  };
  StickerPicker* view = open();
  ASSERT_NE(view, nullptr);
  save(QStringLiteral("sticker-picker"));
  QTest::mouseClick(chip(view, QStringLiteral(":recent")), Qt::LeftButton);
  save(QStringLiteral("sticker-picker-recent-empty"));
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::sticker_picker_test
