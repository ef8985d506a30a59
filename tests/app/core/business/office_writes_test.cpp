// The write behaviour of office screens against the test workspace server:
// what goes out (path, body, Idempotency-Key), what is held back, and what
// the screen is left showing.
#include "core/business/office_writes.h"

#include "app/core/session/session_test_support.h"
#include "core/i18n/translations.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QSignalSpy>

namespace kivo {
namespace {

using namespace std::chrono_literals;
using test::await;
using workspace::Reply;
using workspace::Request;

using Rows = QList<OfficeFeedbackRow>;

QString english(const char* key) {
  return Translations::english()(QString::fromLatin1(key));
}

class OfficeWritesTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
      server.route(
          QByteArray(method), QStringLiteral("/api/v1/office/things/{id}"), [method](const Request& r) {
            return Reply::json(200, QJsonObject{{QStringLiteral("id"), r.paramInt(QStringLiteral("id"))},
                                                {QStringLiteral("method"), QString::fromLatin1(method)}});
          });
    }
    session = makeSession();
    writes = new OfficeWrites(session.get(), &screen);
  }

  static QCborMap body(const QString& name) { return QCborMap{{QStringLiteral("name"), name}}; }
  // The requests of the office routes (the session makes its own).
  QList<Request> sent() const {
    QList<Request> out;
    for (const Request& r : server.journal())
      if (r.path.startsWith(QLatin1String("/api/v1/office/"))) out.append(r);
    return out;
  }
  QStringList keysSent() const {
    QStringList keys;
    for (const Request& r : sent()) keys.append(QString::fromLatin1(r.header("Idempotency-Key")));
    return keys;
  }

  std::unique_ptr<Session> session;
  QObject screen;
  OfficeWrites* writes = nullptr;
};

TEST_F(OfficeWritesTest, SendsUnderTheApiRootAlwaysWithABody) {
  const struct {
    const char* name;
    const char* path;
    OfficeSendOptions options;
    QByteArray query;
    QByteArray sentBody;
  } cases[] = {
      {"defaults", "office/things/1", {}, "", "{}"},
      {"DELETE without a body", "office/things/2", {QStringLiteral("DELETE")}, "", "{}"},
      {"PATCH with a body and a query",
       "office/things/3?force=1",
       {QStringLiteral("PATCH"), body(QStringLiteral("a"))},
       "force=1",
       R"({"name":"a"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OfficeSendOptions& sendOptions = c.options;
    server.clearJournal();
    QSignalSpy changes(writes, &OfficeWrites::changed);
    auto task = writes->send(QString::fromLatin1(c.path), sendOptions);
    EXPECT_TRUE(writes->busy());
    EXPECT_EQ(writes->feedback(), Rows{OfficeFeedbackRow::busy});
    const std::optional<QCborMap> reply = await(std::move(task));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value(QLatin1String("method")).toString(), sendOptions.method);
    const QList<Request> requests = sent();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, sendOptions.method.toLatin1());
    EXPECT_EQ(requests[0].rawQuery, c.query);
    EXPECT_EQ(requests[0].body.trimmed(), c.sentBody);
    EXPECT_EQ(requests[0].header("Idempotency-Key").size(), 36);
    EXPECT_FALSE(writes->busy());
    EXPECT_TRUE(writes->feedback().isEmpty());
    EXPECT_EQ(changes.count(), 2);  // busy, then done
  }

  // An empty reply is a success all the same.
  server.script("POST", QStringLiteral("/api/v1/office/things/4"), Reply::empty(204));
  const std::optional<QCborMap> empty = await(writes->send(QStringLiteral("office/things/4")));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_FALSE(writes->busy());
}

TEST_F(OfficeWritesTest, ASecondSendWhileOneRunsSendsNothingAndChangesNothing) {
  server.script("POST", QStringLiteral("/api/v1/office/things/1"),
                Reply::json(200, QJsonObject{{QStringLiteral("id"), 1}}).withDelay(200));
  auto first = writes->send(QStringLiteral("office/things/1"));
  // A failure of the screen's own, shown meanwhile.
  writes->setError(QStringLiteral("The attachment could not be opened."));
  QSignalSpy changes(writes, &OfficeWrites::changed);
  for (const QString& path : {QStringLiteral("office/things/1"), QStringLiteral("office/things/2")}) {
    auto second = writes->send(path, {QStringLiteral("DELETE")});
    ASSERT_TRUE(second.isReady()) << "answered at once";
    EXPECT_FALSE(await(std::move(second)).has_value());
  }
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(writes->error(), QStringLiteral("The attachment could not be opened."));
  EXPECT_TRUE(writes->busy());
  EXPECT_TRUE(await(std::move(first)).has_value());
  EXPECT_EQ(sent().size(), 1);
  // The first send cleared the screen's failure when it started; nothing
  // brought it back.
  EXPECT_EQ(writes->error(), QStringLiteral("The attachment could not be opened."));
}

