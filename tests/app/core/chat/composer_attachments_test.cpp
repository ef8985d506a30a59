// A composer's files and media against the test workspace server: staging
// into the conversation's or thread's uploads, the send gate while uploads
// are unfinished, paste, the file dialog, dropped files, stickers, voice
// notes and dictation with its failure choices.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/chat/composer_test_support.h"
#include "core/api/json_values.h"
#include "core/chat/composer_attachments.h"
#include "core/transfers/upload_queue.h"
#include "workspace/demo_uploads.h"

namespace kivo::test::composer_attachments {

using workspace::Reply;

template <class T>
QCoro::Task<T> readyValue(T value) {
  co_return value;
}

NamedFile memoryFile(const QString& name, qint64 size) {
  return NamedFile(PickedFile::fromData(QByteArray(size, 'k'), QStringLiteral("application/octet-stream")), name);
}

// What the platform and the other composer tools hand the composer.
struct FakeMedia {
  QList<NamedFile> clipboardFiles;
  int clipboardReads = 0;
  QString clipboardText;
  QList<NamedFile> picked;
  std::optional<QCborMap> sticker;
  std::optional<ComposerClip> clip;
  QList<bool> recordings;  // the dictation flag of each recording asked for
  QList<DictationChoice> answers;
  QStringList failures;

  ComposerMediaHooks hooks() {
    ComposerMediaHooks h;
    h.pickFiles = [this] { return readyValue(picked); };
    h.clipboardFiles = [this] {
      ++clipboardReads;
      return readyValue(clipboardFiles);
    };
    h.clipboardText = [this] { return clipboardText; };
    h.pickSticker = [this] { return readyValue(sticker); };
    h.recordClip = [this](bool dictation) {
      recordings.append(dictation);
      return readyValue(clip);
    };
    h.dictationFailed = [this](QString failure) {
      failures.append(failure);
      return readyValue(answers.isEmpty() ? DictationChoice::discard : answers.takeFirst());
    };
    return h;
  }
};

class ComposerAttachmentsTest : public composer_support::ComposerFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(staged.isValid());
    startSession(me());
  }

  void startSession(QCborMap record) {
    composer.reset();
    if (session && !session->isClosed()) await(session->close());
    SessionContext context;
    // The queue stages its copies in a folder of the test's own.
    context.services = [this](AccountServiceKind kind, std::function<bool()>) -> std::unique_ptr<AccountService> {
      if (kind != AccountServiceKind::Uploads) return nullptr;
      return std::make_unique<UploadQueue>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
    };
    session = std::make_unique<Session>(newClient(), std::move(record), gated, std::nullopt, context, &clock);
  }

  ComposerState* open(ComposerInputs in) {
    ComposerState* c = make(std::move(in));
    c->setMediaHooks(media.hooks());
    return c;
  }
  ComposerInputs thread(qint64 parent = 77) {
    ComposerInputs in = inputs();
    in.parentId = parent;
    return in;
  }
  UploadQueue* queue() { return UploadQueue::of(session.get()); }
  void holdChunks() {
    server.script("POST", QStringLiteral("/api/v1/chat/upload/chunk"), Reply::error(503, QStringLiteral("Busy.")), 100);
  }
  void waitQueueEmpty() { ASSERT_TRUE(spinUntil([&] { return queue()->jobs().isEmpty(); }, 20000)); }
  QStringList attachmentNames(ComposerState* c) {
    QStringList names;
    for (const QCborMap& a : c->attachments()) names.append(JsonValues::text(a, QStringLiteral("original_name")));
    return names;
  }
  QCborMap withTranscription(bool available) {
    QCborMap record = me();
    QCborMap settings = record.value(QStringLiteral("settings")).toMap();
    QCborMap transcription;
    transcription.insert(QStringLiteral("available"), available);
    settings.insert(QStringLiteral("transcription"), transcription);
    record.insert(QStringLiteral("settings"), settings);
    return record;
  }
  // A clip on disk named as the recorder names its recordings.
  ComposerClip recording(QTemporaryDir& dir, qint64 durationMs = 4200) {
    const QString path = dir.filePath(QStringLiteral("kivo-voice-clip.m4a"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'a'));
    file.close();
    return ComposerClip{NamedFile(PickedFile(path), QStringLiteral("kivo-voice-clip.m4a")), durationMs};
  }

  QTemporaryDir staged;
  FakeMedia media;
};

