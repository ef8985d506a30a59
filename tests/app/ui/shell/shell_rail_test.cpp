// The shell's navigation rail driven with real pointer and key events:
// badges, taps against drags, the reported drop that leaves the order to
// the home screen, the menu, the keyboard and assistive technology.
#include "ui/shell/shell_rail.h"
#include "../kit_test_support.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QTest>
#include <optional>

namespace kivo::ui::test {
namespace {

RailItem railApp(const QString& id, int count = 0, bool selected = false) {
  RailItem item;
  item.appId = id;
  item.icon = QStringLiteral("apps");
  item.title = QStringLiteral("App ") + id.toUpper();
  item.count = count;
  item.selected = selected;
  if (id == QLatin1String("chat")) item.badgeLabel = QStringLiteral("Messages");
  return item;
}

RailItem railWorkspace(bool selected = false) {
  RailItem item;
  item.page = 1;
  item.icon = QStringLiteral("apps");
  item.title = QStringLiteral("Workspace");
  item.badgeLabel = QStringLiteral("Workspace");
  item.selected = selected;
  return item;
}

QList<RailItem> railApps(const QStringList& ids) {
  QList<RailItem> out;
  for (const QString& id : ids) out.append(railApp(id));
  return out;
}

class ShellRailTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    rail.onLogo = [this] { ++logoTaps; };
    rail.onTap = [this](const RailItem& item) { taps.append(item.key()); };
    rail.onMenu = [this](QPoint globalPos) { menus.append(globalPos); };
    rail.onReorder = [this](int from, int to) { reorders.append({from, to}); };
  }
  void show(const QList<RailItem>& sidebar, int height = 600) {
    rail.setItems(sidebar, railWorkspace());
    layoutAt(&rail, QSize(ShellRail::kWidth, height));
  }
  QPoint centre(const QString& key) const {
    const QRect r = rail.itemRect(key);
    EXPECT_FALSE(r.isEmpty()) << key.toStdString();
    return r.center();
  }
  // Presses `key`'s entry and moves the pointer in steps to `to`.
  void pressAndMove(const QString& key, QPoint to) {
    const QPoint from = centre(key);
    QTest::mousePress(&rail, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(&rail, from + (to - from) * step / 4);
  }

  ShellRail rail;
  int logoTaps = 0;
  QStringList taps;
  QList<QPoint> menus;
  QList<std::pair<int, int>> reorders;
};

TEST_F(ShellRailTest, BadgeShowsTheCountUpTo99AndHidesAtZero) {
  struct Case {
    int count;
    QString text;
  };
  const Case cases[] = {{0, QString()},
                        {1, QStringLiteral("1")},
                        {99, QStringLiteral("99")},
                        {100, QStringLiteral("99+")},
                        {4200, QStringLiteral("99+")}};
  for (const Case& c : cases) {
    show({railApp(QStringLiteral("chat"), c.count), railApp(QStringLiteral("mail"), c.count)});
    EXPECT_EQ(rail.badgeText(QStringLiteral("rail-badge-Messages")), c.text) << c.count;
    EXPECT_EQ(rail.badgeText(QStringLiteral("rail-badge-mail")), c.text) << c.count;
    // The pill is painted in the badge colour only when shown.
    const QImage image = rail.grab(rail.itemRect(QStringLiteral("sidebar-rail-chat"))).toImage();
    int badgePixels = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) badgePixels += image.pixelColor(x, y) == rail.tokens().error;
    EXPECT_EQ(badgePixels > 0, !c.text.isEmpty()) << c.count;
  }
  EXPECT_EQ(rail.badgeText(QStringLiteral("rail-badge-unknown")), QString());
}

