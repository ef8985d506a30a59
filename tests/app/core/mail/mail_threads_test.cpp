// The thread cache of a mail screen: one request per thread however many
// ask, the thread id sent as one query component, nothing kept after a
// failure, and `clear` forgetting every thread.
#include <QCborMap>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/mail/mail_threads.h"

namespace kivo::test::mail_threads_test {

using workspace::Reply;

const QString kThreadPath = QStringLiteral("/api/v1/mail/mailboxes/1/thread");

Reply threadReply(const QList<qint64>& ids) {
  QJsonArray messages;
  for (qint64 id : ids) messages.append(QJsonObject{{QStringLiteral("id"), id}});
  return Reply::json(QJsonObject{{QStringLiteral("messages"), messages}});
}

class MailThreadsTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    threads = std::make_unique<MailThreads>(session.get());
  }
  QList<workspace::Request> fetches() const { return server.journal("GET", kThreadPath); }

  std::unique_ptr<Session> session;
  std::unique_ptr<MailThreads> threads;
};

TEST_F(MailThreadsTest, CallersOfOneThreadShareOneRequestAndTheIdIsOneQueryComponent) {
  const QString threadId = QStringLiteral("re: a&b=c d+e");
  server.script("GET", kThreadPath, threadReply({7, 9}).withDelay(50));
  QList<QCborMap> first;
  QList<QCborMap> second;
  int done = 0;
  auto loader = [](MailThreads* t, QString id, QList<QCborMap>* out, int* count) -> QCoro::Task<> {
    *out = co_await t->load(1, id);
    ++*count;
  };
  auto a = loader(threads.get(), threadId, &first, &done);
  auto b = loader(threads.get(), threadId, &second, &done);
  ASSERT_TRUE(spinUntil([&] { return done == 2; }));

  ASSERT_EQ(fetches().size(), 1);
  const workspace::Request request = fetches().first();
  ASSERT_EQ(request.queryItems.size(), 1) << request.rawQuery.toStdString();
  EXPECT_EQ(request.query(QStringLiteral("thread_id")), threadId);
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first, second);
  EXPECT_EQ(JsonValues::number(first[1], QStringLiteral("id")), 9);
  EXPECT_EQ(MailThreads::key(1, threadId), QStringLiteral("1:") + threadId);
  ASSERT_TRUE(threads->cached(1, threadId));
  EXPECT_EQ(*threads->cached(1, threadId), first);

  // Remembered: no new request.
  EXPECT_EQ(await(threads->load(1, threadId)), first);
  EXPECT_EQ(fetches().size(), 1);
  EXPECT_FALSE(threads->cached(2, threadId)) << "the mailbox is part of the key";
}

TEST_F(MailThreadsTest, AFailedFetchFailsEveryWaiterAndLeavesNothingBehind) {
  server.script("GET", kThreadPath, Reply::error(500, QStringLiteral("Broken.")).withDelay(50));
  std::exception_ptr failures[2];
  int done = 0;
  auto loader = [](MailThreads* t, std::exception_ptr* out, int* count) -> QCoro::Task<> {
    try {
      auto task = t->load(1, QStringLiteral("t1"));
      co_await std::move(task);
    } catch (...) {
      *out = std::current_exception();
    }
    ++*count;
  };
  auto a = loader(threads.get(), &failures[0], &done);
  auto b = loader(threads.get(), &failures[1], &done);
  ASSERT_TRUE(spinUntil([&] { return done == 2; }));
  EXPECT_TRUE(failsWith<ApiException>(failures[0]));
  EXPECT_TRUE(failsWith<ApiException>(failures[1]));
  EXPECT_EQ(fetches().size(), 1);
  EXPECT_FALSE(threads->cached(1, QStringLiteral("t1")));

  server.script("GET", kThreadPath, threadReply({1}));
  EXPECT_EQ(await(threads->load(1, QStringLiteral("t1"))).size(), 1);
  EXPECT_EQ(fetches().size(), 2) << "tried again";
}

TEST_F(MailThreadsTest, ClearForgetsEveryThreadButAFetchOnItsWayStillStores) {
  server.script("GET", kThreadPath, threadReply({1}));
  server.script("GET", kThreadPath, threadReply({2}));
  await(threads->load(1, QStringLiteral("t1")));
  await(threads->load(1, QStringLiteral("t2")));
  threads->clear();
  EXPECT_FALSE(threads->cached(1, QStringLiteral("t1")));
  EXPECT_FALSE(threads->cached(1, QStringLiteral("t2")));

  server.script("GET", kThreadPath, threadReply({3}).withDelay(50));
  bool done = false;
  auto load = [](MailThreads* t, bool* finished) -> QCoro::Task<> {
    auto task = t->load(1, QStringLiteral("t1"));
    co_await std::move(task);
    *finished = true;
  }(threads.get(), &done);
  threads->clear();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_EQ(fetches().size(), 3);
  ASSERT_TRUE(threads->cached(1, QStringLiteral("t1")));
  EXPECT_EQ(JsonValues::number(threads->cached(1, QStringLiteral("t1"))->first(), QStringLiteral("id")), 3);
}

TEST_F(MailThreadsTest, AFetchOutlivesTheCacheThatStartedIt) {
  server.script("GET", kThreadPath, threadReply({1}).withDelay(50));
  int messages = -1;
  auto load = [](MailThreads* t, int* count) -> QCoro::Task<> {
    auto task = t->load(1, QStringLiteral("t1"));
    const QList<QCborMap> list = co_await std::move(task);
    *count = int(list.size());
  }(threads.get(), &messages);
  ASSERT_TRUE(spinUntil([&] { return !fetches().isEmpty(); }));
  threads.reset();  // the screen went while the thread was on its way
  ASSERT_TRUE(spinUntil([&] { return messages >= 0; }));
  EXPECT_EQ(messages, 1);
}

}  // namespace kivo::test::mail_threads_test