TEST_F(OfficeWritesTest, AFailureBecomesTheErrorTextAndOnlyAnUncertainOneKeepsItsKey) {
  const QString path = QStringLiteral("/api/v1/office/things/5");
  const struct {
    const char* name;
    Reply reply;
    QString error;
    bool uncertain;
  } cases[] = {
      {"503", Reply::error(503, QStringLiteral("The ledger is busy.")), QStringLiteral("The ledger is busy."),
       true},
      {"no answer", Reply::drop(), english("system.network.unreachable"), true},
      {"2xx not JSON", Reply::raw(200, "<html>not json</html>", "text/html"),
       english("system.response.invalid"), true},
      {"422", Reply::error(422, QStringLiteral("The name is taken.")), QStringLiteral("The name is taken."),
       false},
      {"409", Reply::error(409, QStringLiteral("Changed meanwhile.")), QStringLiteral("Changed meanwhile."),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    OfficeWrites screenWrites(session.get(), nullptr);
    // A dropped connection is tried once more by the network stack.
    server.script("*", path, c.reply, c.reply.dropConnection ? 2 : 1);
    EXPECT_FALSE(await(screenWrites.send(QStringLiteral("office/things/5"),
                                         {QStringLiteral("PUT"), body(QStringLiteral("a"))})));
    EXPECT_FALSE(screenWrites.busy());
    EXPECT_EQ(screenWrites.error(), c.error);
    EXPECT_EQ(screenWrites.uncertain(), c.uncertain);
    EXPECT_EQ(screenWrites.feedback(),
              (c.uncertain ? Rows{OfficeFeedbackRow::error, OfficeFeedbackRow::uncertain}
                           : Rows{OfficeFeedbackRow::error}));

    // The user repeats the action.
    EXPECT_TRUE(await(screenWrites.send(QStringLiteral("office/things/5"),
                                        {QStringLiteral("PUT"), body(QStringLiteral("a"))})));
    const QStringList keys = keysSent();
    ASSERT_GE(keys.size(), 2);
    EXPECT_EQ(keys.first() == keys.last(), c.uncertain);
    EXPECT_TRUE(screenWrites.error().isEmpty());
    EXPECT_TRUE(screenWrites.feedback().isEmpty());
  }
}

TEST_F(OfficeWritesTest, AnUncertainWriteRefusesEveryOtherWriteUntilThatSameWriteIsRepeated) {
  const OfficeSendOptions approve{QStringLiteral("POST"), body(QStringLiteral("approve"))};
  server.script("*", QStringLiteral("/api/v1/office/things/7"), Reply::error(503, QStringLiteral("Busy.")),
                2);
  EXPECT_FALSE(await(writes->send(QStringLiteral("office/things/7"), approve)));
  ASSERT_TRUE(writes->uncertain());
  const QString key = keysSent().value(0);

  // Another body, method or path, and the screen's own error cleared: none
  // of it lets another write through, however often it is tried.
  const struct {
    const char* path;
    OfficeSendOptions options;
  } others[] = {
      {"office/things/7", {QStringLiteral("POST"), body(QStringLiteral("reject"))}},
      {"office/things/7", {QStringLiteral("DELETE")}},
      {"office/things/8", approve},
      {"office/things/8", approve},
  };
  for (const auto& other : others) {
    writes->setError(QString());
    EXPECT_FALSE(await(writes->send(QString::fromLatin1(other.path), other.options)));
    EXPECT_EQ(writes->error(), english("business.validate.retryFirst"));
    EXPECT_EQ(writes->feedback(), (Rows{OfficeFeedbackRow::error, OfficeFeedbackRow::uncertain}));
  }
  EXPECT_EQ(keysSent(), QStringList{key}) << "a refused write sends nothing";

  // Repeated, still unanswered: the same key again, still uncertain.
  EXPECT_FALSE(await(writes->send(QStringLiteral("office/things/7"), approve)));
  EXPECT_TRUE(writes->uncertain());
  // Repeated and refused for certain: the note goes, the server's text shows.
  server.script("*", QStringLiteral("/api/v1/office/things/7"),
                Reply::error(422, QStringLiteral("Already rejected.")));
  EXPECT_FALSE(await(writes->send(QStringLiteral("office/things/7"), approve)));
  EXPECT_FALSE(writes->uncertain());
  EXPECT_EQ(writes->error(), QStringLiteral("Already rejected."));
  EXPECT_EQ(keysSent(), (QStringList{key, key, key}));

  // Free again: another write goes out under a new key.
  EXPECT_TRUE(await(writes->send(QStringLiteral("office/things/8"), approve)));
  EXPECT_NE(keysSent().value(3), key);
  EXPECT_TRUE(writes->feedback().isEmpty());
}

TEST_F(OfficeWritesTest, AWriteUnansweredFor30SecondsEndsUncertain) {
  server.script("POST", QStringLiteral("/api/v1/office/things/9"),
                Reply::json(200, QJsonObject{}).withDelay(600'000));
  auto task = writes->send(QStringLiteral("office/things/9"));
  ASSERT_TRUE(test::spinUntil([&] { return !sent().isEmpty(); }));
  clock.advance(29'999ms);
  EXPECT_FALSE(task.isReady());
  clock.advance(1ms);
  ASSERT_TRUE(test::spinUntil([&] { return task.isReady(); }));
  EXPECT_FALSE(await(std::move(task)));
  EXPECT_TRUE(writes->uncertain());
  EXPECT_EQ(writes->error(), english("system.network.unreachable"));
}

TEST_F(OfficeWritesTest, AScreenClosedWhileItsWriteRunsStillGetsTheReply) {
  for (const bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds ? "success" : "failure");
    auto closing = std::make_unique<QObject>();
    auto* own = new OfficeWrites(session.get(), closing.get());
    server.script("POST", QStringLiteral("/api/v1/office/things/10"),
                  (succeeds ? Reply::json(200, QJsonObject{{QStringLiteral("id"), 10}})
                            : Reply::error(503, QStringLiteral("Busy.")))
                      .withDelay(100));
    auto task = own->send(QStringLiteral("office/things/10"));
    closing.reset();
    const std::optional<QCborMap> reply = await(std::move(task));
    EXPECT_EQ(reply.has_value(), succeeds);
    if (reply) {
      EXPECT_EQ(reply->value(QLatin1String("id")).toInteger(), 10);
    }
  }
}

TEST_F(OfficeWritesTest, WhatTheClientWouldRefuseIsNotSentAndLeavesTheWriteFree) {
  const struct {
    const char* name;
    const char* path;
    QString error;
  } cases[] = {
      {"dot segment", "office/../me", english("office.write.invalidPath")},
      {"encoded dot segment", "office/things/%2e%2e/1", english("office.write.invalidPath")},
      {"backslash", "office\\things", english("office.write.invalidPath")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(await(writes->send(QString::fromLatin1(c.path))));
    EXPECT_EQ(writes->error(), c.error);
    EXPECT_FALSE(writes->uncertain());
  }
  for (const Request& r : server.journal())
    EXPECT_FALSE(r.path.contains(QLatin1String("things")) || r.path == QLatin1String("/api/v1/me"))
        << qPrintable(r.path);

  // A session that has gone: nothing to send with.
  auto gone = makeSession();
  OfficeWrites orphan(gone.get(), nullptr);
  gone.reset();
  EXPECT_FALSE(await(orphan.send(QStringLiteral("office/things/1"))));
  EXPECT_EQ(orphan.error(), english("system.session.ended"));
  EXPECT_FALSE(orphan.uncertain());

  EXPECT_TRUE(await(writes->send(QStringLiteral("office/things/1"))));
  EXPECT_EQ(sent().size(), 1);
}

// A screen's handler: ask, write, tell. The options are braced inside the
// co_await expressions, as screens write them.
QCoro::Task<void> removeThing(OfficeWrites* writes, qint64 id) {
  if (!co_await writes->confirm(QStringLiteral("Remove this thing?"), {QStringLiteral("Remove")})) co_return;
  const std::optional<QCborMap> reply = co_await writes->send(
      QStringLiteral("office/things/") + QString::number(id), {QStringLiteral("DELETE"), {}});
  if (reply) writes->flash(QStringLiteral("Removed."));
}

TEST_F(OfficeWritesTest, ConfirmAndFlashGoThroughTheScreensHooks) {
  // Without hooks nothing is asked (no) and nothing shown.
  test::await(removeThing(writes, 11));
  EXPECT_TRUE(sent().isEmpty());

  QStringList asked, flashed;
  OfficeWritesHooks hooks;
  hooks.confirm = [&asked](QString message, QString label) -> QCoro::Task<bool> {
    asked << message << label;
    co_return !label.isEmpty();
  };
  hooks.flash = [&flashed](QString text) { flashed << text; };
  OfficeWrites hooked(session.get(), &screen, hooks);
  test::await(removeThing(&hooked, 11));
  EXPECT_EQ(asked, (QStringList{QStringLiteral("Remove this thing?"), QStringLiteral("Remove")}));
  ASSERT_EQ(sent().size(), 1);
  EXPECT_EQ(sent()[0].method, QByteArrayLiteral("DELETE"));
  EXPECT_EQ(flashed, QStringList{QStringLiteral("Removed.")});
  // No label: the hook is asked with none and puts its default.
  EXPECT_FALSE(await(hooked.confirm(QStringLiteral("Close the day?"))));
  EXPECT_EQ(asked.last(), QString());
}

}  // namespace
}  // namespace kivo
