// The app-wide downloads controller: an entry's life from running through
// saving to saved and its removal 8 s later, a declined save, failures and
// their texts, retry, clearing, an account's sign-out and the spacing of
// progress reports, all on the fake clock.
#include "core/transfers/downloads_controller.h"

#include "core/api/api_exception.h"
#include "core/session/shared_completion.h"
#include "download_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo::download_test {
namespace {

using namespace std::chrono_literals;

// A run that writes "abc" and reports it.
QCoro::Task<> writeAbc(std::shared_ptr<DownloadTarget> target, DownloadCancellation cancellation,
                       std::function<void(DownloadProgress)> progress) {
  progress(DownloadProgress(0, 3));
  QCoro::Task<> writing = target->write("abc");
  co_await std::move(writing);
  cancellation.check();
  progress(DownloadProgress(3, 3));
}

// A run that waits for `gate`, then checks its cancellation.
QCoro::Task<> waitFor(std::shared_ptr<SharedCompletion> gate, DownloadCancellation cancellation) {
  co_await SharedCompletion::wait(gate, false);
  cancellation.check();
}

QCoro::Task<std::shared_ptr<DownloadTarget>> ready(std::shared_ptr<MemoryTarget> target) { co_return target; }

QCoro::Task<> failWith(std::function<void()> fail) {
  fail();
  co_return;
}

// Fails the first time (after 2 of 3 bytes), then writes "abc".
QCoro::Task<> failOnce(int* runs, std::shared_ptr<DownloadTarget> target, DownloadCancellation c,
                       std::function<void(DownloadProgress)> progress) {
  if (++*runs == 1) {
    progress(DownloadProgress(2, 3));
    throw DownloadFailure(QStringLiteral("download.interrupted"));
  }
  QCoro::Task<> writing = writeAbc(target, c, progress);
  co_await std::move(writing);
}

// Reports 1..1000 of 1000, one every millisecond of the fake clock.
QCoro::Task<> reportEveryMillisecond(FakeClock* clock, std::function<void(DownloadProgress)> progress) {
  for (qint64 i = 1; i <= 1'000; ++i) {
    progress(DownloadProgress(i, 1'000));
    clock->advance(1ms);
  }
  co_return;
}

class DownloadsControllerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    controller.dispose();
    gate->finish();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  DownloadStartOptions withTarget(std::function<void(ManagedDownload*)> onChanged = {}) {
    DownloadStartOptions options;
    options.targetBuilder = [this] {
      auto t = std::make_shared<MemoryTarget>();
      t->decline = declineSaves;
      t->failDispose = failDisposals;
      targets.append(t);
      return ready(t);
    };
    options.onChanged = std::move(onChanged);
    return options;
  }

  ManagedDownload* start(const QString& scope, DownloadRun run, DownloadStartOptions options) {
    return controller.start(scope, QStringLiteral("Dana · example.org"), [this] { return active; },
                            QStringLiteral("text/plain"), QStringLiteral("notes.txt"), std::move(run),
                            std::move(options));
  }

  ManagedDownload* startGated(const QString& scope) {
    return start(scope, [g = gate](auto, DownloadCancellation c, auto) { return waitFor(g, c); }, withTarget());
  }

  FakeClock clock;
  DownloadsController controller{&clock};
  QList<std::shared_ptr<MemoryTarget>> targets;
  std::shared_ptr<SharedCompletion> gate = std::make_shared<SharedCompletion>();
  bool active = true;
  bool declineSaves = false;
  bool failDisposals = false;
};

TEST_F(DownloadsControllerTest, AFinishedDownloadIsSavedThenRemovedAfterEightSeconds) {
  QList<std::pair<bool, DownloadState>> seen;  // (saving, state) at each onChanged
  int notifications = 0;
  QObject::connect(&controller, &DownloadsController::changed, [&] { ++notifications; });
  ManagedDownload* entry = start(QStringLiteral("a:"), writeAbc,
                                 withTarget([&](ManagedDownload* e) { seen.append({e->saving(), e->state()}); }));
  EXPECT_EQ(controller.entries(), QList<ManagedDownload*>{entry});
  ManagedDownload* finished = test::await(entry->done());
  EXPECT_EQ(finished, entry);
  EXPECT_EQ(entry->state(), DownloadState::saved);
  EXPECT_EQ(entry->savedPath(), QStringLiteral("/saved/notes.txt"));
  EXPECT_FALSE(entry->saving());
  ASSERT_EQ(targets.size(), 1);
  EXPECT_EQ(targets[0]->content, "abc");
  EXPECT_EQ(targets[0]->savedName, QStringLiteral("notes.txt"));
  EXPECT_EQ(targets[0]->disposals, 1);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.contains(std::pair{true, DownloadState::running}));
  EXPECT_EQ(seen.last(), (std::pair{false, DownloadState::saved}));
  EXPECT_GE(notifications, seen.size() + 1);  // the start as well

  clock.advance(7'999ms);
  EXPECT_EQ(controller.entries().size(), 1);
  clock.advance(1ms);
  EXPECT_TRUE(controller.entries().isEmpty());
}

TEST_F(DownloadsControllerTest, ADeclinedSaveOrAClosedSessionEndsCancelled) {
  declineSaves = true;
  ManagedDownload* declined = start(QStringLiteral("a:"), writeAbc, withTarget());
  test::await(declined->done());
  EXPECT_EQ(declined->state(), DownloadState::cancelled);
  EXPECT_FALSE(declined->savedPath());
  EXPECT_TRUE(declined->error().isEmpty());
  EXPECT_EQ(targets.last()->disposals, 1);

  active = false;
  ManagedDownload* inactive = start(QStringLiteral("a:"), writeAbc, withTarget());
  test::await(inactive->done());
  EXPECT_EQ(inactive->state(), DownloadState::cancelled);
  clock.advance(8s);
  EXPECT_TRUE(controller.entries().isEmpty());
}

TEST_F(DownloadsControllerTest, FailuresKeepTheirTextAndStayListed) {
  const struct {
    const char* why;
    std::function<void()> fail;
    bool failDispose;
    QString error;
  } rows[] = {
      {"download failure", [] { throw DownloadFailure(QStringLiteral("download.missing"), 404); }, false,
       "download.missing"},
      {"server failure", [] { throw ApiException(500, "x", QStringLiteral("Server says no.")); }, false,
       "Server says no."},
      {"anything else", [] { throw std::runtime_error("disk"); }, false, "media.saveFailed"},
      {"failing dispose after a save", [] {}, true, "media.saveFailed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    failDisposals = row.failDispose;
    const std::function<void()> fail = row.fail;
    ManagedDownload* entry = start(
        QStringLiteral("a:"), [fail](auto, auto, auto) { return failWith(fail); }, withTarget());
    test::await(entry->done());
    EXPECT_EQ(entry->state(), DownloadState::failed);
    EXPECT_EQ(entry->error(), row.error);
    clock.advance(60s);
    EXPECT_TRUE(controller.entries().contains(entry));
  }
}

TEST_F(DownloadsControllerTest, RetryRunsAFailedEntryAgainWithANewCancellation) {
  int runs = 0;
  ManagedDownload* entry = start(
      QStringLiteral("a:"),
      [r = &runs](std::shared_ptr<DownloadTarget> target, DownloadCancellation c,
                  std::function<void(DownloadProgress)> progress) { return failOnce(r, target, c, progress); },
      withTarget());
  test::await(entry->done());
  ASSERT_EQ(entry->state(), DownloadState::failed);
  const DownloadCancellation first = entry->cancellation();

  // The first notification of the retry shows the entry running again from zero.
  std::optional<std::tuple<DownloadState, QString, DownloadProgress>> restarted;
  const QMetaObject::Connection watching = QObject::connect(&controller, &DownloadsController::changed, [&] {
    if (!restarted) restarted.emplace(entry->state(), entry->error(), entry->progress());
  });
  EXPECT_EQ(test::await(controller.retry(entry)), entry);
  QObject::disconnect(watching);
  ASSERT_TRUE(restarted);
  EXPECT_EQ(*restarted, std::make_tuple(DownloadState::running, QString(), DownloadProgress()));
  EXPECT_FALSE(entry->cancellation() == first);
  EXPECT_EQ(entry->state(), DownloadState::saved);
  EXPECT_EQ(runs, 2);

  // Saved, running or no longer listed: nothing happens.
  test::await(controller.retry(entry));
  EXPECT_EQ(runs, 2);
  ManagedDownload* running = startGated(QStringLiteral("a:"));
  QCoro::Task<ManagedDownload*> ignored = controller.retry(running);
  EXPECT_EQ(running->state(), DownloadState::running);
  gate->finish();
  test::await(std::move(ignored));
  EXPECT_EQ(running->state(), DownloadState::saved);
}

TEST_F(DownloadsControllerTest, ClearAllKeepsOnlyTheRunningOnes) {
  ManagedDownload* saved = start(QStringLiteral("a:"), writeAbc, withTarget());
  ManagedDownload* failed = start(
      QStringLiteral("a:"),
      [](auto, auto, auto) { return failWith([] { throw DownloadFailure(QStringLiteral("download.failed")); }); },
      withTarget());
  ManagedDownload* running = startGated(QStringLiteral("a:"));
  test::await(saved->done());
  test::await(failed->done());
  controller.clearAll();
  EXPECT_EQ(controller.entries(), QList<ManagedDownload*>{running});
}

TEST_F(DownloadsControllerTest, SigningOutCancelsAndRemovesOnlyThatAccountsDownloads) {
  ManagedDownload* a1 = startGated(QStringLiteral("a:"));
  ManagedDownload* a2 = startGated(QStringLiteral("a:"));
  ManagedDownload* b = startGated(QStringLiteral("b:"));
  const QPointer<ManagedDownload> g1(a1), g2(a2);
  int notifications = 0;
  QObject::connect(&controller, &DownloadsController::changed, [&] { ++notifications; });
  controller.cancelAccount(QStringLiteral("a:"));
  EXPECT_EQ(controller.entries(), QList<ManagedDownload*>{b});
  EXPECT_EQ(notifications, 1);
  EXPECT_TRUE(a1->cancellation().cancelled());
  gate->finish();
  test::await(b->done());
  EXPECT_EQ(b->state(), DownloadState::saved);
  ASSERT_TRUE(test::spinUntil([&] { return !g1 && !g2; }));  // dropped once their runs ended
  EXPECT_EQ(targets.size(), 3);
  for (const auto& t : targets) EXPECT_EQ(t->disposals, 1);
}

TEST_F(DownloadsControllerTest, ProgressIsPassedOnAtMostEveryHundredMilliseconds) {
  QList<qint64> heard;
  FakeClock* c = &clock;
  ManagedDownload* entry = start(
      QStringLiteral("a:"),
      [c](auto, auto, std::function<void(DownloadProgress)> progress) { return reportEveryMillisecond(c, progress); },
      withTarget([&](ManagedDownload* e) {
        if (!e->saving() && e->state() == DownloadState::running) heard.append(e->progress().received);
      }));
  test::await(entry->done());
  ASSERT_GE(heard.size(), 3);
  EXPECT_EQ(heard.first(), 1);
  EXPECT_EQ(heard.last(), 1'000);
  EXPECT_LE(heard.size(), 12);
  for (qsizetype i = 1; i + 1 < heard.size(); ++i) EXPECT_GE(heard[i] - heard[i - 1], 100);
}

TEST_F(DownloadsControllerTest, DisposeCancelsEverythingWithoutNotifying) {
  ManagedDownload* entry = startGated(QStringLiteral("a:"));
  const QPointer<ManagedDownload> guard(entry);
  int notifications = 0;
  QObject::connect(&controller, &DownloadsController::changed, [&] { ++notifications; });
  controller.dispose();
  EXPECT_TRUE(controller.entries().isEmpty());
  gate->finish();
  ASSERT_TRUE(test::spinUntil([&] { return !guard; }));
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(DownloadsController::kFinishedLifetime, 8s);
  EXPECT_EQ(downloadStateText(DownloadState::cancelled), QStringLiteral("DownloadState.cancelled"));
}

}  // namespace
}  // namespace kivo::download_test
