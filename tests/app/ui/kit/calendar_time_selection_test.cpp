#include "../kit_test_support.h"
#include "ui/kit/calendar_time_selection.h"

#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <ctime>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

// Records presses that reach it (the parent under the column).
class PressRecorder final : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class CalendarSelectionTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    make(QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC));
  }
  void make(const QDateTime& day, bool enabled = true) {
    delete column;
    CalendarTimeSelection::Params p;
    p.day = day;
    p.child = new QWidget;
    p.enabled = enabled;
    p.onSelected = [this](const QDateTime& s, const QDateTime& e) { picks.append({s, e}); };
    column = new CalendarTimeSelection(p, &host, &clock);
    column->setGeometry(0, 0, 200, 1248);
    host.resize(200, 1300);
    host.show();
    column->show();
    QApplication::processEvents();
  }
  void tap(qreal y) { QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(50, int(y))); }
  void drag(int from, int to, bool release = true) {
    QTest::mousePress(column, Qt::LeftButton, {}, QPoint(50, from));
    const int step = to > from ? 20 : -20;
    for (int y = from + step; step > 0 ? y < to : y > to; y += step) QTest::mouseMove(column, QPoint(50, y));
    QTest::mouseMove(column, QPoint(50, to));
    if (release) QTest::mouseRelease(column, Qt::LeftButton, {}, QPoint(50, to));
  }
  QString times(int i = -1) const {
    const auto& [s, e] = picks.at(i < 0 ? picks.size() - 1 : i);
    return s.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("–") + e.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  }

  FakeClock clock;
  PressRecorder host;
  CalendarTimeSelection* column = nullptr;
  QList<std::pair<QDateTime, QDateTime>> picks;
};

TEST(CalendarRanges, TapsAndDragsSnapToQuarterHours) {
  using C = CalendarTimeSelection;
  EXPECT_EQ(C::tapRange(26), std::make_pair(30, 90));     // 2 quarters
  EXPECT_EQ(C::tapRange(25), std::make_pair(15, 75));     // 1.9, rounded down
  EXPECT_EQ(C::tapRange(1247), std::make_pair(1425, 1440));
  EXPECT_EQ(C::tapRange(-5), std::make_pair(0, 60));
  EXPECT_EQ(C::dragRange(100, 300), std::make_pair(120, 345));  // 7.7 → 8, 23.1 → 23 quarters
  EXPECT_EQ(C::dragRange(300, 100), std::make_pair(120, 345));  // upwards: the range above the anchor
  EXPECT_EQ(C::dragRange(100, 100), std::make_pair(120, 135));  // never shorter than a quarter
  EXPECT_EQ(C::dragRange(1248, 1400), std::make_pair(1425, 1440));
  EXPECT_EQ(C::dragRange(6.5, 6.5), std::make_pair(15, 30));    // half a quarter rounds away from zero
}

TEST_F(CalendarSelectionTest, TapsPickOneHour) {
  tap(26);
  tap(25);
  tap(1247);
  ASSERT_EQ(picks.size(), 3);
  EXPECT_EQ(times(0), QStringLiteral("2026-03-10 00:30–2026-03-10 01:30"));
  EXPECT_EQ(times(1), QStringLiteral("2026-03-10 00:15–2026-03-10 01:15"));
  EXPECT_EQ(times(2), QStringLiteral("2026-03-10 23:45–2026-03-11 00:00"));  // 24:00 is the next day
  EXPECT_EQ(picks[2].second.timeSpec(), Qt::UTC);
}

