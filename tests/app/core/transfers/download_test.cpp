// The ranged download routine against the test workspace server: resuming
// after a dropped transfer (strong ETag, Last-Modified, nothing to resume
// with), starting over when the content changed, the checks of a partial
// reply, error bodies and statuses, time-outs on the clock, redirects and
// cancellation.
#include "core/transfers/download.h"

#include "core/api/abort_signal.h"
#include "download_test_support.h"
#include "support/test_support.h"
#include "workspace/demo_files.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <QNetworkAccessManager>
#include <kivo/clock.h>

#include <algorithm>

namespace kivo::download_test {
namespace {

using namespace std::chrono_literals;
using workspace::DemoFiles;
using workspace::RangedFile;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;

struct Outcome {
  bool done = false;
  std::exception_ptr error;
  QList<DownloadProgress> progress;

  std::optional<DownloadFailure> failure() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const DownloadFailure& f) {
      return f;
    } catch (...) {
    }
    return std::nullopt;
  }
  bool cancelled() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const DownloadCancelled&) {
      return true;
    } catch (...) {
    }
    return false;
  }
};

QCoro::Task<> runInto(download::DownloadHttp http, QUrl url, std::shared_ptr<DownloadTarget> target,
                      DownloadCancellation cancellation, download::DownloadHeaders headers,
                      std::shared_ptr<Outcome> out) {
  try {
    const std::function<void(DownloadProgress)> progress = [out](DownloadProgress p) { out->progress.append(p); };
    QCoro::Task<> task = download::downloadTo(http, url, target, cancellation, progress, headers);
    co_await std::move(task);
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

RangedFile patterned(qint64 size, QByteArray etag = {}, QByteArray lastModified = {}) {
  RangedFile file;
  file.bytes = workspace::demoPatternSlice(3, 0, size);
  file.etag = std::move(etag);
  file.lastModified = std::move(lastModified);
  return file;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()) << qPrintable(server.errorString()); }

  QUrl url(const QString& name) const { return QUrl(server.baseUrl().toString() + "/storage/ranged/" + name); }
  QUrl turnsUrl() const { return QUrl(server.baseUrl().toString() + "/turns/file"); }

  // Answers GET /turns/file with the handlers in turn (the last one again
  // once they are used up).
  void serveInTurn(QList<workspace::Handler> handlers) {
    auto calls = std::make_shared<int>(0);
    server.route(
        "GET", QStringLiteral("/turns/{name}"),
        [handlers, calls](const Request& request) {
          const int i = std::min<int>((*calls)++, handlers.size() - 1);
          return handlers[i](request);
        },
        workspace::Access::Public);
  }

  workspace::Handler ranged(const QString& name, const RangedFile& file) {
    return [this, name, file](const Request& r) { return DemoFiles::of(server)->answer(name, file, r); };
  }

  std::shared_ptr<Outcome> start(const QUrl& address, download::DownloadHeaders headers = {},
                                 DownloadCancellation cancellation = {}) {
    auto out = std::make_shared<Outcome>();
    runInto(http, address, target, cancellation, headers, out);
    return out;
  }

  std::shared_ptr<Outcome> run(const QUrl& address, download::DownloadHeaders headers = {}) {
    auto out = start(address, headers);
    EXPECT_TRUE(test::spinUntil([&] { return out->done; }, 10000));
    return out;
  }

  QList<Request> requests() const {
    QList<Request> out;
    for (const Request& r : server.journal())
      if (r.method == "GET") out.append(r);
    return out;
  }

  FakeClock clock;
  WorkspaceServer server;
  QNetworkAccessManager network;
  download::DownloadHttp http{&network, &clock};
  std::shared_ptr<MemoryTarget> target = std::make_shared<MemoryTarget>();
};

