// Local editing end to end: a real copy in a temporary root, the real folder
// watcher, the test workspace's document versions over loopback and timers
// on the fake clock. Saves become versions exactly once, also across lost
// answers and restarts; a newer version of someone else stops the edit in
// conflict.
#include "core/library/local_edit_service.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "support/test_support.h"
#include "workspace/demo_document_versions.h"

namespace kivo::local_edit_service_test {
namespace {

using test::await;
using workspace::DemoDocumentVersions;
using workspace::Reply;
using workspace::Request;

constexpr qint64 kNotes = 3;  // "Meeting notes.txt" of user 1
const QString kScope = QStringLiteral("kivo:test:1:");

QCoro::Task<QString> serviceRoot(QString root) { co_return root; }

class LocalEditServiceTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(temp.isValid());
    client = newClient();
    versions = DemoDocumentVersions::of(server);
  }
  void TearDown() override {
    if (service) await(service->close());
  }

  std::unique_ptr<LocalEditService> makeService() {
    const QString root = temp.path() + QStringLiteral("/open-cache");
    auto files = std::make_unique<DiskLocalEditFiles>([root] { return serviceRoot(root); },
                                                      [this](QString path) { return recordOpen(path); });
    auto made = std::make_unique<LocalEditService>(client.get(), store, kScope, [this] { ++refreshes; },
                                                   std::move(files), local_edit_io::createLocalEditWatcher(), &clock);
    made->startRestore();
    return made;
  }
  QCoro::Task<> recordOpen(QString path) {
    opened.append(path);
    co_return;
  }
  const LocalEdit& edit() {
    const LocalEdit* e = service->edit(kNotes);
    EXPECT_NE(e, nullptr);
    return *e;
  }
  void openNotes() {
    await(service->open(kNotes, QStringLiteral("Meeting notes.txt"), true));
    ASSERT_EQ(edit().state, LocalEditState::watching) << qPrintable(edit().error);
  }
  // A save of the desktop application: the whole file written anew.
  void save(const QByteArray& bytes) {
    QFile file(edit().path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
  }
  // Lets the watcher's events arrive (real I/O), then moves virtual time on
  // until `done` holds.
  bool driveUntil(const std::function<bool()>& done, int steps = 300) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      test::spinUntil(done, 5);
      clock.advance(std::chrono::milliseconds(100));
    }
    return done();
  }
  bool settledIn(LocalEditState state) {
    return driveUntil([&] { return !edit().busy() && edit().state == state && clock.activeTimers() == 0; });
  }
  QCborMap storedRecord() {
    const std::optional<QString> text = store->text(kScope + QStringLiteral("files.openLocal"));
    if (!text) return {};
    const QCborArray list = json::decode(text->toUtf8())->toArray();
    return list.isEmpty() ? QCborMap() : list.first().toMap();
  }
  QList<QByteArray> serverBytes() {
    QList<QByteArray> list;
    for (const auto& v : versions->history(kNotes)) list.append(v.bytes);
    return list;
  }

  QTemporaryDir temp;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<LocalEditService> service;
  DemoDocumentVersions* versions = nullptr;
  QStringList opened;
  int refreshes = 0;
};

TEST_F(LocalEditServiceTest, OpenDownloadsTheCurrentVersionOpensItAndOpensItAgainWithoutDownloading) {
  versions->addVersion(kNotes, "second version\n", 1);
  service = makeService();
  openNotes();
  EXPECT_EQ(edit().baseVersion, 2);
  EXPECT_EQ(QFileInfo(edit().path).fileName(), QStringLiteral("Meeting notes.txt"));
  QFile copy(edit().path);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("second version\n"));
  EXPECT_EQ(opened, QStringList{edit().path});
  EXPECT_FALSE(edit().needsOpen);
  EXPECT_EQ(JsonValues::text(storedRecord(), QStringLiteral("state")), QStringLiteral("watching"));

  server.clearJournal();
  await(service->open(kNotes, QStringLiteral("Meeting notes.txt"), true));
  EXPECT_EQ(opened.size(), 2);
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/api/v1/files/3/versions")).isEmpty());

  // Names that may not be edited and documents without the edit right.
  EXPECT_EQ(api::errorText(test::awaitFailure(service->open(5, QStringLiteral("scan.pdf"), true))),
            QStringLiteral("localEdit.unsupportedType"));
  await(service->open(6, QStringLiteral("plan.docx"), false));
  EXPECT_EQ(service->edits().size(), 1);
}

