// The mail routes of the test workspace as the REST client sees them: each
// scripted fault the mail engine tells apart arrives as the failure it
// stands for (a dropped connection and a stall as connection failures,
// statuses with the server's message, a send reply without an outbox id as
// a success to be judged by the caller), and the route answers normally
// once the fault is spent. A send through the client is made once per
// idempotency key.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QJsonObject>
#include <kivo/clock.h>
#include <chrono>
#include <memory>
#include <optional>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/mail/mail_errors.h"
#include "app/core/api/transfers_test_support.h"
#include "support/test_support.h"
#include "workspace/demo_mail.h"
#include "workspace/workspace_server.h"

namespace kivo::mail_server_faults_test {

using workspace::Reply;

using Settled = transfers_test::Settled<QCborMap>;
using transfers_test::begin;

class MailServerFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1), [] {}, &clock);
  }

  // Sends one request; a stall is ended by the client's own time-out.
  std::shared_ptr<Settled> run(const QString& method, const QString& path, const QCborValue& body, bool stall) {
    const qsizetype before = server.journal().size();
    auto settled = begin(client->request(path, method, body, QStringLiteral("fault-key")));
    if (stall) {
      EXPECT_TRUE(test::spinUntil([&] { return server.journal().size() > before; }));
      // The time-out counts from the last bytes received, and on a busy
      // machine the half body may arrive after a first advance: advance again
      // until the client gives up (a few rounds at most).
      for (int round = 0; round < 20 && !settled->done; ++round) {
        clock.advance(ApiClient::kDefaultTimeout);
        test::spinUntil([&] { return settled->done; }, 250);
      }
    }
    EXPECT_TRUE(test::spinUntil([&] { return settled->done; }));
    return settled;
  }

  FakeClock clock;
  workspace::WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
};

TEST_F(MailServerFaultsTest, EachScriptedFaultArrivesAsTheFailureItStandsFor) {
  const QCborMap send{{QStringLiteral("mailbox_id"), 1}, {QStringLiteral("to"), QStringLiteral("a@x.test")}};
  const QCborMap flags{{QStringLiteral("ids"), QCborArray{9}}, {QStringLiteral("seen"), true}};
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    QCborValue body;
    Reply fault;
    int times;
    bool stall;
    int status;  // -1: the request succeeds
    bool connection;
    const char* message;
  };
  // Qt's network access resends once after a drop before any byte, so a
  // drop is scripted twice.
  const QList<Case> cases = {
      {"dropped connection", "GET", "/api/v1/mail/rail", {}, Reply::drop(), 2, false, 0, true, ""},
      {"stall", "GET", "/api/v1/mail/unified/inbox/messages?page=1&bucket=focused", {},
       Reply::json(QJsonObject{}).withDelay(600'000), 1, true, 0, true, ""},
      {"half a body, then silence", "GET", "/api/v1/mail/messages/7", {},
       Reply::raw(200, QByteArray(4096, ' ') + "{}", "application/json").stalled(), 1, true, 0, true, ""},
      {"401", "GET", "/api/v1/mail/folders/1/messages?page=1", {}, Reply::error(401, QStringLiteral("Unauthenticated.")),
       1, false, 401, false, "Unauthenticated."},
      {"403", "GET", "/api/v1/mail/messages/7", {}, Reply::error(403, QStringLiteral("No mail access.")), 1, false, 403,
       false, "No mail access."},
      {"404", "GET", "/api/v1/mail/mailboxes/1/thread?thread_id=x", {}, Reply::error(404, QStringLiteral("Not found.")),
       1, false, 404, false, "Not found."},
      {"408", "POST", "/api/v1/mail/send", send, Reply::error(408, QStringLiteral("Request timed out.")), 1, false, 408,
       false, "Request timed out."},
      {"422", "POST", "/api/v1/mail/send", send,
       Reply::error(422, QStringLiteral("Add at least one recipient."), {}, {{QStringLiteral("to"), QStringLiteral("x")}}),
       1, false, 422, false, "Add at least one recipient."},
      {"503", "POST", "/api/v1/mail/messages/batch/flags", flags, Reply::error(503, QStringLiteral("Down for a moment.")),
       1, false, 503, false, "Down for a moment."},
      {"send reply without outbox id", "POST", "/api/v1/mail/send", send,
       Reply::json(201, QJsonObject{{QStringLiteral("outbox"), QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")}}}}),
       1, false, -1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QString::fromLatin1(c.path);
    const QString method = QString::fromLatin1(c.method);
    server.script(c.method, path.section(QLatin1Char('?'), 0, 0), c.fault, c.times);
    const auto settled = run(method, path, c.body, c.stall);
    EXPECT_EQ(server.pendingScripts(), 0);
    if (c.status < 0) {
      ASSERT_TRUE(settled->value);
      const QCborMap outbox = api::object(settled->value->value(QStringLiteral("outbox")));
      EXPECT_EQ(JsonValues::number(outbox, QStringLiteral("id")), 0);
      EXPECT_EQ(JsonValues::text(outbox, QStringLiteral("status")), QStringLiteral("queued"));
    } else {
      ASSERT_TRUE(settled->error);
      EXPECT_EQ(mail::isConnectionFailure(settled->error), c.connection);
      try {
        std::rethrow_exception(settled->error);
      } catch (const ApiException& e) {
        EXPECT_EQ(e.status(), c.status);
        if (*c.message) {
          EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
      } catch (...) {
        ADD_FAILURE() << "not an ApiException";
      }
    }
    // The fault is spent: the route itself answers the same request.
    const auto after = run(method, path, c.body, false);
    EXPECT_TRUE(after->value) << "the route answers again";
  }
  // Only the two real sends of the list made outbox entries: the first
  // unscripted send made one, the later ones carry the same key.
  EXPECT_EQ(workspace::DemoMail::of(server)->sendCount(), 1);
}

TEST_F(MailServerFaultsTest, ASendIsMadeOnceForItsIdempotencyKey) {
  const QCborMap send{{QStringLiteral("mailbox_id"), 1},
                      {QStringLiteral("to"), QCborArray{QStringLiteral("lena@harbourfoods.test")}},
                      {QStringLiteral("subject"), QStringLiteral("Stores")},
                      {QStringLiteral("send_at"), QCborValue(nullptr)}};
  const auto first = begin(client->request(QStringLiteral("/api/v1/mail/send"), QStringLiteral("POST"), send,
                                           QStringLiteral("3b2f6a0e-key")));
  ASSERT_TRUE(test::spinUntil([&] { return first->done; }));
  const auto second = begin(client->request(QStringLiteral("/api/v1/mail/send"), QStringLiteral("POST"), send,
                                            QStringLiteral("3b2f6a0e-key")));
  ASSERT_TRUE(test::spinUntil([&] { return second->done; }));
  ASSERT_TRUE(first->value && second->value);
  const qint64 id = JsonValues::number(api::object(first->value->value(QStringLiteral("outbox"))), QStringLiteral("id"));
  EXPECT_GT(id, 0);
  EXPECT_EQ(JsonValues::number(api::object(second->value->value(QStringLiteral("outbox"))), QStringLiteral("id")), id);
  EXPECT_EQ(workspace::DemoMail::of(server)->sendCount(), 1);
  const auto sends = server.journal("POST", QStringLiteral("/api/v1/mail/send"));
  ASSERT_EQ(sends.size(), 2);
  for (const workspace::Request& r : sends) EXPECT_EQ(r.header("Idempotency-Key"), QByteArray("3b2f6a0e-key"));
}

}  // namespace kivo::mail_server_faults_test
