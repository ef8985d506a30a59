// The calendar's views over a real page state on the test workspace server,
// in Europe/Berlin time (the clocks change on 30 March and 26 October
// 2025): the time grid's boxes and its drag to move driven by real mouse
// events, the now line on the fake clock, the month grid's cells and "more"
// link, the compact month and the agenda rows.
#include "features/calendar/calendar_agenda_view.h"
#include "features/calendar/calendar_month_view.h"
#include "features/calendar/calendar_time_grid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "app/core/session/session_test_support.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/calendar_time_selection.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

namespace kivo::calendar_views_test {
namespace {

using namespace std::chrono_literals;
using features::CalendarAgendaList;
using features::CalendarAgendaView;
using features::CalendarMonthView;
using features::CalendarTimeGrid;
using test::await;
using test::spinUntil;
using workspace::Reply;
using workspace::Request;

class CalendarViewsTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    zone_.emplace("Europe/Berlin");
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    SessionFixture::SetUp();
    // Wednesday 26 March 2025, 14:30:20.5 local time.
    clock.setWallTime(QDateTime(QDate(2025, 3, 26), QTime(14, 30, 20, 500)));
    session = makeSession();
    calendarsReply = QJsonObject{
        {"can_create", true},
        {"calendars", QJsonArray{QJsonObject{{"id", 1}, {"name", "Mine"}, {"can_write_events", true}},
                                 QJsonObject{{"id", 2}, {"name", "Team"}, {"can_write_events", false}},
                                 QJsonObject{{"id", 3}, {"name", "Holidays"}, {"is_hidden", true}}}}};
    server.route("GET", QStringLiteral("/api/v1/meetings/calendars/manage"),
                 [this](const Request&) { return Reply::json(calendarsReply); });
    server.route("GET", QStringLiteral("/api/v1/meetings"), [this](const Request&) { return Reply::json(listReply()); });
    server.route("GET", QStringLiteral("/api/v1/meetings/{id}"), [](const Request& r) {
      return Reply::json(QJsonObject{{"event", QJsonObject{{"id", r.paramInt(QStringLiteral("id"))}, {"title", "Detail"}}}});
    });
    server.route("PUT", QStringLiteral("/api/v1/meetings/{id}"), [](const Request&) { return Reply::json(QJsonObject{}); });
    state = std::make_unique<CalendarScreenState>(
        session.get(), nullptr,
        [this](QCborMap event, std::optional<QCborMap> bundle) -> QCoro::Task<> {
          joined.append({event, bundle});
          co_return;
        },
        std::nullopt, QString(), &clock);
  }
  void TearDown() override {
    delete window;
    state->end();
    state.reset();
    await(session->close());
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    zone_.reset();
  }

  static QJsonObject event(int id, const QString& start, const QString& end, int calendarId = 1, bool owner = false) {
    QJsonObject e{{"id", id},
                  {"title", QStringLiteral("Event %1").arg(id)},
                  {"starts_at", start},
                  {"is_owner", owner},
                  {"calendar", QJsonObject{{"id", calendarId}, {"name", calendarId == 1 ? "Mine" : "Team"}}}};
    if (!end.isEmpty()) e.insert(QStringLiteral("ends_at"), end);
    return e;
  }
  QJsonObject listReply() const { return QJsonObject{{"events", events}}; }

