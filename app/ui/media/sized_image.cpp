#include "ui/media/sized_image.h"

#include "ui/kit/app_navigation.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <cmath>
#include <limits>

namespace kivo::ui {

namespace sized_image {

int imagePixels(int maxPixels, qreal logical, qreal devicePixelRatio) {
  const qreal physical = logical * devicePixelRatio;
  qreal rounded = std::isfinite(physical) ? 32.0 * std::ceil(physical / 32.0) : qreal(maxPixels);
  rounded = std::max<qreal>(rounded, 32.0);
  rounded = std::min<qreal>(rounded, qreal(maxPixels));
  return int(rounded);
}

qreal logicalExtent(std::optional<qreal> given, qreal layoutMax, qreal screen) {
  if (given && std::isfinite(*given)) return *given;
  if (std::isfinite(layoutMax)) return layoutMax;
  return std::min<qreal>(screen, 800);
}

void paintFitted(QPainter* painter, const QRectF& box, const QImage& image, BoxFit fit) {
  if (image.isNull() || box.isEmpty()) return;
  const QSizeF source = QSizeF(image.size()) / image.devicePixelRatio();
  QSizeF shown = source;
  switch (fit) {
    case BoxFit::cover:
      shown = source.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      break;
    case BoxFit::contain:
      shown = source.scaled(box.size(), Qt::KeepAspectRatio);
      break;
    case BoxFit::fill:
      shown = box.size();
      break;
    case BoxFit::scaleDown:
      if (source.width() > box.width() || source.height() > box.height()) shown = source.scaled(box.size(), Qt::KeepAspectRatio);
      break;
    case BoxFit::none:
      break;
  }
  QRectF target(QPointF(), shown);
  target.moveCenter(box.center());
  painter->save();
  painter->setClipRect(box, Qt::IntersectClip);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image);
  painter->restore();
}

bool loadingAllowed(const QWidget* view) { return app_navigation::appPageVisible(view); }

}  // namespace sized_image

QSize SizedImageRequest::decodeSize() const {
  if (box) return *box;
  return {sized_image::imagePixels(maxPixels, logical.width(), devicePixelRatio),
          sized_image::imagePixels(maxPixels, logical.height(), devicePixelRatio)};
}

// ---- SizedImageLoader -------------------------------------------------------

SizedImageLoader::SizedImageLoader(QWidget* view, int held, ImageCache* cache)
    : QObject(view), view_(view), cache_(cache ? cache : ImageCache::instance()), heldMax_(std::max(1, held)) {}

SizedImageLoader::~SizedImageLoader() {
  for (const auto& c : scopeConnections_) disconnect(c);
}

SizedImageState SizedImageLoader::picture(const SizedImageRequest& request) {
  using Status = SizedImageState::Status;
  if (request.url.isEmpty()) return {Status::failed, {}};
  const ImageCacheKey key = request.cacheKey();
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->first != key) continue;
    held_.splice(held_.end(), held_, it);
    return {Status::ready, held_.back().second};
  }
  if (auto cached = cache_->find(key)) {
    hold(key, *cached);
    return {Status::ready, *cached};
  }
  if (failed_.contains(key)) return {Status::failed, {}};
  if (loading_.contains(key)) return {Status::loading, {}};
  if (!sized_image::loadingAllowed(view_)) {
    watchScopes();
    return {Status::idle, {}};
  }
  loading_.insert(key);
  cache_->load(request.source(), key.width == 0 ? QSize() : QSize(key.width, key.height), request.fit, this,
               [this, key](const QImage& image) {
                 loading_.remove(key);
                 if (image.isNull())
                   failed_.insert(key);
                 else
                   hold(key, image);
                 Q_EMIT changed();
                 if (view_) view_->update();
               });
  return {Status::loading, {}};
}

void SizedImageLoader::reset() {
  failed_.clear();
  held_.clear();
}

void SizedImageLoader::hold(const ImageCacheKey& key, const QImage& image) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->first == key) {
      held_.erase(it);
      break;
    }
  }
  held_.emplace_back(key, image);
  while (int(held_.size()) > heldMax_) held_.pop_front();
}

