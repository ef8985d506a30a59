// The media routines: kinds, API paths, the bearer-token rule, the size and
// progress texts, the offline capture of mail attachments, and fetching and
// streaming against the test workspace (redirects to a second loopback host,
// the retry through the API path, the offline fallback of mail parts).
#include "core/library/media_sources.h"

#include <QCborArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "app/core/transfers/download_test_support.h"
#include "core/api/api_exception.h"
#include "core/i18n/translations.h"
#include "core/mail/offline_mail_store.h"
#include "core/transfers/downloads_controller.h"
#include "support/scripted_file_chooser.h"
#include "support/test_support.h"
#include "workspace/demo_media.h"
#include "workspace/demo_routes.h"

namespace kivo::media_sources_test {
namespace {

using download_test::MemoryTarget;
using test::await;
using test::awaitFailure;
using workspace::DemoMedia;
using workspace::Reply;
using workspace::Request;
namespace mv = media_viewer;

QCborMap descriptor(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap map;
  for (const auto& [key, value] : entries) map.insert(key, value);
  return map;
}

template <typename E>
std::optional<E> failureAs(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const E& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

TEST(MediaKind, FirstMatchingRuleWins) {
  struct Case {
    const char* why;
    QCborMap file;
    const char* kind;
  };
  const QList<Case> cases{
      {"honoured viewer kind", descriptor({{"viewer_kind", "pdf"}, {"name", "a.png"}}), "pdf"},
      {"unknown viewer kind falls through",
       descriptor({{"viewer_kind", "spreadsheet"}, {"name", "budget.xlsx"}}), "office"},
      {"voice note counts as audio", descriptor({{"is_voice", 1}, {"is_image", true}}), "audio"},
      {"image flag before video flag", descriptor({{"is_image", true}, {"is_video", true}}), "image"},
      {"media type", descriptor({{"mime", "VIDEO/mp4"}, {"name", "x.docx"}}), "video"},
      {"mime wins over mime_type", descriptor({{"mime", "image/png"}, {"mime_type", "application/pdf"}}), "image"},
      {"pdf from the name", descriptor({{"name", "Report.PDF"}}), "pdf"},
      {"name from the address", descriptor({{"url", "https://x.test/files/report.docx?sig=1"}}), "office"},
      {"office list before text/*", descriptor({{"name", "data.csv"}, {"mime", "text/csv"}}), "office"},
      {"plain text", descriptor({{"name", "notes.txt"}, {"mime", "text/plain"}}), "code"},
      {"octet-stream guessed from the name", descriptor({{"name", "config.yml"}, {"mime", "application/octet-stream"}}),
       "code"},
      {"own name wins over the address", descriptor({{"name", "setup.sh"}, {"url", "/a/b.docx"}}), "code"},
      {"no extension", descriptor({{"name", "Makefile"}}), "file"},
      {"unknown", descriptor({{"name", "archive.zip"}}), "file"},
  };
  for (const Case& c : cases) EXPECT_EQ(mv::fileKind(c.file), QLatin1String(c.kind)) << c.why;
}

TEST(MediaNames, NameKeysAndBuilders) {
  EXPECT_EQ(mv::fileName(descriptor({{"filename", "b"}, {"name", "c"}})), "b");
  // An empty text counts as present, but is no name of its own.
  const QCborMap empty = descriptor({{"original_name", ""}, {"name", "c"}});
  EXPECT_EQ(mv::fileName(empty), "");
  EXPECT_TRUE(mv::hasOwnName(empty));
  EXPECT_FALSE(mv::hasOwnName(descriptor({{"original_name", ""}})));
  EXPECT_EQ(mv::fileName(QCborMap()), Translations::current().call("social.attachment"));

  const QCborMap text = mv::inlineTextFile("x = 1", "a.py");
  EXPECT_EQ(mv::fileKind(text), "code");
  EXPECT_EQ(text.value("code_language").toString(), "text");
  const QCborMap bytes = mv::inlineBytesFile("abc", "a.bin");
  EXPECT_EQ(bytes.value("size").toInteger(), 3);
  EXPECT_TRUE(bytes.value("inline_bytes").isByteArray());
  const QCborMap direct = mv::directMediaFile("https://x.test/a", "a", true);
  EXPECT_FALSE(direct.contains(QStringLiteral("mime")));
  EXPECT_FALSE(direct.contains(QStringLiteral("size")));
  EXPECT_TRUE(direct.value("is_image").toBool());

  EXPECT_TRUE(mv::sameMedia(descriptor({{"id", 4}, {"url", "a"}}), descriptor({{"id", "4"}, {"url", "b"}})));
  EXPECT_FALSE(mv::sameMedia(descriptor({{"id", 4}, {"direct", true}, {"url", "a"}}), descriptor({{"id", 4}, {"url", "b"}})));
  EXPECT_TRUE(mv::sameMedia(mv::directMediaFile("u", "a"), mv::directMediaFile("u", "b")));

  EXPECT_DOUBLE_EQ(mv::mediaAspectRatio(descriptor({{"width", 4000}, {"height", 1000}}), 1.0), 2.4);
  EXPECT_DOUBLE_EQ(mv::mediaAspectRatio(descriptor({{"width", 100}, {"height", 1000}}), 1.0), 0.5);
  EXPECT_DOUBLE_EQ(mv::mediaAspectRatio(descriptor({{"width", 0}, {"height", 1000}}), 1.5), 1.5);
}

TEST(MediaEndpoint, ApiPathPerAddressingMode) {
  struct Case {
    QCborMap file;
    std::optional<QString> path;
  };
  const QList<Case> cases{
      {descriptor({{"mail_message_id", 7}, {"part_id", ""}, {"id", 3}}), "/api/v1/mail/messages/7/raw"},
      {descriptor({{"mail_message_id", 7}, {"part_id", "report 2026/Q1.pdf"}}),
       "/api/v1/mail/messages/7/attachments/report%202026%2FQ1.pdf"},
      {descriptor({{"id", 5}, {"library_document", true}}), "/api/v1/files/5"},
      {descriptor({{"id", "6"}}), "/api/v1/chat/attachments/6"},
      {descriptor({{"id", 6}, {"direct", true}}), std::nullopt},
      {descriptor({{"url", "/x"}}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mv::attachmentEndpoint(c.file), c.path);
}

TEST(MediaProgress, SizesAndLabels) {
  struct Case {
    qint64 bytes;
    const char* text;
  };
  for (const Case& c : QList<Case>{{500, "0.5 KB"},
                                   {1'048'575, "1024.0 KB"},
                                   {1'048'576, "1.0 MB"},
                                   {1'073'741'823, "1024.0 MB"},
                                   {1'073'741'824, "1.00 GB"}})
    EXPECT_EQ(mv::progressSizeText(c.bytes), QLatin1String(c.text)) << c.bytes;

  const Translations& en = Translations::english();
  EXPECT_EQ(mv::downloadProgressLabel(en, std::nullopt), en.call("media.preparing"));
  EXPECT_EQ(mv::downloadProgressLabel(en, DownloadProgress(0, 100)), en.call("media.preparing"));
  EXPECT_EQ(mv::downloadProgressLabel(en, DownloadProgress(2048, 0)), "2.0 KB downloaded");
  EXPECT_EQ(mv::downloadProgressLabel(en, DownloadProgress(1999, 2000)), "99% · 2.0 KB of 2.0 KB");
}

TEST(MediaCopy, EditACopyHelpers) {
  const QCborMap office = descriptor({{"id", 13}, {"name", "plan.docx"}});
  EXPECT_TRUE(mv::isChatOfficeAttachment(office));
  EXPECT_FALSE(mv::isChatOfficeAttachment(descriptor({{"id", 13}, {"name", "plan.docx"}, {"library_document", true}})));
  EXPECT_FALSE(mv::isChatOfficeAttachment(descriptor({{"id", 13}, {"name", "plan.pdf"}})));
  EXPECT_TRUE(mv::canEditAttachmentCopy(office, descriptor({{"mode", "view"}})));
  EXPECT_FALSE(mv::canEditAttachmentCopy(office, descriptor({{"mode", "edit"}})));

  const QCborMap reply = descriptor({{"document_id", 913}, {"name", "plan.docx"}, {"mime", "m"}, {"extension", "docx"},
                                     {"size", 10}, {"created", true}, {"folder_name", "Chat copies"}});
  const QCborMap copy = mv::copiedDocument(reply);
  EXPECT_EQ(copy.value("id").toInteger(), 913);
  EXPECT_TRUE(copy.value("library_document").toBool());
  EXPECT_EQ(mv::fileKind(copy), "office");
  const Translations& en = Translations::english();
  EXPECT_TRUE(mv::copyNotice(en, reply).contains("Chat copies"));
  QCborMap again = reply;
  again.insert(QStringLiteral("created"), false);
  EXPECT_NE(mv::copyNotice(en, again), mv::copyNotice(en, reply));
}

// The offline copy of a mail attachment: kept up to the limit, dropped for
// good once passed, started over with the target.
TEST(MailDownloadCapture, KeepsUpToTheLimitAndStartsOverOnReset) {
  auto inner = std::make_shared<MemoryTarget>();
  mv::MailDownloadCapture capture(inner, 10);
  await(capture.write("12345"));
  await(capture.write("67890"));
  EXPECT_FALSE(capture.overflowed());
  await(capture.write("x"));
  EXPECT_TRUE(capture.overflowed());
  await(capture.write("y"));
  EXPECT_EQ(inner->content, "1234567890xy");  // the wrapped target gets everything
  EXPECT_TRUE(capture.takeCaptured().isEmpty());

  await(capture.reset());
  EXPECT_FALSE(capture.overflowed());
  EXPECT_EQ(inner->resets, 1);
  await(capture.write("abc"));
  EXPECT_EQ(capture.takeCaptured(), "abc");
}

class MediaSourcesTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    api = server.baseUrl().toString() + "/api/v1/";
  }
  void TearDown() override {
    if (session) await(session->close());
    SessionFixture::TearDown();
  }
  workspace::WorkspaceServer& storage() { return DemoMedia::of(server)->storage(); }
  QList<Request> storageGets() { return storage().journal("GET", "/presigned/12"); }

  QCoro::Task<> download(QCborMap file, std::shared_ptr<DownloadTarget> target) {
    return mv::downloadMedia(session.get(), file, target, DownloadCancellation(), {});
  }

  std::unique_ptr<Session> session;
  QString api;
};

TEST_F(MediaSourcesTest, TokenGoesOnlyToTheWorkspaceApi) {
  const QByteArray bearer = "Bearer " + token.toUtf8();
  struct Case {
    QString address;
    bool withToken;
  };
  const QString base = server.baseUrl().toString();
  const QList<Case> cases{
      {base + "/api/v1/chat/attachments/1", true},
      {base + "/storage/presigned/1", false},             // same host, not the API
      {base + "/api/v1/../storage/presigned/1", false},   // dot segments leave the API
      {"http://127.0.0.2:" + QString::number(server.port()) + "/api/v1/x", false},
      {"https://127.0.0.1:" + QString::number(server.port()) + "/api/v1/x", false},
      {"http://127.0.0.1:1/api/v1/x", false},
  };
  for (const Case& c : cases) {
    const mv::MediaHeaders headers = mv::mediaHeaders(session.get(), QUrl(c.address));
    if (c.withToken) {
      ASSERT_EQ(headers.size(), 1) << qPrintable(c.address);
      EXPECT_EQ(headers.first().second, bearer);
    } else {
      EXPECT_TRUE(headers.isEmpty()) << qPrintable(c.address);
    }
  }
  // Relative and absolute "url" both resolve against the workspace; a user
  // info address resolves to nothing and falls back on the API path.
  EXPECT_EQ(mv::mediaUri(session.get(), descriptor({{"url", "/files/a.png"}}))->toString(), base + "/files/a.png");
  EXPECT_EQ(mv::mediaUri(session.get(), descriptor({{"id", 3}, {"url", "https://u:p@x.test/a"}}))->toString(),
            base + "/api/v1/chat/attachments/3");
  EXPECT_FALSE(mv::mediaUri(session.get(), descriptor({{"url", "ftp://x.test/a"}})).has_value());
}

// A direct workspace API address that redirects to another host: the bytes
// arrive, and the token stays on the workspace.
TEST_F(MediaSourcesTest, DirectAddressFollowsRedirectsWithoutCarryingTheToken) {
  storage();
  const QCborMap file = mv::directMediaFile(api + "chat/attachments/12/content", "Landscape.png", true);
  EXPECT_EQ(await(mv::mediaBytes(session.get(), file)), DemoMedia::sampleBytes(workspace::kDemoPictureAttachment));
  ASSERT_EQ(server.journal("GET", "/api/v1/chat/attachments/12/content").size(), 1);
  EXPECT_FALSE(server.journal("GET", "/api/v1/chat/attachments/12/content").first().bearerToken().isEmpty());
  ASSERT_EQ(storageGets().size(), 1);
  EXPECT_FALSE(storageGets().first().hasHeader("Authorization"));

  const mv::ResolvedMedia resolved = await(mv::resolveMediaAddress(session.get(), QUrl(api + "chat/attachments/12/content")));
  EXPECT_EQ(resolved.url.host(), storage().baseUrl().host());
  EXPECT_EQ(resolved.url.port(), storage().port());
  EXPECT_TRUE(resolved.headers.isEmpty());
}

TEST_F(MediaSourcesTest, DirectAddressFailures) {
  int hops = 0;
  server.route(
      "GET", "/loop", [&](const Request&) {
        ++hops;
        return Reply::empty(302).withHeader("Location", "/loop");
      },
      workspace::Access::Public);
  server.route(
      "GET", "/denied", [](const Request&) { return Reply::error(403, "No entry.", "forbidden"); },
      workspace::Access::Public);
  server.route(
      "GET", "/broken", [](const Request&) { return Reply::html(500, "<h1>oops</h1>"); }, workspace::Access::Public);
  const QString base = server.baseUrl().toString();

  auto keyOf = [&](const QString& url) {
    const std::exception_ptr failure = awaitFailure(mv::mediaBytes(session.get(), mv::directMediaFile(url, "f")));
    if (auto e = failureAs<FormatError>(failure)) return e->message();
    if (auto e = failureAs<ApiException>(failure)) return e->code() + ":" + e->message();
    return QStringLiteral("?");
  };
  EXPECT_EQ(keyOf(base + "/loop"), "media.loadFailed");
  EXPECT_EQ(hops, 1 + mv::kMaxMediaRedirects);
  EXPECT_EQ(keyOf(base + "/denied"), "forbidden:No entry.");
  EXPECT_EQ(keyOf(base + "/broken"), "media.loadFailed");
  EXPECT_EQ(keyOf(""), "media.invalidAddress");
  EXPECT_EQ(keyOf("file:///etc/passwd"), "media.invalidAddress");
}

TEST_F(MediaSourcesTest, WholeBytesPerAddressingMode) {
  EXPECT_EQ(await(mv::mediaBytes(nullptr, mv::inlineBytesFile("in memory", "a"))), "in memory");
  EXPECT_EQ(await(mv::mediaBytes(session.get(), descriptor({{"local_bytes", QString::fromLatin1(QByteArray("b64").toBase64())}}))),
            "b64");
  EXPECT_EQ(await(mv::mediaBytes(session.get(), descriptor({{"id", 1}}))), workspace::demoAttachmentBytes(1));
  EXPECT_EQ(await(mv::mediaBytes(session.get(), descriptor({{"id", 1}, {"library_document", true}}))),
            workspace::demoLibraryFileBytes(1));
  EXPECT_EQ(await(mv::mediaBytes(session.get(), descriptor({{"mail_message_id", 7}, {"part_id", ""}}))),
            DemoMedia::rawMessage());
}

// A mail part fetched once is kept offline; with the network gone the copy
// answers, and a part never fetched fails with its own message.
TEST_F(MediaSourcesTest, MailPartsFallBackOnTheOfflineCopy) {
  const QCborMap notes = descriptor({{"mail_message_id", 7}, {"mailbox_id", 2}, {"part_id", "notes.txt"}});
  const QByteArray bytes = workspace::demoMailAttachmentBytes(7, "notes.txt");
  EXPECT_EQ(await(mv::mediaBytes(session.get(), notes)), bytes);
  test::spinUntil([&] { return await(session->offlineMail()->attachment(7, QStringLiteral("notes.txt"))).has_value(); });

  server.close();
  EXPECT_EQ(await(mv::mediaBytes(session.get(), notes)), bytes);
  const QCborMap other = descriptor({{"mail_message_id", 7}, {"part_id", "report 2026/Q1.pdf"}});
  const auto failure = failureAs<FormatError>(awaitFailure(mv::mediaBytes(session.get(), other)));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "media.offlineAttachment");
}

TEST_F(MediaSourcesTest, ServerRefusalOfAMailPartIsNotHiddenByTheOfflineCopy) {
  const QCborMap missing = descriptor({{"mail_message_id", 7}, {"part_id", "gone.txt"}});
  const auto failure = failureAs<ApiException>(awaitFailure(mv::mediaBytes(session.get(), missing)));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->status(), 404);
}

// A chat attachment that carries a presigned "url" streams from it without
// headers; when that answers 401 or 403 it streams once more from its API
// path with the token.
TEST_F(MediaSourcesTest, StreamsAChatAttachmentFromItsUrlThenRetriesThroughTheApi) {
  storage();
  const QString presigned = storage().baseUrl().toString() + "/presigned/12";
  auto target = std::make_shared<MemoryTarget>();
  await(download(descriptor({{"id", 12}, {"url", presigned}}), target));
  EXPECT_EQ(target->content, DemoMedia::sampleBytes(12));
  EXPECT_TRUE(server.journal("GET", "/api/v1/chat/attachments/12").isEmpty());

  storage().route(
      "GET", "/expired/{id}", [](const Request&) { return Reply::error(403, "Expired."); },
      workspace::Access::Public);
  auto retried = std::make_shared<MemoryTarget>();
  await(download(descriptor({{"id", 12}, {"url", storage().baseUrl().toString() + "/expired/12"}}), retried));
  EXPECT_EQ(retried->content, DemoMedia::sampleBytes(12));
  EXPECT_EQ(retried->resets, 1);
  const QList<Request> apiGets = server.journal("GET", "/api/v1/chat/attachments/12");
  ASSERT_EQ(apiGets.size(), 1);
  EXPECT_EQ(apiGets.first().bearerToken(), token);

  // A direct workspace address that redirects streams from the final host,
  // without the token there.
  auto redirected = std::make_shared<MemoryTarget>();
  await(download(mv::directMediaFile(api + "chat/attachments/12/content", "Landscape.png"), redirected));
  EXPECT_EQ(redirected->content, DemoMedia::sampleBytes(12));
  for (const Request& r : storage().journal()) EXPECT_FALSE(r.hasHeader("Authorization")) << qPrintable(r.path);

  // A direct file has no API path, hence no second attempt.
  auto direct = std::make_shared<MemoryTarget>();
  const auto failure = failureAs<DownloadFailure>(awaitFailure(
      download(descriptor({{"id", 12}, {"direct", true}, {"url", storage().baseUrl().toString() + "/expired/12"}}),
               direct)));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->status(), 403);
}

TEST_F(MediaSourcesTest, StreamsLibraryDocumentsAndMailParts) {
  auto library = std::make_shared<MemoryTarget>();
  await(download(descriptor({{"id", 2}, {"library_document", true}}), library));
  EXPECT_EQ(library->content, workspace::demoLibraryFileBytes(2));

  auto mail = std::make_shared<MemoryTarget>();
  await(download(descriptor({{"mail_message_id", 7}, {"mailbox_id", 2}, {"part_id", "report 2026/Q1.pdf"}}), mail));
  EXPECT_EQ(mail->content, workspace::demoMailAttachmentBytes(7, "report 2026/Q1.pdf"));
  EXPECT_TRUE(test::spinUntil(
      [&] { return await(session->offlineMail()->attachment(7, QStringLiteral("report 2026/Q1.pdf"))) == mail->content; }));

  auto memory = std::make_shared<MemoryTarget>();
  await(download(mv::inlineBytesFile("abc", "a.txt"), memory));
  EXPECT_EQ(memory->content, "abc");
  EXPECT_EQ(memory->writes, 1);

  const auto nothing = failureAs<DownloadFailure>(
      awaitFailure(download(descriptor({{"direct", true}, {"url", ""}}), std::make_shared<MemoryTarget>())));
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->message(), "media.invalidDownload");

  await(session->close());
  EXPECT_TRUE(test::failsWith<DownloadCancelled>(
      awaitFailure(download(descriptor({{"id", 1}}), std::make_shared<MemoryTarget>()))));
  session.reset();
}

// An interrupted mail download falls back on the offline copy.
TEST_F(MediaSourcesTest, InterruptedMailDownloadWritesTheOfflineCopy) {
  await(session->offlineMail()->saveAttachment(7, 2, QStringLiteral("notes.txt"), "kept copy"));
  server.route("GET", "/api/v1/mail/messages/{id}/attachments/{name}",
               [](const Request&) { return Reply::raw(200, QByteArray(4000, 'x'), "text/plain").cutAfterBytes(10); });
  auto target = std::make_shared<MemoryTarget>();
  await(download(descriptor({{"mail_message_id", 7}, {"part_id", "notes.txt"}}), target));
  EXPECT_EQ(target->content, "kept copy");

  const auto failure = failureAs<DownloadFailure>(awaitFailure(
      download(descriptor({{"mail_message_id", 7}, {"part_id", "other.txt"}}), std::make_shared<MemoryTarget>())));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "mail.reader.attachmentOffline");
}


// Saving runs as one entry of the app-wide downloads list under the
// account, and ends in the file the user chose.
TEST_F(MediaSourcesTest, SavesThroughTheDownloadsController) {
  QTemporaryDir dir;
  test::ScriptedFileChooser chooser;
  chooser.saves.append(dir.filePath("saved.md"));
  const QCborMap file = descriptor({{"id", workspace::kDemoTextAttachment}, {"name", "notes.md"}, {"mime_type", "text/markdown"}});
  ManagedDownload* entry = mv::saveMedia(session.get(), file);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->accountScope(), session->scope());
  EXPECT_TRUE(entry->accountLabel().endsWith(" · 127.0.0.1")) << qPrintable(entry->accountLabel());
  EXPECT_EQ(entry->mimeType(), "text/markdown");
  EXPECT_EQ(entry->name(), "notes.md");
  await(entry->done());
  EXPECT_EQ(entry->state(), DownloadState::saved) << qPrintable(entry->error());
  QFile saved(dir.filePath("saved.md"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), DemoMedia::sampleBytes(workspace::kDemoTextAttachment));
  EXPECT_EQ(chooser.suggested, QStringList{"notes.md"});
  DownloadsController::shared().clearAll();
}

}  // namespace
}  // namespace kivo::media_sources_test
