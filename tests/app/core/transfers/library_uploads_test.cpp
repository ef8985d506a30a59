// Library uploads against the test workspace server on loopback: the part
// protocol, pauses and failures, the uncertain finish, the stored list and
// a restart that resumes from the parts the server holds.
#include <QCborArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/transfers/library_uploads.h"
#include "workspace/demo_uploads.h"

namespace kivo::test::library_uploads {

using workspace::DemoUploads;
using workspace::Reply;
constexpr qint64 P = LibraryUpload::kPartBytes;

QByteArray pattern(qint64 size, char seed = 'a') {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) bytes[i] = char(seed + (i * 7 + i / 4096) % 23);
  return bytes;
}

QString sha1(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

class LibraryUploadsTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(picked.isValid() && staged.isValid());
    session = makeSession();
  }
  void TearDown() override {
    uploads.reset();
    if (session) await(session->close());
  }

  std::unique_ptr<LibraryUploads> makeUploads() {
    auto made = std::make_unique<LibraryUploads>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
    await(made->restored());
    return made;
  }

  NamedFile pick(const QString& name, const QByteArray& bytes) {
    const QString path = picked.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return NamedFile(PickedFile(path, QStringLiteral("application/pdf")), name);
  }

  bool settled(const LibraryUploads::Upload& u) { return !u->running && (u->done() || u->paused); }
  void waitSettled(const LibraryUploads::Upload& u) { ASSERT_TRUE(spinUntil([&] { return settled(u); }, 20000)); }

  QList<workspace::Request> chunks() const {
    return server.journal("POST", QStringLiteral("/api/v1/files/upload/chunk"));
  }
  QStringList chunkIndexes() const {
    QStringList indexes;
    for (const workspace::Request& r : chunks()) indexes << r.query(QStringLiteral("index"));
    return indexes;
  }
  QCborArray storedList() {
    const std::optional<QString> text = store->text(session->scope() + QStringLiteral("library-uploads"));
    return text ? json::decode(text->toUtf8())->toArray() : QCborArray();
  }

  QTemporaryDir picked;
  QTemporaryDir staged;
  std::unique_ptr<Session> session;
  std::unique_ptr<LibraryUploads> uploads;
};