  // Loads `view` around `focus` and shows `widget` (made over the state) in
  // a window of `size`.
  void show(CalendarView view, QDate focus, QWidget* widget, QSize size = {1000, 800}) {
    state->setFocusDate(focus);
    await(state->setView(view));
    window = new QWidget;
    widget->setParent(window);
    window->resize(size);
    widget->resize(size);
    window->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  int requests(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const Request& r : server.journal())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  QList<QJsonObject> moves() const {
    QList<QJsonObject> bodies;
    for (const Request& r : server.journal())
      if (r.method == "PUT") bodies.append(r.json());
    return bodies;
  }
  QString keyOf(int id, const QString& start) const { return QStringLiteral("%1@%2").arg(id).arg(start); }

  // `p` of widget `to` in the coordinates of `from`.
  static QPoint across(QWidget* to, QPoint p, QWidget* from) { return from->mapFromGlobal(to->mapToGlobal(p)); }

  // Presses on the chip `key` of `day`, moves in steps so that the copy's
  // top reaches `top` in column `toDay`, and releases there.
  void dragChip(CalendarTimeGrid* grid, int day, const QString& key, int toDay, qreal top, bool release = true) {
    const auto box = grid->eventBox(day, key);
    ASSERT_TRUE(box) << qPrintable(key);
    QWidget* from = grid->dayColumn(day);
    QWidget* to = grid->dayColumn(toDay);
    const QPoint grab(int(box->left() + 10), int(box->top() + 10));
    const QPointF offset = QPointF(grab) - box->topLeft();
    QTest::mousePress(from, Qt::LeftButton, {}, grab);
    const QPoint target = across(to, QPoint(to->width() / 2, int(top + offset.y())), from);
    for (int step = 1; step <= 5; ++step) QTest::mouseMove(from, grab + (target - grab) * step / 5);
    if (release) QTest::mouseRelease(from, Qt::LeftButton, {}, target);
  }

  std::optional<test::LocalZone> zone_;
  QJsonObject calendarsReply;
  QJsonArray events;
  std::unique_ptr<Session> session;
  std::unique_ptr<CalendarScreenState> state;
  QList<std::pair<QCborMap, std::optional<QCborMap>>> joined;
  QWidget* window = nullptr;
};

// ---- Time grid -----------------------------------------------------------------------

TEST_F(CalendarViewsTest, TheWeekPlacesEventsByTheirWallClockTimes) {
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00"),
            event(2, "2025-03-26T09:30:00", "2025-03-26T10:30:00"),
            event(3, "2025-03-26T10:30:00", "2025-03-26T11:00:00"),
            // 30 March: the clocks go forward at 02:00.
            event(4, "2025-03-30T09:00:00+02:00", "2025-03-30T10:00:00+02:00"),
            event(5, "2025-03-27T22:00:00", "2025-03-28T02:00:00"),
            event(6, "2025-03-29T08:00:00", "2025-03-29T09:00:00", 3)};
  QJsonObject allDay = event(7, "2025-03-25", "2025-03-26");
  allDay.insert("all_day", true);
  events.append(allDay);
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid);
  ASSERT_EQ(grid->dayCount(), 7);
  EXPECT_EQ(grid->timeSelection(0)->objectName(), QStringLiteral("calendar-time-2025-03-24"));
  EXPECT_EQ(grid->timeSelection(6)->objectName(), QStringLiteral("calendar-time-2025-03-30"));
  const qreal width = grid->timeSelection(2)->width();
  const auto a = grid->eventBox(2, keyOf(1, "2025-03-26T09:00:00"));
  const auto b = grid->eventBox(2, keyOf(2, "2025-03-26T09:30:00"));
  const auto c = grid->eventBox(2, keyOf(3, "2025-03-26T10:30:00"));
  ASSERT_TRUE(a && b && c);
  EXPECT_NEAR(a->width(), width / 2 - 4, 0.5);
  EXPECT_NEAR(b->left(), width / 2 + 2, 0.5);
  EXPECT_NEAR(c->width(), width - 4, 0.5);
  // On the day of the change the 09:00 event stands on the 09:00 line.
  EXPECT_EQ(grid->eventBox(6, keyOf(4, "2025-03-30T09:00:00+02:00"))->top(), 9 * 52);
  // Across midnight: to the bottom of the first day, from the top of the next.
  const auto late = grid->eventBox(3, keyOf(5, "2025-03-27T22:00:00"));
  const auto early = grid->eventBox(4, keyOf(5, "2025-03-27T22:00:00"));
  ASSERT_TRUE(late && early);
  EXPECT_EQ(late->bottom(), 1248);
  EXPECT_EQ(early->top(), 0);
  EXPECT_EQ(early->height(), 2 * 52);
  // A hidden calendar's event stands nowhere; an all-day event only in its row.
  EXPECT_FALSE(grid->eventBox(5, keyOf(6, "2025-03-29T08:00:00")));
  EXPECT_TRUE(grid->allDayBox(1, keyOf(7, "2025-03-25")));
  EXPECT_FALSE(grid->eventBox(1, keyOf(7, "2025-03-25")));
}

TEST_F(CalendarViewsTest, DraggingAnEventSavesTheWallClockTimeOfTheDropOnClockChangeDays) {
  // One event in each week of a clock change; the October one is an
  // occurrence of a series.
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:30:00", 1, true)};
  QJsonObject occurrence = event(2, "2025-10-22T15:00:00", "2025-10-22T15:45:00", 1);
  occurrence.insert("is_recurring", true);
  occurrence.insert("occurrence_start", "2025-10-22T13:00:00Z");
  events.append(occurrence);
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid);

  // The copy's top on the 09:00 line of Sunday 30 March (summer time from
  // 02:00 that day): 09:00 local is 07:00 UTC.
  dragChip(grid, 2, keyOf(1, "2025-03-26T09:00:00"), 6, 9 * 52 + 5, false);
  EXPECT_TRUE(grid->dragging());
  EXPECT_NEAR(grid->dragCopy().top(), 9 * 52 + 5, 1);
  EXPECT_GT(grid->dragCopy().left(), grid->timeSelection(6)->x());
  QTest::mouseRelease(grid->dayColumn(2), Qt::LeftButton, {},
                      across(grid->dayColumn(6), QPoint(20, 9 * 52 + 15), grid->dayColumn(2)));
  EXPECT_FALSE(grid->dragging());
  ASSERT_TRUE(spinUntil([&] { return moves().size() == 1; }));
  EXPECT_EQ(moves()[0].value("starts_at").toString(), QStringLiteral("2025-03-30T07:00:00.000Z"));
  EXPECT_EQ(moves()[0].value("ends_at").toString(), QStringLiteral("2025-03-30T08:30:00.000Z"));
  EXPECT_EQ(moves()[0].value("scope").toString(), QStringLiteral("series"));
  ASSERT_TRUE(spinUntil([&] { return state->movingKeys().isEmpty() && !state->loading(); }));

  // Sunday 26 October (winter time from 03:00): 16:15 local is 15:15 UTC.
  state->setFocusDate(QDate(2025, 10, 22));
  await(state->load());
  settle();
  dragChip(grid, 2, keyOf(2, "2025-10-22T13:00:00Z"), 6, 16 * 52 + 13);
  ASSERT_TRUE(spinUntil([&] { return moves().size() == 2; }));
  EXPECT_EQ(moves()[1].value("starts_at").toString(), QStringLiteral("2025-10-26T15:15:00.000Z"));
  EXPECT_EQ(moves()[1].value("ends_at").toString(), QStringLiteral("2025-10-26T16:00:00.000Z"));
  EXPECT_EQ(moves()[1].value("scope").toString(), QStringLiteral("occurrence"));
  EXPECT_EQ(moves()[1].value("occurrence_start").toString(), QStringLiteral("2025-10-22T13:00:00Z"));
}

