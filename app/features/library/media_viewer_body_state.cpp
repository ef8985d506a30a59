#include "features/library/media_viewer_body_state.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "core/transfers/download_types.h"
#include "core/transfers/downloads_controller.h"
#include "features/library/media_text_view.h"

#include <QCborValue>
#include <algorithm>
#include <exception>

namespace kivo {

namespace media_viewer_state_detail {

QString textOf(const QCborMap& map, const char* key, const QString& fallback = QString()) {
  return JsonValues::text(map, QString::fromLatin1(key), fallback);
}

bool isLibraryDocument(const QCborMap& file) {
  return JsonValues::flag(file, QStringLiteral("library_document"));
}

// A chat attachment read through its API path: not a library document, not
// addressed by "url" alone, no mail part, and a server id.
bool isChatAttachment(const QCborMap& file) {
  return !isLibraryDocument(file) && !JsonValues::flag(file, QStringLiteral("direct")) &&
         JsonValues::number(file, QStringLiteral("mail_message_id")) <= 0 &&
         JsonValues::number(file, QStringLiteral("id")) > 0;
}

}  // namespace media_viewer_state_detail

MediaViewerBodyState::MediaViewerBodyState(Params params, QObject* parent)
    : QObject(parent), params_(std::move(params)), session_(params_.session), file_(params_.file),
      copyRequested_(params_.editCopyOnOpen) {}

MediaViewerBodyState::~MediaViewerBodyState() {
  // Pending loads see a new generation (and a gone state) and drop their results.
  ++generation_;
}

QString MediaViewerBodyState::kind() const { return media_viewer::fileKind(file_); }

bool MediaViewerBodyState::confidential() const { return JsonValues::flag(file_, QStringLiteral("confidential")); }

QList<QCborMap> MediaViewerBodyState::gallery() const {
  QList<QCborMap> pictures;
  for (const QCborMap& entry : params_.gallery)
    if (media_viewer::fileKind(entry) == QLatin1String("image")) pictures.append(entry);
  return pictures;
}

int MediaViewerBodyState::index() const {
  const QList<QCborMap> pictures = gallery();
  for (int i = 0; i < pictures.size(); ++i)
    if (media_viewer::sameMedia(pictures.at(i), file_)) return i;
  return -1;
}

bool MediaViewerBodyState::canEditCopy() const { return media_viewer::canEditAttachmentCopy(file_, editor_); }

void MediaViewerBodyState::clearContent() {
  error_.clear();
  editorError_.clear();
  bytes_.clear();
  hasBytes_ = false;
  textPayload_.reset();
  editor_ = QCborMap();
  playback_.reset();
}

QCoro::Task<> MediaViewerBodyState::load() {
  using namespace media_viewer_state_detail;
  const QPointer<MediaViewerBodyState> self(this);
  const quint64 generation = ++generation_;
  loading_ = true;
  clearContent();
  notify();
  const auto current = [&self, generation] { return self && self->generation_ == generation; };
  Session* session = session_.data();
  if (!session || session->isClosed()) {
    error_ = QStringLiteral("media.loadFailed");
    loading_ = false;
    notify();
    co_return;
  }

  std::optional<QCborMap> editor;
  try {
    QCborMap file = file_;
    QString kind = media_viewer::fileKind(file);
    if (isLibraryDocument(file) && kind != QLatin1String("file")) {
      const QString path = QStringLiteral("/api/v1/files/%1/download").arg(JsonValues::number(file, QStringLiteral("id")));
      const QCborMap reply = co_await session->client()->request(path);
      if (!current()) co_return;
      // The reply's keys (its "url" above all) join the descriptor.
      for (auto it = reply.constBegin(); it != reply.constEnd(); ++it) file.insert(it.key(), it.value());
      self->file_ = file;
      kind = media_viewer::fileKind(file);
    }

    if (kind == QLatin1String("image") || kind == QLatin1String("pdf")) {
      const QByteArray bytes = co_await media_viewer::mediaBytes(session, file);
      if (!current()) co_return;
      self->bytes_ = bytes;
      self->hasBytes_ = true;
    } else if (kind == QLatin1String("audio") || kind == QLatin1String("video")) {
      // The player is handed an address whose redirects are already
      // followed, with the headers of the final one, so the token never
      // travels to another host.
      if (const std::optional<QUrl> address = media_viewer::mediaUri(session, file)) {
        const media_viewer::ResolvedMedia resolved = co_await media_viewer::resolveMediaAddress(session, *address);
        if (!current()) co_return;
        self->playback_ = resolved;
      }
    } else if (kind == QLatin1String("code")) {
      const QString codeText = textOf(file, "code_text");
      const QString language = textOf(file, "code_language", QStringLiteral("text"));
      if (!codeText.isEmpty()) {
        QCborMap payload;
        payload.insert(QStringLiteral("content"), codeText);
        payload.insert(QStringLiteral("language"), language);
        payload.insert(QStringLiteral("truncated"), false);
        self->textPayload_ = payload;
      } else if (isChatAttachment(file)) {
        const QString path = *media_viewer::attachmentEndpoint(file) + QStringLiteral("/text");
        const QCborMap reply = co_await session->client()->request(path);
        if (!current()) co_return;
        self->textPayload_ = reply;
      } else {
        const QByteArray bytes = co_await media_viewer::mediaBytes(session, file);
        if (!current()) co_return;
        self->bytes_ = bytes;
        self->hasBytes_ = true;
        self->textPayload_ = ui::MediaTextView::payloadFromBytes(bytes, language);
      }
    } else if (kind == QLatin1String("office")) {
      if (const std::optional<QString> endpoint = media_viewer::attachmentEndpoint(file)) {
        // The caller's description serves the first load only.
        if (!self->initialEditorUsed_ && self->params_.initialEditor) editor = self->params_.initialEditor;
        self->initialEditorUsed_ = true;
        if (!editor) {
          try {
            const QCborMap reply = co_await session->client()->request(*endpoint + QStringLiteral("/editor"));
            editor = reply;
          } catch (const ApiException& e) {
            if (current())
              self->editorError_ = e.code() == QLatin1String("not_configured")
                                       ? QStringLiteral("documents.editor.not_configured")
                                       : api::errorText(e);
          } catch (const std::exception& e) {
            if (current()) self->editorError_ = api::errorText(e);
          }
          if (!current()) co_return;
        }
      }
    }
  } catch (const std::exception& e) {
    if (!current()) co_return;
    self->error_ = api::errorText(e);
  }
  if (!current()) co_return;
  if (editor) self->editor_ = *editor;
  self->loading_ = false;
  self->notify();
  if (self->copyRequested_) {
    self->copyRequested_ = false;
    co_await self->editCopy();
  }
}

void MediaViewerBodyState::navigate(int delta) {
  if (saving_) return;
  const QList<QCborMap> pictures = gallery();
  const int current = index();
  if (pictures.isEmpty() || current < 0) return;
  const int target = std::clamp(current + delta, 0, int(pictures.size()) - 1);
  if (target == current) return;
  file_ = pictures.at(target);
  saveError_.clear();
  saveMessage_.clear();
  progress_.reset();
  // The saved path stays: its reveal button still shows the earlier file.
  async::runDetached(load());
}

QCoro::Task<> MediaViewerBodyState::save() {
  if (confidential() || saving_) co_return;
  const QPointer<MediaViewerBodyState> self(this);
  const DownloadCancellation cancellation;
  cancellation_ = cancellation;
  saving_ = true;
  waitingForLocation_ = false;
  saveError_.clear();
  saveMessage_.clear();
  savedPath_.reset();
  progress_ = DownloadProgress(0, std::nullopt);
  notify();
  try {
    if (!session_) throw FormatError(QStringLiteral("media.loadFailed"));
    QPointer<ManagedDownload> entry = media_viewer::saveMedia(
        session_.data(), file_, cancellation, [self](ManagedDownload* changed) {
          if (!self || !changed) return;
          self->progress_ = changed->progress();
          self->waitingForLocation_ = changed->saving();
          self->notify();
        });
    if (entry) co_await entry->done();
    if (self && entry) {
      self->savedPath_ = entry->savedPath();
      self->saveError_ = entry->error();
      if (entry->state() == DownloadState::saved) {
        self->saveMessage_ = QStringLiteral("media.saved");
      } else if (entry->state() != DownloadState::failed || entry->error().isEmpty()) {
        self->saveMessage_ = QStringLiteral("media.saveCancelled");
      }
    }
  } catch (const DownloadCancelled&) {
    if (self) self->saveMessage_ = QStringLiteral("media.downloadCancelled");
  } catch (const std::exception& e) {
    if (self) self->saveError_ = api::errorText(e);
  }
  if (!self) co_return;
  self->cancellation_.reset();
  self->saving_ = false;
  self->waitingForLocation_ = false;
  self->notify();
}

void MediaViewerBodyState::cancelDownload() {
  if (cancellation_) cancellation_->cancel();
}

QCoro::Task<> MediaViewerBodyState::editCopy() {
  if (copying_ || !canEditCopy()) co_return;
  const QPointer<MediaViewerBodyState> self(this);
  copying_ = true;
  copyError_.clear();
  notify();
  try {
    Session* session = session_.data();
    if (!session || session->isClosed()) throw ApiException::closedClient();
    const QString path = QStringLiteral("/api/v1/chat/attachments/%1/copy-to-documents")
                             .arg(JsonValues::number(file_, QStringLiteral("id")));
    const QCborMap reply = co_await copyWrite_.run(*session->client(), path);
    if (!self || !self->session_ || self->session_->isClosed()) co_return;
    const QCborMap copy = media_viewer::copiedDocument(reply);
    const QString notice = media_viewer::copyNotice(Translations::current(), reply);
    if (self->dockCopy_ && self->dockCopy_(copy, notice)) {
      if (!self) co_return;
      self->copying_ = false;
      self->notify();
      if (!self->params_.docked) Q_EMIT self->closeRequested();
      co_return;
    }
    self->file_ = copy;
    self->copyNotice_ = notice;
    self->copying_ = false;
    async::runDetached(self->load());
    co_return;
  } catch (const std::exception& e) {
    if (self)
      self->copyError_ = self->copyWrite_.uncertain() ? QStringLiteral("media.copyUncertain") : api::errorText(e);
  }
  if (!self) co_return;
  self->copying_ = false;
  self->notify();
}

void MediaViewerBodyState::requestEditCopy() {
  if (loading_) {
    copyRequested_ = true;
    return;
  }
  async::runDetached(editCopy());
}

void MediaViewerBodyState::setError(const QString& keyOrText) {
  error_ = keyOrText;
  notify();
}

void MediaViewerBodyState::setCopyNotice(const QString& notice) {
  copyNotice_ = notice;
  notify();
}

}  // namespace kivo
