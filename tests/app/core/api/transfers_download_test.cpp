// Protected downloads of the REST client against the test workspace server's
// demo file routes, and the check of server-given file addresses.
#include <gtest/gtest.h>

#include <kivo/clock.h>
#include <QLocale>

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "support/test_support.h"
#include "transfers_test_support.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::transfers_test {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;

class TransfersDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    token = server.issueToken(1);
    client = makeClient(token);
  }

  std::unique_ptr<ApiClient> makeClient(const QString& withToken) {
    return std::make_unique<ApiClient>(
        server.baseUrl().toString(), withToken, [this] { ++unauthorized; }, &clock);
  }

  template <typename T>
  std::shared_ptr<Settled<T>> run(QCoro::Task<T> task) {
    auto settled = begin(std::move(task));
    EXPECT_TRUE(test::spinUntil([&] { return settled->done; }));
    return settled;
  }

  FakeClock clock;
  WorkspaceServer server;
  QString token;
  int unauthorized = 0;
  std::unique_ptr<ApiClient> client;
};

TEST_F(TransfersDownloadTest, AttachmentsComeWithTheTokenAndTheLanguage) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
  const auto chat = run(client->attachmentBytes(2));
  const auto mail = run(client->mailBytes(7, "report 2026/Q1.pdf"));
  QLocale::setDefault(previous);

  ASSERT_TRUE(chat->value);
  EXPECT_EQ(*chat->value, workspace::demoAttachmentBytes(2));
  ASSERT_TRUE(mail->value) << (mail->api() ? mail->api()->status() : -1);
  EXPECT_EQ(*mail->value, workspace::demoMailAttachmentBytes(7, "report 2026/Q1.pdf"));

  ASSERT_EQ(server.journal().size(), 2);
  EXPECT_EQ(server.journal().at(0).path, "/api/v1/chat/attachments/2");
  // The name is one path segment: its space and slash are encoded.
  EXPECT_EQ(server.journal().at(1).path, "/api/v1/mail/messages/7/attachments/report%202026%2FQ1.pdf");
  for (const Request& seen : server.journal()) {
    EXPECT_EQ(seen.header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(seen.header("Accept-Language"), "de, en;q=0.5");
    EXPECT_FALSE(seen.hasHeader("Accept"));
    EXPECT_FALSE(seen.hasHeader("Cookie"));
  }
}

TEST_F(TransfersDownloadTest, AnyStatusButOkIsAnAttachmentFailure) {
  const struct {
    const char* why;
    Reply reply;
    int status;
  } rows[] = {
      {"missing", Reply::error(404, "Not found."), 404},
      {"redirected", Reply::empty(302).withHeader("Location", "/api/v1/chat/attachments/1"), 302},
      {"server error", Reply::html(500, "<h1>oops</h1>"), 500},
      {"no content", Reply::empty(204), 204},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    server.clearJournal();
    server.script("GET", "/api/v1/chat/attachments/9", row.reply);
    const auto fetched = run(client->attachmentBytes(9));
    ASSERT_TRUE(fetched->api());
    EXPECT_EQ(fetched->api()->status(), row.status);
    EXPECT_EQ(fetched->api()->code(), "attachment");
    EXPECT_EQ(fetched->api()->message(), "system.attachment.openFailed");
    EXPECT_TRUE(fetched->api()->fields().isEmpty());
    EXPECT_EQ(server.journal().size(), 1) << "redirects are not followed";
  }

  // A token the server does not know.
  auto stranger = makeClient("not-a-token");
  const auto refused = run(stranger->mailBytes(7, "notes.txt"));
  ASSERT_TRUE(refused->api());
  EXPECT_EQ(refused->api()->status(), 401);
  EXPECT_EQ(refused->api()->code(), "attachment");
}