void SizedImageLoader::watchScopes() {
  for (const auto& c : scopeConnections_) disconnect(c);
  scopeConnections_.clear();
  if (!view_) return;
  QPointer<QWidget> view = view_;
  scopeConnections_ = app_navigation::watchPageVisibility(view_, this, [view] {
    if (view) view->update();
  });
}

// ---- SizedNetworkImage ------------------------------------------------------

SizedNetworkImage::SizedNetworkImage(Params params, QWidget* parent, ImageCache* cache)
    : QWidget(parent), loader_(new SizedImageLoader(this, 2, cache)) {
  connect(loader_, &SizedImageLoader::changed, this, &SizedNetworkImage::refreshState);
  setParams(params);
}

void SizedNetworkImage::setParams(const Params& params) {
  const bool errorChanged = bool(params.errorBuilder) != bool(params_.errorBuilder) || params.url != params_.url;
  params_ = params;
  setAccessibleName(params_.semanticLabel);
  const qreal w = params_.width.value_or(std::numeric_limits<qreal>::infinity());
  const qreal h = params_.height.value_or(std::numeric_limits<qreal>::infinity());
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (std::isfinite(w)) setFixedWidth(int(std::ceil(w)));
  if (std::isfinite(h)) setFixedHeight(int(std::ceil(h)));
  if (errorChanged && errorView_) {
    delete errorView_;
    errorView_ = nullptr;
  }
  updateGeometry();
  update();
}

SizedImageRequest SizedNetworkImage::request() const {
  constexpr qreal inf = std::numeric_limits<qreal>::infinity();
  const QSize screenSize = screen() ? screen()->size() : QSize(800, 800);
  const bool laidOut = isVisible();
  const qreal layoutW = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : (laidOut && width() > 0 ? width() : inf);
  const qreal layoutH = maximumHeight() < QWIDGETSIZE_MAX ? maximumHeight() : (laidOut && height() > 0 ? height() : inf);
  SizedImageRequest r;
  r.url = params_.url;
  r.logical = QSizeF(sized_image::logicalExtent(params_.width, layoutW, screenSize.width()),
                     sized_image::logicalExtent(params_.height, layoutH, screenSize.height()));
  r.devicePixelRatio = devicePixelRatioF();
  r.fit = params_.fit;
  r.maxPixels = params_.maxPixels;
  r.stableKey = params_.stableKey;
  return r;
}

QSize SizedNetworkImage::sizeHint() const {
  QSizeF natural;
  if (state_.ready()) natural = QSizeF(state_.image.size()) / devicePixelRatioF();
  const qreal w = params_.width && std::isfinite(*params_.width) ? *params_.width : natural.width();
  const qreal h = params_.height && std::isfinite(*params_.height) ? *params_.height : natural.height();
  return {int(std::ceil(w)), int(std::ceil(h))};
}

void SizedNetworkImage::refreshState() {
  const bool wasReady = state_.ready();
  state_ = loader_->picture(request());
  syncErrorView();
  if (wasReady != state_.ready()) updateGeometry();
  update();
}

void SizedNetworkImage::syncErrorView() {
  if (!state_.failed()) {
    if (errorView_) errorView_->hide();
    return;
  }
  if (!errorView_ && params_.errorBuilder) {
    errorView_ = params_.errorBuilder();
    if (errorView_) errorView_->setParent(this);
  }
  if (errorView_) {
    errorView_->setGeometry(rect());
    errorView_->show();
  }
}

void SizedNetworkImage::resizeEvent(QResizeEvent* event) {
  if (errorView_) errorView_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void SizedNetworkImage::paintEvent(QPaintEvent*) {
  const SizedImageState before = state_;
  state_ = loader_->picture(request());
  if (before.status != state_.status) {
    // The error view and the size hint follow after this paint.
    QMetaObject::invokeMethod(this, [this] { syncErrorView(); updateGeometry(); }, Qt::QueuedConnection);
  }
  QPainter p(this);
  const QRectF box = rect();
  const QImage* frame = state_.ready() ? &state_.image : nullptr;
  if (params_.frameBuilder) {
    params_.frameBuilder(&p, box, frame);
    return;
  }
  if (frame) sized_image::paintFitted(&p, box, *frame, params_.fit);
}

}  // namespace kivo::ui
