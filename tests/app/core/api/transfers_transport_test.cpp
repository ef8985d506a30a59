// The upload transport against the test workspace server on loopback (and a
// listener that never reads, for a stalled upload).
#include <gtest/gtest.h>

#include <kivo/clock.h>
#include <unistd.h>
#include <QNetworkReply>
#include <QTcpServer>

#include "core/api/upload_transport.h"
#include "support/test_support.h"
#include "transfers_test_support.h"
#include "workspace/workspace_server.h"

namespace kivo::transfers_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;
using Reports = QList<std::pair<qint64, qint64>>;

// Accepts connections and never reads from them: the sender's buffers fill
// up and its writes stall.
class SilentListener final : public QTcpServer {
 public:
  ~SilentListener() override {
    for (qintptr fd : accepted_) ::close(int(fd));
  }

 protected:
  void incomingConnection(qintptr descriptor) override { accepted_.append(descriptor); }

 private:
  QList<qintptr> accepted_;
};

class UploadTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    server.route(
        "POST", "/api/v1/echo",
        [](const Request& request) {
          return Reply::json(200,
                             QJsonObject{{"size", request.body.size()},
                                         {"length", QString::fromLatin1(request.header("Content-Length"))},
                                         {"type", QString::fromLatin1(request.header("Content-Type"))}});
        },
        workspace::Access::Public);
  }

  QNetworkRequest post(const QString& path) {
    QNetworkRequest request(QUrl(server.baseUrl().toString() + path));
    request.setRawHeader("Content-Type", "application/x-test");
    return request;
  }

  std::shared_ptr<Settled<QNetworkReply*>> upload(const QString& path, const QByteArray& body) {
    return begin(transport->send(post(path), "POST", body, [this](qint64 written, qint64 total) {
      reports.append({written, total});
    }));
  }

  static QByteArray bodyOf(QNetworkReply* reply) {
    test::spinUntil([&] { return reply->isFinished(); });
    return reply->readAll();
  }

  FakeClock clock;
  WorkspaceServer server{WorkspaceServer::Seed::Empty};
  std::unique_ptr<NativeUploadTransport> transport = upload_transport_io::createUploadTransport(&clock);
  Reports reports;
};

