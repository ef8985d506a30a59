// Idempotent business writes against the test workspace server: which id
// goes out with each try, what is refused, and the two free functions.
#include "core/business/business_write.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

#include <QCborArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace kivo {
namespace {

using test::await;
using workspace::Reply;
using workspace::Request;

class BusinessWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    for (const QByteArray& method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT"), QByteArrayLiteral("DELETE")}) {
      server.route(method, QStringLiteral("/api/v1/things/{id}"), [](const Request& r) {
        return Reply::json(200, QJsonObject{{QStringLiteral("id"), r.paramInt(QStringLiteral("id"))}});
      });
    }
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1));
  }

  QCborMap body(const QString& name) {
    QCborMap b;
    b.insert(QStringLiteral("name"), name);
    return b;
  }
  // The Idempotency-Key of each request to `path`, in order.
  QStringList keysSent(const QString& path) {
    QStringList out;
    for (const Request& r : server.journal())
      if (r.path == path) out.append(QString::fromLatin1(r.header("Idempotency-Key")));
    return out;
  }
  QString failureKey(QCoro::Task<QCborMap> task) {
    try {
      await(std::move(task));
    } catch (const std::exception& e) {
      return api::errorText(e, nullptr);
    }
    return QString();
  }

  workspace::WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
  BusinessWrite write;
};