TEST_F(ComposerAttachmentsTest, AThreadsUploadsBlockOnlyItsOwnSendAndReachItsDraft) {
  ComposerState* main = open(inputs());
  ComposerState* threadComposer = nullptr;
  // A second composer, of the thread under message 77.
  auto threadState = std::make_unique<ComposerState>(session.get(), thread());
  await(threadState->draft()->restored());
  threadComposer = threadState.get();
  threadComposer->setMediaHooks(media.hooks());

  await(threadComposer->stage({memoryFile(QStringLiteral("plan.pdf"), 1200)}));
  ASSERT_EQ(queue()->forChat(12, 77).size(), 1);
  EXPECT_TRUE(queue()->forChat(12).isEmpty());
  EXPECT_TRUE(threadComposer->pendingUploads());
  EXPECT_FALSE(threadComposer->canSend()) << "an unfinished upload holds the send";
  EXPECT_FALSE(main->pendingUploads()) << "the conversation's own composer is not held";

  waitQueueEmpty();
  EXPECT_FALSE(threadComposer->pendingUploads());
  EXPECT_EQ(attachmentNames(threadComposer), QStringList{QStringLiteral("plan.pdf")});
  EXPECT_TRUE(main->attachments().isEmpty());
  EXPECT_TRUE(threadComposer->canSend()) << "blank text with an attachment may be sent";

  // The send carries the finished upload.
  await(threadComposer->send());
  ASSERT_TRUE(spinUntil([&] { return !server.journal("POST", QStringLiteral("/api/v1/chat/messages/77/replies")).isEmpty(); }));
  const QJsonArray sent =
      server.journal("POST", QStringLiteral("/api/v1/chat/messages/77/replies")).first().json().value("attachments").toArray();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first().toObject().value("path").toString(),
            workspace::DemoUploads::of(server).attachments.first().value("path").toString());
  threadState.reset();
}

TEST_F(ComposerAttachmentsTest, AFailedUploadHoldsTheSendUntilRemovedAndTheAttachmentIsRemovedByValue) {
  ComposerState* c = open(inputs());
  type(QStringLiteral("see attached"));
  await(c->stage({memoryFile(QStringLiteral("a.txt"), 10)}));
  waitQueueEmpty();

  holdChunks();
  await(c->stage({memoryFile(QStringLiteral("b.txt"), 10)}));
  const UploadQueue::Job failed = queue()->forChat(12).first();
  ASSERT_TRUE(spinUntil([&] { return !failed->running && failed->phase == UploadPhase::failed; }, 20000));
  EXPECT_TRUE(c->pendingUploads());
  EXPECT_FALSE(c->canSend()) << "a failed upload still holds the send";
  await(queue()->remove(failed));
  EXPECT_TRUE(c->canSend());

  const QList<QCborMap> before = c->attachments();
  ASSERT_EQ(before.size(), 1);
  QCborMap other = before.first();
  other.insert(QStringLiteral("path"), QStringLiteral("elsewhere"));
  c->removeAttachment(other);
  EXPECT_EQ(c->attachments().size(), 1) << "only an equal record goes";
  c->removeAttachment(before.first());
  EXPECT_TRUE(c->attachments().isEmpty());
}

