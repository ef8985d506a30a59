// Pull to refresh with real mouse events: a pull that starts on a button of
// the list refreshes without pressing it, a short pull or one away from the
// list's start does nothing, a plain click still clicks, and the indicator
// turns while the refresh runs (on the fake clock).
#include "../kit_test_support.h"
#include "ui/kit/pull_refresh.h"

#include <kivo/clock.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

class PullRefreshTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    list = new QScrollArea;
    list->setWidgetResizable(true);
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    for (int i = 0; i < 30; ++i) {
      auto* button = new QPushButton(QStringLiteral("Row %1").arg(i));
      button->setFixedHeight(40);
      QObject::connect(button, &QAbstractButton::clicked, [this, i] { clicked.append(i); });
      rows->addWidget(button);
      buttons.append(button);
    }
    list->setWidget(column);
    pull = new KivoPullRefresh({list, list, [this]() -> QCoro::Task<> {
                                  ++refreshes;
                                  co_await clock.sleep(std::chrono::seconds(1));
                                }});
    layoutAt(pull, QSize(300, 400));
  }
  void TearDown() override {
    clock.advance(std::chrono::seconds(5));  // lets a refresh still running end
    delete pull;
    KitTest::TearDown();
  }
  // Presses on `target`, drags down by `distance` in steps, releases.
  void drag(QWidget* target, int distance) {
    const QPoint start(target->width() / 2, target->height() / 2);
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    for (int y = 8; y < distance; y += 8) QTest::mouseMove(target, start + QPoint(0, y));
    QTest::mouseMove(target, start + QPoint(0, distance));
    QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(0, distance));
  }

  FakeClock clock;
  QScrollArea* list = nullptr;
  KivoPullRefresh* pull = nullptr;
  QList<QPushButton*> buttons;
  QList<int> clicked;
  int refreshes = 0;
};

TEST_F(PullRefreshTest, APullFromAButtonRefreshesWithoutPressingIt) {
  QPushButton* first = buttons[0];
  const QPoint start(first->width() / 2, 10);
  QTest::mousePress(first, Qt::LeftButton, {}, start);
  QTest::mouseMove(first, start + QPoint(0, 30));
  EXPECT_TRUE(pull->pulling());
  EXPECT_FALSE(first->isDown()) << "the button's press is cancelled once the pull begins";
  EXPECT_TRUE(pull->indicator()->isVisible());
  EXPECT_NEAR(pull->indicator()->progress(), 30.0 / KivoPullRefresh::kPullDistance, 0.01);
  QTest::mouseMove(first, start + QPoint(0, KivoPullRefresh::kPullDistance + 10));
  QTest::mouseRelease(first, Qt::LeftButton, {}, start + QPoint(0, KivoPullRefresh::kPullDistance + 10));
  EXPECT_TRUE(clicked.isEmpty());
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(pull->refreshing());
  EXPECT_TRUE(pull->indicator()->running());
  EXPECT_GE(pull->indicator()->y(), 0);

  // No second refresh while one runs; the indicator goes once it ends.
  drag(buttons[1], KivoPullRefresh::kPullDistance + 10);
  EXPECT_EQ(refreshes, 1);
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(pull->refreshing());
  EXPECT_FALSE(pull->indicator()->isVisible());
  EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(PullRefreshTest, ShortPullsClicksAndPullsAwayFromTheStartDoNotRefresh) {
  // Pulled past the slop but released short: neither a refresh nor a click.
  drag(buttons[0], KivoPullRefresh::kPullDistance - 10);
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(clicked.isEmpty());
  EXPECT_FALSE(pull->indicator()->isVisible());

  // A click, even with a little wobble, is a click.
  drag(buttons[2], 2);
  EXPECT_EQ(clicked, QList<int>{2});
  EXPECT_EQ(refreshes, 0);

  // Scrolled away from the start, a drag is no pull.
  list->verticalScrollBar()->setValue(200);
  QWidget* shown = list->viewport()->childAt(QPoint(100, 100));
  ASSERT_NE(shown, nullptr);
  drag(shown, KivoPullRefresh::kPullDistance + 20);
  EXPECT_EQ(refreshes, 0);
}

}  // namespace
}  // namespace kivo::ui::test