TEST_F(CalendarSelectionTest, DraggingShowsTheNewEventBoxAndPicksTheRange) {
  const QColor ground = column->grab().toImage().pixelColor(150, 250);
  drag(100, 300, false);
  ASSERT_TRUE(column->selection());
  EXPECT_EQ(*column->selection(), std::make_pair(120, 345));
  EXPECT_EQ(column->selectionBox(), QRectF(0, 104, 200, 195));
  // The box is drawn over the column in the accent at 15 %, with a border.
  const QImage img = column->grab().toImage();
  const QColor accent = QColor::fromRgba(0xFFC15B47);
  const QColor fill = img.pixelColor(150, 250);
  auto blend = [](int a, int g) { return int(std::lround(0.15 * a + 0.85 * g)); };
  EXPECT_NEAR(fill.red(), blend(accent.red(), ground.red()), 2);
  EXPECT_NEAR(fill.green(), blend(accent.green(), ground.green()), 2);
  EXPECT_NEAR(fill.blue(), blend(accent.blue(), ground.blue()), 2);
  EXPECT_EQ(img.pixelColor(150, 104).rgb(), accent.rgb());
  EXPECT_EQ(img.pixelColor(150, 103).rgb(), ground.rgb());
  EXPECT_TRUE(picks.isEmpty());
  QTest::mouseRelease(column, Qt::LeftButton, {}, QPoint(50, 300));
  ASSERT_EQ(picks.size(), 1);
  EXPECT_EQ(times(), QStringLiteral("2026-03-10 02:00–2026-03-10 05:45"));
  EXPECT_FALSE(column->selection());

  drag(1240, 500);  // from the bottom upwards
  EXPECT_EQ(times(), QStringLiteral("2026-03-10 09:30–2026-03-10 23:45"));
  EXPECT_LT(picks.last().first, picks.last().second);
  drag(600, 1400);  // below the column: clamped to 24:00
  EXPECT_EQ(times(), QStringLiteral("2026-03-10 11:30–2026-03-11 00:00"));
  // A drag that ends where it began picks a quarter hour.
  QTest::mousePress(column, Qt::LeftButton, {}, QPoint(50, 520));
  QTest::mouseMove(column, QPoint(50, 560));
  QTest::mouseMove(column, QPoint(50, 520));
  QTest::mouseRelease(column, Qt::LeftButton, {}, QPoint(50, 520));
  EXPECT_EQ(times(), QStringLiteral("2026-03-10 10:00–2026-03-10 10:15"));
}

TEST_F(CalendarSelectionTest, CancelledDragsLeaveNoBoxAndCallNothing) {
  drag(100, 300, false);
  ASSERT_TRUE(column->selection());
  QTest::mousePress(column, Qt::RightButton, {}, QPoint(50, 300));  // another gesture wins
  EXPECT_FALSE(column->selection());
  QTest::mouseRelease(column, Qt::LeftButton, {}, QPoint(50, 300));
  QTest::mouseRelease(column, Qt::RightButton, {}, QPoint(50, 300));
  drag(100, 300, false);
  column->hide();
  QTest::mouseRelease(column, Qt::LeftButton, {}, QPoint(50, 300));
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_TRUE(column->selectionBox().isEmpty());
}

TEST_F(CalendarSelectionTest, ADisabledColumnLetsEveryPressThrough) {
  make(QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC), false);
  tap(300);
  drag(100, 300);
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_EQ(host.presses, 2);
  EXPECT_FALSE(column->selection());
  // A press the child takes is the child's.
  make(QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC));
  tap(300);
  EXPECT_EQ(host.presses, 2);
  EXPECT_EQ(picks.size(), 1);
}

TEST_F(CalendarSelectionTest, NarrowLayoutsDragAfterALongPress) {
  useMobile();
  host.resize(400, 1300);  // a narrow window
  QApplication::processEvents();
  tap(26);
  ASSERT_EQ(picks.size(), 1);
  EXPECT_EQ(times(), QStringLiteral("2026-03-10 00:30–2026-03-10 01:30"));
  // Moving before the long press is neither a tap nor a selection.
  drag(100, 300);
  EXPECT_EQ(picks.size(), 1);
  // Press, hold 500 ms, then move.
  QTest::mousePress(column, Qt::LeftButton, {}, QPoint(50, 100));
  clock.advance(CalendarTimeSelection::kLongPress - 1ms);
  EXPECT_FALSE(column->selection());
  clock.advance(1ms);
  ASSERT_TRUE(column->selection());
  for (int y = 120; y <= 300; y += 20) QTest::mouseMove(column, QPoint(50, y));
  EXPECT_EQ(*column->selection(), std::make_pair(120, 345));
  QTest::mouseRelease(column, Qt::LeftButton, {}, QPoint(50, 300));
  ASSERT_EQ(picks.size(), 2);
  EXPECT_EQ(times(), QStringLiteral("2026-03-10 02:00–2026-03-10 05:45"));
}

