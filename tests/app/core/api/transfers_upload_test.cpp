// Multipart uploads of the REST client against the test workspace server's
// demo upload routes, which answer with the parts they received.
#include <gtest/gtest.h>

#include <kivo/clock.h>
#include <QCryptographicHash>
#include <stdexcept>

#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "support/test_support.h"
#include "transfers_test_support.h"
#include "workspace/workspace_server.h"

namespace kivo::transfers_test {
namespace {

using std::chrono::milliseconds;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;
using Reports = QList<std::pair<qint64, qint64>>;

QString sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A part as the server described it, as compact JSON (keys in the server's order).
QByteArray filePart(const QString& name, const QString& filename, const QByteArray& bytes) {
  QCborMap part;
  part.insert(QStringLiteral("name"), name);
  part.insert(QStringLiteral("filename"), filename);
  part.insert(QStringLiteral("content_type"), QStringLiteral("application/octet-stream"));
  part.insert(QStringLiteral("declared_length"), bytes.size());
  part.insert(QStringLiteral("size"), bytes.size());
  part.insert(QStringLiteral("sha256"), sha256(bytes));
  return json::encode(part);
}

QByteArray textPart(const QString& name, const QString& value) {
  QCborMap part;
  part.insert(QStringLiteral("name"), name);
  part.insert(QStringLiteral("value"), value);
  return json::encode(part);
}

QList<QByteArray> partsOf(const QCborMap& reply) {
  QList<QByteArray> out;
  for (const QCborMap& part : JsonValues::list(JsonValues::obj(reply, "upload"), "parts")) {
    QCborMap sorted;  // the server's QJsonObject sorts its keys: put them back in our order
    for (const char* key : {"name", "filename", "content_type", "declared_length", "size", "sha256", "value"})
      if (part.contains(QLatin1StringView(key)))
        sorted.insert(QString::fromLatin1(key), part.value(QLatin1StringView(key)));
    out.append(json::encode(sorted));
  }
  return out;
}

// The fake clock, counting the timers asked of it.
class TimerCountingClock final : public Clock {
 public:
  explicit TimerCountingClock(FakeClock* clock) : clock_(clock) {}
  QDateTime now() const override { return clock_->now(); }
  qint64 monotonicMs() const override { return clock_->monotonicMs(); }
  Timer* createTimer(QObject* parent) override {
    ++created;
    return clock_->createTimer(parent);
  }
  int created = 0;

 private:
  FakeClock* clock_;
};

class TransfersUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1), nullptr, &clock);
  }

  template <typename T>
  std::shared_ptr<Settled<T>> run(QCoro::Task<T> task) {
    auto settled = begin(std::move(task));
    EXPECT_TRUE(test::spinUntil([&] { return settled->done; }));
    return settled;
  }

  UploadProgress recorder() {
    return [this](qint64 sent, qint64 total) { reports.append({sent, total}); };
  }

  FakeClock clock;
  WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
  Reports reports;
};

TEST_F(TransfersUploadTest, SendsTheFieldsThenTheFilesThenTheNamedFiles) {
  const QByteArray a(100, 'a');
  const QByteArray b(300, 'b');
  const QByteArray cover = "\x89PNG\r\n--not-a-boundary\r\n" + QByteArray(50, '\0');
  UploadOptions options;
  options.fields = {{"body", "Looks good — see \"both\" files"}, {"parent_comment_id", "12"}};
  options.namedFiles = {{"cover", "cover.png", cover}};
  options.requestId = "upload-ref-1";
  options.onProgress = recorder();

  const auto uploaded =
      run(client->uploadFiles("/api/v1/projects/tasks/5/comment", "files[]",
                              {{"a.txt", a}, {"b \"quoted\"\r\nX-Injected: 1.bin", b}}, options));

  ASSERT_TRUE(uploaded->value) << (uploaded->api() ? qPrintable(uploaded->api()->message()) : "");
  EXPECT_EQ(partsOf(*uploaded->value),
            (QList<QByteArray>{textPart("body", "Looks good — see \"both\" files"),
                               textPart("parent_comment_id", "12"), filePart("files[]", "a.txt", a),
                               filePart("files[]", "b %22quoted%22%0D%0AX-Injected: 1.bin", b),
                               filePart("cover", "cover.png", cover)}));
  EXPECT_EQ(JsonValues::text(JsonValues::obj(*uploaded->value, "upload"), "idempotency_key"), "upload-ref-1");
  EXPECT_EQ(JsonValues::number(JsonValues::obj(*uploaded->value, "task"), "id"), 5);

  const Request seen = server.lastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_TRUE(seen.header("Content-Type").startsWith("multipart/form-data; boundary="))
      << seen.header("Content-Type").constData();
  EXPECT_EQ(seen.header("Content-Length"), QByteArray::number(seen.body.size()));
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.header("Authorization"), "Bearer " + client->token().toUtf8());
  EXPECT_EQ(seen.header("Idempotency-Key"), "upload-ref-1");

  // The form's boundaries and headers count for nothing: the files' bytes
  // are the whole progress, and the body is one slice.
  const qint64 files = a.size() + b.size() + cover.size();
  EXPECT_EQ(reports, (Reports{{files, files}}));
}