TEST_F(TransfersDownloadTest, ExchangeFailuresAndTheStatusWaitPassAsTransportErrors) {
  server.script("GET", "/api/v1/chat/attachments/1", Reply::drop(), 2);
  const auto dropped = run(client->attachmentBytes(1));
  ASSERT_TRUE(dropped->transport());
  EXPECT_EQ(dropped->transport()->kind(), TransportError::Kind::Connection);

  server.script("GET", "/api/v1/chat/attachments/1",
                Reply::raw(200, "late", "text/plain").withDelay(600'000));
  const auto slow = begin(client->attachmentBytes(1));
  ASSERT_TRUE(test::spinUntil([&] { return server.journal().size() == 3; }));
  clock.advance(milliseconds(29'999));
  EXPECT_FALSE(slow->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(test::spinUntil([&] { return slow->done; }));
  ASSERT_TRUE(slow->transport());
  EXPECT_TRUE(slow->transport()->isTimeout());
  EXPECT_EQ(unauthorized, 0);
}

TEST_F(TransfersDownloadTest, TheBodyHasNoTimeLimitButClosingCutsItOff) {
  server.script("GET", "/api/v1/chat/attachments/2",
                Reply::raw(200, QByteArray(8192, 'x'), "application/octet-stream").stalled());
  const auto stalled = begin(client->attachmentBytes(2));
  ASSERT_TRUE(test::spinUntil([&] { return server.journal().size() == 1 && clock.activeTimers() == 0; }));
  clock.advance(hours(5));
  test::spinUntil([] { return false; }, 50);
  EXPECT_FALSE(stalled->done);

  client->close();
  ASSERT_TRUE(test::spinUntil([&] { return stalled->done; }));
  ASSERT_TRUE(stalled->api());
  EXPECT_EQ(stalled->api()->code(), "cancelled");
  EXPECT_EQ(stalled->api()->message(), "system.session.ended");

  // Closed before: nothing is sent.
  const auto late = run(client->mailBytes(7, "notes.txt"));
  ASSERT_TRUE(late->api());
  EXPECT_EQ(late->api()->status(), 0);
  EXPECT_EQ(late->api()->code(), "cancelled");
  EXPECT_EQ(server.journal().size(), 1);
}

TEST_F(TransfersDownloadTest, DocumentsComeFromThePresignedLinkWithoutTheToken) {
  // File 1's link is absolute, file 2's a path on the workspace's origin.
  for (const qint64 id : {1, 2}) {
    SCOPED_TRACE(id);
    server.clearJournal();
    const auto fetched = run(client->documentBytes(id));
    ASSERT_TRUE(fetched->value) << (fetched->api() ? qPrintable(fetched->api()->message()) : "");
    EXPECT_EQ(*fetched->value, workspace::demoLibraryFileBytes(id));

    ASSERT_EQ(server.journal().size(), 2);
    const Request ask = server.journal().at(0);
    const Request link = server.journal().at(1);
    EXPECT_EQ(ask.path, QStringLiteral("/api/v1/files/%1/download").arg(id));
    EXPECT_EQ(ask.header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(link.path, QStringLiteral("/storage/presigned/%1").arg(id));
    EXPECT_TRUE(link.hasQuery("signature"));
    EXPECT_FALSE(link.hasHeader("Authorization"));
    EXPECT_FALSE(link.hasHeader("Accept"));
    EXPECT_FALSE(link.hasHeader("Cookie"));
    EXPECT_NE(link.header("Accept-Language"), ask.header("Accept-Language"));
  }
}

TEST_F(TransfersDownloadTest, DocumentFailures) {
  // Addresses the client will not fetch.
  for (const char* url : {"", "   ", "javascript:alert(1)", "ftp://files.example/a.pdf",
                          "https://user:secret@files.example/a.pdf", "file:///etc/passwd"}) {
    SCOPED_TRACE(url);
    server.clearJournal();
    server.script("GET", "/api/v1/files/1/download", Reply::json(QJsonObject{{"url", url}}));
    const auto fetched = run(client->documentBytes(1));
    const std::optional<FormatError> error = fetched->failure<FormatError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "system.download.invalidAddress");
    EXPECT_EQ(server.journal().size(), 1);
  }
  server.script("GET", "/api/v1/files/1/download", Reply::json(QJsonObject{{"expires_in", 60}}));
  EXPECT_TRUE(run(client->documentBytes(1))->failure<FormatError>());

  // The storage refusing the link.
  server.script("GET", "/storage/presigned/1", Reply::error(403, "Request has expired."));
  const auto expired = run(client->documentBytes(1));
  ASSERT_TRUE(expired->api());
  EXPECT_EQ(expired->api()->status(), 403);
  EXPECT_EQ(expired->api()->code(), "download_failed");
  EXPECT_EQ(expired->api()->message(), "system.download.failed");

  // The workspace refusing to give a link: its own failure.
  const auto unknown = run(client->documentBytes(404));
  ASSERT_TRUE(unknown->api());
  EXPECT_EQ(unknown->api()->status(), 404);
  EXPECT_EQ(unknown->api()->code(), "request_failed");
  EXPECT_EQ(unknown->api()->message(), "Not found.");
}

TEST(AttachmentUri, ResolvesAgainstTheWorkspaceAndKeepsOnlyWebAddresses) {
  const QString workspace = "https://work.example:8443/kivo";
  const struct {
    const char* path;
    const char* expected;  // null: nothing
  } rows[] = {
      {"/storage/a.pdf?sig=1", "https://work.example:8443/storage/a.pdf?sig=1"},
      {"files/a.pdf", "https://work.example:8443/files/a.pdf"},
      {"https://cdn.example/x/a.pdf?X-Amz-Signature=abc", "https://cdn.example/x/a.pdf?X-Amz-Signature=abc"},
      {"http://localhost:9000/bucket/a", "http://localhost:9000/bucket/a"},
      {"//cdn.example/a.pdf", "https://cdn.example/a.pdf"},
      {"", nullptr},
      {" \t ", nullptr},
      {"https://user:pw@cdn.example/a.pdf", nullptr},
      {"https://user@cdn.example/a.pdf", nullptr},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://cdn.example/a.pdf", nullptr},
      {"data:text/plain,hi", nullptr},
      {"http:no-host", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const std::optional<QUrl> url = api::attachmentUri(QString::fromUtf8(row.path), workspace);
    if (row.expected) {
      ASSERT_TRUE(url);
      EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(row.expected));
    } else {
      EXPECT_FALSE(url) << qPrintable(url->toString());
    }
  }
  EXPECT_EQ(api::attachmentUri("/a", "https://work.example")->toString(), "https://work.example/a");
  EXPECT_EQ(api::attachmentUri("a", "https://work.example")->toString(), "https://work.example/a");
  EXPECT_FALSE(api::attachmentUri("/a", "not a url at all:"));
}

}  // namespace
}  // namespace kivo::transfers_test
