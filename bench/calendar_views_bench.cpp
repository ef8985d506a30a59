// The calendar's views over a real page state loaded from the test
// workspace server: a week with 100 events a day (the time grid), a month
// with 3,000 events (the wide grid) and an agenda of 30 busy days. Each is
// measured twice: a new view over the loaded events (every event's times
// read, the days indexed, the chips placed) with its first paint, and the
// relayout and repaint after a change of the page that keeps its events.
// Target: one frame (16 ms) for a view's layout and paint.
#include "core/api/api_client.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "features/calendar/calendar_agenda_view.h"
#include "features/calendar/calendar_month_view.h"
#include "features/calendar/calendar_time_grid.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace kivo;

const QDate kCalendarBenchFocus(2026, 3, 18);  // a Wednesday

bool spinCalendarBench(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// `perDay` events on each of `days` days from `first`: starts every 14
// minutes from 00:00, 30 to 90 minutes long, so that they overlap in
// groups of up to five; every seventh a meeting, every eleventh all-day.
QJsonArray calendarBenchEvents(QDate first, int days, int perDay) {
  QJsonArray events;
  int id = 1;
  for (int d = 0; d < days; ++d) {
    const QDate day = first.addDays(d);
    for (int k = 0; k < perDay; ++k, ++id) {
      const QDateTime start(day, QTime(0, 0).addSecs(qint64(k % 102) * 14 * 60));
      const QDateTime end = start.addSecs(qint64(30 + (k * 17) % 61) * 60);
      QJsonObject e{{"id", id},
                    {"title", QStringLiteral("Planning session %1 with the product team").arg(id)},
                    {"starts_at", start.toString(Qt::ISODate)},
                    {"ends_at", end.toString(Qt::ISODate)},
                    {"is_owner", k % 3 == 0},
                    {"color", k % 4 == 0 ? QStringLiteral("#1677ff") : QString()},
                    {"location_text", k % 5 == 0 ? QStringLiteral("Room %1").arg(k) : QString()},
                    {"calendar", QJsonObject{{"id", 1 + k % 3}, {"name", "Team"}}}};
      if (k % 7 == 0) {
        e.insert("is_meeting", true);
        e.insert("can_join", true);
      }
      if (k % 11 == 5) e.insert("all_day", true);
      events.append(e);
    }
  }
  return events;
}

struct CalendarBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  QJsonArray events;

  CalendarBench() {
    server.demo().advertiseRealtime = false;
    server.listen();
    server.route("GET", QStringLiteral("/api/v1/meetings"),
                 [this](const workspace::Request&) { return workspace::Reply::json(QJsonObject{{"events", events}}); });
    server.route("GET", QStringLiteral("/api/v1/meetings/calendars/manage"), [](const workspace::Request&) {
      QJsonArray calendars;
      for (int id = 1; id <= 3; ++id)
        calendars.append(QJsonObject{{"id", id}, {"name", "Team"}, {"can_write_events", id == 1}});
      return workspace::Reply::json(QJsonObject{{"can_create", true}, {"calendars", calendars}});
    });
    const QString token = server.issueToken(1);
    auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token);
    const QCborMap me = QCborValue::fromJsonValue(server.meRecord(1)).toMap();
    session = std::make_unique<Session>(std::move(client), me, std::make_shared<MemoryStore>());
  }

  // A page state over `view` whose events are loaded.
  std::unique_ptr<CalendarScreenState> loaded(CalendarView view, QJsonArray list) {
    events = std::move(list);
    auto state = std::make_unique<CalendarScreenState>(
        session.get(), nullptr, [](QCborMap, std::optional<QCborMap>) -> QCoro::Task<> { co_return; });
    state->setFocusDate(kCalendarBenchFocus);
    bool done = false;
    auto task = [](CalendarScreenState* s, CalendarView v, bool* flag) -> QCoro::Task<> {
      co_await s->setView(v);
      *flag = true;
    };
    auto running = task(state.get(), view, &done);
    spinCalendarBench([&] { return done; });
    return state;
  }
};

CalendarBench& calendarBench() {
  static CalendarBench* b = new CalendarBench;
  return *b;
}