TEST_F(CalendarViewsTest, DragsThatMoveNothing) {
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00", 1, true),
            event(2, "2025-03-27T09:00:00", "2025-03-27T10:00:00", 2)};  // Team: not writable, not owned
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid);
  const QString mine = keyOf(1, "2025-03-26T09:00:00");

  // Dropped at its own start: nothing is sent.
  dragChip(grid, 2, mine, 2, 9 * 52);
  // An event the user may not move does not follow the pointer.
  dragChip(grid, 3, keyOf(2, "2025-03-27T09:00:00"), 5, 12 * 52, false);
  EXPECT_FALSE(grid->dragging());
  QTest::mouseRelease(grid->dayColumn(3), Qt::LeftButton, {}, QPoint(5, 5));
  // Released over the gutter: no drop.
  dragChip(grid, 2, mine, 0, 12 * 52, false);
  EXPECT_TRUE(grid->dragging());
  QTest::mouseRelease(grid->dayColumn(2), Qt::LeftButton, {}, across(grid->dayColumn(0), QPoint(-20, 600), grid->dayColumn(2)));
  settle();
  EXPECT_TRUE(moves().isEmpty());

  // While its move is saved the event cannot be dragged again.
  dragChip(grid, 2, mine, 4, 12 * 52);
  EXPECT_TRUE(state->movingKeys().contains(mine));
  dragChip(grid, 2, mine, 5, 14 * 52, false);
  EXPECT_FALSE(grid->dragging());
  QTest::mouseRelease(grid->dayColumn(2), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(spinUntil([&] { return state->movingKeys().isEmpty() && !state->loading(); }));
  EXPECT_EQ(moves().size(), 1);
}

TEST_F(CalendarViewsTest, TapsOpenEventsAndPickTimesOnlyWhenTheUserMayCreate) {
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00", 2)};
  QSignalSpy opened(state.get(), &CalendarScreenState::detailsReady);
  QSignalSpy edits(state.get(), &CalendarScreenState::editRequested);
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::day, QDate(2025, 3, 26), grid);
  ASSERT_EQ(grid->dayCount(), 1);
  const QRectF box = *grid->eventBox(0, keyOf(1, "2025-03-26T09:00:00"));
  QTest::mouseClick(grid->dayColumn(0), Qt::LeftButton, {}, box.center().toPoint());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  QTest::mouseClick(grid->dayColumn(0), Qt::LeftButton, {}, QPoint(40, 14 * 52 + 10));
  ASSERT_EQ(edits.size(), 1);
  const auto request = edits[0][0].value<CalendarEditRequest>();
  EXPECT_EQ(request.at, QDateTime(QDate(2025, 3, 26), QTime(14, 0)));
  EXPECT_EQ(request.until, QDateTime(QDate(2025, 3, 26), QTime(15, 0)));

  calendarsReply.insert("can_create", false);
  await(state->load());
  settle();
  QTest::mouseClick(grid->dayColumn(0), Qt::LeftButton, {}, QPoint(40, 14 * 52 + 10));
  EXPECT_EQ(edits.size(), 1);
  QTest::mouseClick(grid->dayColumn(0), Qt::LeftButton, {}, box.center().toPoint());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
}

