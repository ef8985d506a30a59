#pragma once
// How the app names, classifies, addresses and fetches a file that some
// screen hands out: a chat or mail attachment, a library document, an
// exported text, bytes held in memory. Every such screen describes the file
// with a "media file descriptor" (a QCborMap, see below) and passes it to
// these routines; the media viewer, the attachment tiles and the library's
// actions build on them.
//
// Descriptor keys (other keys are carried along and ignored):
//   "id"                number  chat attachment id, or library document id
//   "library_document"  flag    a document of the documents library
//   "mail_message_id"   number  mail message holding the file (0 = not mail)
//   "part_id"           text    the part within the message; empty = raw message
//   "mailbox_id"        number  the message's mailbox (offline copies)
//   "direct"            flag    addressed by "url" alone, even with an id
//   "url"               text    absolute, or relative to the workspace
//   "inline_bytes"      bytes   the whole content in memory
//   "local_bytes"       text    the whole content, base64
//   "original_name" / "filename" / "name"   the first present wins
//   "mime" / "mime_type"                    "mime" wins when present
//   "viewer_kind"       text    honoured for image/video/audio/pdf/office/code
//   "is_image", "is_video", "is_audio", "is_voice"   kind hints
//   "width", "height"   number  pixel size
//   "code_text", "code_language"   text content of the code view
//   "confidential"      flag    viewable, never offered for saving
//   "size", "extension"
//
// The bearer token travels only to the workspace's own origin under
// "/api/v1/": every address that is fetched with headers gets them from
// mediaHeaders, recomputed for each redirect hop.
#include "app_export.h"
#include "core/transfers/download_types.h"

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class ManagedDownload;
class Session;
class Translations;

