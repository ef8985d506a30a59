#include <kivo/channel.h>
#include <kivo/clock.h>

#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace std::chrono_literals;

namespace kivo::channel {
namespace {

const QString kChannel = QStringLiteral("com.kivo.desktop/test");

// Runs a channel call to completion and captures its value or failure.
struct Outcome {
  std::optional<QVariant> value;
  std::optional<ChannelError> error;
  bool missingHandler = false;
  bool done = false;
};

QCoro::Task<void> runCall(MethodChannel channel, QString method, QVariant args, Outcome* out,
                          std::chrono::milliseconds timeout = kDefaultTimeout) {
  try {
    out->value = co_await channel.invokeMethod(method, args, timeout);
  } catch (const MissingHandlerError&) {
    out->missingHandler = true;
  } catch (const ChannelError& e) {
    out->error = e;
  }
  out->done = true;
}

TEST(Channel, NamesAreTheApplicationIdentifierPlusSuffix) {
  EXPECT_EQ(channelName(QStringLiteral("/native")), applicationId() + QStringLiteral("/native"));
}

TEST(Channel, AppCallsHostHandlerWithArgumentsAndGetsValue) {
  Messenger messenger;
  MethodChannel host(&messenger, kChannel, Side::Host);
  MethodChannel app(&messenger, kChannel, Side::App);
  QThread* handlerThread = nullptr;
  host.setMethodCallHandler([&](const MethodCall& call, Reply reply) {
    handlerThread = QThread::currentThread();
    EXPECT_EQ(call.method, QStringLiteral("sum"));
    const QVariantList xs = call.arguments.toMap().value(QStringLiteral("xs")).toList();
    int total = 0;
    for (const QVariant& x : xs) total += x.toInt();
    reply.success(total);
  });

  Outcome out;
  auto task = runCall(app, QStringLiteral("sum"),
                      QVariantMap{{QStringLiteral("xs"), QVariantList{1, 2, 39}}}, &out);
  EXPECT_FALSE(out.done) << "calls are delivered on the event loop, never re-entrantly";
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.value);
  EXPECT_EQ(out.value->toInt(), 42);
  EXPECT_EQ(handlerThread, QThread::currentThread());
}

TEST(Channel, TypedErrorCarriesCodeMessageAndDetails) {
  Messenger messenger;
  MethodChannel(&messenger, kChannel, Side::Host).setMethodCallHandler([](const MethodCall&, Reply reply) {
    reply.error(QStringLiteral("start_at_login"), QStringLiteral("Refused."), QVariantMap{{QStringLiteral("n"), 1}});
    reply.success(1);  // a second answer is ignored
  });
  Outcome out;
  auto task = runCall(MethodChannel(&messenger, kChannel, Side::App), QStringLiteral("x"), {}, &out);
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code(), QStringLiteral("start_at_login"));
  EXPECT_EQ(out.error->message(), QStringLiteral("Refused."));
  EXPECT_EQ(out.error->details().toMap().value(QStringLiteral("n")).toInt(), 1);
}

TEST(Channel, MissingHandlerAndNotImplementedAreTheirOwnFailure) {
  Messenger messenger;
  Outcome noHandler;
  auto t1 = runCall(MethodChannel(&messenger, kChannel, Side::App), QStringLiteral("x"), {}, &noHandler);
  ASSERT_TRUE(test::spinUntil([&] { return noHandler.done; }));
  EXPECT_TRUE(noHandler.missingHandler);

  MethodChannel(&messenger, kChannel, Side::Host).setMethodCallHandler([](const MethodCall&, Reply reply) {
    reply.notImplemented();
  });
  Outcome unknown;
  auto t2 = runCall(MethodChannel(&messenger, kChannel, Side::App), QStringLiteral("discardShare"), {}, &unknown);
  ASSERT_TRUE(test::spinUntil([&] { return unknown.done; }));
  EXPECT_TRUE(unknown.missingHandler);
}

TEST(Channel, HostCallsBackIntoTheApp) {
  Messenger messenger;
  QVariantMap received;
  MethodChannel(&messenger, kChannel, Side::App).setMethodCallHandler([&](const MethodCall& call, Reply reply) {
    if (call.method == QLatin1String("answer")) received = call.arguments.toMap();
    reply.success();
  });
  Outcome out;
  auto task = runCall(MethodChannel(&messenger, kChannel, Side::Host), QStringLiteral("answer"),
                      QVariantMap{{QStringLiteral("call_id"), 7}}, &out);
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  EXPECT_EQ(received.value(QStringLiteral("call_id")).toInt(), 7);
}

TEST(Channel, ReplyFromAWorkerThreadArrivesOnTheUiThread) {
  Messenger messenger;
  std::unique_ptr<QThread> worker;
  MethodChannel(&messenger, kChannel, Side::Host).setMethodCallHandler([&](const MethodCall&, Reply reply) {
    worker.reset(QThread::create([reply] { reply.success(QStringLiteral("from worker")); }));
    worker->start();
  });
  Outcome out;
  QThread* resumedOn = nullptr;
  // A named lambda: the coroutine reads its captures through the closure,
  // which must outlive every suspension.
  auto body = [&]() -> QCoro::Task<void> {
    co_await runCall(MethodChannel(&messenger, kChannel, Side::App), QStringLiteral("x"), {}, &out);
    resumedOn = QThread::currentThread();
  };
  auto task = body();
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  worker->wait();
  EXPECT_EQ(out.value->toString(), QStringLiteral("from worker"));
  EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST(Channel, ReplyThatNeverComesBecomesATimeoutError) {
  FakeClock clock;
  Messenger messenger(nullptr, &clock);
  std::optional<Reply> held;  // keeps the call open without answering
  MethodChannel(&messenger, kChannel, Side::Host).setMethodCallHandler([&](const MethodCall&, Reply reply) {
    held = reply;
  });
  Outcome out;
  auto task = runCall(MethodChannel(&messenger, kChannel, Side::App), QStringLiteral("x"), {}, &out, 15s);
  ASSERT_TRUE(test::spinUntil([&] { return held.has_value(); }));
  clock.advance(14s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(out.done);
  clock.advance(1s);
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code(), QStringLiteral("channel_timeout"));
  held->success(1);  // a late answer is dropped quietly
  QCoreApplication::processEvents();
}

TEST(Channel, HandlerThatDropsTheCallFailsWithNoReply) {
  Messenger messenger;
  MethodChannel(&messenger, kChannel, Side::Host).setMethodCallHandler([](const MethodCall&, Reply) {});
  Outcome out;
  auto task = runCall(MethodChannel(&messenger, kChannel, Side::App), QStringLiteral("x"), {}, &out);
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code(), QStringLiteral("no_reply"));
}

TEST(Channel, MessengerDestroyedWhileCallPendingDoesNotCrash) {
  FakeClock clock;
  auto messenger = std::make_unique<Messenger>(nullptr, &clock);
  std::optional<Reply> held;
  MethodChannel(messenger.get(), kChannel, Side::Host).setMethodCallHandler([&](const MethodCall&, Reply reply) {
    held = reply;
  });
  Outcome out;
  auto task = runCall(MethodChannel(messenger.get(), kChannel, Side::App), QStringLiteral("x"), {}, &out, 1s);
  ASSERT_TRUE(test::spinUntil([&] { return held.has_value(); }));
  messenger.reset();
  held->success(1);
  held.reset();
  clock.advance(2s);
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  EXPECT_TRUE(out.error);
}

}  // namespace
}  // namespace kivo::channel