TEST_F(CalendarSelectionTest, ClockChangeDaysGetTheWallClockTimesOfTheirRows) {
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  // 29 March 2026: the clocks go from 02:00 to 03:00; the day has 23 hours.
  make(QDateTime(QDate(2026, 3, 29), QTime(0, 0), berlin));
  tap(10 * 52);  // the 10:00 row
  ASSERT_EQ(picks.size(), 1);
  EXPECT_EQ(picks[0].first, QDateTime(QDate(2026, 3, 29), QTime(10, 0), berlin));
  EXPECT_EQ(picks[0].first.toUTC(), QDateTime(QDate(2026, 3, 29), QTime(8, 0), Qt::UTC));
  EXPECT_EQ(picks[0].second, QDateTime(QDate(2026, 3, 29), QTime(11, 0), berlin));
  tap(1247);
  EXPECT_EQ(picks[1].first, QDateTime(QDate(2026, 3, 29), QTime(23, 45), berlin));
  EXPECT_EQ(picks[1].second, QDateTime(QDate(2026, 3, 30), QTime(0, 0), berlin));
  // The skipped hour: 02:15 moves forward with the clocks and the pick keeps its length.
  tap(2 * 52 + 20);  // 02:15
  EXPECT_EQ(picks[2].first, QDateTime(QDate(2026, 3, 29), QTime(3, 15), berlin));
  EXPECT_LT(picks[2].first, picks[2].second);
  EXPECT_EQ(picks[2].first.secsTo(picks[2].second), 3600);
  // A drag across the change: wall-clock rows 01:00–04:00 are two real hours.
  drag(52, 4 * 52);
  EXPECT_EQ(picks[3].first, QDateTime(QDate(2026, 3, 29), QTime(1, 0), berlin));
  EXPECT_EQ(picks[3].second, QDateTime(QDate(2026, 3, 29), QTime(4, 0), berlin));
  EXPECT_EQ(picks[3].first.secsTo(picks[3].second), 2 * 3600);

  // 25 October 2026: the clocks go back; the day has 25 hours.
  make(QDateTime(QDate(2026, 10, 25), QTime(0, 0), berlin));
  tap(20 * 52);
  EXPECT_EQ(picks.last().first, QDateTime(QDate(2026, 10, 25), QTime(20, 0), berlin));
  EXPECT_EQ(picks.last().first.toUTC().time(), QTime(19, 0));
}

TEST_F(CalendarSelectionTest, LocalDaysUseTheLocalWallClock) {
  // The process's own zone set to one with summer time for this test.
  const QByteArray saved = qgetenv("TZ");
  const bool hadTz = qEnvironmentVariableIsSet("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  make(QDateTime(QDate(2026, 3, 29), QTime(0, 0)));
  tap(10 * 52);
  tap(2 * 52 + 20);
  // Local times are read back while the zone is still set.
  QList<QDateTime> utc;
  for (const auto& [s, e] : picks) utc << s.toUTC() << e.toUTC();
  if (hadTz)
    qputenv("TZ", saved);
  else
    qunsetenv("TZ");
  tzset();
  ASSERT_EQ(picks.size(), 2);
  EXPECT_EQ(picks[0].first.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(utc[0], QDateTime(QDate(2026, 3, 29), QTime(8, 0), Qt::UTC));
  EXPECT_EQ(utc[1], QDateTime(QDate(2026, 3, 29), QTime(9, 0), Qt::UTC));
  EXPECT_EQ(utc[2], QDateTime(QDate(2026, 3, 29), QTime(1, 15), Qt::UTC));  // 03:15 summer time
  EXPECT_EQ(utc[2].secsTo(utc[3]), 3600);
}

}  // namespace
}  // namespace kivo::ui::test