TEST_F(CalendarViewsTest, DraggingInAnEdgeBandScrollsTheHoursAndTheDropFollows) {
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00", 1, true)};
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid, {1000, 600});
  QScrollBar* bar = grid->body()->verticalScrollBar();
  QWidget* viewport = grid->body()->viewport();
  QWidget* column = grid->dayColumn(2);
  ASSERT_EQ(bar->value(), 364);
  const int h = viewport->height();
  const QRectF box = *grid->eventBox(2, keyOf(1, "2025-03-26T09:00:00"));
  const QPoint grab(int(box.left() + 10), int(box.top() + 10));
  const int x = column->mapTo(viewport, grab).x();
  // The column's point under the pointer at `y` over the hours in view
  // (the column moves as the hours scroll).
  const auto over = [&](int y) { return column->mapFrom(viewport, QPoint(x, y)); };
  const auto tick = CalendarTimeGrid::kAutoScrollTick;
  QTest::mousePress(column, Qt::LeftButton, {}, grab);
  QTest::mouseMove(column, over(h / 2));
  ASSERT_TRUE(grid->dragging());
  EXPECT_EQ(grid->autoScrolling(), 0);

  // In the bottom band: a steady step per tick, the copy kept under the pointer.
  QTest::mouseMove(column, over(h - 10));
  EXPECT_EQ(grid->autoScrolling(), 1);
  const qreal copyInView = grid->dragCopy().top() - bar->value();
  clock.advance(10 * tick);
  EXPECT_EQ(bar->value(), 364 + 10 * CalendarTimeGrid::kAutoScrollStep);
  EXPECT_EQ(grid->dragCopy().top() - bar->value(), copyInView);
  EXPECT_EQ(state->timeGridScroll(), bar->value()) << "the page keeps the scrolled position";
  // Out of the band: it stops.
  QTest::mouseMove(column, over(h / 2));
  EXPECT_EQ(grid->autoScrolling(), 0);
  const int resting = bar->value();
  clock.advance(10 * tick);
  EXPECT_EQ(bar->value(), resting);
  // In the top band up to the top, where it stops by itself.
  QTest::mouseMove(column, over(5));
  EXPECT_EQ(grid->autoScrolling(), -1);
  clock.advance(10s);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(grid->autoScrolling(), 0);
  // Down to the bottom, and dropped there: the copy's top stands at
  // 1248 - 20 (the pointer 10 above the view's bottom, grabbed 10 below the
  // chip's top), which rounds to 23:30.
  QTest::mouseMove(column, over(h - 10));
  clock.advance(10s);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(grid->autoScrolling(), 0);
  QTest::mouseRelease(column, Qt::LeftButton, {}, over(h - 10));
  ASSERT_TRUE(spinUntil([&] { return moves().size() == 1; }));
  EXPECT_EQ(moves()[0].value("starts_at").toString(), QStringLiteral("2025-03-26T22:30:00.000Z"));
  EXPECT_EQ(moves()[0].value("ends_at").toString(), QStringLiteral("2025-03-26T23:30:00.000Z"));
  ASSERT_TRUE(spinUntil([&] { return state->movingKeys().isEmpty() && !state->loading(); }));
  settle();

  // The end of the drag ends the scrolling.
  const QRectF again = *grid->eventBox(2, keyOf(1, "2025-03-26T09:00:00"));
  QTest::mousePress(column, Qt::LeftButton, {}, again.topLeft().toPoint() + QPoint(10, 10));
  QTest::mouseMove(column, over(h / 2));
  QTest::mouseMove(column, over(5));
  clock.advance(5 * tick);
  EXPECT_EQ(grid->autoScrolling(), -1);
  QTest::mouseRelease(column, Qt::LeftButton, {}, over(5));
  EXPECT_EQ(grid->autoScrolling(), 0);
  const int released = bar->value();
  clock.advance(10 * tick);
  EXPECT_EQ(bar->value(), released);
  ASSERT_TRUE(spinUntil([&] { return state->movingKeys().isEmpty() && !state->loading(); }));
}

TEST_F(CalendarViewsTest, OutsideTheDesktopLayoutAMoveStartsWithALongPress) {
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Mobile);
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00", 1)};
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::day, QDate(2025, 3, 26), grid, {500, 800});
  QWidget* column = grid->dayColumn(0);
  const QPoint grab = grid->eventBox(0, keyOf(1, "2025-03-26T09:00:00"))->center().toPoint();
  // Moving before the long press is neither a tap nor a drag.
  QTest::mousePress(column, Qt::LeftButton, {}, grab);
  clock.advance(200ms);
  QTest::mouseMove(column, grab + QPoint(0, 30));
  clock.advance(400ms);
  EXPECT_FALSE(grid->dragging());
  QTest::mouseRelease(column, Qt::LeftButton, {}, grab + QPoint(0, 30));
  // Held for 500 ms, then moved down two hours.
  QTest::mousePress(column, Qt::LeftButton, {}, grab);
  clock.advance(499ms);
  EXPECT_FALSE(grid->dragging());
  clock.advance(1ms);
  EXPECT_TRUE(grid->dragging());
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(column, grab + QPoint(0, step * 26));
  QTest::mouseRelease(column, Qt::LeftButton, {}, grab + QPoint(0, 104));
  ASSERT_TRUE(spinUntil([&] { return moves().size() == 1; }));
  EXPECT_EQ(moves()[0].value("starts_at").toString(), QStringLiteral("2025-03-26T10:00:00.000Z"));  // 11:00 local
}

TEST_F(CalendarViewsTest, TheNowLineMovesEachMinuteOnTheFakeClock) {
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid);
  features::CalendarNowLine* line = grid->nowLine();
  EXPECT_EQ(line->objectName(), QStringLiteral("calendar-now-line"));
  EXPECT_EQ(line->todayIndex(), 2);
  EXPECT_EQ(line->lineY(), 754);
  EXPECT_EQ(line->labelBox().top(), 747);
  const qreal column = (line->width() - 50) / 7.0;
  EXPECT_NEAR(line->todayBar().left(), 50 + 2 * column, 0.01);
  EXPECT_NEAR(line->todayBar().width(), column, 0.01);
  // First at the next whole minute (39.5 s away), then every 60 s.
  clock.advance(39499ms);
  EXPECT_EQ(line->shownTime().time().minute(), 30);
  clock.advance(1ms);
  EXPECT_EQ(line->shownTime().time(), QTime(14, 31));
  EXPECT_EQ(line->lineY(), 754 + 52 / 60.0);
  clock.advance(59s);
  EXPECT_EQ(line->shownTime().time().minute(), 31);
  clock.advance(1s);
  EXPECT_EQ(line->shownTime().time(), QTime(14, 32));
  // A week without today draws no line; a hidden grid stops the timer.
  await(state->navigate(1));
  settle();
  EXPECT_FALSE(line->todayIndex());
  EXPECT_TRUE(line->todayBar().isEmpty());
  grid->hide();
  EXPECT_FALSE(line->ticking());
}

