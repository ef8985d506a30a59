#include "core/chat/composer_attachments.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <exception>
#include <utility>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/chat/composer_state.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/session/session.h"
#include "core/transfers/upload_queue.h"

namespace kivo {

namespace composer_attachments_detail {

QCoro::Task<> noMediaRun() { co_return; }

QString stickerPath(qint64 conversationId) {
  return QStringLiteral("/api/v1/chat/conversations/") + QString::number(conversationId) +
         QStringLiteral("/stickers");
}

}  // namespace composer_attachments_detail

namespace chat {

bool transcriptionAvailable(const QCborMap& me) {
  const QCborMap settings = JsonValues::obj(me, QStringLiteral("settings"));
  return JsonValues::flag(JsonValues::obj(settings, QStringLiteral("transcription")), QStringLiteral("available"));
}

QCoro::Task<> addFiles(Session* session, QList<NamedFile> files, qint64 conversationId,
                       std::optional<qint64> parentId) {
  if (!session || session->isClosed() || files.isEmpty()) co_return;
  QPointer<UploadQueue> queue = UploadQueue::of(session);
  if (!queue) co_return;
  co_await queue->add(std::move(files), conversationId, parentId);
}

QCoro::Task<> addDroppedFiles(Session* session, QList<attachments::DroppedItem> items, qint64 conversationId,
                              std::optional<qint64> parentId, attachments::BookmarkAccess* access) {
  const QPointer<Session> guard(session);
  // Not a coroutine itself: it hands back the queue's run.
  attachments::DroppedFilesAction action = [guard, conversationId, parentId](QList<NamedFile> files) {
    return addFiles(guard.data(), std::move(files), conversationId, parentId);
  };
  co_await attachments::withDroppedFiles(std::move(items), std::move(action), access);
}

QCoro::Task<> addDroppedUrls(Session* session, QList<QUrl> urls, qint64 conversationId,
                             std::optional<qint64> parentId) {
  const QPointer<Session> guard(session);
  QList<attachments::DroppedItem> items = co_await attachments::droppedItems(std::move(urls));
  if (!guard || items.isEmpty()) co_return;
  co_await addDroppedFiles(guard.data(), std::move(items), conversationId, parentId);
}

void releaseRecording(const ComposerClip& clip) {
  const PickedFile& file = clip.file.file();
  if (file.inMemory() || file.path().isEmpty()) return;
  const QFileInfo info(file.path());
  // Only the recorder's own temporary files: never a file the user picked.
  if (!info.fileName().startsWith(QStringLiteral("kivo-voice-")) ||
      !info.fileName().endsWith(QStringLiteral(".m4a")))
    return;
  if (QDir(info.absolutePath()).canonicalPath() != QDir(QDir::tempPath()).canonicalPath()) return;
  QFile::remove(info.absoluteFilePath());
}

}  // namespace chat

// The media runs span dialogs, recordings and requests; they reach the
// composer only through a guarded pointer and check after every wait that
// it is still shown. An upload already handed to the queue goes on when
// the composer is gone.
struct ComposerMediaRun {
  static bool gone(const QPointer<ComposerState>& self) { return !self || self->ended_; }

  // Every media action ends here: busy and the transcription progress go,
  // and a failure shows on the error line.
  static void finish(const QPointer<ComposerState>& self, const std::exception_ptr& failure) {
    if (gone(self)) return;
    if (failure) self->error_ = api::errorText(failure);
    self->busy_ = false;
    self->uploadProgress_.reset();
    self->rebuild();
  }

  static void insertText(const QPointer<ComposerState>& self, const QString& text) {
    if (gone(self) || text.isEmpty()) return;
    self->putValue(composer::insertAtSelection(self->value_, text));
  }

