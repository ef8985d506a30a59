#include "features/library/attachment_tile.h"

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "core/library/media_sources.h"
#include "core/session/session.h"
#include "features/library/attachment_context_menu.h"
#include "features/library/file_attachment_card.h"
#include "features/library/inline_image.h"
#include "features/library/media_playback_view.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QShowEvent>

namespace kivo::ui {

AttachmentTile::AttachmentTile(Session* session, Params params, QWidget* parent, ImageCache* cache)
    : QWidget(parent), session_(session), params_(std::move(params)) {
  setObjectName(QStringLiteral("attachment-tile"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 8, 0, 0);  // 8 units above the content
  layout->setSpacing(0);
  const QString kind = media_viewer::fileKind(params_.file);
  const std::optional<QUrl> address = media_viewer::mediaUri(session, params_.file);
  if ((kind == QLatin1String("audio") || kind == QLatin1String("video")) && address) {
    content_ = Content::player;
    holder_ = new QWidget(this);
    holder_->setObjectName(QStringLiteral("attachment-player-box"));
    const bool audio = kind == QLatin1String("audio");
    holder_->setMaximumWidth(audio ? 320 : 400);
    auto* holderLayout = new QVBoxLayout(holder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder_, 0, Qt::AlignLeft);
    const media_viewer::MediaHeaders headers = media_viewer::mediaHeaders(session, *address);
    if (headers.isEmpty())
      buildPlayer(*address, headers);
    else
      pendingAddress_ = *address;  // resolved when first shown: the player must not carry the token elsewhere
  } else if (kind == QLatin1String("image")) {
    content_ = Content::picture;
    picture_ = new InlineImageFrame(session, params_.file, this, cache);
    picture_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(picture_, 0, Qt::AlignLeft);
  } else {
    content_ = Content::card;
    QPointer<AttachmentTile> self(this);
    card_ = new FileAttachmentCard(session, params_.file, [self] { if (self) self->openInViewer(); }, this);
    card_->setProperty("cardKey", FileAttachmentCard::cardKey(session, params_.file));
    layout->addWidget(card_);
  }
}

QCborMap AttachmentTile::embeddedPicture(const QString& url, const QString& alternative) {
  const QString name = alternative.isEmpty() ? Translations::current()(QStringLiteral("chat.image")) : alternative;
  const bool video = media_viewer::fileKind(QCborMap{{QStringLiteral("url"), url}}) == QLatin1String("video");
  return QCborMap{{QStringLiteral("url"), url},
                  {QStringLiteral("original_name"), name},
                  {QStringLiteral("viewer_kind"), video ? QStringLiteral("video") : QStringLiteral("image")}};
}

void AttachmentTile::openInViewer() {
  media_viewer::OpenOptions options;
  options.gallery = params_.gallery;
  options.conversation = params_.conversation;
  options.parent = params_.parent;
  options.canPost = params_.mayPost;
  async::runDetached(media_viewer::openMedia(this, session_.data(), params_.file, options));
}

void AttachmentTile::buildPlayer(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers) {
  const QString kind = media_viewer::fileKind(params_.file);
  MediaPlaybackView::Params p;
  p.source = MediaPlaybackSource{url, headers, kind == QLatin1String("video")};
  p.name = media_viewer::fileName(params_.file);
  QPointer<AttachmentTile> self(this);
  p.onOpen = [self] { if (self) self->openInViewer(); };
  const QString thumbnail = params_.file.value(QStringLiteral("thumbnail_url")).toString();
  if (!thumbnail.isEmpty() && session_ && session_->client())
    if (auto poster = api::attachmentUri(thumbnail, session_->client()->workspace()))
      p.poster = poster->toString(QUrl::FullyEncoded);
  p.aspectRatio = media_viewer::mediaAspectRatio(params_.file, 16.0 / 9.0);
  player_ = new MediaPlaybackView(p, holder_);
  holder_->layout()->addWidget(player_);
}

void AttachmentTile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (pendingAddress_ && !resolving_) {
    resolving_ = true;
    async::runDetached(resolvePlayer(QPointer<AttachmentTile>(this), session_, *pendingAddress_));
  }
}

QCoro::Task<> AttachmentTile::resolvePlayer(QPointer<AttachmentTile> tile, QPointer<Session> session, QUrl address) {
  if (!session) co_return;
  media_viewer::ResolvedMedia resolved = co_await media_viewer::resolveMediaAddress(session.data(), address);
  if (!tile) co_return;
  tile->pendingAddress_.reset();
  tile->buildPlayer(resolved.url, resolved.headers);
}

void AttachmentTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    QPointer<AttachmentTile> self(this);
    async::runDetached(media_viewer::showAttachmentContextMenu(this, session_.data(), params_.file,
                                                               event->globalPosition().toPoint(),
                                                               [self] { if (self) self->openInViewer(); }));
    event->accept();
    return;
  }
  pressed_ = event->button() == Qt::LeftButton && content_ != Content::player;
  event->accept();
}

void AttachmentTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) openInViewer();
}

}  // namespace kivo::ui