TEST_F(CalendarViewsTest, WidthAndScrollOfTheGrid) {
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid, {600, 700});
  // The week keeps 700 px and scrolls sideways; the day takes the area.
  EXPECT_EQ(grid->sideways()->widget()->width(), 700);
  EXPECT_GT(grid->sideways()->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(grid->body()->verticalScrollBar()->value(), 364);  // 07:00
  grid->body()->verticalScrollBar()->setValue(520);
  EXPECT_EQ(state->timeGridScroll(), 520);
  await(state->setView(CalendarView::day));
  settle();
  EXPECT_EQ(grid->dayCount(), 1);
  EXPECT_EQ(grid->sideways()->widget()->width(), 600);
  EXPECT_EQ(grid->sideways()->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(grid->body()->verticalScrollBar()->value(), 520);
  // A new grid over the same page opens where the user left it.
  auto* again = new CalendarTimeGrid(state.get(), window);
  again->resize(600, 700);
  again->show();
  settle();
  EXPECT_EQ(again->body()->verticalScrollBar()->value(), 520);
}

// ---- Month -----------------------------------------------------------------------------

TEST_F(CalendarViewsTest, MonthCellsShowWhatFitsAndTheMoreLinkOpensTheDay) {
  // A 600-px-high area gives cells of 110 px: room for three chips.
  for (int i = 0; i < 3; ++i)
    events.append(event(10 + i, QStringLiteral("2025-03-11T%1:00:00").arg(10 + i), QStringLiteral("2025-03-11T%1:30:00").arg(10 + i)));
  for (int i = 0; i < 4; ++i)
    events.append(event(20 + i, QStringLiteral("2025-03-12T%1:00:00").arg(10 + i), QStringLiteral("2025-03-12T%1:30:00").arg(10 + i)));
  events.append(event(30, "2025-03-13T22:00:00", "2025-03-14T02:00:00"));
  events.append(event(31, "2025-03-13T10:00:00", "2025-03-13T11:00:00", 3));  // hidden calendar
  auto* month = new CalendarMonthView(state.get());
  show(CalendarView::month, QDate(2025, 3, 15), month, {900, 600});
  ASSERT_FALSE(month->narrow());
  EXPECT_EQ(month->firstDay(), QDate(2025, 2, 24));
  EXPECT_EQ(month->cellHeight(), 110);
  EXPECT_EQ(month->cellFit(QDate(2025, 3, 11)), (calendar::CellFit{3, 0}));
  EXPECT_EQ(month->cellFit(QDate(2025, 3, 12)), (calendar::CellFit{2, 2}));
  EXPECT_TRUE(month->moreBox(QDate(2025, 3, 12)));
  EXPECT_EQ(month->cellFit(QDate(2025, 3, 13)), (calendar::CellFit{1, 0}));
  EXPECT_EQ(month->cellFit(QDate(2025, 3, 14)), (calendar::CellFit{1, 0}));

  QSignalSpy opened(state.get(), &CalendarScreenState::detailsReady);
  QSignalSpy edits(state.get(), &CalendarScreenState::editRequested);
  QTest::mouseClick(month->grid(), Qt::LeftButton, {}, month->chipBox(QDate(2025, 3, 11), 1)->center().toPoint());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  const QRectF cell = month->cellBox(QDate(2025, 3, 20));
  QTest::mouseClick(month->grid(), Qt::LeftButton, {}, (cell.bottomLeft() + QPointF(10, -10)).toPoint());
  ASSERT_EQ(edits.size(), 1);
  EXPECT_EQ(edits[0][0].value<CalendarEditRequest>().at, QDateTime(QDate(2025, 3, 20), QTime(0, 0)));

  const int loads = requests("GET", "/api/v1/meetings");
  QTest::mouseClick(month->grid(), Qt::LeftButton, {}, month->moreBox(QDate(2025, 3, 12))->center().toPoint());
  EXPECT_EQ(state->view(), CalendarView::day);
  EXPECT_EQ(state->focusDate(), QDate(2025, 3, 12));
  ASSERT_TRUE(spinUntil([&] { return requests("GET", "/api/v1/meetings") == loads + 1 && !state->loading(); }));
}

TEST_F(CalendarViewsTest, TheCompactMonthBelow600Px) {
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00"),
            event(2, "2025-03-26T22:00:00", "2025-03-27T02:00:00")};
  auto* month = new CalendarMonthView(state.get());
  show(CalendarView::month, QDate(2025, 3, 26), month, {599, 800});
  EXPECT_TRUE(month->narrow());
  month->resize(600, 800);
  settle();
  EXPECT_FALSE(month->narrow());
  month->resize(599, 800);
  settle();
  ASSERT_TRUE(month->narrow());
  // The selected day's events as rows; a day without any shows the empty state.
  EXPECT_EQ(month->compactList()->count(), 2);
  EXPECT_FALSE(month->compactEmpty()->isVisibleTo(month));
  auto* selected = qobject_cast<QAbstractButton*>(month->compactDay(QDate(2025, 3, 26)));
  ASSERT_TRUE(selected);
  EXPECT_TRUE(selected->isChecked());
  EXPECT_FALSE(selected->accessibleName().isEmpty());

  const int loads = requests("GET", "/api/v1/meetings");
  QTest::mouseClick(month->compactDay(QDate(2025, 3, 12)), Qt::LeftButton);
  EXPECT_EQ(state->focusDate(), QDate(2025, 3, 12));
  EXPECT_TRUE(month->compactEmpty()->isVisibleTo(month));
  settle();
  EXPECT_EQ(requests("GET", "/api/v1/meetings"), loads);
  // A day of the trailing row that belongs to April loads April.
  QTest::mouseClick(month->compactDay(QDate(2025, 4, 2)), Qt::LeftButton);
  EXPECT_EQ(state->focusDate(), QDate(2025, 4, 2));
  ASSERT_TRUE(spinUntil([&] { return requests("GET", "/api/v1/meetings") == loads + 1 && !state->loading(); }));
  EXPECT_EQ(month->firstDay(), QDate(2025, 3, 31));

  QSignalSpy edits(state.get(), &CalendarScreenState::editRequested);
  QTest::mouseClick(month->compactAdd(), Qt::LeftButton);
  ASSERT_EQ(edits.size(), 1);
  EXPECT_EQ(edits[0][0].value<CalendarEditRequest>().at, QDateTime(QDate(2025, 4, 2), QTime(0, 0)));
}