TEST(LibraryUploadParts, ArithmeticAndStoredParts) {
  struct Case {
    qint64 size;
    qint64 parts;
    qint64 lastLength;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{P, 1, P}, Case{P + 1, 2, 1}, Case{3 * P - 5, 3, P - 5},
                        Case{LibraryUpload::kMaxSize, 200'000, P}}) {
    EXPECT_EQ(upload_parts::partCount(c.size, P), c.parts) << c.size;
    EXPECT_EQ(upload_parts::partLength(c.size, c.parts - 1, P), c.lastLength) << c.size;
    EXPECT_EQ(upload_parts::partLength(c.size, c.parts, P), 0) << c.size;
  }
  QCborMap reply;
  reply.insert(QStringLiteral("parts"), QCborArray{QStringLiteral("3"), 3, QStringLiteral("x"), 5, -1, 3.5, 0});
  EXPECT_EQ(upload_parts::storedParts(reply, 5), (QSet<qint64>{0, 3}));
  EXPECT_TRUE(upload_parts::storedParts(QCborMap(), 5).isEmpty());
  reply.insert(QStringLiteral("parts"), QCborValue(nullptr));
  EXPECT_TRUE(upload_parts::storedParts(reply, 5).isEmpty());
  reply.insert(QStringLiteral("parts"), QStringLiteral("0,1"));
  EXPECT_THROW(upload_parts::storedParts(reply, 5), FormatError);
  const QString id = upload_parts::newUploadId();
  EXPECT_EQ(id.size(), 32);
  EXPECT_EQ(id, id.toLower());
  EXPECT_FALSE(id.contains(QLatin1Char('-')));
}

TEST_F(LibraryUploadsTest, SendsEveryPartThenFinishesIntoADocument) {
  uploads = makeUploads();
  QSignalSpy refreshes(session.get(), &Session::updates);
  const QByteArray bytes = pattern(P + 1);
  await(uploads->add({pick(QStringLiteral("plan.pdf"), bytes)}, 42, QStringLiteral("Projects")));
  ASSERT_EQ(uploads->uploads().size(), 1);
  const LibraryUploads::Upload u = uploads->uploads().first();
  EXPECT_TRUE(u->path.startsWith(staged.path() + QLatin1Char('/') + u->id));
  waitSettled(u);

  ASSERT_TRUE(u->done()) << qPrintable(u->error);
  EXPECT_EQ(u->phase, UploadPhase::processing);
  EXPECT_EQ(u->sent, u->size);
  EXPECT_FALSE(u->finalizing);
  EXPECT_FALSE(QFile::exists(u->path)) << "the staged copy goes once the document exists";
  EXPECT_GE(refreshes.size(), 1);

  const QList<workspace::Request> sent = chunks();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].rawQuery, QByteArray("uploadId=" + u->id.toLatin1() + "&index=1&total=2&partBytes=4194304"));
  EXPECT_EQ(sent[1].header("Content-Type"), QByteArray("application/octet-stream"));
  EXPECT_EQ(sent[1].body.size(), 1);
  const workspace::Request finish = server.journal("POST", QStringLiteral("/api/v1/files/upload/finish")).first();
  EXPECT_EQ(finish.json(), (QJsonObject{{"uploadId", u->id}, {"total", 2}, {"filename", "plan.pdf"}, {"folder_id", 42}}));
  EXPECT_EQ(finish.header("Idempotency-Key"), u->id.toLatin1());
  const QJsonObject preflight = server.journal("POST", QStringLiteral("/api/v1/files/upload/preflight")).first().json();
  EXPECT_EQ(preflight, (QJsonObject{{"filename", "plan.pdf"}, {"size", P + 1}, {"folder_id", 42}}));

  ASSERT_EQ(DemoUploads::of(server).documents.size(), 1);
  EXPECT_EQ(DemoUploads::of(server).documents.first().value("bytes_sha1").toString(), sha1(bytes));
  EXPECT_EQ(JsonValues::number(*u->document, QStringLiteral("id")),
            DemoUploads::of(server).documents.first().value("id").toInteger());

  const QCborArray list = storedList();
  ASSERT_EQ(list.size(), 1);
  const QCborMap record = list.first().toMap();
  EXPECT_EQ(record.keys(), (QList<QCborValue>{"id", "path", "name", "size", "folder_id", "destination", "document",
                                              "finalizing"}));
  EXPECT_TRUE(record.value(QStringLiteral("document")).isMap());
  EXPECT_FALSE(record.value(QStringLiteral("finalizing")).toBool());
}

TEST_F(LibraryUploadsTest, RefusedFilesFailAddAndKeepTheEarlierOnes) {
  uploads = makeUploads();
  DemoUploads::of(server).refusedNames.insert(QStringLiteral("secret.exe"));
  EXPECT_TRUE(failsWith<FormatError>(awaitFailure(
      uploads->add({pick(QStringLiteral("a.txt"), "abc"), pick(QStringLiteral("empty.txt"), {})}, std::nullopt, "Mine"))));
  ASSERT_EQ(uploads->uploads().size(), 1);
  EXPECT_EQ(uploads->uploads().first()->name, QStringLiteral("a.txt"));

  ApiException refused(0, {}, {});
  EXPECT_TRUE(failsWith<ApiException>(
      awaitFailure(uploads->add({pick(QStringLiteral("secret.exe"), "x")}, std::nullopt, "Mine")), &refused));
  EXPECT_EQ(refused.status(), 422);
  EXPECT_EQ(uploads->uploads().size(), 1);
  EXPECT_EQ(QDir(staged.path()).entryList(QDir::Files).size(), 1) << "nothing is staged for a refused file";
  waitSettled(uploads->uploads().first());
}

