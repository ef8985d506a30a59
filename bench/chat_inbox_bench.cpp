// The home chat inbox with 5,000 conversations over a real session on the
// test workspace server: the filter and sort alone, the model update and
// painted frame after an inbox change (one conversation gets a message),
// and the first painted frame of a new inbox page. The update must stay
// inside one frame (16 ms).
#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "ui/kit/environment.h"
#include "ui/shell/chat_home_page.h"
#include "ui/shell/chat_inbox_model.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/home_state.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QCborArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo;
using namespace kivo::ui;

constexpr int kConversations = 5000;

bool spinInbox(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

struct InboxBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  HomeState* state = nullptr;
  QWidget window;
  ChatHomePage* page = nullptr;

  explicit InboxBench(ChatDisplayMode mode) {
    LayoutEnvironment::instance()->setReducedMotion(true);
    server.demo().advertiseRealtime = false;
    server.listen();
    // 5,000 conversations: a quarter groups, some favourite, muted or unread.
    workspace::DemoChat& chat = *workspace::DemoChat::of(server);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kConversations; ++i) {
      workspace::DemoConversation c;
      c.id = 1000 + i;
      c.title = QStringLiteral("Conversation %1").arg(i);
      c.members = {1, 2};
      c.type = i % 4 == 0 ? QStringLiteral("channel") : QStringLiteral("direct");
      c.topic = QStringLiteral("The latest message of conversation %1, long enough to be elided in the row").arg(i);
      if (i % 7 != 0) c.lastMessageAt = start.addSecs(qint64(i) * 3607 % 31000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      c.unread = i % 5 == 0 ? i % 120 : 0;
      c.favorite = i % 50 == 0;
      c.muted = i % 11 == 0;
      c.mentions = i % 37 == 0 ? 2 : 0;
      chat.putConversation(c);
    }
    const QString token = server.issueToken(1);
    const QJsonDocument meJson(server.meRecord(1));
    const QCborMap me = QCborValue::fromJsonValue(meJson.object()).toMap();
    auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token);
    session = std::make_unique<Session>(std::move(client), me, std::make_shared<MemoryStore>());
    spinInbox([&] { return session->inbox()->data().has_value(); });
    auto setMode = session->chatDisplay()->setMode(mode);
    spinInbox([&] { return session->chatDisplay()->value() == mode; });
    state = new HomeState(session.get(), &window);
    window.resize(1280, 800);
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.show();
    page = build();
  }
  ~InboxBench() { LayoutEnvironment::instance()->setReducedMotion(false); }

  ChatHomePage* build() {
    auto* p = new ChatHomePage(state, {}, &window);
    window.layout()->addWidget(p);
    p->setOpening(std::nullopt, true);
    frame();
    return p;
  }
  void frame() {
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
  }
};

InboxBench& expandedBench() {
  static InboxBench* instance = new InboxBench(ChatDisplayMode::expanded);  // kept: its session outlives the runs
  return *instance;
}

QList<QCborMap> inboxConversations(InboxBench& b) {
  return JsonValues::list(*b.session->inbox()->data(), QStringLiteral("conversations"));
}

// Filter and sort of the 5,000 conversations, for each tab.
void BM_ChatInboxFilterAndSort(benchmark::State& state) {
  InboxBench& b = expandedBench();
  const QList<QCborMap> all = inboxConversations(b);
  const auto filter = chat_inbox::Filter(state.range(0));
  qsizetype shown = 0;
  for (auto _ : state) {
    const QList<QCborMap> visible = chat_inbox::visibleConversations(all, filter);
    shown = visible.size();
    benchmark::DoNotOptimize(visible);
  }
  state.counters["conversations"] = double(all.size());
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_ChatInboxFilterAndSort)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// An inbox change (a new message in one conversation): the page's filter,
// sort and model update, and the painted frame.
void BM_ChatInboxUpdateAfterInboxChange(benchmark::State& state) {
  InboxBench& b = expandedBench();
  Resource* inbox = b.session->inbox();
  qint64 unread = 0;
  for (auto _ : state) {
    ++unread;
    inbox->optimistic([unread](const QCborMap& data) {
      QCborArray list = data.value(QLatin1String("conversations")).toArray();
      QCborMap first = list.at(1).toMap();
      first.insert(QStringLiteral("unread"), unread);
      list[1] = first;
      QCborMap changed = data;
      changed.insert(QStringLiteral("conversations"), list);
      return changed;
    });
    b.frame();
  }
  state.counters["rows"] = double(b.page->model()->rowCount());
}
BENCHMARK(BM_ChatInboxUpdateAfterInboxChange)->Unit(benchmark::kMillisecond);

// A new inbox page over the loaded inbox, to its first painted frame.
void BM_ChatInboxFirstPaint(benchmark::State& state) {
  InboxBench& b = expandedBench();
  for (auto _ : state) {
    state.PauseTiming();
    b.page->hide();
    delete b.page;
    b.page = nullptr;
    state.ResumeTiming();
    b.page = b.build();
  }
  state.counters["rows"] = double(b.page->model()->rowCount());
}
BENCHMARK(BM_ChatInboxFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