TEST_F(ShellRailTest, APressWithoutMovementTapsAndAMovedOneDoesNot) {
  show(railApps({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  QTest::mouseClick(&rail, Qt::LeftButton, {}, centre(QStringLiteral("sidebar-rail-b")));
  QTest::mouseClick(&rail, Qt::LeftButton, {}, centre(QStringLiteral("rail-workspace")));
  QTest::mouseClick(&rail, Qt::LeftButton, {}, centre(QStringLiteral("rail-logo")));
  EXPECT_EQ(taps, QStringList({QStringLiteral("sidebar-rail-b"), QStringLiteral("rail-workspace")}));
  EXPECT_EQ(logoTaps, 1);

  // A move past the start-drag distance that stays on its place is a drag
  // dropped where it started: neither a tap nor a reorder.
  taps.clear();
  const QPoint b = centre(QStringLiteral("sidebar-rail-b"));
  pressAndMove(QStringLiteral("sidebar-rail-b"), b + QPoint(0, QApplication::startDragDistance() + 2));
  EXPECT_TRUE(rail.dragging());
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, b + QPoint(0, QApplication::startDragDistance() + 2));
  EXPECT_FALSE(rail.dragging());
  EXPECT_TRUE(taps.isEmpty());
  EXPECT_TRUE(reorders.isEmpty());
}

TEST_F(ShellRailTest, ADropReportsThePlaceAndLeavesTheOrderToTheCaller) {
  const QStringList ids = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
  show(railApps(ids));
  const QRect a = rail.itemRect(QStringLiteral("sidebar-rail-a"));
  const QRect b = rail.itemRect(QStringLiteral("sidebar-rail-b"));
  const QRect c = rail.itemRect(QStringLiteral("sidebar-rail-c"));

  // Over the third place, below c: b and c move up to make room.
  const QPoint below = c.center() + QPoint(0, 4);
  // The gap opens at the place nearest to the ghost, under the pointer.
  const QPoint nearlyThere = a.center() + QPoint(0, a.height() * 19 / 10);
  pressAndMove(QStringLiteral("sidebar-rail-a"), nearlyThere);
  ASSERT_TRUE(rail.dragging());
  EXPECT_EQ(rail.slotAt(nearlyThere), -1);
  EXPECT_EQ(rail.slotAt(b.center()), 3);  // c, moved up
  QTest::mouseMove(&rail, below);
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-b")), a);
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-c")), b);
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-d")), c.translated(0, c.height()));
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, below);
  EXPECT_EQ(reorders, (QList<std::pair<int, int>>{{0, 2}}));
  EXPECT_TRUE(taps.isEmpty());

  // The rail still paints a, b, c, d until it is handed the saved order.
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-a")), a);
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-c")), c);
  ASSERT_EQ(rail.sidebarItems().size(), 4);
  EXPECT_EQ(rail.sidebarItems().first().appId, QStringLiteral("a"));
  rail.setItems(
      railApps({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}),
      railWorkspace());
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-a")), c);
  EXPECT_EQ(rail.itemRect(QStringLiteral("sidebar-rail-b")), a);

  // Upwards: the last entry dropped over the first place.
  reorders.clear();
  pressAndMove(QStringLiteral("sidebar-rail-d"), a.center() - QPoint(0, 4));
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, a.center() - QPoint(0, 4));
  EXPECT_EQ(reorders, (QList<std::pair<int, int>>{{3, 0}}));

  // Escape ends a drag without a report, and so does a drop far off the list.
  reorders.clear();
  pressAndMove(QStringLiteral("sidebar-rail-b"), below);
  QTest::keyClick(&rail, Qt::Key_Escape);
  EXPECT_FALSE(rail.dragging());
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, below);
  pressAndMove(QStringLiteral("sidebar-rail-b"), below);
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, rail.itemRect(QStringLiteral("rail-logo")).center());
  EXPECT_TRUE(reorders.isEmpty());
  EXPECT_TRUE(taps.isEmpty());
}

TEST_F(ShellRailTest, WithDraggingOffAMovedPressIsNeitherDragNorTap) {
  show(railApps({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  rail.setDragEnabled(false);
  const QPoint c = centre(QStringLiteral("sidebar-rail-c"));
  pressAndMove(QStringLiteral("sidebar-rail-a"), c);
  EXPECT_FALSE(rail.dragging());
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, c);
  // Back on the pressed entry after moving away: still no tap.
  const QPoint a = centre(QStringLiteral("sidebar-rail-a"));
  pressAndMove(QStringLiteral("sidebar-rail-a"), c);
  QTest::mouseMove(&rail, a);
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, a);
  EXPECT_TRUE(reorders.isEmpty());
  EXPECT_TRUE(taps.isEmpty());
  // A plain tap still works.
  QTest::mouseClick(&rail, Qt::LeftButton, {}, a);
  EXPECT_EQ(taps, QStringList{QStringLiteral("sidebar-rail-a")});

  // Turned off in the middle of a drag, the drag ends unreported.
  rail.setDragEnabled(true);
  pressAndMove(QStringLiteral("sidebar-rail-a"), c);
  ASSERT_TRUE(rail.dragging());
  rail.setDragEnabled(false);
  EXPECT_FALSE(rail.dragging());
  QTest::mouseRelease(&rail, Qt::LeftButton, {}, c);
  EXPECT_TRUE(reorders.isEmpty());
}

TEST_F(ShellRailTest, SecondaryClickOnAnyEntryOpensTheMenu) {
  show(railApps({QStringLiteral("a"), QStringLiteral("b")}));
  const QPoint ws = centre(QStringLiteral("rail-workspace"));
  QTest::mouseClick(&rail, Qt::RightButton, {}, ws);
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus.first(), rail.mapToGlobal(ws));
  QTest::mouseClick(&rail, Qt::RightButton, {}, centre(QStringLiteral("sidebar-rail-b")));
  EXPECT_EQ(menus.size(), 2);
  // The logo has no menu, and a secondary click taps nothing.
  QTest::mouseClick(&rail, Qt::RightButton, {}, centre(QStringLiteral("rail-logo")));
  EXPECT_EQ(menus.size(), 2);
  EXPECT_TRUE(taps.isEmpty());
  EXPECT_EQ(logoTaps, 0);
}