TEST_F(TransfersUploadTest, ProgressCountsOnlyFileBytesSliceBySlice) {
  const QByteArray first(100'000, 'F');
  const QByteArray second(70'000, 'S');
  UploadOptions options;
  options.fields = {{"body", "two large files"}};
  options.onProgress = recorder();

  const auto uploaded = run(client->uploadFiles("/api/v1/projects/tasks/9/comment", "files[]",
                                                {{"first.bin", first}, {"second.bin", second}}, options));
  ASSERT_TRUE(uploaded->value);

  // Where the files lie in the body as it went out, and what each slice of
  // 65,536 bytes holds of them.
  const QByteArray body = server.lastRequest().body;
  const qint64 firstAt = body.indexOf(first);
  const qint64 secondAt = body.indexOf(second);
  ASSERT_GT(firstAt, 0);
  ASSERT_GT(secondAt, firstAt + first.size());
  Reports expected;
  for (qint64 written = 65'536;; written += 65'536) {
    const qint64 w = std::min<qint64>(written, body.size());
    expected.append({std::clamp<qint64>(w - firstAt, 0, first.size()) +
                         std::clamp<qint64>(w - secondAt, 0, second.size()),
                     170'000});
    if (w == body.size()) break;
  }
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(reports.last(), std::make_pair(qint64(170'000), qint64(170'000)));
}

TEST_F(TransfersUploadTest, NamedFilesAloneSendNoPartUnderTheField) {
  UploadOptions options;
  options.namedFiles = {{"image", "sticker.png", QByteArray(20, 's')}};
  options.fields = {{"name", "Wave"}};

  const auto uploaded = run(client->uploadFiles("/api/v1/projects/tasks/5/comment", "files[]", {}, options));

  ASSERT_TRUE(uploaded->value);
  EXPECT_EQ(
      partsOf(*uploaded->value),
      (QList<QByteArray>{textPart("name", "Wave"), filePart("image", "sticker.png", QByteArray(20, 's'))}));
  EXPECT_FALSE(server.lastRequest().hasHeader("Idempotency-Key"));
}

TEST_F(TransfersUploadTest, GroupImageAndExpenseReceiptGoToTheirPathsAndFields) {
  const QByteArray picture(1'000, 'p');
  const auto image = run(client->groupImage(42, "team.png", picture, recorder()));
  ASSERT_TRUE(image->value) << (image->api() ? qPrintable(image->api()->message()) : "");
  EXPECT_EQ(partsOf(*image->value), QList<QByteArray>{filePart("image", "team.png", picture)});
  EXPECT_EQ(server.lastRequest().path, "/api/v1/chat/conversations/42/image");
  EXPECT_FALSE(server.lastRequest().hasHeader("Idempotency-Key"));
  EXPECT_EQ(reports, (Reports{{1'000, 1'000}}));

  const QByteArray scan(2'000, 'r');
  const auto receipt = run(client->expenseReceipt(3, 17, "taxi.pdf", scan, {}));
  ASSERT_TRUE(receipt->value);
  EXPECT_EQ(partsOf(*receipt->value), QList<QByteArray>{filePart("receipt", "taxi.pdf", scan)});
  EXPECT_EQ(server.lastRequest().path, "/api/v1/me/expense-claims/3/lines/17/receipt");

  const auto single = run(client->uploadFile("/api/v1/projects/tasks/8/comment", "file", "notes.txt", "hi",
                                             {}, {{"body", "one file"}}));
  ASSERT_TRUE(single->value);
  EXPECT_EQ(partsOf(*single->value),
            (QList<QByteArray>{textPart("body", "one file"), filePart("file", "notes.txt", "hi")}));

  // The server's refusal of a form without its file.
  const auto missing =
      run(client->uploadFiles("/api/v1/chat/conversations/42/image", "picture", {{"x.png", "x"}}));
  ASSERT_TRUE(missing->api());
  EXPECT_EQ(missing->api()->status(), 422);
  EXPECT_EQ(missing->api()->message(), "The image field is required.");
  EXPECT_TRUE(missing->api()->fields().contains(QStringLiteral("image")));
}

TEST_F(TransfersUploadTest, FailsLikeEveryRequest) {
  // A path outside the API is refused before anything is sent.
  const auto refused = run(client->uploadFile("/storage/upload", "file", "a", "a", recorder()));
  try {
    std::rethrow_exception(refused->error);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Only workspace API paths are allowed.");
  } catch (...) {
    ADD_FAILURE() << "not refused";
  }
  EXPECT_TRUE(server.journal().isEmpty());

  // A dropped connection (sent twice by the network layer), with and without
  // progress.
  for (const bool withProgress : {false, true}) {
    SCOPED_TRACE(withProgress);
    server.script("POST", "/api/v1/projects/tasks/5/comment", Reply::drop(), 2);
    const auto dropped = run(client->uploadFile("/api/v1/projects/tasks/5/comment", "file", "a", "abc",
                                                withProgress ? recorder() : UploadProgress()));
    ASSERT_TRUE(dropped->api());
    EXPECT_EQ(dropped->api()->status(), 0);
    EXPECT_EQ(dropped->api()->code(), "network");
  }

  // The server's failure, mapped as for `request`.
  server.script("POST", "/api/v1/projects/tasks/5/comment",
                Reply::error(413, "The file is too large.", "too_large").withHeader("Retry-After", "30"));
  const auto tooLarge =
      run(client->uploadFile("/api/v1/projects/tasks/5/comment", "file", "a", "abc", recorder()));
  ASSERT_TRUE(tooLarge->api());
  EXPECT_EQ(tooLarge->api()->status(), 413);
  EXPECT_EQ(tooLarge->api()->code(), "too_large");
  EXPECT_EQ(tooLarge->api()->message(), "The file is too large.");
  EXPECT_EQ(tooLarge->api()->retryAfter(), std::chrono::seconds(30));

  // A closed client sends nothing.
  const qsizetype sent = server.journal().size();
  client->close();
  const auto closed =
      run(client->uploadFile("/api/v1/projects/tasks/5/comment", "file", "a", "abc", recorder()));
  ASSERT_TRUE(closed->api());
  EXPECT_EQ(closed->api()->code(), "cancelled");
  EXPECT_EQ(closed->api()->message(), "system.session.ended");
  EXPECT_EQ(server.journal().size(), sent);
}

TEST_F(TransfersUploadTest, ClosingTheClientStopsProgressAndCancelsTheUpload) {
  server.script("POST", "/api/v1/projects/tasks/5/comment", Reply::json(QJsonObject{}).withDelay(600'000));
  const QByteArray big(300'000, 'z');
  const auto upload = begin(client->uploadFile("/api/v1/projects/tasks/5/comment", "file", "big.bin", big,
                                               [this](qint64 sent, qint64 total) {
                                                 reports.append({sent, total});
                                                 client->close();
                                               }));
  ASSERT_TRUE(test::spinUntil([&] { return upload->done; }));
  ASSERT_TRUE(upload->api());
  EXPECT_EQ(upload->api()->code(), "cancelled");
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports.first().second, 300'000);
}

TEST_F(TransfersUploadTest, WaitsUpToAnHourForTheReply) {
  // Without progress: the status and headers.
  server.script("POST", "/api/v1/projects/tasks/5/comment", Reply::json(QJsonObject{}).withDelay(600'000));
  const auto plain = begin(client->uploadFile("/api/v1/projects/tasks/5/comment", "file", "a", "abc"));
  ASSERT_TRUE(test::spinUntil([&] { return server.journal().size() == 1; }));
  clock.advance(milliseconds(3'599'999));
  EXPECT_FALSE(plain->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(test::spinUntil([&] { return plain->done; }));
  ASSERT_TRUE(plain->api());
  EXPECT_EQ(plain->api()->code(), "network");

  // With progress: the transport bounds the wait for the status (its one
  // timer), the body then has the hour (the client's timer).
  TimerCountingClock counting(&clock);
  ApiClient streaming(server.baseUrl().toString(), client->token(), nullptr, &counting);
  server.script("POST", "/api/v1/projects/tasks/5/comment",
                Reply::raw(200, QByteArray(4096, ' ') + "{}", "application/json").stalled());
  const auto streamed =
      begin(streaming.uploadFile("/api/v1/projects/tasks/5/comment", "file", "a", "abc", recorder()));
  ASSERT_TRUE(test::spinUntil([&] { return counting.created == 2; }));
  clock.advance(milliseconds(3'599'999));
  EXPECT_FALSE(streamed->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(test::spinUntil([&] { return streamed->done; }));
  ASSERT_TRUE(streamed->api());
  EXPECT_EQ(streamed->api()->code(), "network");
}

}  // namespace
}  // namespace kivo::transfers_test