TEST_F(LibraryUploadsTest, ADroppedPartFailsAndAResumeSendsOnlyTheMissingParts) {
  uploads = makeUploads();
  // The second part's connection goes without an answer (the network layer
  // tries once more on a new connection).
  int chunkCount = 0;
  QObject::connect(&server, &workspace::WorkspaceServer::requestReceived, &server, [&](const workspace::Request& r) {
    if (r.path == QStringLiteral("/api/v1/files/upload/chunk") && ++chunkCount == 1)
      server.script("POST", QStringLiteral("/api/v1/files/upload/chunk"), Reply::drop(), 2);
  });
  await(uploads->add({pick(QStringLiteral("big.bin"), pattern(2 * P + 10))}, std::nullopt, "Mine"));
  const LibraryUploads::Upload u = uploads->uploads().first();
  waitSettled(u);
  ASSERT_FALSE(u->done());
  EXPECT_EQ(u->phase, UploadPhase::failed);
  EXPECT_EQ(u->error, QStringLiteral("system.network.unreachable"));
  EXPECT_TRUE(u->paused);
  EXPECT_EQ(u->confirmed, P);
  EXPECT_EQ(u->sent, P);
  EXPECT_TRUE(QFile::exists(u->path));

  server.clearScripts();
  server.clearJournal();
  await(uploads->resume(u));
  ASSERT_TRUE(u->done()) << qPrintable(u->error);
  EXPECT_EQ(chunkIndexes(), (QStringList{"1", "2"}));
}

TEST_F(LibraryUploadsTest, AFinishThatMayHaveHappenedIsUncertainAndARefusedOneCanRunAgain) {
  uploads = makeUploads();
  server.script("POST", QStringLiteral("/api/v1/files/upload/finish"), Reply::error(503, "Try later."));
  await(uploads->add({pick(QStringLiteral("a.txt"), "hello")}, std::nullopt, "Mine"));
  LibraryUploads::Upload u = uploads->uploads().first();
  waitSettled(u);
  EXPECT_EQ(u->phase, UploadPhase::failed);
  EXPECT_EQ(u->error, QStringLiteral("files.upload.uncertain"));
  EXPECT_TRUE(u->finalizing);
  EXPECT_TRUE(storedList().first().toMap().value(QStringLiteral("finalizing")).toBool());
  // Only removal is left.
  server.clearJournal();
  await(uploads->resume(u));
  await(uploads->pause(u));
  EXPECT_TRUE(server.journal().isEmpty());
  EXPECT_EQ(u->error, QStringLiteral("files.upload.uncertain"));
  await(uploads->remove(u));
  EXPECT_TRUE(uploads->uploads().isEmpty());
  EXPECT_FALSE(QFile::exists(u->path));

  // A 4xx refusal ends finalizing; a resume asks for the status (every part
  // held), sends no part and finishes.
  server.script("POST", QStringLiteral("/api/v1/files/upload/finish"),
                Reply::error(409, "The folder is full.", "conflict"));
  await(uploads->add({pick(QStringLiteral("b.txt"), "world")}, std::nullopt, "Mine"));
  u = uploads->uploads().first();
  waitSettled(u);
  EXPECT_FALSE(u->finalizing);
  EXPECT_EQ(u->error, QStringLiteral("The folder is full."));
  server.clearJournal();
  await(uploads->resume(u));
  EXPECT_TRUE(u->done());
  EXPECT_TRUE(chunks().isEmpty());

  // A reply without a document id is uncertain too.
  server.script("POST", QStringLiteral("/api/v1/files/upload/finish"), Reply::json(QJsonObject{{"ok", true}}));
  await(uploads->add({pick(QStringLiteral("c.txt"), "again")}, std::nullopt, "Mine"));
  u = uploads->uploads().last();
  waitSettled(u);
  EXPECT_EQ(u->error, QStringLiteral("files.upload.uncertain"));
}

TEST_F(LibraryUploadsTest, ARestartResumesFromTheServersPartsAndResendsNone) {
  uploads = makeUploads();
  int chunkCount = 0;
  QObject::connect(&server, &workspace::WorkspaceServer::requestReceived, &server, [&](const workspace::Request& r) {
    if (r.path == QStringLiteral("/api/v1/files/upload/chunk") && ++chunkCount == 1)
      server.script("POST", QStringLiteral("/api/v1/files/upload/chunk"), Reply::drop(), 2);
  });
  const QByteArray bytes = pattern(2 * P + 3, 'k');
  await(uploads->add({pick(QStringLiteral("movie.mp4"), bytes)}, 7, "Videos"));
  waitSettled(uploads->uploads().first());
  server.clearScripts();
  const QString id = uploads->uploads().first()->id;

  // The app goes: the session closes, persisting the list.
  await(uploads->close());
  uploads.reset();
  await(session->close());
  session = makeSession();
  server.clearJournal();

  uploads = makeUploads();
  ASSERT_EQ(uploads->uploads().size(), 1);
  const LibraryUploads::Upload u = uploads->uploads().first();
  EXPECT_EQ(u->id, id);
  EXPECT_EQ(u->phase, UploadPhase::paused);
  EXPECT_TRUE(u->paused);
  EXPECT_EQ(u->folderId, 7);
  EXPECT_EQ(u->destination, QStringLiteral("Videos"));
  EXPECT_TRUE(server.journal().isEmpty()) << "nothing starts by itself";

  await(uploads->resume(u));
  ASSERT_TRUE(u->done()) << qPrintable(u->error);
  EXPECT_EQ(chunkIndexes(), (QStringList{"1", "2"}));
  EXPECT_EQ(DemoUploads::of(server).documents.last().value("bytes_sha1").toString(), sha1(bytes));
}

