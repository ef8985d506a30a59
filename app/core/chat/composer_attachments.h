#pragma once
// What brings files into a chat message besides typing: the file dialog,
// pasted files and images, dropped files, voice notes, dictation and
// stickers. Files become jobs of the session's chat `UploadQueue` for the
// composer's conversation and thread; a finished job lands in the chat
// draft's attachments, which the next send carries. The composer's side
// (`ComposerState::stage`, `attach`, `paste`, `mediaAction`) lives in
// composer_attachments.cpp; the platform's dialogs and the recorder reach
// it through `ComposerMediaHooks`, so the state stays free of widgets.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/attachment_drop/attachment_drop.h"
#include "core/named_file/named_file.h"

namespace kivo {

class Session;

// A recorded clip and its length.
struct KIVO_APP_EXPORT ComposerClip {
  NamedFile file;
  qint64 durationMs = 0;
};

// The answer to a failed transcription.
enum class DictationChoice { discard, attachVoice, retry };

// What a composer's media entries reach outside the composer. Any member
// may be empty; the entry that needs it then does nothing.
struct KIVO_APP_EXPORT ComposerMediaHooks {
  // The open dialog for files of any type: every chosen file under its own
  // name; empty when dismissed. A failure is shown on the error line.
  std::function<QCoro::Task<QList<NamedFile>>()> pickFiles;
  // The files a paste brings: copied files, else a pasted image as PNG.
  std::function<QCoro::Task<QList<NamedFile>>()> clipboardFiles;
  // The clipboard's plain text.
  std::function<QString()> clipboardText;
  // The sticker picker: the chosen sticker ("id", ...); none when dismissed.
  std::function<QCoro::Task<std::optional<QCborMap>>()> pickSticker;
  // The recorder, for dictation or for a voice note: the clip; none when
  // cancelled.
  std::function<QCoro::Task<std::optional<ComposerClip>>(bool dictation)> recordClip;
  // The dialog after a failed transcription; `failure` is a message key or
  // text.
  std::function<QCoro::Task<DictationChoice>(QString failure)> dictationFailed;
};

namespace chat {

inline const QString kMediaFile = QStringLiteral("file");
inline const QString kMediaDictate = QStringLiteral("dictate");
inline const QString kMediaVoice = QStringLiteral("voice");
inline const QString kMediaSticker = QStringLiteral("sticker");
inline const QString kTranscribePath = QStringLiteral("/api/v1/chat/transcribe");
inline const QString kTranscribing = QStringLiteral("chat.transcribing");

// The flag "available" of "transcription" in the me record's "settings".
KIVO_APP_EXPORT bool transcriptionAvailable(const QCborMap& me);

// Adds `files` to the session's upload queue as uploads of the conversation
// and thread, and waits until the queue has copied and recorded them. The
// queue's refusals ("uploads.chat.emptyFile", "uploads.chat.limit",
// "uploads.chat.tooLarge") are thrown; files queued before a refused one
// stay queued. Nothing happens without a queue or once the session closed.
KIVO_APP_EXPORT QCoro::Task<> addFiles(Session* session, QList<NamedFile> files, qint64 conversationId,
                                       std::optional<qint64> parentId);

// Files dropped on a conversation pane: a folder refuses the whole drop
// ("chat.dropFolder") before anything is copied; otherwise `addFiles` with
// access to bookmarked items held open meanwhile. Throws what refused.
KIVO_APP_EXPORT QCoro::Task<> addDroppedFiles(Session* session, QList<attachments::DroppedItem> items,
                                              qint64 conversationId, std::optional<qint64> parentId,
                                              attachments::BookmarkAccess* access = nullptr);
// The same from a drop's URLs (QMimeData::urls()); links that are not local
// files are left out.
KIVO_APP_EXPORT QCoro::Task<> addDroppedUrls(Session* session, QList<QUrl> urls, qint64 conversationId,
                                             std::optional<qint64> parentId);

// Deletes a recording the recorder left in the temporary folder
// ("kivo-voice-" … ".m4a" directly in it) once it is no longer needed; any
// other file is left alone.
KIVO_APP_EXPORT void releaseRecording(const ComposerClip& clip);

}  // namespace chat

}  // namespace kivo
