#pragma once
// One attachment of a chat message: an inline player for audio and video,
// an inline picture for images, a file card for everything else. A click
// opens the media viewer; a right-click opens the attachment menu.
#include "app_export.h"
#include "features/library/media_viewer_open.h"

#include <QCborMap>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {
class Session;
}

namespace kivo::ui {

class FileAttachmentCard;
class ImageCache;
class InlineImageFrame;
class MediaPlaybackView;

class KIVO_APP_EXPORT AttachmentTile : public QWidget {
  Q_OBJECT
 public:
  enum class Content { player, picture, card };
  struct Params {
    QCborMap file;
    QList<QCborMap> gallery;
    std::optional<qint64> conversation;
    std::optional<qint64> parent;
    bool mayPost = false;
  };
  AttachmentTile(Session* session, Params params, QWidget* parent = nullptr, ImageCache* cache = nullptr);

  Content content() const { return content_; }
  InlineImageFrame* picture() const { return picture_; }
  FileAttachmentCard* card() const { return card_; }
  // Null until the address has been resolved (it is resolved once the tile
  // is first shown when it carries the account's token).
  MediaPlaybackView* player() const { return player_; }
  // The descriptor of an embedded picture of a message text.
  static QCborMap embeddedPicture(const QString& url, const QString& alternative);

  void openInViewer();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static QCoro::Task<> resolvePlayer(QPointer<AttachmentTile> tile, QPointer<Session> session, QUrl address);
  void buildPlayer(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers);
  QPointer<Session> session_;
  Params params_;
  Content content_ = Content::card;
  QWidget* holder_ = nullptr;
  InlineImageFrame* picture_ = nullptr;
  FileAttachmentCard* card_ = nullptr;
  MediaPlaybackView* player_ = nullptr;
  std::optional<QUrl> pendingAddress_;
  bool resolving_ = false;
  bool pressed_ = false;
};

}  // namespace kivo::ui
