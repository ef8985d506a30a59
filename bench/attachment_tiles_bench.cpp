// A chat-like page of 100 inline picture tiles (each a 2400 x 1600 JPEG of
// its own attachment, fetched through the workspace API from the test
// server): building the page and showing the pictures of the first screen,
// and scrolling the whole page through. The counters give the decoded
// bytes the cache holds and how many pictures were decoded, which should
// follow the pictures that were on screen, each at the frame's width.
#include "core/api/api_client.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "features/library/attachment_tile.h"
#include "features/library/inline_image.h"
#include "ui/media/image_cache.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

namespace tiles_bench {

constexpr int kTiles = 100;
constexpr qint64 kFirstId = 5000;

bool spinTiles(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

QByteArray photo() {
  QImage image(2400, 1600, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 2400, 1600);
  sky.setColorAt(0, QColor(0x3b, 0x82, 0xf6));
  sky.setColorAt(1, QColor(0xf9, 0xa8, 0xd4));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xfd, 0xe0, 0x47));
  painter.drawEllipse(QPointF(1700, 400), 220, 220);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

struct Fixture {
  kivo::workspace::WorkspaceServer server;
  std::unique_ptr<kivo::Session> session;
  QByteArray jpeg = photo();

  Fixture() {
    server.demo().advertiseRealtime = false;
    server.listen();
    server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}"), [this](const kivo::workspace::Request&) {
      return kivo::workspace::Reply::raw(200, jpeg, "image/jpeg");
    });
    auto client = std::make_unique<kivo::ApiClient>(server.baseUrl().toString(), server.issueToken(1));
    const QCborMap me = QCborValue::fromJsonValue(server.meRecord(1)).toMap();
    session = std::make_unique<kivo::Session>(std::move(client), me, std::make_shared<kivo::MemoryStore>());
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

struct Page {
  QScrollArea area;
  kivo::Session* session;
  QList<kivo::ui::AttachmentTile*> tiles;
  QList<QCborMap> files;

  Page(kivo::Session* s, kivo::ui::ImageCache* cache, qint64 firstId) : session(s) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (int i = 0; i < kTiles; ++i) {
      // Sized in the descriptor, as chat attachments usually are.
      QCborMap file{{QStringLiteral("id"), firstId + i},
                    {QStringLiteral("name"), QStringLiteral("photo %1.jpg").arg(i)},
                    {QStringLiteral("mime"), QStringLiteral("image/jpeg")},
                    {QStringLiteral("width"), 2400},
                    {QStringLiteral("height"), 1600}};
      auto* tile = new kivo::ui::AttachmentTile(session, {file}, column, cache);
      tiles.append(tile);
      files.append(file);
      layout->addWidget(tile);
    }
    area.setWidget(column);
    area.setWidgetResizable(true);
    area.resize(800, 900);
    area.show();
  }

  // Pictures decoded for the tiles now inside the viewport.
  bool visibleReady(kivo::ui::ImageCache* cache) const {
    const QRect viewport(QPoint(area.horizontalScrollBar()->value(), area.verticalScrollBar()->value()),
                         area.viewport()->size());
    int shown = 0;
    for (int i = 0; i < tiles.size(); ++i) {
      QWidget* frame = tiles[i]->picture();
      if (!QRect(frame->mapTo(area.widget(), QPoint()), frame->size()).intersects(viewport)) continue;
      ++shown;
      const QSize box = tiles[i]->picture()->image()->image()->decodeBox();
      const auto key = kivo::ui::ImageCache::keyOf(kivo::media_viewer::attachmentImageSource(session, files[i]), box,
                                                   kivo::ui::BoxFit::contain);
      if (!cache->contains(key)) return false;
    }
    return shown > 0;
  }
};

void counters(benchmark::State& state, kivo::ui::ImageCache& cache) {
  state.counters["decoded"] = cache.count();
  state.counters["cache_MiB"] = double(cache.bytes()) / (1024.0 * 1024.0);
}

// Build the page of 100 tiles and show the first screen's pictures.
void BM_InlineTiles100FirstScreen(benchmark::State& state) {
  Fixture& f = fixture();
  qint64 firstId = kFirstId;
  kivo::ui::ImageCache* last = nullptr;
  std::unique_ptr<kivo::ui::ImageCache> keep;
  for (auto _ : state) {
    auto cache = std::make_unique<kivo::ui::ImageCache>();
    Page page(f.session.get(), cache.get(), firstId);
    firstId += kTiles;  // new attachments each round
    if (!spinTiles([&] { return page.visibleReady(cache.get()); })) state.SkipWithError("pictures did not arrive");
    keep = std::move(cache);
    last = keep.get();
  }
  if (last) counters(state, *last);
}
BENCHMARK(BM_InlineTiles100FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Scroll the whole page through, a screen at a time, each screen's
// pictures shown before the next step.
void BM_InlineTiles100ScrollThrough(benchmark::State& state) {
  Fixture& f = fixture();
  qint64 firstId = kFirstId + 100000;
  std::unique_ptr<kivo::ui::ImageCache> keep;
  double maxOnScreenMiB = 0;
  for (auto _ : state) {
    auto cache = std::make_unique<kivo::ui::ImageCache>();
    Page page(f.session.get(), cache.get(), firstId);
    firstId += kTiles;
    QScrollBar* bar = page.area.verticalScrollBar();
    spinTiles([&] { return page.visibleReady(cache.get()); });
    while (bar->value() < bar->maximum()) {
      bar->setValue(bar->value() + page.area.viewport()->height());
      if (!spinTiles([&] { return page.visibleReady(cache.get()); })) state.SkipWithError("pictures did not arrive");
    }
    keep = std::move(cache);
  }
  if (keep) {
    counters(state, *keep);
    // One picture as the frame holds it: 320 x 213 at 4 bytes a pixel.
    state.counters["per_picture_KiB"] = keep->count() ? double(keep->bytes()) / keep->count() / 1024.0 : 0;
  }
  (void)maxOnScreenMiB;
}
BENCHMARK(BM_InlineTiles100ScrollThrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace tiles_bench

}  // namespace