TEST_F(LibraryUploadsTest, RestoreSkipsOnlyABadRecord) {
  const QString key = session->scope() + QStringLiteral("library-uploads");
  store->put(key, QStringLiteral(R"([
    {"id":"a1","path":"/x/a1","name":"a.pdf","size":10,"folder_id":null,"destination":"Mine","document":null,"finalizing":false},
    {"id":"b2","path":"/x/b2","name":"b.pdf","size":10,"folder_id":"3","destination":"Mine","document":null,"finalizing":false},
    {"id":"c3","path":"/x/c3","name":"c.pdf","size":10,"folder_id":4,"destination":"Docs","document":null,"finalizing":1},
    "not an object",
    {"id":"d4","path":"/x/d4","name":"d.pdf","size":10,"folder_id":5,"document":{"id":12}}
  ])"));
  uploads = makeUploads();
  QStringList ids;
  for (const auto& u : uploads->uploads()) ids << u->id;
  EXPECT_EQ(ids, (QStringList{"a1", "c3", "", "d4"}));
  const auto& list = uploads->uploads();
  EXPECT_EQ(list[0]->phase, UploadPhase::paused);
  EXPECT_EQ(list[1]->phase, UploadPhase::failed);
  EXPECT_EQ(list[1]->error, QStringLiteral("files.upload.uncertain"));
  EXPECT_TRUE(list[1]->finalizing);
  EXPECT_TRUE(list[3]->done());

  // Unreadable text leaves an empty list.
  store->put(key, QStringLiteral("{not json"));
  EXPECT_TRUE(makeUploads()->uploads().isEmpty());
}

