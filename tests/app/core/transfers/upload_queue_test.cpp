// The chat upload queue against the test workspace server on loopback: the
// chat part protocol, the hand-over to the chat draft, the server's size
// limit, the two-job limit across conversations and the stored queue.
#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/i18n/translations.h"
#include "core/transfers/upload_queue.h"
#include "workspace/demo_uploads.h"

namespace kivo::test::upload_queue {

using workspace::DemoUploads;
using workspace::Reply;
constexpr qint64 P = UploadJob::kPartBytes;

class UploadQueueTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(staged.isValid());
  }
  void TearDown() override {
    queue.reset();
    if (session) await(session->close());
  }

  void start(QCborMap record = {}) {
    session = makeSession(std::move(record));
    queue = std::make_unique<UploadQueue>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
    await(queue->restored());
  }

  static NamedFile file(const QString& name, qint64 size) {
    return NamedFile(PickedFile::fromData(QByteArray(size, 'z'), QStringLiteral("application/octet-stream")), name);
  }
  void waitEmpty() { ASSERT_TRUE(spinUntil([&] { return queue->jobs().isEmpty(); }, 20000)); }
  void waitSettled(const UploadQueue::Job& job) {
    ASSERT_TRUE(spinUntil([&] { return !job->running && (job->paused || job->removed); }, 20000));
  }
  QList<QCborMap> draftAttachments(qint64 conversation, std::optional<qint64> parent = std::nullopt) {
    ChatDraft* draft = session->drafts()->forChat(conversation, parent);
    await(draft->restored());
    return draft->attachments();
  }
  QCborMap withUploadLimit(const QCborValue& limit) {
    QCborMap record = me();
    QCborMap settings = record.value(QStringLiteral("settings")).toMap();
    QCborMap files;
    if (!limit.isUndefined()) files.insert(QStringLiteral("max_upload_mb"), limit);
    settings.insert(QStringLiteral("files"), files);
    record.insert(QStringLiteral("settings"), settings);
    return record;
  }

  QTemporaryDir staged;
  std::unique_ptr<Session> session;
  std::unique_ptr<UploadQueue> queue;
};

TEST_F(UploadQueueTest, UploadsInPartsAndHandsTheAttachmentToTheThreadsDraft) {
  start();
  await(queue->add({file(QStringLiteral("memo.m4a"), P + 1)}, 5, 77, true, 4200));
  ASSERT_EQ(queue->jobs().size(), 1);
  const UploadQueue::Job job = queue->jobs().first();
  waitEmpty();
  EXPECT_TRUE(job->removed);
  EXPECT_TRUE(job->error.isEmpty()) << qPrintable(job->error);
  EXPECT_TRUE(spinUntil([&] { return !QFile::exists(job->path); })) << "the run lets the copy go when it ends";

  const auto chunks = server.journal("POST", QStringLiteral("/api/v1/chat/upload/chunk"));
  ASSERT_EQ(chunks.size(), 2);
  EXPECT_EQ(chunks[0].rawQuery, QByteArray("uploadId=" + job->id.toLatin1() + "&index=0&total=2&partBytes=6291456"));
  EXPECT_EQ(chunks[1].body.size(), 1);
  const auto finish = server.journal("POST", QStringLiteral("/api/v1/chat/upload/finish")).first();
  EXPECT_EQ(finish.json(), (QJsonObject{{"uploadId", job->id}, {"total", 2}, {"filename", "memo.m4a"},
                                        {"conversationId", 5}, {"is_voice", true}, {"duration_ms", 4200}}));
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/files/upload/preflight")).isEmpty());

  const QList<QCborMap> attachments = draftAttachments(5, 77);
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(JsonValues::text(attachments.first(), QStringLiteral("path")),
            DemoUploads::of(server).attachments.first().value("path").toString());
  EXPECT_TRUE(draftAttachments(5).isEmpty()) << "the conversation's own draft is another one";
  EXPECT_EQ(store->text(queue->key()), QStringLiteral("[]"));

  // Without a known duration the finish carries no "duration_ms".
  await(queue->add({file(QStringLiteral("a.txt"), 3)}, 5));
  waitEmpty();
  EXPECT_FALSE(server.journal("POST", QStringLiteral("/api/v1/chat/upload/finish")).last().json().contains("duration_ms"));
}

