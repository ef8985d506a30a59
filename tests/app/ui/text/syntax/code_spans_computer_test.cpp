// Spans computed once per code, language and brightness; large code on a
// worker thread, with a newer request winning and results for a computer
// that is gone dropped.
#include "ui/text/code_spans_computer.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo::syntax_text {
namespace {

const QString kSnippet = QStringLiteral("def f(x):\n    return \"s\" + str(x)  # c\n");

QString largeSnippet(int variant) {
  return kSnippet.repeated(600) + QStringLiteral("v = %1\n").arg(variant);
}

// A clock whose time moves on by 10 ms whenever it is read: every check of
// a time limit brings it closer, without any real waiting.
class TickingClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(ms_, Qt::UTC); }
  qint64 monotonicMs() const override { return ms_ += 10; }
  Timer* createTimer(QObject*) override { return nullptr; }

 private:
  mutable std::atomic<qint64> ms_{0};
};

class CodeSpansComputerTest : public ::testing::Test {
 protected:
  // Lets the workers finish and delivers their results.
  void settle() {
    pool.waitForDone();
    QCoreApplication::sendPostedEvents();
  }
  // Time stands still unless a test brings a clock of its own.
  FakeClock clock_;
  ScopedClock scopedClock_{&clock_};
  QThreadPool pool;
};

TEST_F(CodeSpansComputerTest, SmallCodeIsHighlightedAtOnceAndOnlyWhenItChanges) {
  CodeSpansComputer computer(nullptr, &pool);
  int changes = 0;
  QObject::connect(&computer, &CodeSpansComputer::spansChanged, [&] { ++changes; });

  computer.request(kSnippet, QStringLiteral("python"), Brightness::Light);
  EXPECT_FALSE(computer.isPending());
  EXPECT_EQ(computer.spans(), codeSpans(kSnippet, QStringLiteral("python"), Brightness::Light));
  EXPECT_GT(computer.spans().size(), 1);
  EXPECT_EQ(changes, 1);

  computer.request(kSnippet, QStringLiteral("python"), Brightness::Light);
  EXPECT_EQ(changes, 1);  // same code, language and brightness: kept

  computer.request(kSnippet, QStringLiteral("python"), Brightness::Dark);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(computer.spans(), codeSpans(kSnippet, QStringLiteral("python"), Brightness::Dark));

  computer.request(kSnippet, QStringLiteral("text"), Brightness::Dark);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(computer.spans(), plainSpans(kSnippet));
}

TEST_F(CodeSpansComputerTest, LargeCodeIsHighlightedOnAWorker) {
  CodeSpansComputer computer(nullptr, &pool);
  const QString code = largeSnippet(1);
  ASSERT_GT(code.size(), CodeSpansComputer::kSyncLimit);

  computer.request(code, QStringLiteral("python"), Brightness::Light);
  EXPECT_TRUE(computer.isPending());
  EXPECT_EQ(computer.spans(), plainSpans(code));  // plain until the worker is done

  settle();
  EXPECT_FALSE(computer.isPending());
  EXPECT_EQ(computer.spans(), codeSpans(code, QStringLiteral("python"), Brightness::Light));
}

TEST_F(CodeSpansComputerTest, ANewerRequestWins) {
  CodeSpansComputer computer(nullptr, &pool);
  QList<CodeSpans> seen;
  QObject::connect(&computer, &CodeSpansComputer::spansChanged, [&] { seen.append(computer.spans()); });
  const QString first = largeSnippet(1);
  const QString second = largeSnippet(22);

  computer.request(first, QStringLiteral("python"), Brightness::Light);
  computer.request(second, QStringLiteral("python"), Brightness::Light);
  settle();

  const CodeSpans expected = codeSpans(second, QStringLiteral("python"), Brightness::Light);
  EXPECT_FALSE(computer.isPending());
  EXPECT_EQ(computer.spans(), expected);
  // The first request's result (highlighted or cancelled) was never applied.
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[0], plainSpans(first));
  EXPECT_EQ(seen[1], plainSpans(second));
  EXPECT_EQ(seen[2], expected);
}

TEST_F(CodeSpansComputerTest, AResultForAComputerThatIsGoneIsDropped) {
  auto* computer = new CodeSpansComputer(nullptr, &pool);
  int changes = 0;
  QObject::connect(computer, &CodeSpansComputer::spansChanged, [&] { ++changes; });
  computer->request(largeSnippet(3), QStringLiteral("python"), Brightness::Dark);
  EXPECT_EQ(changes, 1);
  delete computer;
  settle();  // the worker ends (cancelled) and nothing is delivered
  EXPECT_EQ(changes, 1);
}

TEST_F(CodeSpansComputerTest, SmallCodeThatRunsOutOfTimeGoesToAWorker) {
  TickingClock clock;
  ScopedClock scoped(&clock);
  CodeSpansComputer computer(nullptr, &pool);
  // Each expression search reads the clock, so the 50 ms of the synchronous
  // attempt are gone after a few searches.
  computer.request(kSnippet.repeated(20), QStringLiteral("python"), Brightness::Light);
  EXPECT_TRUE(computer.isPending());
  settle();
  // The worker's longer limit runs out as well: the code stays plain.
  EXPECT_FALSE(computer.isPending());
  EXPECT_EQ(computer.spans(), plainSpans(kSnippet.repeated(20)));
}

}  // namespace
}  // namespace kivo::syntax_text