TEST_F(LibraryUploadsTest, AChangedStagedCopyFailsAndStaysPaused) {
  const QString path = staged.filePath(QStringLiteral("0123456789abcdef0123456789abcdef"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("longer than stored");
  file.close();
  store->put(session->scope() + QStringLiteral("library-uploads"),
             QStringLiteral(R"([{"id":"0123456789abcdef0123456789abcdef","path":"%1","name":"a.txt","size":5}])").arg(path));
  uploads = makeUploads();
  const LibraryUploads::Upload restored = uploads->uploads().first();
  await(uploads->resume(restored));
  EXPECT_EQ(restored->phase, UploadPhase::failed);
  EXPECT_EQ(restored->error, QStringLiteral("files.upload.fileChanged"));
  EXPECT_TRUE(restored->paused);
  EXPECT_TRUE(QFile::exists(path));
}

TEST_F(LibraryUploadsTest, AtMostTwoRunAndAThirdWaitsForASlot) {
  uploads = makeUploads();
  // The first two finishes take a moment, so both runs are still going when
  // the third file is queued.
  server.script("POST", QStringLiteral("/api/v1/files/upload/finish"),
                Reply::json(QJsonObject{{"id", 501}}).withDelay(500), 2);
  await(uploads->add({pick(QStringLiteral("1.txt"), "one"), pick(QStringLiteral("2.txt"), "two"),
                      pick(QStringLiteral("3.txt"), "three")},
                     std::nullopt, "Mine"));
  const auto list = uploads->uploads();
  ASSERT_EQ(list.size(), 3);
  EXPECT_TRUE(list[0]->running);
  EXPECT_TRUE(list[1]->running);
  EXPECT_FALSE(list[2]->running);
  EXPECT_EQ(list[2]->phase, UploadPhase::waiting);
  EXPECT_TRUE(uploads->hasRunningUpload());
  for (const auto& u : list) waitSettled(u);
  for (const auto& u : list) EXPECT_TRUE(u->done()) << qPrintable(u->name);
  EXPECT_FALSE(uploads->hasRunningUpload());
}

TEST_F(LibraryUploadsTest, PauseLetsThePartFinishAndRemovalReleasesTheCopy) {
  uploads = makeUploads();
  // The first part's answer takes a moment: the pause lands while it is in
  // flight.
  server.script("POST", QStringLiteral("/api/v1/files/upload/chunk"), Reply::json(QJsonObject{}).withDelay(400));
  await(uploads->add({pick(QStringLiteral("a.bin"), pattern(2 * P))}, std::nullopt, "Mine"));
  const LibraryUploads::Upload u = uploads->uploads().first();
  ASSERT_TRUE(spinUntil([&] { return u->phase == UploadPhase::uploading; }, 20000));
  await(uploads->pause(u));
  waitSettled(u);
  EXPECT_EQ(u->phase, UploadPhase::paused);
  EXPECT_TRUE(u->error.isEmpty());
  EXPECT_EQ(u->sent, u->confirmed);
  EXPECT_EQ(chunks().size(), 1);

  // A running upload keeps its copy until its run notices the removal.
  uploads->resume(u);
  ASSERT_TRUE(u->running);
  await(uploads->remove(u));
  EXPECT_TRUE(uploads->uploads().isEmpty());
  EXPECT_TRUE(QFile::exists(u->path));
  // The run lets the copy go once it stops.
  EXPECT_TRUE(spinUntil([&] { return !u->running && !QFile::exists(u->path); }, 20000));
  EXPECT_EQ(storedList().size(), 0);
}

TEST_F(LibraryUploadsTest, PurgeEmptiesTheListAndItsCopies) {
  uploads = makeUploads();
  server.script("POST", QStringLiteral("/api/v1/files/upload/finish"), Reply::error(500, "Broken."));
  await(uploads->add({pick(QStringLiteral("a.txt"), "aaa"), pick(QStringLiteral("b.txt"), "bbb")}, std::nullopt,
                     "Mine"));
  for (const auto& u : uploads->uploads()) waitSettled(u);
  await(uploads->purge());
  EXPECT_TRUE(uploads->uploads().isEmpty());
  EXPECT_EQ(storedList().size(), 0);
  EXPECT_TRUE(QDir(staged.path()).entryList(QDir::Files).isEmpty());
}

TEST(StagedFiles, RetainCopiesAndReleaseTouchesOnlyTheUploadFolder) {
  QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("support/kivo-uploads"));
  const QString outside = root.filePath(QStringLiteral("keep.txt"));
  QFile keep(outside);
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("mine");
  keep.close();

  const PickedFile copy = await(file_sources_io::retainFile(PickedFile(outside, QStringLiteral("text/plain")),
                                                            QStringLiteral("abc"), folder));
  EXPECT_EQ(copy.path(), folder + QStringLiteral("/abc"));
  EXPECT_EQ(copy.mimeType(), QStringLiteral("text/plain"));
  EXPECT_EQ(await(file_sources_io::readRange(copy, 1, 10)), QByteArray("ine"));
  EXPECT_EQ(QFile(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  const PickedFile memory = await(file_sources_io::retainFile(PickedFile::fromData("bytes"), QStringLiteral("m"), folder));
  EXPECT_EQ(await(memory.readAsBytes()), QByteArray("bytes"));
  EXPECT_THROW(await(file_sources_io::retainFile(PickedFile(outside), QStringLiteral("../x"), folder)),
               std::invalid_argument);

  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  QFile nested(folder + QStringLiteral("/sub/n"));
  ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
  nested.close();
  for (const QString& path : {outside, folder + QStringLiteral("/sub/n"), folder + QStringLiteral("/../keep.txt"),
                              folder + QStringLiteral("/sub"), folder + QStringLiteral("/gone")})
    EXPECT_NO_THROW(await(file_sources_io::releaseFile(path, folder))) << qPrintable(path);
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sub/n")));
  await(file_sources_io::releaseFile(copy.path(), folder));
  EXPECT_FALSE(QFile::exists(copy.path()));
  EXPECT_FALSE(file_sources_io::recordingPath(QStringLiteral("v.m4a")).startsWith(file_sources_io::uploadDirectory()));
}

}  // namespace kivo::test::library_uploads