TEST_F(UploadTransportTest, WritesTheBodyInSlicesAndReportsEachOne) {
  const struct {
    qint64 size;
    Reports expected;
  } rows[] = {
      {1, {{1, 1}}},
      {65'536, {{65'536, 65'536}}},
      {65'537, {{65'536, 65'537}, {65'537, 65'537}}},
      {200'000, {{65'536, 200'000}, {131'072, 200'000}, {196'608, 200'000}, {200'000, 200'000}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    reports.clear();
    const auto sent = upload("/api/v1/echo", QByteArray(row.size, 'x'));
    ASSERT_TRUE(test::spinUntil([&] { return sent->done; }));
    ASSERT_TRUE(sent->value) << (sent->transport() ? qPrintable(sent->transport()->message()) : "");
    QNetworkReply* reply = *sent->value;
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QByteArray body = bodyOf(reply);
    EXPECT_TRUE(body.contains(QStringLiteral("\"size\":%1").arg(row.size).toUtf8())) << body.constData();
    EXPECT_TRUE(body.contains(QStringLiteral("\"length\":\"%1\"").arg(row.size).toUtf8()))
        << body.constData();
    EXPECT_TRUE(body.contains("\"type\":\"application/x-test\"")) << body.constData();
    reply->deleteLater();
    EXPECT_EQ(reports, row.expected);
  }
  EXPECT_EQ(transport->openRequests(), 0);
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(UploadTransportTest, AnEmptyBodyReportsNothingAndStillAwaitsTheResponse) {
  const auto quick = upload("/api/v1/echo", QByteArray());
  ASSERT_TRUE(test::spinUntil([&] { return quick->done; }));
  ASSERT_TRUE(quick->value);
  EXPECT_TRUE(bodyOf(*quick->value).contains("\"size\":0"));
  (*quick->value)->deleteLater();

  server.script("POST", "/api/v1/slow", Reply::json(QJsonObject{}).withDelay(600'000));
  const auto slow = upload("/api/v1/slow", QByteArray());
  ASSERT_TRUE(test::spinUntil([&] { return server.journal().size() == 2; }));
  // Opening and response in one wait: nothing tells when the head went out.
  clock.advance(milliseconds(89'999));
  EXPECT_FALSE(slow->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(test::spinUntil([&] { return slow->done; }));
  ASSERT_TRUE(slow->transport());
  EXPECT_EQ(slow->transport()->kind(), TransportError::Kind::Timeout);
  EXPECT_TRUE(reports.isEmpty());
  EXPECT_EQ(transport->openRequests(), 0);
}

TEST_F(UploadTransportTest, WaitsSixtySecondsForTheResponseOnceTheBodyIsWritten) {
  server.script("POST", "/api/v1/slow", Reply::json(QJsonObject{}).withDelay(600'000));
  const auto sent = upload("/api/v1/slow", QByteArray(100'000, 'y'));
  ASSERT_TRUE(test::spinUntil([&] { return server.journal().size() == 1 && reports.size() == 2; }));
  EXPECT_EQ(reports.last(), std::make_pair(qint64(100'000), qint64(100'000)));
  clock.advance(milliseconds(59'999));
  EXPECT_FALSE(sent->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(test::spinUntil([&] { return sent->done; }));
  ASSERT_TRUE(sent->transport());
  EXPECT_TRUE(sent->transport()->isTimeout());
}

TEST_F(UploadTransportTest, AStalledSliceTimesOutAfterThirtySeconds) {
  SilentListener listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  QNetworkRequest request(
      QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/upload").arg(listener.serverPort())));
  const auto sent = begin(transport->send(request, "POST", QByteArray(64 * 1024 * 1024, 'z'),
                                          [this](qint64 written, qint64 total) {
                                            reports.append({written, total});
                                          }));
  // Real I/O: wait until the kernel's buffers are full and nothing moves.
  qsizetype seen = -1;
  for (int quiet = 0; quiet < 3;) {
    ASSERT_FALSE(sent->done);
    test::spinUntil([] { return false; }, 150);
    quiet = reports.size() == seen && seen > 0 ? quiet + 1 : 0;
    seen = reports.size();
  }
  ASSERT_LT(reports.last().first, reports.last().second);

  clock.advance(milliseconds(29'999));
  EXPECT_FALSE(sent->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(test::spinUntil([&] { return sent->done; }));
  ASSERT_TRUE(sent->transport());
  EXPECT_EQ(sent->transport()->kind(), TransportError::Kind::Timeout);
  EXPECT_EQ(transport->openRequests(), 0);
}

TEST_F(UploadTransportTest, ClosingAbortsOpenSendsAndRefusesNewOnes) {
  server.script("POST", "/api/v1/slow", Reply::json(QJsonObject{}).withDelay(600'000));
  const auto waiting = upload("/api/v1/slow", QByteArray(70'000, 'w'));
  ASSERT_TRUE(test::spinUntil([&] { return server.journal().size() == 1; }));
  EXPECT_EQ(transport->openRequests(), 1);

  transport->close();
  ASSERT_TRUE(test::spinUntil([&] { return waiting->done; }));
  ASSERT_TRUE(waiting->transport());
  EXPECT_EQ(waiting->transport()->kind(), TransportError::Kind::Cancelled);
  EXPECT_EQ(waiting->transport()->message(), "Upload cancelled.");
  EXPECT_EQ(transport->openRequests(), 0);

  const auto late = upload("/api/v1/echo", QByteArray(10, 'l'));
  ASSERT_TRUE(test::spinUntil([&] { return late->done; }));
  ASSERT_TRUE(late->transport());
  EXPECT_STREQ(late->transport()->what(), "Upload cancelled.");
  test::spinUntil([] { return false; }, 50);
  EXPECT_EQ(server.journal().size(), 1);
}

TEST_F(UploadTransportTest, ClosingFromAProgressReportStopsTheUpload) {
  server.script("POST", "/api/v1/slow", Reply::json(QJsonObject{}).withDelay(600'000));
  const auto sent = begin(transport->send(post("/api/v1/slow"), "POST", QByteArray(5 * 65'536, 'c'),
                                          [this](qint64 written, qint64 total) {
                                            reports.append({written, total});
                                            transport->close();
                                          }));
  ASSERT_TRUE(test::spinUntil([&] { return sent->done; }));
  ASSERT_TRUE(sent->transport());
  EXPECT_EQ(sent->transport()->kind(), TransportError::Kind::Cancelled);
  EXPECT_EQ(reports, (Reports{{65'536, 5 * 65'536}}));
}

TEST_F(UploadTransportTest, AFailedExchangeIsAConnectionFailure) {
  // The network layer sends a request once more when the connection drops
  // before any reply byte.
  server.script("POST", "/api/v1/drop", Reply::drop(), 2);
  const auto dropped = upload("/api/v1/drop", QByteArray(100, 'd'));
  ASSERT_TRUE(test::spinUntil([&] { return dropped->done; }));
  ASSERT_TRUE(dropped->transport());
  EXPECT_EQ(dropped->transport()->kind(), TransportError::Kind::Connection);
  EXPECT_EQ(reports, (Reports{{100, 100}})) << "the second attempt reports nothing new";

  // A redirect is a response like any other, not followed.
  server.script("POST", "/api/v1/moved", Reply::empty(307).withHeader("Location", "/api/v1/echo"));
  const auto moved = upload("/api/v1/moved", QByteArray(10, 'm'));
  ASSERT_TRUE(test::spinUntil([&] { return moved->done; }));
  ASSERT_TRUE(moved->value);
  EXPECT_EQ((*moved->value)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 307);
  (*moved->value)->deleteLater();
  EXPECT_EQ(server.journal("POST", "/api/v1/echo").size(), 0);
}

}  // namespace
}  // namespace kivo::transfers_test