// ---- Agenda ----------------------------------------------------------------------------

TEST_F(CalendarViewsTest, AgendaRowsUnderTheirDays) {
  QJsonObject overnight = event(1, "2025-03-27T22:00:00", "2025-03-28T02:00:00");
  overnight.insert("location_text", "Room 4");
  QJsonObject allDay = event(2, "2025-03-29", "2025-03-30");
  allDay.insert("all_day", true);
  QJsonObject meeting = event(3, "2025-04-02T11:00:00", "2025-04-02T11:30:00");
  meeting.insert("is_meeting", true);
  meeting.insert("can_join", true);
  events = {overnight, allDay, meeting, event(4, "2025-03-30T10:00:00", "2025-03-30T11:00:00", 3)};
  auto* agenda = new CalendarAgendaView(state.get());
  show(CalendarView::agenda, QDate(2025, 3, 26), agenda, {700, 700});
  CalendarAgendaList* list = agenda->list();
  ASSERT_TRUE(list->isVisibleTo(agenda));
  // Three days: 27 and 28 March (the overnight event), 29 March, 2 April.
  QList<QDate> headers;
  QStringList subtitles;
  for (const auto& item : list->params().items) {
    if (item.event < 0) headers.append(item.day);
    else subtitles.append(CalendarAgendaList::subtitle(list->params().events.at(item.event)));
  }
  EXPECT_EQ(headers, (QList<QDate>{{2025, 3, 27}, {2025, 3, 28}, {2025, 3, 29}, {2025, 4, 2}}));
  const QString allDayText = Translations::current()(QStringLiteral("calendar.allDay"));
  EXPECT_EQ(subtitles, (QStringList{QStringLiteral("22:00 – 02:00 · Mine · Room 4"),
                                    QStringLiteral("22:00 – 02:00 · Mine · Room 4"), allDayText + QStringLiteral(" · Mine"),
                                    QStringLiteral("11:00 – 11:30 · Mine")}));

  QSignalSpy opened(state.get(), &CalendarScreenState::detailsReady);
  const int meetingRow = int(list->params().items.size()) - 1;
  ASSERT_FALSE(list->joinBox(meetingRow).isEmpty());
  EXPECT_TRUE(list->joinBox(1).isEmpty());
  QTest::mouseClick(list, Qt::LeftButton, {}, list->joinBox(meetingRow).center().toPoint());
  ASSERT_TRUE(spinUntil([&] { return joined.size() == 1; }));
  EXPECT_EQ(joined[0].first.value(QStringLiteral("id")).toInteger(), 3);
  EXPECT_FALSE(joined[0].second);
  QTest::mouseClick(list, Qt::LeftButton, {}, list->itemBox(1).center().toPoint());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(joined.size(), 1);
}

TEST_F(CalendarViewsTest, AgendaEmptyStateWaitsForTheFirstLoad) {
  auto* agenda = new CalendarAgendaView(state.get());
  agenda->resize(600, 600);
  agenda->show();
  // The state starts loading: nothing is shown yet.
  ASSERT_TRUE(state->loading());
  EXPECT_FALSE(agenda->emptyState()->isVisible());
  EXPECT_EQ(agenda->list()->count(), 0);
  await(state->setView(CalendarView::agenda));
  EXPECT_TRUE(agenda->emptyState()->isVisible());
  delete agenda;
}