  static QCoro::Task<> stage(QPointer<ComposerState> self, Session* session, QList<NamedFile> files,
                             qint64 conversationId, std::optional<qint64> parentId) {
    std::exception_ptr failure;
    try {
      co_await chat::addFiles(session, std::move(files), conversationId, parentId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (gone(self) || !failure) co_return;
    self->error_ = api::errorText(failure);
    self->rebuild();
  }

  static QCoro::Task<> attach(QPointer<ComposerState> self, std::shared_ptr<ComposerMediaHooks> hooks) {
    QList<NamedFile> files;
    try {
      auto picking = hooks->pickFiles();
      files = co_await std::move(picking);
    } catch (...) {
      if (!gone(self)) {
        self->error_ = api::errorText(std::current_exception());
        self->rebuild();
      }
      co_return;
    }
    if (gone(self) || files.isEmpty()) co_return;
    co_await self->stage(std::move(files));
  }

  static QCoro::Task<> paste(QPointer<ComposerState> self, std::shared_ptr<ComposerMediaHooks> hooks) {
    try {
      QList<NamedFile> files;
      // While a message is edited only text goes in: the clipboard's files
      // are not even read.
      if (!self->isEditing() && hooks->clipboardFiles) {
        auto reading = hooks->clipboardFiles();
        files = co_await std::move(reading);
      }
      if (gone(self) || !self->inputs_.canPost || self->busy_) co_return;
      if (!files.isEmpty()) {
        co_await self->stage(std::move(files));
        co_return;
      }
      const QString text = hooks->clipboardText ? hooks->clipboardText() : QString();
      if (!text.isEmpty() && self->inputs_.canPost && !self->busy_) insertText(self, text);
    } catch (...) {
      if (!gone(self)) {
        self->error_ = api::errorText(std::current_exception());
        self->rebuild();
      }
    }
  }

  static QCoro::Task<> sticker(QPointer<ComposerState> self, Session* session,
                               std::shared_ptr<ComposerMediaHooks> hooks, qint64 conversationId) {
    std::exception_ptr failure;
    try {
      auto picking = hooks->pickSticker();
      const std::optional<QCborMap> chosen = co_await std::move(picking);
      if (chosen && !gone(self)) {
        self->busy_ = true;
        self->rebuild();
        QCborMap body;
        body.insert(QStringLiteral("sticker_id"), chosen->value(QStringLiteral("id")));
        co_await session->client()->request(composer_attachments_detail::stickerPath(conversationId),
                                            QStringLiteral("POST"), body);
        if (!gone(self) && self->callbacks_.onSent) self->callbacks_.onSent();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    finish(self, failure);
  }

  static QCoro::Task<> voice(QPointer<ComposerState> self, Session* session,
                             std::shared_ptr<ComposerMediaHooks> hooks, qint64 conversationId,
                             std::optional<qint64> parentId) {
    std::exception_ptr failure;
    try {
      auto recording = hooks->recordClip(false);
      const std::optional<ComposerClip> clip = co_await std::move(recording);
      if (clip && !gone(self)) co_await queueVoice(session, *clip, conversationId, parentId);
    } catch (...) {
      failure = std::current_exception();
    }
    finish(self, failure);
  }

  // The clip as a voice note with its duration; the recording goes once
  // the queue holds its own copy.
  static QCoro::Task<> queueVoice(Session* session, ComposerClip clip, qint64 conversationId,
                                  std::optional<qint64> parentId) {
    if (!session || session->isClosed()) co_return;
    QPointer<UploadQueue> queue = UploadQueue::of(session);
    if (!queue) co_return;
    QList<NamedFile> files;
    files.append(clip.file);
    co_await queue->add(std::move(files), conversationId, parentId, true, clip.durationMs);
    chat::releaseRecording(clip);
  }

  static QCoro::Task<> dictate(QPointer<ComposerState> self, Session* session,
                               std::shared_ptr<ComposerMediaHooks> hooks, qint64 conversationId,
                               std::optional<qint64> parentId) {
    std::exception_ptr failure;
    try {
      auto recording = hooks->recordClip(true);
      const std::optional<ComposerClip> clip = co_await std::move(recording);
      if (clip && !gone(self)) {
        self->busy_ = true;
        self->rebuild();
        co_await transcribe(self, session, hooks, *clip, conversationId, parentId);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    finish(self, failure);
  }

  static QCoro::Task<> transcribe(QPointer<ComposerState> self, Session* session,
                                  std::shared_ptr<ComposerMediaHooks> hooks, ComposerClip clip,
                                  qint64 conversationId, std::optional<qint64> parentId) {
    const QPointer<Session> sessionGuard(session);
    for (;;) {
      std::exception_ptr failure;
      try {
        const qint64 length = co_await clip.file.length();
        if (gone(self)) co_return;
        self->uploadProgress_ = FileUploadProgress(clip.file.name(), length, chat::kTranscribing);
        self->rebuild();
        QByteArray bytes = co_await clip.file.readAsBytes();
        if (gone(self)) co_return;
        if (!sessionGuard || sessionGuard->isClosed()) co_return;
        UploadProgress progress = [self](qint64 sent, qint64) {
          if (gone(self) || !self->uploadProgress_) return;
          self->uploadProgress_->update(sent);
          self->rebuild();
        };
        const QCborMap reply = co_await sessionGuard->client()->uploadFile(
            chat::kTranscribePath, QStringLiteral("audio"), clip.file.name(), std::move(bytes), std::move(progress));
        if (gone(self)) co_return;
        insertText(self, JsonValues::text(reply, QStringLiteral("text")));
        chat::releaseRecording(clip);
        co_return;
      } catch (...) {
        failure = std::current_exception();
      }
      if (gone(self)) co_return;
      // The recording is kept: the user may try again or send it as it is.
      self->uploadProgress_.reset();
      self->rebuild();
      if (!hooks->dictationFailed) std::rethrow_exception(failure);
      auto asking = hooks->dictationFailed(api::errorText(failure));
      const DictationChoice choice = co_await std::move(asking);
      if (gone(self)) co_return;
      if (choice == DictationChoice::retry) continue;
      if (choice == DictationChoice::attachVoice) {
        co_await queueVoice(sessionGuard.data(), clip, conversationId, parentId);
      } else {
        chat::releaseRecording(clip);
      }
      co_return;
    }
  }
};

void ComposerState::setMediaHooks(ComposerMediaHooks hooks) {
  mediaHooks_ = std::make_shared<ComposerMediaHooks>(std::move(hooks));
}

bool ComposerState::canStage() const {
  return !ended_ && !isEditing() && inputs_.canPost && !busy_ && session_ && !session_->isClosed();
}

bool ComposerState::mediaOffered(const QString& action) const {
  if (isEditing()) return false;
  if (action == chat::kMediaFile || action == chat::kMediaVoice) return true;
  if (action == chat::kMediaDictate) return session_ && chat::transcriptionAvailable(session_->me());
  if (action == chat::kMediaSticker) return !inputs_.parentId.has_value();
  return false;
}

QList<QCborMap> ComposerState::attachments() const { return draft_ ? draft_->attachments() : QList<QCborMap>(); }

void ComposerState::removeAttachment(const QCborMap& attachment) {
  if (ended_ || busy_ || !draft_) return;
  QList<QCborMap> kept = draft_->attachments();
  kept.removeAll(attachment);
  draft_->setAttachments(kept);
}

QCoro::Task<> ComposerState::stage(QList<NamedFile> files) {
  if (!canStage() || files.isEmpty()) return composer_attachments_detail::noMediaRun();
  if (!error_.isEmpty()) {
    error_.clear();
    rebuild();
  }
  return ComposerMediaRun::stage(this, session_, std::move(files), inputs_.conversationId, inputs_.parentId);
}

QCoro::Task<> ComposerState::attach() {
  if (!canStage() || !mediaHooks_ || !mediaHooks_->pickFiles) return composer_attachments_detail::noMediaRun();
  return ComposerMediaRun::attach(this, mediaHooks_);
}

QCoro::Task<> ComposerState::paste() {
  if (ended_ || !inputs_.canPost || busy_ || !session_ || session_->isClosed() || !mediaHooks_)
    return composer_attachments_detail::noMediaRun();
  return ComposerMediaRun::paste(this, mediaHooks_);
}

QCoro::Task<> ComposerState::mediaAction(QString action) {
  if (ended_ || busy_ || !inputs_.canPost || !mediaOffered(action) || !session_ || session_->isClosed() ||
      !mediaHooks_)
    return composer_attachments_detail::noMediaRun();
  if (action == chat::kMediaSticker && mediaHooks_->pickSticker)
    return ComposerMediaRun::sticker(this, session_, mediaHooks_, inputs_.conversationId);
  if (action == chat::kMediaVoice && mediaHooks_->recordClip)
    return ComposerMediaRun::voice(this, session_, mediaHooks_, inputs_.conversationId, inputs_.parentId);
  if (action == chat::kMediaDictate && mediaHooks_->recordClip)
    return ComposerMediaRun::dictate(this, session_, mediaHooks_, inputs_.conversationId, inputs_.parentId);
  return composer_attachments_detail::noMediaRun();
}

}  // namespace kivo