TEST_F(BusinessWriteTest, ARetryAfterAnUncertainFailureKeepsItsIdAfterACertainOneItGetsANewOne) {
  const QString path = QStringLiteral("/api/v1/things/1");
  const struct {
    const char* name;
    Reply reply;
    bool uncertain;
  } cases[] = {
      {"no answer", Reply::drop(), true},
      {"503", Reply::error(503, QStringLiteral("Busy.")), true},
      {"2xx unreadable", Reply::raw(200, "<html>not json</html>", "text/html"), true},
      {"422", Reply::error(422, QStringLiteral("Invalid.")), false},
      {"409", Reply::error(409, QStringLiteral("Conflict.")), false},
      {"429", Reply::error(429, QStringLiteral("Slow down.")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    server.script("*", path, c.reply, c.reply.dropConnection ? 2 : 1);
    EXPECT_FALSE(failureKey(write.run(*client, path, {QStringLiteral("PUT"), body(QStringLiteral("a"))})).isEmpty());
    EXPECT_EQ(write.uncertain(), c.uncertain);
    EXPECT_EQ(write.requestId().has_value(), c.uncertain);
    const QCborMap reply = await(write.run(*client, path, {QStringLiteral("PUT"), body(QStringLiteral("a"))}));
    EXPECT_EQ(reply.value(QLatin1String("id")).toInteger(), 1);
    const QStringList keys = keysSent(path);
    ASSERT_GE(keys.size(), 2);
    EXPECT_EQ(keys.first() == keys.last(), c.uncertain) << keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(keys.last())
                    .hasMatch())
        << keys.last().toStdString();
    EXPECT_FALSE(write.uncertain());
    EXPECT_FALSE(write.requestId().has_value());
  }
}

TEST_F(BusinessWriteTest, WhileUncertainOnlyTheSameWriteGoesOut) {
  const QString path = QStringLiteral("/api/v1/things/2");
  server.script("*", path, Reply::error(503, QStringLiteral("Busy.")));
  EXPECT_FALSE(failureKey(write.run(*client, path, {QStringLiteral("POST"), body(QStringLiteral("a"))})).isEmpty());
  const std::optional<QString> kept = write.requestId();
  ASSERT_TRUE(kept.has_value());

  server.clearJournal();
  // Another body, another method, another path, the same entries in another order.
  QCborMap reordered;
  reordered.insert(QStringLiteral("b"), 1);
  reordered.insert(QStringLiteral("a"), 2);
  for (const BusinessWriteOptions& other :
       {BusinessWriteOptions{QStringLiteral("POST"), body(QStringLiteral("b"))},
        BusinessWriteOptions{QStringLiteral("PUT"), body(QStringLiteral("a"))}, BusinessWriteOptions{QStringLiteral("POST"), reordered}}) {
    EXPECT_EQ(failureKey(write.run(*client, path, other)), QStringLiteral("business.validate.retryFirst"));
  }
  EXPECT_EQ(failureKey(write.run(*client, QStringLiteral("/api/v1/things/3"), {QStringLiteral("POST"), body(QStringLiteral("a"))})),
            QStringLiteral("business.validate.retryFirst"));
  EXPECT_TRUE(server.journal().isEmpty()) << "a refused write sends nothing";
  EXPECT_EQ(write.requestId(), kept);

  await(write.run(*client, path, {QStringLiteral("POST"), body(QStringLiteral("a"))}));
  EXPECT_EQ(keysSent(path), QStringList{*kept});
  await(write.run(*client, QStringLiteral("/api/v1/things/3"), {QStringLiteral("POST"), body(QStringLiteral("b"))}));
}

TEST_F(BusinessWriteTest, ASecondWriteWhileOneIsInFlightIsRefusedAndTheFirstGoesOn) {
  const QString path = QStringLiteral("/api/v1/things/4");
  server.script("*", path, Reply::json(200, QJsonObject{{QStringLiteral("id"), 4}}).withDelay(200));
  auto first = write.run(*client, path, {QStringLiteral("DELETE")});
  EXPECT_TRUE(write.running());
  EXPECT_EQ(failureKey(write.run(*client, path, {QStringLiteral("DELETE")})), QStringLiteral("business.validate.inProgress"));
  EXPECT_EQ(await(std::move(first)).value(QLatin1String("id")).toInteger(), 4);
  EXPECT_FALSE(write.running());
  // A write without a body sends an empty object, DELETE included.
  const Request sent = server.journal(QByteArrayLiteral("DELETE"), path).value(0);
  EXPECT_EQ(sent.body.trimmed(), QByteArrayLiteral("{}"));
}

TEST_F(BusinessWriteTest, ACallersIdIsSentWhileTheKeptIdFollowsTheWrite) {
  const QString path = QStringLiteral("/api/v1/things/5");
  server.script("*", path, Reply::error(502, QStringLiteral("Bad gateway.")));
  BusinessWriteOptions options{QStringLiteral("POST"), body(QStringLiteral("a"))};
  options.requestId = QStringLiteral("stored-key-1");
  EXPECT_FALSE(failureKey(write.run(*client, path, options)).isEmpty());
  ASSERT_TRUE(write.requestId().has_value());
  EXPECT_NE(*write.requestId(), QStringLiteral("stored-key-1"));
  await(write.run(*client, path, {QStringLiteral("POST"), body(QStringLiteral("a"))}));
  EXPECT_EQ(keysSent(path).value(0), QStringLiteral("stored-key-1"));
  EXPECT_NE(keysSent(path).value(1), QStringLiteral("stored-key-1"));
}

TEST_F(BusinessWriteTest, ASendCallbackGetsTheIdAndItsFailuresAreUncertain) {
  QStringList ids;
  BusinessWriteOptions options{QStringLiteral("POST"), body(QStringLiteral("file"))};
  options.send = [&ids](QString id) -> QCoro::Task<QCborMap> {
    ids.append(id);
    if (ids.size() == 1) throw std::runtime_error("upload broke off");
    co_return QCborMap{{QStringLiteral("ok"), true}};
  };
  EXPECT_FALSE(failureKey(write.run(*client, QStringLiteral("/api/v1/files"), options)).isEmpty());
  EXPECT_TRUE(write.uncertain());
  await(write.run(*client, QStringLiteral("/api/v1/files"), options));
  ASSERT_EQ(ids.size(), 2);
  EXPECT_EQ(ids[0], ids[1]);
}

TEST_F(BusinessWriteTest, AClosedClientLeavesTheWriteUncertainAndTheOwnerMayGoFirst) {
  client->close();
  EXPECT_FALSE(failureKey(write.run(*client, QStringLiteral("/api/v1/things/6"))).isEmpty());
  EXPECT_TRUE(write.uncertain());

  auto owner = std::make_unique<BusinessWrite>();
  ApiClient open(server.baseUrl().toString(), server.issueToken(1));
  server.script("*", QStringLiteral("/api/v1/things/7"), Reply::json(200, QJsonObject{}).withDelay(100));
  auto task = owner->run(open, QStringLiteral("/api/v1/things/7"));
  owner.reset();
  EXPECT_NO_THROW(await(std::move(task)));
}

TEST(BusinessWriteFunctions, FingerprintsTellWritesApart) {
  QCborMap ab, ba;
  ab.insert(QStringLiteral("a"), 1);
  ab.insert(QStringLiteral("b"), 2);
  ba.insert(QStringLiteral("b"), 2);
  ba.insert(QStringLiteral("a"), 1);
  const QString plain = business::writeFingerprint(QStringLiteral("POST"), QStringLiteral("/api/v1/x"), ab, false);
  EXPECT_EQ(plain, QStringLiteral(R"(["POST","/api/v1/x",{"a":1,"b":2}])"));
  EXPECT_NE(plain, business::writeFingerprint(QStringLiteral("POST"), QStringLiteral("/api/v1/x"), ba, false));
  const QString secret = business::writeFingerprint(QStringLiteral("POST"), QStringLiteral("/api/v1/x"), ab, true);
  EXPECT_NE(secret, plain);
  // The RFC 4122 name-based UUID of the text in the URL namespace.
  EXPECT_EQ(secret, QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")), plain.toUtf8())
                        .toString(QUuid::WithoutBraces));
  EXPECT_FALSE(secret.contains(QLatin1String("POST")));
}

TEST(BusinessWriteFunctions, UncertainFailures) {
  const struct {
    const char* name;
    std::exception_ptr error;
    bool uncertain;
  } cases[] = {
      {"not an ApiException", std::make_exception_ptr(std::runtime_error("x")), true},
      {"network", std::make_exception_ptr(ApiException(0, QStringLiteral("network"), QStringLiteral("k"))), true},
      {"closed client", std::make_exception_ptr(ApiException::closedClient()), true},
      {"500", std::make_exception_ptr(ApiException(500, QStringLiteral("s"), QStringLiteral("k"))), true},
      {"2xx unreadable", std::make_exception_ptr(ApiException(200, QStringLiteral("invalid_response"), QStringLiteral("k"))), true},
      {"2xx other code", std::make_exception_ptr(ApiException(204, QStringLiteral("other"), QStringLiteral("k"))), false},
      {"401", std::make_exception_ptr(ApiException(401, QStringLiteral("u"), QStringLiteral("k"))), false},
      {"408", std::make_exception_ptr(ApiException(408, QStringLiteral("t"), QStringLiteral("k"))), false},
      {"499", std::make_exception_ptr(ApiException(499, QStringLiteral("t"), QStringLiteral("k"))), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(business::isUncertainBusinessWrite(c.error), c.uncertain);
  }
}

TEST(BusinessWriteFunctions, BusinessDates) {
  for (const char* valid : {"2024-02-29", "0000-01-01", "2023-12-31", "2000-02-29"}) {
    EXPECT_TRUE(business::validBusinessDate(QString::fromLatin1(valid))) << valid;
  }
  for (const char* invalid : {"2023-02-29", "2024-04-31", "2024-13-01", "2024-00-10", "2024-01-00", "2024-1-05",
                              "2024-01-05T10:00", " 2024-01-05", "1900-02-29", "2024-01-05\n", "２０２４-01-05", ""}) {
    EXPECT_FALSE(business::validBusinessDate(QString::fromUtf8(invalid))) << invalid;
  }
}

}  // namespace
}  // namespace kivo