// ---- Assistive technology --------------------------------------------------------------

// The accessible object of a painted view and its children's names.
QStringList childNames(QAccessibleInterface* view) {
  QStringList names;
  for (int i = 0; i < view->childCount(); ++i) names.append(view->child(i)->text(QAccessible::Name));
  return names;
}

TEST_F(CalendarViewsTest, TheTimeGridsChipsReachAssistiveTechnology) {
  QJsonObject allDay = event(7, "2025-03-26", "2025-03-27");
  allDay.insert("all_day", true);
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00"), event(2, "2025-03-26T02:00:00", "2025-03-26T02:30:00"),
            event(3, "2025-03-27T22:00:00", "2025-03-28T02:00:00"), allDay};
  QSignalSpy opened(state.get(), &CalendarScreenState::detailsReady);
  auto* grid = new CalendarTimeGrid(state.get());
  show(CalendarView::week, QDate(2025, 3, 26), grid);
  const QString allDayText = Translations::current()(QStringLiteral("calendar.allDay"));

  QAccessibleInterface* wednesday = QAccessible::queryAccessibleInterface(grid->dayColumn(2));
  ASSERT_TRUE(wednesday);
  EXPECT_TRUE(wednesday->text(QAccessible::Name).contains(QStringLiteral("26"))) << qPrintable(wednesday->text(QAccessible::Name));
  // In paint order (by start); an event over midnight under both of its days.
  EXPECT_EQ(childNames(wednesday), (QStringList{"Event 2, 02:00 – 02:30", "Event 1, 09:00 – 10:00"}));
  EXPECT_EQ(childNames(QAccessible::queryAccessibleInterface(grid->dayColumn(4))), QStringList{"Event 3, 22:00 – 02:00"});
  QAccessibleInterface* chip = wednesday->child(1);
  EXPECT_EQ(chip->role(), QAccessible::Button);
  EXPECT_EQ(chip->text(QAccessible::Description), QStringLiteral("Mine"));
  EXPECT_EQ(chip->parent(), wednesday);
  EXPECT_EQ(wednesday->indexOfChild(chip), 1);
  const QRect box = grid->eventBox(2, keyOf(1, "2025-03-26T09:00:00"))->toAlignedRect();
  EXPECT_EQ(chip->rect(), QRect(grid->dayColumn(2)->mapToGlobal(box.topLeft()), box.size()));
  EXPECT_EQ(wednesday->childAt(chip->rect().center().x(), chip->rect().center().y()), chip);
  // The hours open at 07:00: the 02:00 chip is scrolled out of view.
  EXPECT_FALSE(chip->state().offscreen);
  EXPECT_TRUE(wednesday->child(0)->state().offscreen);

  QAccessibleInterface* allDayRow = QAccessible::queryAccessibleInterface(grid->allDayRow());
  ASSERT_EQ(allDayRow->childCount(), 1);
  EXPECT_EQ(allDayRow->child(0)->text(QAccessible::Name), QStringLiteral("Event 7, ") + allDayText);
  EXPECT_TRUE(allDayRow->child(0)->text(QAccessible::Description).contains(QStringLiteral("26")));

  // The press action opens the event, as a tap does.
  QAccessibleActionInterface* actions = chip->actionInterface();
  ASSERT_TRUE(actions);
  EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  actions->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0][0].value<QCborMap>().value(QStringLiteral("id")).toInteger(), 1);
  allDayRow->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1][0].value<QCborMap>().value(QStringLiteral("id")).toInteger(), 7);

  // A chip keeps its object across a new layout while its event stays; the
  // object of one that went is no longer valid.
  events = {event(1, "2025-03-26T09:00:00", "2025-03-26T10:00:00")};
  await(state->load());
  settle();
  ASSERT_EQ(wednesday->childCount(), 1);
  EXPECT_EQ(wednesday->child(0), chip);
  EXPECT_TRUE(chip->isValid());
  EXPECT_EQ(wednesday->indexOfChild(chip), 0);
}

