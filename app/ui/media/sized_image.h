#pragma once
// Pictures from the network for small places on screen, decoded at the size
// they are shown at (physical pixels rounded up to a multiple of 32, capped)
// and, for avatars, keyed by the identity of their address.
//
// `SizedImageLoader` is the non-widget core: a view (a widget, or a list's
// viewport whose delegate paints pictures) asks it for a picture while
// painting and is repainted when the picture arrives. `SizedNetworkImage` is
// the widget form.
#include "app_export.h"
#include "ui/media/image_cache.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <list>
#include <optional>

class QPainter;

namespace kivo::ui {

namespace sized_image {

// The decode size of one side: logical × ratio rounded up to a multiple of
// 32, at least 32 and at most `maxPixels`.
KIVO_APP_EXPORT int imagePixels(int maxPixels, qreal logical, qreal devicePixelRatio);
// The logical extent of one side: `given` when finite; else `layoutMax` when
// finite; else the smaller of `screen` and 800.
KIVO_APP_EXPORT qreal logicalExtent(std::optional<qreal> given, qreal layoutMax, qreal screen);
// Paints `image` into `box` with `fit`, centred and clipped to the box.
KIVO_APP_EXPORT void paintFitted(QPainter* painter, const QRectF& box, const QImage& image, BoxFit fit);
// Whether pictures of `view` may load now: the view is shown and its page is
// the active one (app_navigation::appPageVisible).
KIVO_APP_EXPORT bool loadingAllowed(const QWidget* view);

}  // namespace sized_image

// One picture as a view wants it.
struct KIVO_APP_EXPORT SizedImageRequest {
  QString url;
  QSizeF logical;  // finite logical size of the box it is shown in
  qreal devicePixelRatio = 1;
  BoxFit fit = BoxFit::cover;
  int maxPixels = 1600;
  bool stableKey = false;  // load through the address's identity
  // A source other than the address (e.g. bytes through the workspace API);
  // `url` then only needs to be non-empty.
  std::optional<ImageSource> customSource;
  // A decode box in physical pixels that replaces the rounded one.
  std::optional<QSize> box;

  ImageSource source() const {
    if (customSource) return *customSource;
    return stableKey ? ImageSource::identity(url) : ImageSource::network(url);
  }
  // The decode box in physical pixels.
  QSize decodeSize() const;
  ImageCacheKey cacheKey() const { return ImageCache::keyOf(source(), decodeSize(), fit); }
};

struct KIVO_APP_EXPORT SizedImageState {
  enum class Status { idle, loading, ready, failed };
  Status status = Status::idle;  // idle: not loading because the page is not active
  QImage image;
  bool ready() const { return status == Status::ready; }
  bool failed() const { return status == Status::failed; }
};

class KIVO_APP_EXPORT SizedImageLoader : public QObject {
  Q_OBJECT
 public:
  // `view` is repainted whenever a picture it asked for arrives or fails.
  // The loader keeps up to `held` delivered pictures (the most recently asked
  // for), so a picture the cache has dropped still shows.
  explicit SizedImageLoader(QWidget* view, int held = 8, ImageCache* cache = nullptr);
  ~SizedImageLoader() override;

  // What `request` shows now; starts loading it when allowed. Call while
  // painting. A failure stays a failure for the life of the loader.
  SizedImageState picture(const SizedImageRequest& request);
  // Forgets failures (a retry), and held pictures.
  void reset();
  ImageCache* cache() const { return cache_; }

 Q_SIGNALS:
  // A picture arrived or failed.
  void changed();

 private:
  void hold(const ImageCacheKey& key, const QImage& image);
  void watchScopes();
  QPointer<QWidget> view_;
  ImageCache* cache_;
  int heldMax_;
  std::list<std::pair<ImageCacheKey, QImage>> held_;  // most recently asked for last
  QSet<ImageCacheKey> loading_;
  QSet<ImageCacheKey> failed_;
  QList<QMetaObject::Connection> scopeConnections_;
  const QWidget* watchedWindow_ = nullptr;
};

class KIVO_APP_EXPORT SizedNetworkImage : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QString url;
    std::optional<qreal> width;   // logical; missing or not finite = as large as the layout allows
    std::optional<qreal> height;
    BoxFit fit = BoxFit::cover;
    int maxPixels = 1600;
    // What shows when loading fails (owned by the image); an empty box when none.
    std::function<QWidget*()> errorBuilder;
    // Paints each frame: the box and the picture (null until it has arrived).
    std::function<void(QPainter*, const QRectF& box, const QImage* frame)> frameBuilder;
    QString semanticLabel;
    bool stableKey = false;
  };
  explicit SizedNetworkImage(Params params, QWidget* parent = nullptr, ImageCache* cache = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The request the image makes at its current size, screen and ratio.
  SizedImageRequest request() const;
  SizedImageState state() const { return state_; }
  QWidget* errorView() const { return errorView_; }
  SizedImageLoader* loader() const { return loader_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void refreshState();
  void syncErrorView();
  Params params_;
  SizedImageLoader* loader_;
  SizedImageState state_;
  QWidget* errorView_ = nullptr;
};

}  // namespace kivo::ui
