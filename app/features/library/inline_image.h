#pragma once
// Pictures shown inline in a chat message: a frame of fixed width whose
// height follows the picture's aspect ratio (remembered per picture for the
// whole process, so a frame never jumps once a picture has been seen), the
// picture decoded at the displayed width, and the bytes fetched through the
// workspace API when the address needs the account's credentials.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/media/image_cache.h"

#include <QCborMap>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

namespace kivo {
class Session;
}

namespace kivo::media_viewer {

inline constexpr int kMaxInlineDecodeWidth = 1200;
inline constexpr int kInlineFrameWidth = 320;

// The learnt aspect ratios (width / height), by pictureKey; shared by every
// screen and account, only ever growing.
KIVO_APP_EXPORT QHash<QString, double>& learntAspects();
// "<account scope>:<id>:<url>", "null" standing for a missing id or url.
KIVO_APP_EXPORT QString pictureKey(const Session* session, const QCborMap& file);
// The decode width of an inline picture: logical width × ratio, rounded,
// clamped to 1 ... 1200 pixels.
KIVO_APP_EXPORT int inlineDecodeWidth(qreal logicalWidth, qreal devicePixelRatio);
// The address a plain request would fetch: "thumbnail_url" whenever the
// descriptor has the key (even empty), else "url"; resolved against the
// workspace; none when unusable.
KIVO_APP_EXPORT std::optional<QUrl> inlinePictureAddress(const Session* session, const QCborMap& file);
// The picture's bytes through the workspace API (mediaBytes), as an image
// source of the cache, keyed by the account and the picture.
KIVO_APP_EXPORT ui::ImageSource attachmentImageSource(Session* session, const QCborMap& file);

// How a frame shows a picture of known ratio `known` (none = not known yet).
struct InlineFrameShape {
  double ratio = 4.0 / 3.0;  // clamped to 0.5 ... 2.4
  ui::BoxFit fit = ui::BoxFit::contain;
};
KIVO_APP_EXPORT InlineFrameShape inlineFrameShape(std::optional<double> known);

}  // namespace kivo::media_viewer

namespace kivo::ui {

class SizedImageLoader;

// "media.imageUnavailable", centred on the low surface container colour.
class KIVO_APP_EXPORT ImageUnavailable : public KitWidget {
  Q_OBJECT
 public:
  explicit ImageUnavailable(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A picture decoded at its own width (times the pixel ratio, at most 1200
// pixels) that reports the decoded picture's aspect ratio once per source;
// the error view replaces it when it cannot be shown. Nothing loads while
// its page is not the visible one.
class KIVO_APP_EXPORT MeasuredImage : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    ImageSource source;
    BoxFit fit = BoxFit::cover;
    QString semanticLabel;
    std::function<void(double)> onAspect;
    std::function<QWidget*()> errorBuilder;
    bool busyIndicator = false;  // a small circular indicator while loading
  };
  explicit MeasuredImage(Params params, QWidget* parent = nullptr, ImageCache* cache = nullptr);
  void setFit(BoxFit fit);
  const Params& params() const { return params_; }
  // The decode box asked for at the current width.
  QSize decodeBox() const;
  QWidget* errorView() const { return errorView_; }
  SizedImageLoader* loader() const { return loader_; }
  bool busy() const { return busy_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  Params params_;
  SizedImageLoader* loader_;
  QWidget* errorView_ = nullptr;
  QString measured_;  // source key whose ratio was reported
  bool busy_ = false;
};

// The bytes of an attachment fetched with the account's credentials.
class KIVO_APP_EXPORT AttachmentImageBytes : public MeasuredImage {
  Q_OBJECT
 public:
  AttachmentImageBytes(Session* session, const QCborMap& file, BoxFit fit, std::function<void(double)> onAspect,
                       QWidget* parent = nullptr, ImageCache* cache = nullptr);
};

// Chooses between the plain network picture (no credentials needed; the
// bytes picture stands in when it fails and the file has an id) and the
// bytes picture.
class KIVO_APP_EXPORT InlineAttachmentImage : public QWidget {
  Q_OBJECT
 public:
  InlineAttachmentImage(Session* session, const QCborMap& file, BoxFit fit, std::function<void(double)> onAspect,
                        QWidget* parent = nullptr, ImageCache* cache = nullptr);
  void setFit(BoxFit fit);
  MeasuredImage* image() const { return image_; }
  // True when the plain network picture is tried first.
  bool plainPicture() const { return plain_; }

 private:
  MeasuredImage* image_;
  bool plain_ = false;
};

// A frame 320 units wide with the picture's (learnt) aspect ratio.
class KIVO_APP_EXPORT InlineImageFrame : public QWidget {
  Q_OBJECT
 public:
  InlineImageFrame(Session* session, const QCborMap& file, QWidget* parent = nullptr, ImageCache* cache = nullptr);
  // The descriptor's "width" and "height" are both above 0.
  bool sized() const { return sized_; }
  QString key() const { return key_; }
  media_viewer::InlineFrameShape shape() const { return shape_; }
  InlineAttachmentImage* image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void learn(double ratio);
  void applyShape();
  QString key_;
  bool sized_ = false;
  media_viewer::InlineFrameShape shape_;
  InlineAttachmentImage* image_;
};

}  // namespace kivo::ui