TEST_F(UploadQueueTest, TheServersLimitAndThePartBoundRefuseFiles) {
  struct Case {
    QCborValue limit;
    qint64 size;
    bool refused;
  };
  const qint64 mib = 1'048'576;
  for (const Case& c : {Case{QStringLiteral("10"), 10 * mib, false}, Case{QStringLiteral("10"), 10 * mib + 1, true},
                        Case{10, 10 * mib + 1, true}, Case{QStringLiteral("0"), 10 * mib + 1, false},
                        Case{QStringLiteral("abc"), 10 * mib + 1, false}, Case{QCborValue(), 10 * mib + 1, false}}) {
    start(withUploadLimit(c.limit));
    const std::exception_ptr failure = awaitFailure(queue->add({file(QStringLiteral("big.iso"), c.size)}, 3));
    FormatError error(QString{});
    if (c.refused) {
      ASSERT_TRUE(failsWith<FormatError>(failure, &error)) << c.size;
      QCborMap arguments;
      arguments.insert(QStringLiteral("name"), QStringLiteral("big.iso"));
      arguments.insert(QStringLiteral("size"), 10);
      EXPECT_EQ(error.message(), Translations::keyed(QStringLiteral("uploads.chat.limit"), arguments));
      EXPECT_TRUE(queue->jobs().isEmpty());
    } else {
      EXPECT_FALSE(failure) << c.size;
      EXPECT_EQ(queue->jobs().size(), 1);
      await(queue->purge());
    }
    queue.reset();
    await(session->close());
  }
  start();
  FormatError error(QString{});
  EXPECT_TRUE(failsWith<FormatError>(
      awaitFailure(queue->add({file(QStringLiteral("ok.txt"), 2), file(QStringLiteral("empty.txt"), 0)}, 3)), &error));
  EXPECT_EQ(error.message(), QStringLiteral("uploads.chat.emptyFile"));
  EXPECT_EQ(queue->jobs().size(), 1) << "files queued before the failure stay";
  waitEmpty();
}

TEST_F(UploadQueueTest, TwoJobsRunAcrossConversationsInTheOrderAdded) {
  start();
  // The first two finishes take a moment, so both jobs still run while the
  // others are queued.
  for (const char* path : {"chat-uploads/s/1", "chat-uploads/s/2"})
    server.script("POST", QStringLiteral("/api/v1/chat/upload/finish"),
                  Reply::json(QJsonObject{{"attachment", QJsonObject{{"path", path}}}}).withDelay(500));
  await(queue->add({file(QStringLiteral("a1"), 10), file(QStringLiteral("a2"), 10)}, 1));
  await(queue->add({file(QStringLiteral("b1"), 10)}, 2));
  await(queue->add({file(QStringLiteral("b2"), 10)}, 2, 9));
  const QList<UploadQueue::Job> jobs = queue->jobs();
  ASSERT_EQ(jobs.size(), 4);
  EXPECT_TRUE(jobs[0]->running && jobs[1]->running);
  EXPECT_EQ(jobs[2]->phase, UploadPhase::waiting);
  EXPECT_EQ(jobs[3]->phase, UploadPhase::waiting);
  EXPECT_EQ(queue->forChat(1).size(), 2);
  EXPECT_EQ(queue->forChat(2), (QList<UploadQueue::Job>{jobs[2]}));
  EXPECT_EQ(queue->forChat(2, 9), (QList<UploadQueue::Job>{jobs[3]}));
  waitEmpty();
  EXPECT_EQ(draftAttachments(1).size(), 2);
  EXPECT_EQ(draftAttachments(2).size(), 1);
  EXPECT_EQ(draftAttachments(2, 9).size(), 1);
}