TEST_F(DownloadTest, AWholeFileComesInOneRequestWithIdentityEncoding) {
  server.route("GET", QStringLiteral("/storage/ranged/{name}"),
               [this](const Request& r) { return DemoFiles::of(server)->answer("a", patterned(300'000, "\"v1\""), r); },
               workspace::Access::Public);
  const auto out = run(url("a"), {{"Authorization", "Bearer t"}, {"Accept-Encoding", "gzip"}});
  ASSERT_FALSE(out->error);
  EXPECT_EQ(target->content, patterned(300'000).bytes);
  EXPECT_EQ(target->resets, 0);
  ASSERT_EQ(requests().size(), 1);
  EXPECT_EQ(requests()[0].header("Accept-Encoding"), "identity");
  EXPECT_EQ(requests()[0].header("Authorization"), "Bearer t");
  EXPECT_FALSE(requests()[0].hasHeader("Range"));
  ASSERT_FALSE(out->progress.isEmpty());
  EXPECT_EQ(out->progress.first(), DownloadProgress(0, std::nullopt));
  EXPECT_EQ(out->progress.last(), DownloadProgress(300'000, 300'000));
}

// A transfer cut after some bytes: resumed from the received count with the
// reply's validator, or not at all when there is none.
TEST_F(DownloadTest, ADroppedTransferResumesWithTheValidatorItHad) {
  const struct {
    const char* why;
    QByteArray etag;
    QByteArray lastModified;
    QByteArray ifRange;  // empty: no resume
  } rows[] = {
      {"strong ETag", "\"v7\"", "Mon, 05 Jan 2026 09:00:00 GMT", "\"v7\""},
      {"weak ETag: Last-Modified", "W/\"v7\"", "Mon, 05 Jan 2026 09:00:00 GMT", "Mon, 05 Jan 2026 09:00:00 GMT"},
      {"no validator", "", "", ""},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const QString name = QStringLiteral("f%1").arg(++n);
    DemoFiles::of(server)->setFile(name, patterned(200'000, row.etag, row.lastModified));
    DemoFiles::of(server)->cutAfter(name, 70'000);
    target = std::make_shared<MemoryTarget>();
    server.clearJournal();
    const auto out = run(url(name));
    if (row.ifRange.isEmpty()) {
      ASSERT_TRUE(out->failure());
      EXPECT_EQ(out->failure()->message(), "download.interrupted");
      EXPECT_EQ(requests().size(), 1);
      continue;
    }
    ASSERT_FALSE(out->error);
    EXPECT_EQ(target->content, patterned(200'000).bytes);
    EXPECT_EQ(target->resets, 0);
    ASSERT_EQ(requests().size(), 2);
    EXPECT_EQ(requests()[1].header("Range"), "bytes=70000-");
    EXPECT_EQ(requests()[1].header("If-Range"), row.ifRange);
    qint64 last = 0;
    for (const DownloadProgress& p : out->progress) {
      EXPECT_GE(p.received, last);
      last = p.received;
    }
  }
}

TEST_F(DownloadTest, AResumeAnsweredWholeStartsTheTargetOver) {
  // The content changed between the two requests: If-Range fails, 200 comes.
  RangedFile second = patterned(50'000, "\"v2\"");
  second.bytes = workspace::demoPatternSlice(9, 0, 50'000);
  RangedFile first = patterned(120'000, "\"v1\"");
  serveInTurn({[&](const Request& r) { return DemoFiles::of(server)->answer("x", first, r).cutAfterBytes(40'000); },
               ranged("y", second)});
  const auto out = run(turnsUrl());
  ASSERT_FALSE(out->error);
  EXPECT_EQ(target->resets, 1);
  EXPECT_EQ(target->content, second.bytes);
  EXPECT_EQ(out->progress.last(), DownloadProgress(50'000, 50'000));
  ASSERT_EQ(requests().size(), 2);
  EXPECT_EQ(requests()[1].header("If-Range"), "\"v1\"");
}

TEST_F(DownloadTest, APartialReplyThatDoesNotContinueIsAChange) {
  const RangedFile file = patterned(10'000, "\"v1\"");
  const auto partial = [](QByteArray range, QByteArray etag = "\"v1\"") {
    Reply r = Reply::raw(206, QByteArray(100, 'x'), "application/octet-stream");
    if (!range.isEmpty()) r = r.withHeader("Content-Range", range);
    return etag.isEmpty() ? r : r.withHeader("ETag", etag);
  };
  const struct {
    const char* why;
    Reply reply;
  } rows[] = {
      {"other start", partial("bytes 4001-9999/10000")},
      {"length is not end + 1", partial("bytes 4000-9999/12000")},
      {"other total", partial("bytes 4000-10999/11000")},
      {"other validator", partial("bytes 4000-9999/10000", "\"v2\"")},
      {"no Content-Range", partial("")},
      {"not digits", partial("bytes 4000-9999/*")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    server.clearJournal();
    target = std::make_shared<MemoryTarget>();
    const Reply bad = row.reply;
    serveInTurn({[&](const Request& r) { return DemoFiles::of(server)->answer("c", file, r).cutAfterBytes(4'000); },
                 [bad](const Request&) { return bad; }});
    const auto out = run(turnsUrl());
    ASSERT_TRUE(out->failure());
    EXPECT_EQ(out->failure()->message(), "download.changed");
    EXPECT_FALSE(out->failure()->status());
    EXPECT_EQ(requests().size(), 2);  // not tried again
  }
}

TEST_F(DownloadTest, MoreBytesThanTheTotalFailAtOnce) {
  const RangedFile file = patterned(10'000, "\"v1\"");
  serveInTurn({[&](const Request& r) { return DemoFiles::of(server)->answer("c", file, r).cutAfterBytes(4'000); },
               [](const Request&) {
                 return Reply::raw(206, QByteArray(6'500, 'x'), "application/octet-stream")
                     .withHeader("Content-Range", "bytes 4000-9999/10000");
               }});
  const auto out = run(turnsUrl());
  ASSERT_TRUE(out->failure());
  EXPECT_EQ(out->failure()->message(), "download.incomplete");
  EXPECT_EQ(requests().size(), 2);
}

TEST_F(DownloadTest, FailingStatusesGiveTheServerMessageOrTheirKey) {
  const QByteArray big = "{\"message\": \"" + QByteArray(70'000, 'm') + "\"}";
  const struct {
    const char* why;
    Reply reply;
    QString message;
    int status;
  } rows[] = {
      {"404 with a message", Reply::error(404, "Gone for good."), "Gone for good.", 404},
      {"404 empty", Reply::empty(404), "download.missing", 404},
      {"404 empty message", Reply::json(404, QJsonObject{{"message", ""}}), "download.missing", 404},
      {"401 not JSON", Reply::html(401, "<p>no</p>"), "download.expired", 401},
      {"403 message not text", Reply::json(403, QJsonObject{{"message", 5}}), "download.expired", 403},
      {"500 not UTF-8", Reply::unreadable(500), "download.failed", 500},
      {"416", Reply::empty(416), "download.failed", 416},
      {"206 never asked for", Reply::raw(206, "abc", "text/plain").withHeader("Content-Range", "bytes 0-2/3"),
       "download.failed", 206},
      {"error body past the limit", Reply::raw(500, big, "application/json"), "download.failed", 500},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    server.clearJournal();
    server.script("GET", "/storage/ranged/e", row.reply);
    const auto out = run(url("e"));
    ASSERT_TRUE(out->failure());
    EXPECT_EQ(out->failure()->message(), row.message);
    EXPECT_EQ(out->failure()->status(), row.status);
    EXPECT_EQ(requests().size(), 1);
  }
}

TEST_F(DownloadTest, RedirectsAreFollowedOnlyWithoutHeaders) {
  DemoFiles::of(server)->setFile("r", patterned(1'000, "\"v\""));
  server.route("GET", QStringLiteral("/moved"),
               [this](const Request&) {
                 return Reply::empty(302).withHeader("Location", url("r").toString().toUtf8());
               },
               workspace::Access::Public);
  const QUrl moved(server.baseUrl().toString() + "/moved");
  const auto followed = run(moved);
  ASSERT_FALSE(followed->error) << (followed->failure() ? followed->failure()->message().toStdString() : "?");
  EXPECT_EQ(target->content, patterned(1'000).bytes);

  target = std::make_shared<MemoryTarget>();
  const auto kept = run(moved, {{"Authorization", "Bearer t"}});
  ASSERT_TRUE(kept->failure());
  EXPECT_EQ(kept->failure()->message(), "download.failed");
  EXPECT_EQ(kept->failure()->status(), 302);
}

// Time-outs run on the clock: three attempts, then "download.stalled".
TEST_F(DownloadTest, ASilentServerStallsAfterThreeAttempts) {
  const struct {
    const char* why;
    Reply reply;
    std::chrono::milliseconds wait;
  } rows[] = {
      {"no head", Reply::empty(200).withDelay(3'600'000), download::kHeadTimeout},
      {"no more body",
       Reply::raw(200, QByteArray(20'000, 'b'), "application/octet-stream").withHeader("ETag", "\"s\"").stalled(),
       download::kChunkTimeout},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    server.clearJournal();
    server.script("GET", "/storage/ranged/s", row.reply, 3);
    const auto out = start(url("s"));
    for (int attempt = 1; attempt <= 3; ++attempt) {
      ASSERT_TRUE(test::spinUntil([&] { return requests().size() == attempt; }));
      // Let the reply's head (or first bytes) arrive before time moves; a
      // head that is late still times out within the longer wait.
      test::spinUntil([] { return false; }, 100);
      clock.advance(std::max(row.wait, download::kHeadTimeout));
    }
    ASSERT_TRUE(test::spinUntil([&] { return out->done; }));
    ASSERT_TRUE(out->failure());
    EXPECT_EQ(out->failure()->message(), "download.stalled");
    EXPECT_EQ(requests().size(), 3);
  }
}

TEST_F(DownloadTest, DropsBeforeAnyByteAreTriedThreeTimes) {
  DemoFiles::of(server)->setFile("d", patterned(5'000, "\"v\""));
  DemoFiles::of(server)->cutAfter("d", 0, 3);
  const auto out = run(url("d"));
  ASSERT_TRUE(out->failure());
  EXPECT_EQ(out->failure()->message(), "download.interrupted");
  EXPECT_EQ(requests().size(), 3);

  // Two drops, then the file: the third attempt brings it.
  DemoFiles::of(server)->cutAfter("d", 0, 2);
  server.clearJournal();
  target = std::make_shared<MemoryTarget>();
  const auto recovered = run(url("d"));
  ASSERT_FALSE(recovered->error);
  EXPECT_EQ(target->content, patterned(5'000).bytes);
  EXPECT_EQ(requests().size(), 3);
}

TEST_F(DownloadTest, CancellingAbortsTheTransferAndNeverFails) {
  server.script("GET", "/storage/ranged/c", Reply::raw(200, QByteArray(40'000, 'c'), "application/octet-stream").stalled());
  DownloadCancellation cancellation;
  const auto out = start(url("c"), {}, cancellation);
  ASSERT_TRUE(test::spinUntil([&] { return target->writes > 0; }));
  cancellation.cancel();
  ASSERT_TRUE(test::spinUntil([&] { return out->done; }));
  EXPECT_TRUE(out->cancelled());
  EXPECT_EQ(requests().size(), 1);

  // Cancelled before it starts: nothing is asked.
  server.clearJournal();
  const auto early = start(url("c"), {}, cancellation);
  ASSERT_TRUE(test::spinUntil([&] { return early->done; }));
  EXPECT_TRUE(early->cancelled());
  EXPECT_TRUE(requests().isEmpty());
}

TEST_F(DownloadTest, ATargetErrorIsNotRetried) {
  DemoFiles::of(server)->setFile("w", patterned(5'000, "\"v\""));
  target->failWrites = true;
  const auto out = run(url("w"));
  ASSERT_TRUE(out->error);
  EXPECT_FALSE(out->failure());
  EXPECT_EQ(requests().size(), 1);
}

TEST(DownloadParsing, ContentRangeAndValidators) {
  EXPECT_TRUE(download::parseContentRange("bytes 0-9/10"));
  for (const char* bad : {"", "bytes 0-9/", "bytes -1-9/10", "bytes 0-9/10 ", "Bytes 0-9/10", "bytes 0-9/*",
                          "bytes 1-99999999999999999999/5"})
    EXPECT_FALSE(download::parseContentRange(QByteArray(bad))) << bad;
  EXPECT_EQ(download::replyValidator("\"a\"", "Mon"), QByteArray("\"a\""));
  EXPECT_EQ(download::replyValidator("W/\"a\"", "Mon"), QByteArray("Mon"));
  EXPECT_EQ(download::replyValidator("W/\"a\"", ""), std::nullopt);
  EXPECT_EQ(download::replyValidator("", ""), std::nullopt);
  EXPECT_EQ(DownloadProgress(5, 4).fraction(), 1.0);
  EXPECT_EQ(DownloadProgress(5, 0).fraction(), std::nullopt);
  EXPECT_EQ(DownloadProgress(1, 4).fraction(), 0.25);
}

}  // namespace
}  // namespace kivo::download_test