TEST_F(LocalEditServiceTest, ABurstOfSavesBecomesOneVersionAndTheSameBytesSavedAgainAnother) {
  service = makeService();
  openNotes();
  save("draft one");
  save("draft one, then more");
  ASSERT_TRUE(settledIn(LocalEditState::saved)) << qPrintable(edit().error);
  EXPECT_EQ(versions->storedUploads(), 1);
  EXPECT_EQ(serverBytes().last(), QByteArray("draft one, then more"));
  EXPECT_EQ(edit().baseVersion, 2);
  EXPECT_FALSE(edit().requestId.has_value());
  EXPECT_FALSE(edit().pending.has_value());
  EXPECT_EQ(refreshes, 1);
  const Request upload = server.journal("POST", QStringLiteral("/api/v1/files/3/versions")).first();
  EXPECT_FALSE(upload.header("Idempotency-Key").isEmpty());
  EXPECT_TRUE(upload.body.contains("filename=\"Meeting notes.txt\""));

  // Only noise: nothing is sent.
  QFile lock(QFileInfo(edit().path).path() + QStringLiteral("/.~lock.Meeting notes.txt#"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  test::spinUntil([] { return false; }, 50);
  EXPECT_EQ(clock.activeTimers(), 0);

  // The same content saved again still makes a version (new time).
  clock.advance(std::chrono::milliseconds(1000));
  QFile copy(edit().path);
  ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
  copy.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime);
  copy.close();
  ASSERT_TRUE(driveUntil([&] { return versions->storedUploads() == 2; }));
  ASSERT_TRUE(settledIn(LocalEditState::saved));
  EXPECT_EQ(edit().baseVersion, 3);
  EXPECT_EQ(serverBytes().last(), QByteArray("draft one, then more"));
}

TEST_F(LocalEditServiceTest, ASaveDuringAnUploadBecomesTheNextVersion) {
  service = makeService();
  openNotes();
  // The user saves again while the first upload is on its way.
  bool savedAgain = false;
  DemoDocumentVersions* state = versions;
  server.route("POST", QStringLiteral("/api/v1/files/{id}/versions"), [&, state](const Request& r) {
    if (!savedAgain) {
      savedAgain = true;
      save("second save");
    }
    return state->answerUpload(r);
  });
  save("first save");
  ASSERT_TRUE(driveUntil([&] { return versions->storedUploads() == 2; })) << qPrintable(edit().error);
  ASSERT_TRUE(settledIn(LocalEditState::saved));
  const QList<QByteArray> bytes = serverBytes();
  ASSERT_EQ(bytes.size(), 3);
  EXPECT_EQ(bytes.at(1), QByteArray("first save"));
  EXPECT_EQ(bytes.at(2), QByteArray("second save"));
  EXPECT_EQ(edit().baseVersion, 3);
  const auto posts = server.journal("POST", QStringLiteral("/api/v1/files/3/versions"));
  EXPECT_NE(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"));
}

TEST_F(LocalEditServiceTest, AnotherUsersVersionGivesTheConflictUntilTheServerCopyIsTaken) {
  service = makeService();
  openNotes();
  versions->addVersion(kNotes, "their version", 2);
  save("my version");
  ASSERT_TRUE(settledIn(LocalEditState::conflict));
  EXPECT_EQ(versions->storedUploads(), 0);
  EXPECT_FALSE(edit().uncertain);
  EXPECT_TRUE(edit().pending.has_value());

  // Neither a retry nor further saves send anything in conflict.
  await(service->retry(kNotes));
  save("my version, longer");
  driveUntil([] { return false; }, 20);
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/files/3/versions")).size(), 1);
  EXPECT_EQ(edit().state, LocalEditState::conflict);

  await(service->downloadAgain(kNotes));
  ASSERT_EQ(edit().state, LocalEditState::watching);
  EXPECT_EQ(edit().baseVersion, 2);
  QFile copy(edit().path);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("their version"));
  EXPECT_FALSE(QFileInfo::exists(edit().pendingPath()));
}

TEST_F(LocalEditServiceTest, ALostAnswerAndARestartSendTheSameSaveOnceUnderTheSameKey) {
  service = makeService();
  openNotes();
  // The server stores the version but its answer never arrives.
  DemoDocumentVersions* state = versions;
  server.route("POST", QStringLiteral("/api/v1/files/{id}/versions"), [state](const Request& r) {
    state->answerUpload(r);
    return Reply::drop();
  });
  save("saved once");
  ASSERT_TRUE(settledIn(LocalEditState::failed));
  EXPECT_TRUE(edit().uncertain);
  const std::optional<QString> key = edit().requestId;
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(versions->storedUploads(), 1);

  // A restart (the stored record says uploading only while a request runs;
  // here it is failed and uncertain) and a retry with the route answering.
  await(service->close());
  service.reset();
  workspace::installDemoDocumentVersions(server);
  service = makeService();
  await(service->restored());
  ASSERT_NE(service->edit(kNotes), nullptr);
  EXPECT_EQ(edit().state, LocalEditState::failed);
  EXPECT_TRUE(edit().uncertain);
  EXPECT_EQ(edit().requestId, key);
  await(service->retry(kNotes));
  ASSERT_TRUE(settledIn(LocalEditState::saved)) << qPrintable(edit().error);
  EXPECT_EQ(versions->storedUploads(), 1);
  EXPECT_EQ(serverBytes().last(), QByteArray("saved once"));
  // Every attempt (the network layer may resend a request whose connection
  // dropped) carried the one key.
  const auto posts = server.journal("POST", QStringLiteral("/api/v1/files/3/versions"));
  ASSERT_GE(posts.size(), 2);
  for (const Request& post : posts) EXPECT_EQ(post.header("Idempotency-Key"), key->toUtf8());
  EXPECT_FALSE(edit().uncertain);
}

TEST_F(LocalEditServiceTest, ARecordStoredWhileUploadingRestoresAsUncertainAndKeepsItsCapture) {
  service = makeService();
  openNotes();
  const QString path = edit().path;
  await(service->close());
  service.reset();
  // What a crash in the middle of an upload leaves behind: the saved copy
  // and its capture.
  for (const QString& file : {path, path + QStringLiteral(".kivo-upload.tmp")}) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("captured");
  }
  const QString root = temp.path() + QStringLiteral("/open-cache");
  DiskLocalEditFiles files([root] { return serviceRoot(root); }, [this](QString p) { return recordOpen(p); });
  const LocalSnapshot captured = await(files.stat(path));
  QCborMap record = storedRecord();
  record.insert(QStringLiteral("state"), QStringLiteral("uploading"));
  record.insert(QStringLiteral("pending_size"), captured.size);
  record.insert(QStringLiteral("pending_modified"), captured.modified);
  record.insert(QStringLiteral("request_id"), QStringLiteral("kept-key"));
  QCborArray list{record,
                  QCborMap{{QStringLiteral("document"), 0}, {QStringLiteral("name"), QStringLiteral("a.txt")},
                           {QStringLiteral("base_version"), 1}},
                  QCborMap{{QStringLiteral("document"), 8}, {QStringLiteral("name"), QStringLiteral("b.txt")},
                           {QStringLiteral("base_version"), 0}},
                  QCborMap{{QStringLiteral("document"), 9}, {QStringLiteral("name"), QStringLiteral("c.txt")},
                           {QStringLiteral("base_version"), 4}, {QStringLiteral("state"), QStringLiteral("bogus")}},
                  QCborMap{{QStringLiteral("document"), 10}, {QStringLiteral("name"), QStringLiteral("d.pdf")},
                           {QStringLiteral("base_version"), 4}},
                  QCborMap{{QStringLiteral("document"), 11}, {QStringLiteral("name"), QStringLiteral("e.txt")},
                           {QStringLiteral("base_version"), 4}, {QStringLiteral("request_id"), 5}}};
  store->put(kScope + QStringLiteral("files.openLocal"), QString::fromUtf8(json::encode(list)));

  service = makeService();
  await(service->restored());
  ASSERT_EQ(service->edits().size(), 2);
  EXPECT_EQ(edit().state, LocalEditState::failed);
  EXPECT_TRUE(edit().uncertain);
  EXPECT_EQ(edit().requestId, QStringLiteral("kept-key"));
  // The unknown state restores as failed; its copy is missing too.
  EXPECT_EQ(service->edit(9)->state, LocalEditState::failed);
  EXPECT_EQ(service->edit(9)->error, QStringLiteral("localEdit.unreadable"));
  // The record without the editable name was written again without it.
  EXPECT_FALSE(store->text(kScope + QStringLiteral("files.openLocal"))->contains(QStringLiteral("d.pdf")));

  await(service->retry(kNotes));
  ASSERT_TRUE(settledIn(LocalEditState::saved)) << qPrintable(edit().error);
  EXPECT_EQ(serverBytes().last(), QByteArray("captured"));
  EXPECT_EQ(versions->storedUploads(), 1);
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/files/3/versions")).first().header("Idempotency-Key"),
            QByteArray("kept-key"));
}

