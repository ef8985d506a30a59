// A conversation pane anchored in a 5,000-message window over a real
// session on the test workspace server: a newest-message feed of 250 merged
// into the window (what the feed's arrival step does), then the displayed
// list built from it (the window, the queued sends as pending rows, every
// row's key and the anchor row), as each rebuild of the pane needs. Also the
// memoised read of the window alone. Target: far inside one frame (16 ms).
#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/chat/chat_pane_state.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QCborArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo;

constexpr qint64 kPaneWindow = 5000;
constexpr qint64 kPaneFeed = 250;

bool spinPane(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

QJsonObject paneBenchMessage(qint64 id) {
  return QJsonObject{{"id", id},
                     {"author", QJsonObject{{"id", id % 3 + 1}, {"name", QStringLiteral("User %1").arg(id % 3 + 1)}}},
                     {"body", QStringLiteral("Message %1 with a few words of **Markdown** in it").arg(id)},
                     {"created_at", "2026-01-05T09:00:00Z"},
                     {"attachments", QJsonArray()}};
}

QJsonArray paneBenchMessages(qint64 from, qint64 to) {
  QJsonArray out;
  for (qint64 id = from; id <= to; ++id) out.append(paneBenchMessage(id));
  return out;
}

struct PaneBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  std::unique_ptr<ChatPaneState> pane;

  PaneBench() : server(workspace::WorkspaceServer::Seed::Demo) {
    server.demo().advertiseRealtime = false;
    server.listen();
    // The window: 5,000 messages around the anchor; the feed: the newest 250,
    // overlapping the window's newest 50.
    const QJsonObject window{{"messages", paneBenchMessages(1, kPaneWindow)}, {"has_more", false}};
    const QJsonObject feed{{"messages", paneBenchMessages(kPaneWindow - 49, kPaneWindow + 200)}, {"has_more", true}};
    server.route("GET", "/api/v1/chat/conversations/{id}/messages", [window, feed](const workspace::Request& r) {
      return workspace::Reply::json(r.hasQuery("around") ? window : feed);
    });
    const QString token = server.issueToken(1);
    const QCborMap me = QCborValue::fromJsonValue(QJsonDocument(server.meRecord(1)).object()).toMap();
    session = std::make_unique<Session>(std::make_unique<ApiClient>(server.baseUrl().toString(), token), me,
                                        std::make_shared<MemoryStore>());
    ChatPaneInputs inputs;
    inputs.conversation = QCborMap{{QStringLiteral("id"), 12}};
    inputs.focusMessageId = kPaneWindow - 100;
    pane = std::make_unique<ChatPaneState>(session.get(), inputs);
    pane->start();
    spinPane([&] {
      return pane->messages()->data() && pane->latestFeed() && pane->latestFeed()->data() &&
             pane->allMessages().size() >= kPaneWindow;
    });
  }
};

PaneBench& paneBench() {
  static PaneBench* instance = new PaneBench();  // kept: its session outlives the runs
  return *instance;
}

// What each rebuild of the list reads: every row, its key, the anchor row.
qsizetype paneBenchBuildList(ChatPaneState& pane) {
  const QList<QCborMap> displayed = pane.displayedMessages();
  qsizetype keys = 0;
  for (const QCborMap& message : displayed) keys += chat::rowKey(message).size();
  keys += pane.anchorIndex(displayed);
  keys += pane.listKey(displayed).size();
  return keys;
}

void BM_ChatPaneMergeFeedAndBuildList(benchmark::State& state) {
  PaneBench& b = paneBench();
  for (auto _ : state) {
    // The feed's arrival: merged into the 5,000-message window.
    b.pane->latestReceived();
    benchmark::DoNotOptimize(paneBenchBuildList(*b.pane));
  }
  state.counters["window"] = double(b.pane->allMessages().size());
}
BENCHMARK(BM_ChatPaneMergeFeedAndBuildList)->Unit(benchmark::kMillisecond);

void BM_ChatPaneBuildListMemoised(benchmark::State& state) {
  PaneBench& b = paneBench();
  for (auto _ : state) benchmark::DoNotOptimize(paneBenchBuildList(*b.pane));
}
BENCHMARK(BM_ChatPaneBuildListMemoised)->Unit(benchmark::kMillisecond);

void BM_ChatPaneWindowMemoised(benchmark::State& state) {
  PaneBench& b = paneBench();
  for (auto _ : state) benchmark::DoNotOptimize(b.pane->allMessages().size());
}
BENCHMARK(BM_ChatPaneWindowMemoised)->Unit(benchmark::kMicrosecond);

}  // namespace