TEST_F(UploadQueueTest, ARestoredJobWithItsAttachmentOnlyRepeatsTheHandOver) {
  session = makeSession();
  const QCborMap attachment{{QStringLiteral("id"), 5}, {QStringLiteral("path"), QStringLiteral("chat-uploads/x/a.pdf")}};
  ChatDraft* draft = session->drafts()->forChat(4);
  await(draft->restored());
  draft->setAttachments({attachment});
  await(draft->flush());
  const QString jobs = QStringLiteral(
      R"([{"id":"j1","name":"a.pdf","path":"%1/j1","size":3,"conversation":4,"parent":null,"voice":false,"duration":null,"attachment":{"id":5,"path":"chat-uploads/x/a.pdf"}},
          {"id":"j2","name":"b.pdf","path":"%1/j2","size":3,"conversation":4,"parent":"7","voice":false,"duration":null,"attachment":null},
          {"id":"j3","name":"c.pdf","path":"%1/j3","size":3,"conversation":4,"parent":null,"voice":1,"duration":1500,"attachment":{}}])")
                             .arg(staged.path());
  store->put(session->scope() + QStringLiteral("uploads"), jobs);
  queue = std::make_unique<UploadQueue>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
  await(queue->restored());

  // The record with a text "parent" is skipped alone and told.
  EXPECT_EQ(queue->notice(), QStringLiteral("uploads.chat.restoreFailed"));
  ASSERT_EQ(queue->jobs().size(), 2);
  const UploadQueue::Job first = queue->jobs()[0];
  const UploadQueue::Job third = queue->jobs()[1];
  EXPECT_EQ(first->phase, UploadPhase::paused);
  EXPECT_TRUE(third->voice);
  EXPECT_EQ(third->durationMs, 1500);
  EXPECT_FALSE(third->attachment) << "an empty attachment counts as none";

  server.clearJournal();
  await(queue->resume(first));
  EXPECT_TRUE(first->removed);
  EXPECT_TRUE(server.journal().isEmpty());
  EXPECT_EQ(draftAttachments(4).size(), 1) << "the same path is not added twice";
  EXPECT_EQ(queue->jobs(), (QList<UploadQueue::Job>{third}));

  // Unreadable stored text: the notice and an empty queue, replaced on the
  // next write.
  store->put(queue->key(), QStringLiteral("[{"));
  queue = std::make_unique<UploadQueue>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
  await(queue->restored());
  EXPECT_EQ(queue->notice(), QStringLiteral("uploads.chat.restoreFailed"));
  EXPECT_TRUE(queue->jobs().isEmpty());
  await(queue->persist());
  EXPECT_EQ(store->text(queue->key()), QStringLiteral("[]"));
}

TEST_F(UploadQueueTest, AFailedFinishPausesAndAResumeFinishesWithoutResending) {
  start();
  server.script("POST", QStringLiteral("/api/v1/chat/upload/finish"), Reply::error(502, "Bad gateway."));
  await(queue->add({file(QStringLiteral("a.txt"), 8)}, 6));
  const UploadQueue::Job job = queue->jobs().first();
  waitSettled(job);
  EXPECT_EQ(job->phase, UploadPhase::failed);
  EXPECT_EQ(job->error, QStringLiteral("Bad gateway."));
  EXPECT_EQ(job->confirmed, 8);
  server.clearJournal();
  await(queue->resume(job));
  EXPECT_TRUE(job->removed);
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/chat/upload/chunk")).isEmpty());
  EXPECT_EQ(draftAttachments(6).size(), 1);

  // A finish reply without an attachment path keeps no attachment.
  server.script("POST", QStringLiteral("/api/v1/chat/upload/finish"), Reply::json(QJsonObject{{"attachment", QJsonObject{}}}));
  await(queue->add({file(QStringLiteral("b.txt"), 8)}, 6));
  const UploadQueue::Job second = queue->jobs().first();
  waitSettled(second);
  EXPECT_EQ(second->error, QStringLiteral("uploads.chat.noAttachment"));
  EXPECT_FALSE(second->attachment);
  await(queue->remove(second));
  EXPECT_FALSE(QFile::exists(second->path));
}

}  // namespace kivo::test::upload_queue
