// The import preview of an ".ics" file with 5,000 events (a real import
// state whose preview came from the test workspace server): a new preview
// list over its events with its first paint, as the page's scroll area
// shows it (its first 700 px), and the repaint after one row is ticked.
// The yardstick is the list built as one check list tile per event (the
// way the page used to build it) with the same first paint.
// Target: one frame (16 ms) to build and paint the preview.
#include "core/api/api_client.h"
#include "core/calendar/calendar_import_state.h"
#include "features/calendar/calendar_import_page.h"
#include "ui/kit/list_tile.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace kivo;

constexpr int kImportBenchEvents = 5000;
const QSize kImportBenchView(640, 700);

bool spinImportBench(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Events a day apart, every tenth from a series, every 25th all-day, every
// 40th a duplicate.
QJsonArray importBenchEvents() {
  QJsonArray events;
  const QDateTime first(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
  for (int i = 0; i < kImportBenchEvents; ++i) {
    const QDateTime start = first.addSecs(qint64(i) * 3 * 3600);
    QJsonObject e{{"key", QStringLiteral("k%1").arg(i)},
                  {"title", QStringLiteral("Quarterly planning session %1 with the product team").arg(i)},
                  {"starts_at", start.toString(Qt::ISODate)},
                  {"ends_at", start.addSecs(3600).toString(Qt::ISODate)},
                  {"timezone", "Europe/Berlin"}};
    if (i % 10 == 3) e.insert("from_series", true);
    if (i % 25 == 7) {
      e.insert("all_day", true);
      e.insert("starts_at", start.date().toString(Qt::ISODate));
      e.insert("ends_at", start.date().addDays(1).toString(Qt::ISODate));
    }
    if (i % 40 == 11) e.insert("duplicate", true);
    events.append(e);
  }
  return events;
}

struct ImportBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<CalendarImportState> state;
  QTemporaryFile file;

  ImportBench() {
    server.demo().advertiseRealtime = false;
    server.listen();
    server.route("GET", CalendarImportState::kCalendarsPath, [](const workspace::Request&) {
      return workspace::Reply::json(
          QJsonObject{{"calendars", QJsonArray{QJsonObject{{"id", 1}, {"name", "Team"}}}}, {"timezone", "Europe/Berlin"}});
    });
    const QJsonArray events = importBenchEvents();
    server.route("POST", CalendarImportState::kPreviewPath, [events](const workspace::Request&) {
      return workspace::Reply::json(QJsonObject{{"review_token", "tok"}, {"events", events}});
    });
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1));
    state = std::make_unique<CalendarImportState>(client.get(), QDate(2027, 1, 1));
    file.setFileTemplate(QDir::tempPath() + QStringLiteral("/kivo-import-bench-XXXXXX.ics"));
    file.open();
    file.write("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    file.flush();
    auto run = [](CalendarImportState* s, QString path, bool* flag) -> QCoro::Task<> {
      co_await s->load();
      co_await s->pick(path);
      s->setCalendar(1);
      co_await s->preview();
      *flag = true;
    };
    bool done = false;
    auto running = run(state.get(), file.fileName(), &done);
    spinImportBench([&] { return done; });
  }
};

// Kept for the whole run, like the server it reads from.
ImportBench& importBench() {
  static ImportBench* b = new ImportBench;
  return *b;
}

// Paints what the page's scroll area shows of `list`: its first 700 px.
void importBenchFrame(QWidget* list, QImage& target) {
  list->ensurePolished();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QPainter painter(&target);
  list->render(&painter, QPoint(), QRegion(QRect(QPoint(), kImportBenchView)));
}

void BM_CalendarImportPreview5000NewList(benchmark::State& bs) {
  CalendarImportState* state = importBench().state.get();
  QImage target(kImportBenchView, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : bs) {
    features::CalendarImportPreviewList list(state);
    list.resize(kImportBenchView.width(), list.sizeHint().height());
    importBenchFrame(&list, target);
  }
  bs.counters["events"] = double(state->events().size());
}
BENCHMARK(BM_CalendarImportPreview5000NewList)->Unit(benchmark::kMillisecond);

// A tick of one row: the state's change read again by the list, and the
// repaint of what is in view.
void BM_CalendarImportPreview5000Toggle(benchmark::State& bs) {
  CalendarImportState* state = importBench().state.get();
  QImage target(kImportBenchView, QImage::Format_ARGB32_Premultiplied);
  features::CalendarImportPreviewList list(state);
  list.resize(kImportBenchView.width(), list.sizeHint().height());
  importBenchFrame(&list, target);
  for (auto _ : bs) {
    list.previewModel()->toggle(0);
    list.refresh();
    importBenchFrame(&list, target);
  }
}
BENCHMARK(BM_CalendarImportPreview5000Toggle)->Unit(benchmark::kMillisecond);

// The yardstick: one check list tile per event in a column, with the same
// texts, and the same first paint.
void BM_CalendarImportPreview5000TilesYardstick(benchmark::State& bs) {
  CalendarImportState* state = importBench().state.get();
  QImage target(kImportBenchView, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : bs) {
    features::CalendarImportPreviewModel texts(state, nullptr);  // each event's texts read again, as a rebuild did
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int r = 0; r < texts.rowCount(); ++r) {
      const auto& row = texts.row(r);
      auto* tile = new ui::KitListTile({row.title, row.date + QLatin1Char('\n') + row.note, QString(),
                                        ui::KitListTile::Variant::Checkbox, texts.checked(r)});
      tile->setEnabled(!row.duplicate);
      layout->addWidget(tile);
    }
    column.resize(kImportBenchView.width(), column.sizeHint().height());
    importBenchFrame(&column, target);
  }
}
BENCHMARK(BM_CalendarImportPreview5000TilesYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