TEST_F(ComposerAttachmentsTest, StagingIsRefusedWhereTheComposerMayNotTakeFiles) {
  struct Case {
    const char* name;
    std::function<void(ComposerInputs&)> adjust;
    bool closeSession;
  };
  QCborMap edited;
  edited.insert(QStringLiteral("id"), 8);
  edited.insert(QStringLiteral("body"), QStringLiteral("old"));
  const QList<Case> cases = {
      {"editing", [edited](ComposerInputs& in) { in.editing = edited; }, false},
      {"may not post", [](ComposerInputs& in) { in.canPost = false; }, false},
      {"session closed", [](ComposerInputs&) {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    startSession(me());
    ComposerInputs in = inputs();
    k.adjust(in);
    ComposerState* c = open(in);
    UploadQueue* q = queue();
    if (k.closeSession) await(session->close());
    EXPECT_FALSE(c->canStage());
    await(c->stage({memoryFile(QStringLiteral("x.txt"), 5)}));
    media.picked = {memoryFile(QStringLiteral("y.txt"), 5)};
    await(c->attach());
    media.clipboardFiles = {memoryFile(QStringLiteral("z.png"), 5)};
    await(c->paste());
    EXPECT_TRUE(q->jobs().isEmpty());
  }
}

TEST_F(ComposerAttachmentsTest, ARefusedFileShowsItsErrorAndTheFilesBeforeItStayQueued) {
  ComposerState* c = open(inputs());
  holdChunks();
  await(c->stage({memoryFile(QStringLiteral("one.txt"), 4), memoryFile(QStringLiteral("empty.txt"), 0),
                  memoryFile(QStringLiteral("three.txt"), 4)}));
  EXPECT_EQ(c->error(), QStringLiteral("uploads.chat.emptyFile"));
  ASSERT_EQ(queue()->forChat(12).size(), 1);
  EXPECT_EQ(queue()->forChat(12).first()->name, QStringLiteral("one.txt"));

  // The file dialog stages every chosen file under its own name.
  media.picked = {memoryFile(QStringLiteral("four.txt"), 4), memoryFile(QStringLiteral("five.txt"), 4)};
  await(c->attach());
  EXPECT_TRUE(c->error().isEmpty()) << "a new staging clears the old refusal";
  QStringList names;
  for (const UploadQueue::Job& job : queue()->forChat(12)) names.append(job->name);
  EXPECT_EQ(names, (QStringList{QStringLiteral("one.txt"), QStringLiteral("four.txt"), QStringLiteral("five.txt")}));
}

TEST_F(ComposerAttachmentsTest, PasteStagesClipboardFilesElseInsertsItsTextAtTheSelection) {
  struct Case {
    const char* name;
    bool files;
    QString text;
    bool editing;
    QString expected;  // the field afterwards
    int queued;
    int clipboardReads;
  };
  const QList<Case> cases = {
      {"files win over text", true, QStringLiteral("ignored"), false, QStringLiteral("Hello world"), 1, 1},
      {"text replaces the selection", false, QStringLiteral("big"), false, QStringLiteral("Hello big"), 0, 1},
      {"neither changes nothing", false, QString(), false, QStringLiteral("Hello world"), 0, 1},
      {"an edit takes text only", true, QStringLiteral("big"), true, QStringLiteral("Hello big"), 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    startSession(me());
    holdChunks();
    media = FakeMedia();
    media.clipboardFiles = k.files ? QList<NamedFile>{memoryFile(QStringLiteral("shot.png"), 8)} : QList<NamedFile>{};
    media.clipboardText = k.text;
    ComposerInputs in = inputs();
    if (k.editing) {
      QCborMap edited;
      edited.insert(QStringLiteral("id"), 8);
      edited.insert(QStringLiteral("body"), QStringLiteral("Hello world"));
      in.editing = edited;
    }
    ComposerState* c = open(in);
    // The store outlives the sessions: jobs of earlier cases come back.
    await(queue()->restored());
    const qsizetype queuedBefore = queue()->jobs().size();
    // "world" selected.
    EditingValue value{QStringLiteral("Hello world"), TextSelection{6, 11}, {}};
    type(value);
    await(c->paste());
    EXPECT_EQ(c->value().text, k.expected);
    if (k.expected != QStringLiteral("Hello world")) EXPECT_EQ(c->value().selection, TextSelection::collapsed(9));
    EXPECT_EQ(queue()->jobs().size() - queuedBefore, k.queued);
    EXPECT_EQ(media.clipboardReads, k.clipboardReads);
    if (!k.editing) EXPECT_EQ(c->draft()->text(), k.expected) << "the draft follows the field";
  }
}

TEST_F(ComposerAttachmentsTest, DroppedFilesGoToTheQueueAndAFolderRefusesTheWholeDrop) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("notes");
  file.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  holdChunks();

  const std::exception_ptr refused = awaitFailure(chat::addDroppedUrls(
      session.get(), {QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")))},
      12, 77));
  EXPECT_EQ(api::errorText(refused), QStringLiteral("chat.dropFolder"));
  EXPECT_TRUE(queue()->jobs().isEmpty()) << "nothing is copied before the refusal";

  await(chat::addDroppedUrls(session.get(), {QUrl::fromLocalFile(file.fileName()), QUrl(QStringLiteral("https://x.test/a"))},
                             12, 77));
  ASSERT_EQ(queue()->forChat(12, 77).size(), 1);
  EXPECT_EQ(queue()->forChat(12, 77).first()->name, QStringLiteral("notes.txt"));
}

TEST_F(ComposerAttachmentsTest, AStickerIsPostedToTheConversationAndTheComposerIsBusyMeanwhile) {
  ComposerState* c = open(inputs(16));
  QList<bool> busy;
  QObject::connect(c, &ComposerState::changed, [&] { busy.append(c->busy()); });
  QCborMap sticker;
  sticker.insert(QStringLiteral("id"), 3);
  media.sticker = sticker;
  await(c->mediaAction(chat::kMediaSticker));
  const auto posts = server.journal("POST", QStringLiteral("/api/v1/chat/conversations/16/stickers"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts.first().json(), (QJsonObject{{"sticker_id", 3}}));
  EXPECT_EQ(sent, 1) << "the pane refreshes as after a send";
  EXPECT_TRUE(busy.contains(true));
  EXPECT_FALSE(c->busy());

  server.script("POST", QStringLiteral("/api/v1/chat/conversations/16/stickers"),
                Reply::error(422, QStringLiteral("That sticker is gone.")));
  await(c->mediaAction(chat::kMediaSticker));
  EXPECT_EQ(c->error(), QStringLiteral("That sticker is gone."));
  EXPECT_FALSE(c->busy());

  // A dismissed picker posts nothing; a thread's composer offers no stickers.
  media.sticker.reset();
  await(c->mediaAction(chat::kMediaSticker));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/conversations/16/stickers")).size(), 2);
  startSession(me());
  ComposerState* t = open(thread());
  EXPECT_FALSE(t->mediaOffered(chat::kMediaSticker));
  media.sticker = sticker;
  await(t->mediaAction(chat::kMediaSticker));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/conversations/12/stickers")).size(), 0);
}

TEST_F(ComposerAttachmentsTest, AVoiceNoteIsQueuedAsVoiceWithItsDuration) {
  ComposerState* c = open(thread());
  media.clip = ComposerClip{memoryFile(QStringLiteral("kivo-voice-a.m4a"), 900), 4200};
  await(c->mediaAction(chat::kMediaVoice));
  EXPECT_EQ(media.recordings, QList<bool>{false});
  waitQueueEmpty();
  const auto finish = server.journal("POST", QStringLiteral("/api/v1/chat/upload/finish"));
  ASSERT_EQ(finish.size(), 1);
  EXPECT_EQ(finish.first().json().value("is_voice").toBool(), true);
  EXPECT_EQ(finish.first().json().value("duration_ms").toInteger(), 4200);
  EXPECT_EQ(attachmentNames(c), QStringList{QStringLiteral("kivo-voice-a.m4a")});
}

TEST_F(ComposerAttachmentsTest, DictationInsertsTheTranscriptAndShowsItsProgressMeanwhile) {
  startSession(withTranscription(true));
  ComposerState* c = open(inputs());
  EXPECT_TRUE(c->mediaOffered(chat::kMediaDictate));
  type(EditingValue{QStringLiteral("Note: "), TextSelection::collapsed(6), {}});
  QList<UploadPhase> phases;
  QList<bool> busy;
  QObject::connect(c, &ComposerState::changed, [&] {
    busy.append(c->busy());
    if (c->uploadProgress()) phases.append(c->uploadProgress()->phase);
  });
  media.clip = ComposerClip{memoryFile(QStringLiteral("kivo-voice-d.m4a"), 3000), 1500};
  await(c->mediaAction(chat::kMediaDictate));
  EXPECT_EQ(media.recordings, QList<bool>{true});
  EXPECT_EQ(c->value().text, QStringLiteral("Note: Let's move the launch review to Thursday at ten."));
  EXPECT_EQ(c->draft()->text(), c->value().text);
  ASSERT_FALSE(phases.isEmpty());
  EXPECT_EQ(phases.first(), UploadPhase::preparing);
  EXPECT_TRUE(phases.contains(UploadPhase::processing)) << "all bytes sent: the server is transcribing";
  EXPECT_TRUE(busy.contains(true));
  EXPECT_FALSE(c->busy());
  EXPECT_FALSE(c->uploadProgress().has_value());
  const auto posts = server.journal("POST", chat::kTranscribePath);
  ASSERT_EQ(posts.size(), 1);
  EXPECT_TRUE(posts.first().body.contains("name=\"audio\"; filename=\"kivo-voice-d.m4a\""));
  EXPECT_TRUE(queue()->jobs().isEmpty()) << "a dictated clip is not uploaded as a file";

  // A reply without "text" leaves the field as it is.
  server.script("POST", chat::kTranscribePath, Reply::json(QJsonObject{}));
  const QString before = c->value().text;
  await(c->mediaAction(chat::kMediaDictate));
  EXPECT_EQ(c->value().text, before);
  EXPECT_TRUE(c->error().isEmpty());

  // Without the server's transcription the entry is not offered.
  startSession(withTranscription(false));
  ComposerState* plain = open(inputs());
  EXPECT_FALSE(plain->mediaOffered(chat::kMediaDictate));
  await(plain->mediaAction(chat::kMediaDictate));
  EXPECT_EQ(media.recordings.size(), 2);
}

TEST_F(ComposerAttachmentsTest, AFailedTranscriptionKeepsTheRecordingForRetryOrAVoiceNote) {
  startSession(withTranscription(true));
  ComposerState* c = open(thread());
  QTemporaryDir dir;

  // Retry after a failure: the same clip goes again and its text goes in.
  media.clip = recording(dir);
  server.script("POST", chat::kTranscribePath, Reply::error(503, QStringLiteral("Transcription is busy.")));
  media.answers = {DictationChoice::retry};
  await(c->mediaAction(chat::kMediaDictate));
  EXPECT_EQ(media.failures, QStringList{QStringLiteral("Transcription is busy.")});
  EXPECT_EQ(server.journal("POST", chat::kTranscribePath).size(), 2);
  EXPECT_EQ(c->value().text, QStringLiteral("Let's move the launch review to Thursday at ten."));
  EXPECT_TRUE(c->error().isEmpty()) << "the failure shows in the dialog, not on the error line";

  // Attach as voice: the kept clip is queued as a voice note of this thread.
  server.script("POST", chat::kTranscribePath, Reply::error(500, QStringLiteral("Broken.")));
  media.answers = {DictationChoice::attachVoice};
  await(c->mediaAction(chat::kMediaDictate));
  ASSERT_EQ(queue()->forChat(12, 77).size(), 1);
  const UploadQueue::Job job = queue()->forChat(12, 77).first();
  EXPECT_TRUE(job->voice);
  EXPECT_EQ(job->durationMs, std::optional<qint64>(4200));
  EXPECT_FALSE(c->busy());
  EXPECT_FALSE(c->uploadProgress().has_value());
  waitQueueEmpty();

  // Discard: nothing is queued and the field stays.
  const QString before = c->value().text;
  server.script("POST", chat::kTranscribePath, Reply::error(500, QStringLiteral("Broken.")));
  media.answers = {DictationChoice::discard};
  await(c->mediaAction(chat::kMediaDictate));
  EXPECT_TRUE(queue()->jobs().isEmpty());
  EXPECT_EQ(c->value().text, before);
}

TEST_F(ComposerAttachmentsTest, AComposerGoneDuringADictationIsLeftAlone) {
  startSession(withTranscription(true));
  ComposerState* c = open(inputs());
  media.clip = ComposerClip{memoryFile(QStringLiteral("kivo-voice-x.m4a"), 100), 100};
  QCoro::Task<> running = c->mediaAction(chat::kMediaDictate);
  c->end();
  await(std::move(running));
  EXPECT_EQ(server.journal("POST", chat::kTranscribePath).size(), 1);
  EXPECT_TRUE(c->value().text.isEmpty()) << "the transcript has no composer to go to";
  EXPECT_TRUE(c->draft()->text().isEmpty());
}

}  // namespace kivo::test::composer_attachments