namespace media_viewer {

// The capture limit of an offline copy of a mail attachment (8 MiB).
inline constexpr qsizetype kMailCaptureLimit = 8'388'608;
// Redirects followed by hand for a plain address.
inline constexpr int kMaxMediaRedirects = 5;

using MediaHeaders = QList<QPair<QByteArray, QByteArray>>;

// "original_name", else "filename", else "name", else the translation of
// "social.attachment".
KIVO_APP_EXPORT QString fileName(const QCborMap& file);
// Any of the three name keys holds a non-empty text.
KIVO_APP_EXPORT bool hasOwnName(const QCborMap& file);
// One of "image", "video", "audio", "pdf", "office", "code", "file".
KIVO_APP_EXPORT QString fileKind(const QCborMap& file);
// The file's API path on the workspace ("/api/v1/..."), none for a direct
// file or one without id or mail message.
KIVO_APP_EXPORT std::optional<QString> attachmentEndpoint(const QCborMap& file);
// The absolute address to stream the file from: "url" when usable, else the
// workspace address plus the API path; none otherwise.
KIVO_APP_EXPORT std::optional<QUrl> mediaUri(const Session* session, const QCborMap& file);
// "Authorization: Bearer <token>" for an address of the workspace's own
// origin under "/api/v1/" while the client holds a token; nothing otherwise.
KIVO_APP_EXPORT MediaHeaders mediaHeaders(const Session* session, const QUrl& address);
// width / height clamped to 0.5 ... 2.4; `fallback` when either is below 1.
KIVO_APP_EXPORT double mediaAspectRatio(const QCborMap& file, double fallback);

// The whole content. Fails with FormatError("media.offlineAttachment"),
// FormatError("media.invalidAddress"), FormatError("media.loadFailed"),
// ApiException (a server message) or whatever the API client raises.
KIVO_APP_EXPORT QCoro::Task<QByteArray> mediaBytes(Session* session, QCborMap file);

// Streams the content into `target` (not saved here). A direct address
// that gets the token is resolved first (resolveMediaAddress), since the
// stream follows no redirect while it carries headers. Fails with
// DownloadCancelled, DownloadFailure ("media.invalidDownload",
// "mail.reader.attachmentOffline", or one of download::downloadTo).
KIVO_APP_EXPORT QCoro::Task<> downloadMedia(Session* session, QCborMap file, std::shared_ptr<DownloadTarget> target,
                                            DownloadCancellation cancellation,
                                            std::function<void(DownloadProgress)> onProgress);

// Starts a download of the file in DownloadsController::shared() (its default
// disk target asks where to save) and returns the entry at once.
KIVO_APP_EXPORT ManagedDownload* saveMedia(Session* session, const QCborMap& file,
                                           std::optional<DownloadCancellation> cancellation = std::nullopt,
                                           std::function<void(ManagedDownload*)> onChanged = {});

// The progress text: "media.preparing", "media.downloaded" or
// "media.progress", sizes in binary units ("1024.0 KB", "1.00 GB").
KIVO_APP_EXPORT QString downloadProgressLabel(const Translations& translations,
                                              const std::optional<DownloadProgress>& progress);
// The size text of the progress label.
KIVO_APP_EXPORT QString progressSizeText(qint64 bytes);

// Descriptor builders.
KIVO_APP_EXPORT QCborMap inlineTextFile(const QString& text, const QString& name,
                                        const QString& language = QStringLiteral("text"));
KIVO_APP_EXPORT QCborMap inlineBytesFile(const QByteArray& bytes, const QString& name);
KIVO_APP_EXPORT QCborMap directMediaFile(const QString& url, const QString& name, bool isImage = false,
                                         const QString& mime = QString(), std::optional<qint64> size = std::nullopt);

// Whether two descriptors name the same file.
KIVO_APP_EXPORT bool sameMedia(const QCborMap& a, const QCborMap& b);

// Edit-a-copy helpers of chat office attachments.
KIVO_APP_EXPORT bool isChatOfficeAttachment(const QCborMap& file);
// A chat office attachment whose editor description's "mode" is "view".
KIVO_APP_EXPORT bool canEditAttachmentCopy(const QCborMap& file, const QCborMap& editor);
// The descriptor of the library document a copy-to-documents reply names.
KIVO_APP_EXPORT QCborMap copiedDocument(const QCborMap& reply);
// "media.copyCreated" or "media.copyExisting" with {folder}.
KIVO_APP_EXPORT QString copyNotice(const Translations& translations, const QCborMap& reply);

// An address with redirects resolved and the headers that go with the final
// one. Handed to players and other clients that would otherwise carry our
// headers across a redirect.
struct KIVO_APP_EXPORT ResolvedMedia {
  QUrl url;
  MediaHeaders headers;
};
// Follows at most 5 redirects by hand (HEAD-free: a GET whose body is not
// read), recomputing mediaHeaders for each hop; never from https to http.
// Fails with FormatError("media.loadFailed") on too many redirects or a
// failed exchange.
KIVO_APP_EXPORT QCoro::Task<ResolvedMedia> resolveMediaAddress(Session* session, QUrl address);

// Keeps an offline copy (up to 8 MiB) of the bytes written to the wrapped
// target. The chunks are kept by reference (QByteArray is shared), not
// copied.
class KIVO_APP_EXPORT MailDownloadCapture : public DownloadTarget {
 public:
  explicit MailDownloadCapture(std::shared_ptr<DownloadTarget> inner, qsizetype limit = kMailCaptureLimit);
  QCoro::Task<> write(QByteArray bytes) override;
  QCoro::Task<> reset() override;
  QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation cancellation) override;
  QCoro::Task<> dispose() override;

  bool overflowed() const { return overflow_; }
  // The captured bytes joined; empty after an overflow.
  QByteArray takeCaptured();

 private:
  std::shared_ptr<DownloadTarget> inner_;
  qsizetype limit_;
  QList<QByteArray> chunks_;
  qsizetype length_ = 0;
  bool overflow_ = false;
};

}  // namespace media_viewer
}  // namespace kivo