TEST_F(ShellRailTest, AnOverflowingListScrollsWithTheWheel) {
  QStringList ids;
  for (int i = 0; i < 33; ++i) ids.append(QStringLiteral("app%1").arg(i));
  show(railApps(ids), 500);
  const QString last = QStringLiteral("sidebar-rail-app32");
  EXPECT_TRUE(rail.itemRect(last).isEmpty());
  const QPoint over = centre(QStringLiteral("sidebar-rail-app0"));
  for (int i = 0; i < 40 && rail.itemRect(last).isEmpty(); ++i) {
    QWheelEvent wheel(over, rail.mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&rail, &wheel);
  }
  EXPECT_FALSE(rail.itemRect(last).isEmpty());
  EXPECT_TRUE(rail.itemRect(QStringLiteral("sidebar-rail-app0")).isEmpty());
  // Its entry lies inside the list, above the divider and the Workspace entry.
  EXPECT_LE(rail.itemRect(last).bottom(), rail.itemRect(QStringLiteral("rail-workspace")).top());
  QTest::mouseClick(&rail, Qt::LeftButton, {}, centre(last));
  EXPECT_EQ(taps, QStringList{last});
}

TEST_F(ShellRailTest, AssistiveTechnologyAndKeyboardReachEveryEntry) {
  QList<RailItem> sidebar = railApps({QStringLiteral("a"), QStringLiteral("b")});
  sidebar[1].selected = true;
  show(sidebar);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&rail);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->childCount(), 4);
  const QStringList names = {QStringLiteral("Workspace"), QStringLiteral("App A"), QStringLiteral("App B"),
                             QStringLiteral("Workspace")};
  const QStringList keys = {QStringLiteral("rail-logo"), QStringLiteral("sidebar-rail-a"),
                            QStringLiteral("sidebar-rail-b"), QStringLiteral("rail-workspace")};
  for (int i = 0; i < 4; ++i) {
    QAccessibleInterface* entry = bar->child(i);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->role(), QAccessible::Button) << i;
    EXPECT_EQ(entry->text(QAccessible::Name), names[i]) << i;
    EXPECT_EQ(entry->text(QAccessible::UserText), keys[i]) << i;
    EXPECT_EQ(entry->state().selected, i == 2) << i;
    EXPECT_EQ(entry->state().checked, i == 2) << i;
    EXPECT_EQ(entry->parent(), bar);
    EXPECT_EQ(bar->indexOfChild(entry), i);
    EXPECT_EQ(entry->rect(), rail.itemRect(keys[i]).translated(rail.mapToGlobal(QPoint(0, 0)))) << i;
  }
  const QPoint a = rail.mapToGlobal(centre(keys[1]));
  EXPECT_EQ(bar->childAt(a.x(), a.y()), bar->child(1));

  // The press action taps.
  bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, QStringList{QStringLiteral("sidebar-rail-a")});
  EXPECT_EQ(logoTaps, 1);

  // An entry's object follows it to its new place and goes with it.
  QAccessibleInterface* b = bar->child(2);
  QAccessibleInterface* gone = bar->child(1);
  const QAccessible::Id goneId = QAccessible::uniqueId(gone);
  rail.setItems({sidebar[1], railApp(QStringLiteral("c"))}, railWorkspace());
  EXPECT_EQ(bar->indexOfChild(b), 1);
  EXPECT_EQ(bar->child(1), b);
  EXPECT_EQ(bar->child(2)->text(QAccessible::Name), QStringLiteral("App C"));
  EXPECT_EQ(QAccessible::accessibleInterface(goneId), nullptr);

  // Keyboard: focus starts at the selected entry; Down, then Enter taps.
  taps.clear();
  rail.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(rail.hasFocus());
  EXPECT_EQ(rail.focusedSlot(), 1);
  EXPECT_TRUE(bar->child(1)->state().focused);
  QTest::keyClick(&rail, Qt::Key_Down);
  QTest::keyClick(&rail, Qt::Key_Return);
  QTest::keyClick(&rail, Qt::Key_Down);
  QTest::keyClick(&rail, Qt::Key_Down);  // stays on the last entry
  QTest::keyClick(&rail, Qt::Key_Space);
  EXPECT_EQ(taps, QStringList({QStringLiteral("sidebar-rail-c"), QStringLiteral("rail-workspace")}));
  // The menu key opens the focused entry's menu at its middle.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), rail.mapToGlobal(QPoint()));
  QApplication::sendEvent(&rail, &menuKey);
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus.first(), rail.mapToGlobal(rail.itemRect(QStringLiteral("rail-workspace")).center()));
}

}  // namespace
}  // namespace kivo::ui::test