TEST_F(LocalEditServiceTest, ADeletedCopyFailsAfterTheAttemptsAndARemovedFolderEndsTheWatch) {
  service = makeService();
  openNotes();
  ASSERT_TRUE(QFile::remove(edit().path));
  ASSERT_TRUE(settledIn(LocalEditState::failed));
  EXPECT_EQ(edit().error, QStringLiteral("localEdit.unreadable"));
  EXPECT_EQ(versions->storedUploads(), 0);

  // Retry with the copy back as it was downloaded: nothing to send, watching again.
  await(service->stop(kNotes, true));
  EXPECT_EQ(service->edit(kNotes), nullptr);
  openNotes();
  ASSERT_TRUE(QDir(QFileInfo(edit().path).path()).removeRecursively());
  ASSERT_TRUE(settledIn(LocalEditState::failed));
  EXPECT_EQ(edit().error, QStringLiteral("localEdit.watchFailed"));
}

TEST_F(LocalEditServiceTest, StopKeepsTheCopyAndDiscardDeletesItsFolder) {
  service = makeService();
  openNotes();
  const QString path = edit().path;
  await(service->stop(kNotes));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(service->edits().isEmpty());
  EXPECT_EQ(*store->text(kScope + QStringLiteral("files.openLocal")), QStringLiteral("[]"));
  // A save after the stop is never sent.
  QFile copy(path);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write("late");
  copy.close();
  driveUntil([] { return false; }, 20);
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/files/3/versions")).isEmpty());

  openNotes();
  await(service->stop(kNotes, true));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
}

}  // namespace
}  // namespace kivo::local_edit_service_test