TEST_F(CalendarViewsTest, MonthChipsLinksAndAgendaRowsReachAssistiveTechnology) {
  for (int i = 0; i < 4; ++i)
    events.append(event(20 + i, QStringLiteral("2025-03-12T%1:00:00").arg(10 + i), QStringLiteral("2025-03-12T%1:30:00").arg(10 + i)));
  QJsonObject meeting = event(3, "2025-03-13T11:00:00", "2025-03-13T11:30:00");
  meeting.insert("can_join", true);
  meeting.insert("location_text", "Room 4");
  events.append(meeting);
  QSignalSpy opened(state.get(), &CalendarScreenState::detailsReady);

  // 110-px cells: two chips and the "more" link on 12 March.
  auto* month = new CalendarMonthView(state.get());
  show(CalendarView::month, QDate(2025, 3, 15), month, {900, 600});
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(month->grid());
  ASSERT_TRUE(grid);
  const QString more = i18n::text(Translations::keyed(QStringLiteral("calendar.more"), QCborMap{{QStringLiteral("count"), 2}}));
  EXPECT_EQ(childNames(grid), (QStringList{"Event 20, 10:00 – 10:30", "Event 21, 11:00 – 11:30", more, "Event 3, 11:00 – 11:30"}));
  EXPECT_EQ(grid->child(2)->role(), QAccessible::Link);
  EXPECT_EQ(grid->child(0)->role(), QAccessible::Button);
  const QRect chip = month->chipBox(QDate(2025, 3, 12), 1)->toAlignedRect();
  EXPECT_EQ(grid->child(1)->rect(), QRect(month->grid()->mapToGlobal(chip.topLeft()), chip.size()));
  grid->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0][0].value<QCborMap>().value(QStringLiteral("id")).toInteger(), 21);
  // The link shows its day.
  grid->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(state->view(), CalendarView::day);
  EXPECT_EQ(state->focusDate(), QDate(2025, 3, 12));
  ASSERT_TRUE(spinUntil([&] { return !state->loading(); }));
  delete window;
  window = nullptr;

  // The agenda: day headers as headings, rows as list items that open and join.
  auto* agenda = new CalendarAgendaView(state.get());
  show(CalendarView::agenda, QDate(2025, 3, 12), agenda, {700, 700});
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(agenda->list());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 7);
  EXPECT_EQ(list->child(0)->role(), QAccessible::Heading);
  EXPECT_FALSE(list->child(0)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  QAccessibleInterface* row = list->child(6);
  EXPECT_EQ(row->role(), QAccessible::ListItem);
  EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Event 3, 11:00 – 11:30"));
  EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("Mine · Room 4"));
  const QRect box = agenda->list()->itemBox(6).toAlignedRect();
  EXPECT_EQ(row->rect(), QRect(agenda->list()->mapToGlobal(box.topLeft()), box.size()));
  const QString join = Translations::current()(QStringLiteral("calendar.joinMeeting"));
  EXPECT_EQ(row->actionInterface()->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), join}));
  EXPECT_EQ(list->child(1)->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  row->actionInterface()->doAction(join);
  ASSERT_TRUE(spinUntil([&] { return joined.size() == 1; }));
  EXPECT_EQ(joined[0].first.value(QStringLiteral("id")).toInteger(), 3);
  row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1][0].value<QCborMap>().value(QStringLiteral("id")).toInteger(), 3);
  EXPECT_EQ(joined.size(), 1);
}

// ---- Screenshots ----------------------------------------------------------------------

// Written only when KIVO_SHOTS_DIR names a folder (run under Xvfb): the week,
// the day, the wide and the compact month and the agenda at text scale 1.0
// and 1.5.
TEST_F(CalendarViewsTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
  const QStringList titles = {"Design review", "Standup", "Customer call with Northwind", "Lunch", "Budget planning",
                              "Interview", "Release retro", "1:1 with Dana", "Roadmap workshop", "Team dinner"};
  const QStringList colors = {"#1677ff", "", "#2e7d32", "#8e24aa", "", "#ef6c00", "#00897b", "", "#c2185b", ""};
  int id = 1;
  for (int d = 0; d < 35; ++d) {
    const QDate day = QDate(2025, 3, 3).addDays(d);
    const int count = 2 + (d * 5) % 5;
    for (int k = 0; k < count; ++k, ++id) {
      const QTime start(8 + (k * 3 + d) % 10, (k % 2) * 30);
      QJsonObject e = event(id, QDateTime(day, start).toString(Qt::ISODate),
                            QDateTime(day, start).addSecs(60 * (45 + 15 * (k % 4))).toString(Qt::ISODate), 1, true);
      e.insert("title", titles.at((id * 7) % titles.size()));
      e.insert("color", colors.at(id % colors.size()));
      if (k == 1) {
        e.insert("is_meeting", true);
        e.insert("can_join", d % 2 == 0);
      }
      if (k == 2) e.insert("location_text", "Room 4.12");
      events.append(e);
    }
  }
  QJsonObject offsite = event(900, "2025-03-27", "2025-03-29");
  offsite.insert("all_day", true);
  offsite.insert("title", "Company offsite");
  events.append(offsite);
  events.append(event(901, "2025-03-25T09:00:00", "2025-03-25T10:00:00", 1, true));
  events.append(event(902, "2025-03-25T09:30:00", "2025-03-25T11:00:00", 1, true));
  events.append(event(903, "2025-03-25T10:30:00", "2025-03-25T11:30:00", 2));
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const auto shot = [&](const QString& name, CalendarView view, QWidget* widget, QSize size) {
      show(view, QDate(2025, 3, 26), widget, size);
      settle();
      window->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, QString::number(scale, 'f', 1)));
      delete window;
      window = nullptr;
    };
    shot("calendar-week", CalendarView::week, new CalendarTimeGrid(state.get()), {1100, 760});
    shot("calendar-day", CalendarView::day, new CalendarTimeGrid(state.get()), {700, 760});
    shot("calendar-week-narrow", CalendarView::week, new CalendarTimeGrid(state.get()), {600, 700});
    shot("calendar-month", CalendarView::month, new CalendarMonthView(state.get()), {1100, 760});
    shot("calendar-month-compact", CalendarView::month, new CalendarMonthView(state.get()), {420, 820});
    shot("calendar-agenda", CalendarView::agenda, new CalendarAgendaView(state.get()), {700, 760});
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::calendar_views_test
