// The library list with 5,000 listed items over a real session on the test
// workspace server: building the rows for a new listing, the first paint of
// the list, and one scroll step (three rows) with its repaint, which should
// stay within a frame (16 ms).
#include "core/api/api_client.h"
#include "core/async/detached_task.h"
#include "core/library/files_controller.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "features/library/files_list_model.h"
#include "features/library/files_list_view.h"
#include "features/library/files_screen.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace kivo;

constexpr int kItems = 5000;

bool spinLibrary(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

QJsonObject listing(int offset) {
  QJsonArray folders;
  QJsonArray documents;
  for (int i = 0; i < kItems; ++i) {
    const int id = offset + i + 1;
    QJsonObject record{{"id", id},
                       {"name", i < 200 ? QStringLiteral("Folder %1").arg(id) : QStringLiteral("Quarterly report %1.docx").arg(id)},
                       {"owner", "Dana Demo"},
                       {"updated_at", "2026-11-30T09:15:00Z"},
                       {"can_manage", true},
                       {"can_download", true},
                       {"starred", i % 7 == 0}};
    if (i < 200) {
      folders.append(record);
    } else {
      record.insert("size", 1000 + i * 37);
      record.insert("mime_type", "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
      documents.append(record);
    }
  }
  return {{"folders", folders}, {"documents", documents}, {"total_folders", 200}, {"total_documents", kItems - 200},
          {"next_cursor", QJsonValue()}};
}

struct LibraryBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  std::unique_ptr<library::FilesScreen> screen;
  int offset = 0;

  LibraryBench() {
    server.demo().advertiseRealtime = false;
    server.listen();
    server.route("GET", QStringLiteral("/api/v1/files"), [this](const workspace::Request&) {
      return workspace::Reply::json(listing(offset));
    });
    const QString token = server.issueToken(1);
    auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token);
    const QCborMap me = QCborValue::fromJsonValue(server.meRecord(1)).toMap();
    session = std::make_unique<Session>(std::move(client), me, std::make_shared<MemoryStore>());
    library::FilesScreen::Params params;
    params.session = session.get();
    screen = std::make_unique<library::FilesScreen>(std::move(params));
    screen->resize(1240, 840);
    screen->show();
    spinLibrary([this] { return screen->controller()->items().size() == kItems && !screen->controller()->loading(); });
    QApplication::processEvents();
  }
};

LibraryBench& bench() {
  static LibraryBench* b = new LibraryBench;
  return *b;
}

void paintList(library::FilesListView* view, QImage& target) {
  QPainter painter(&target);
  view->viewport()->render(&painter);
}

// A new listing of 5,000 other items: the model's rows replaced and laid out.
void BM_LibraryBuild5000(benchmark::State& state) {
  LibraryBench& b = bench();
  QList<LibraryItem> lists[2];
  for (int k = 0; k < 2; ++k) {
    const QJsonObject reply = listing(k * kItems);
    for (const QJsonValue& v : reply.value("folders").toArray())
      lists[k].append(LibraryItem(LibraryItem::kFolders, QCborValue::fromJsonValue(v).toMap()));
    for (const QJsonValue& v : reply.value("documents").toArray())
      lists[k].append(LibraryItem(LibraryItem::kFiles, QCborValue::fromJsonValue(v).toMap()));
  }
  int k = 0;
  for (auto _ : state) {
    b.screen->listModel()->setItems(lists[k ^= 1]);
    b.screen->listView()->doItemsLayout();
    benchmark::DoNotOptimize(b.screen->listView()->verticalScrollBar()->maximum());
  }
}
BENCHMARK(BM_LibraryBuild5000)->Unit(benchmark::kMillisecond);

// The reload of a 5,000-item listing from the loopback server to the laid
// out list (network, JSON, items and rows).
void BM_LibraryReload5000(benchmark::State& state) {
  LibraryBench& b = bench();
  for (auto _ : state) {
    b.offset = b.offset ? 0 : kItems;
    const QString first = LibraryItem::keyOf(LibraryItem::kFolders, b.offset + 1);
    async::runDetached(b.screen->controller()->reload());
    spinLibrary([&] { return !b.screen->controller()->loading() && b.screen->listModel()->rowOfKey(first) == 1; });
    b.screen->listView()->doItemsLayout();
  }
}
BENCHMARK(BM_LibraryReload5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LibraryFirstPaint5000(benchmark::State& state) {
  LibraryBench& b = bench();
  QImage target(b.screen->listView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    b.screen->listView()->verticalScrollBar()->setValue(0);
    b.screen->listView()->doItemsLayout();
    paintList(b.screen->listView(), target);
  }
}
BENCHMARK(BM_LibraryFirstPaint5000)->Unit(benchmark::kMillisecond);

// One wheel step (three rows) down through the list, with the repaint of
// the view; wraps to the top at the end.
void BM_LibraryScrollStep5000(benchmark::State& state) {
  LibraryBench& b = bench();
  QScrollBar* bar = b.screen->listView()->verticalScrollBar();
  QImage target(b.screen->listView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const int next = bar->value() + 3 * 52;
    bar->setValue(next > bar->maximum() ? 0 : next);
    paintList(b.screen->listView(), target);
  }
}
BENCHMARK(BM_LibraryScrollStep5000)->Unit(benchmark::kMicrosecond);

}  // namespace
