// One tick of the communications hub over 20 signed-in accounts, each on its
// own test workspace server on loopback: every account's chat ping (request,
// reply, cursor) started at once and awaited, as the 6-second tick does
// when every ping is due. The alert feeds keep their 30-second spacing.
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/auth/workspace_account.h"
#include "core/communications/communications.h"
#include "core/native_notifications/local_notifications.h"
#include "core/storage/memory_store.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

using namespace kivo;

constexpr int kAccounts = 20;

bool spinHub(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

template <typename T>
T wait(QCoro::Task<T> task) {
  std::optional<T> out;
  std::exception_ptr failure;
  [[maybe_unused]] auto run = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* f) -> QCoro::Task<> {
    try {
      *o = co_await std::move(t);
    } catch (...) {
      *f = std::current_exception();
    }
  }(std::move(task), &out, &failure);
  spinHub([&] { return out.has_value() || failure; });
  if (failure) std::rethrow_exception(failure);
  return *out;
}

void waitVoid(QCoro::Task<> task) {
  bool done = false;
  [[maybe_unused]] auto run = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
    }
    *d = true;
  }(std::move(task), &done);
  spinHub([&] { return done; });
}

class MemorySecureStore final : public SecureStore {
 public:
  void read(Configuration c, const QString& key, Done done) override {
    const auto it = entries.find(key);
    done({c == Configuration::Primary && it != entries.end() ? std::optional<QString>(it->second) : std::nullopt, nullptr});
  }
  void write(Configuration, const QString& key, const QString& value, Done done) override {
    entries[key] = value;
    done({});
  }
  void remove(Configuration, const QString& key, Done done) override {
    entries.erase(key);
    done({});
  }
  std::map<QString, QString> entries;
};

// Shows nothing: the tick's cost without a notification service.
class SilentFacility final : public NotificationFacility {
 public:
  void configure(QList<NotificationCategory>, std::function<void(const NotificationResponse&)>) override {}
  QCoro::Task<> showNotification(LocalNotification) override { co_return; }
  QCoro::Task<> cancelNotification(qint32) override { co_return; }
};

struct HubBench {
  std::vector<std::unique_ptr<workspace::WorkspaceServer>> servers;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::unique_ptr<AuthController> auth;
  LocalNotifications notifications{std::make_shared<SilentFacility>(), nullptr};
  std::unique_ptr<Communications> hub;

  HubBench() {
    auth = std::make_unique<AuthController>(store, Credentials(std::make_shared<MemorySecureStore>()),
                                            AuthController::BeforeRestore{});
    waitVoid(auth->restore());
    for (int i = 0; i < kAccounts; ++i) {
      auto server = std::make_unique<workspace::WorkspaceServer>();
      server->demo().advertiseRealtime = false;
      server->listen();
      wait(auth->signInWithToken(server->baseUrl().toString(), server->issueToken(1)));
      servers.push_back(std::move(server));
    }
    Communications::Options options;
    options.notifications = &notifications;
    options.followApplicationState = false;
    hub = std::make_unique<Communications>(auth.get(), options);
    spinHub([&] { return hub->ready(); });
    settle();
  }
  ~HubBench() {
    waitVoid(hub->close());
    hub.reset();
    auth->dispose();
  }
  bool idle() const {
    for (WorkspaceAccount* account : auth->accounts())
      if (hub->pinging(account->id())) return false;
    return true;
  }
  void settle() { spinHub([&] { return idle(); }); }
  void tick() {
    for (WorkspaceAccount* account : auth->accounts()) hub->poll(account->id(), true);
    settle();
  }
};

void BM_HubTickTwentyAccounts(benchmark::State& state) {
  HubBench bench;
  if (bench.auth->accounts().size() != kAccounts) {
    state.SkipWithError("accounts not signed in");
    return;
  }
  for (auto _ : state) bench.tick();
  state.counters["accounts"] = kAccounts;
}
BENCHMARK(BM_HubTickTwentyAccounts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
