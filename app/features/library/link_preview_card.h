#pragma once
// The preview of a link under a chat message: the site, the page title, a
// short description and a small picture, all taken from the message's
// "link_preview" object (nothing else is fetched but the picture). A click
// opens the link in the system's browser, never inside the app.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QUrl>
#include <optional>

namespace kivo {
class Session;
}

namespace kivo::ui {
class Label;
class SizedNetworkImage;
}  // namespace kivo::ui

namespace kivo::library {

class KIVO_APP_EXPORT LinkPreviewCard : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 440;
  static constexpr int kPictureSize = 64;

  // `session`'s workspace address resolves relative addresses.
  LinkPreviewCard(Session* session, const QCborMap& preview, QWidget* parent = nullptr);

  // The page the card opens; none when the preview has no usable address
  // (the card then shows nothing and takes no space).
  const std::optional<QUrl>& linkAddress() const { return link_; }
  const std::optional<QUrl>& pictureAddress() const { return picture_; }
  ui::Label* siteLabel() const { return site_; }
  ui::Label* titleLabel() const { return title_; }
  ui::Label* descriptionLabel() const { return description_; }
  ui::SizedNetworkImage* picture() const { return image_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<QUrl> link_;
  std::optional<QUrl> picture_;
  ui::Label* site_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::Label* description_ = nullptr;
  ui::SizedNetworkImage* image_ = nullptr;
};

}  // namespace kivo::library