// Lays out and paints `view` (and its children) at `size`, as a frame would.
void calendarBenchFrame(QWidget* view, QImage& target) {
  view->ensurePolished();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QPainter painter(&target);
  view->render(&painter);
}

template <class View>
void calendarBenchNewView(benchmark::State& bs, CalendarScreenState* state, QSize size) {
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : bs) {
    View view(state);
    view.resize(size);
    calendarBenchFrame(&view, target);
  }
}

template <class View>
void calendarBenchRelayout(benchmark::State& bs, CalendarScreenState* state, QSize size) {
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  View view(state);
  view.resize(size);
  calendarBenchFrame(&view, target);
  for (auto _ : bs) {
    view.rebuild();
    calendarBenchFrame(&view, target);
  }
}

// Kept for the whole run, like the server it reads from.
CalendarScreenState* calendarWeekState() {
  static CalendarScreenState* state = calendarBench().loaded(
      CalendarView::week, calendarBenchEvents(CalendarScreenState::windowOf(CalendarView::week, kCalendarBenchFocus).first, 7, 100)).release();
  return state;
}

// Kept for the whole run, like the server it reads from.
CalendarScreenState* calendarMonthState() {
  static CalendarScreenState* state = calendarBench().loaded(
      CalendarView::month,
      calendarBenchEvents(CalendarScreenState::windowOf(CalendarView::month, kCalendarBenchFocus).first, 42, 3000 / 42 + 1)).release();
  return state;
}

// Kept for the whole run, like the server it reads from.
CalendarScreenState* calendarAgendaState() {
  static CalendarScreenState* state = calendarBench().loaded(CalendarView::agenda, calendarBenchEvents(kCalendarBenchFocus, 30, 100)).release();
  return state;
}

// A week of 700 events (100 a day): a new time grid and its first frame.
void BM_CalendarWeek100PerDayNewView(benchmark::State& bs) {
  calendarBenchNewView<features::CalendarTimeGrid>(bs, calendarWeekState(), {1280, 820});
  bs.counters["events"] = double(calendarWeekState()->events().size());
}
BENCHMARK(BM_CalendarWeek100PerDayNewView)->Unit(benchmark::kMillisecond);

void BM_CalendarWeek100PerDayRelayout(benchmark::State& bs) {
  calendarBenchRelayout<features::CalendarTimeGrid>(bs, calendarWeekState(), {1280, 820});
}
BENCHMARK(BM_CalendarWeek100PerDayRelayout)->Unit(benchmark::kMillisecond);

// A month of 3,000 events in the wide grid.
void BM_CalendarMonth3000NewView(benchmark::State& bs) {
  calendarBenchNewView<features::CalendarMonthView>(bs, calendarMonthState(), {1280, 820});
  bs.counters["events"] = double(calendarMonthState()->events().size());
}
BENCHMARK(BM_CalendarMonth3000NewView)->Unit(benchmark::kMillisecond);

void BM_CalendarMonth3000Relayout(benchmark::State& bs) {
  calendarBenchRelayout<features::CalendarMonthView>(bs, calendarMonthState(), {1280, 820});
}
BENCHMARK(BM_CalendarMonth3000Relayout)->Unit(benchmark::kMillisecond);

// The agenda of 30 days with 100 events each (3,000 rows and 30 headers).
void BM_CalendarAgenda30BusyDaysNewView(benchmark::State& bs) {
  calendarBenchNewView<features::CalendarAgendaView>(bs, calendarAgendaState(), {900, 820});
  bs.counters["events"] = double(calendarAgendaState()->events().size());
}
BENCHMARK(BM_CalendarAgenda30BusyDaysNewView)->Unit(benchmark::kMillisecond);

void BM_CalendarAgenda30BusyDaysRelayout(benchmark::State& bs) {
  calendarBenchRelayout<features::CalendarAgendaView>(bs, calendarAgendaState(), {900, 820});
}
BENCHMARK(BM_CalendarAgenda30BusyDaysRelayout)->Unit(benchmark::kMillisecond);

}  // namespace
