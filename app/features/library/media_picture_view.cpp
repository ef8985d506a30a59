#include "features/library/media_picture_view.h"

#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/label.h"
#include "ui/media/image_cache.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace media_picture_view_detail {
// A fling's speed is measured over the last stretch of the drag.
constexpr quint64 kFlingWindowMs = 100;
// A bigger view decodes again only once it outgrows the decoded box by this much.
constexpr double kRedecodeGrowth = 1.25;
}  // namespace media_picture_view_detail

MediaPictureView::MediaPictureView(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("media-picture"));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  failure_ = new Label(QString(), this);
  failure_->setObjectName(QStringLiteral("media-picture-failed"));
  failure_->setAlignment(Qt::AlignCenter);
  failure_->setWordWrap(true);
  failure_->hide();
  column->addWidget(failure_);
  TranslationsScope::watch(this, [this] { environmentChanged(); });
  refreshEnvironment(true);
}

MediaPictureView::~MediaPictureView() {
  ++generation_;
}

void MediaPictureView::setBytes(const QByteArray& bytes) {
  bytes_ = bytes;
  image_ = QImage();
  failed_ = false;
  failure_->hide();
  resetZoom();
  startDecode();
}

void MediaPictureView::setPageable(bool pageable) {
  pageable_ = pageable;
}

QSize MediaPictureView::decodeBox() const {
  // Before the view is laid out, the screen's size stands for it.
  QSize logical = size();
  if (logical.width() < 2 || logical.height() < 2) logical = screen() ? screen()->size() : QSize(1280, 800);
  return (QSizeF(logical) * devicePixelRatioF()).toSize();
}

void MediaPictureView::startDecode() {
  const quint64 generation = ++generation_;
  if (bytes_.isEmpty()) {
    decoding_ = false;
    failed_ = true;
    environmentChanged();
    Q_EMIT decoded();
    return;
  }
  decoding_ = true;
  const QSize box = decodeBox();
  decodedBox_ = box;
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) return;
    const QImage decoded = watcher->result();
    decoding_ = false;
    image_ = decoded;
    failed_ = decoded.isNull();
    environmentChanged();
    update();
    Q_EMIT this->decoded();
  });
  watcher->setFuture(QtConcurrent::run(&ImageCache::decode, bytes_, box));
}

QRectF MediaPictureView::pictureRect() const {
  if (image_.isNull()) return {};
  // Fitted in the view, never larger than the picture's own size.
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio() / devicePixelRatioF();
  QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
  if (fitted.width() > natural.width()) fitted = natural;
  const QRectF base(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  return QRectF(offset_ + base.topLeft() * scale_, base.size() * scale_);
}

void MediaPictureView::zoomAt(QPointF point, double scale) {
  const double target = std::clamp(scale, kMinScale, kMaxScale);
  offset_ = point - (point - offset_) * (target / scale_);
  scale_ = target;
  clampOffset();
  update();
}

void MediaPictureView::resetZoom() {
  scale_ = 1.0;
  offset_ = {};
  update();
}

void MediaPictureView::clampOffset() {
  // The zoomed area never leaves the view uncovered at its edges.
  offset_.setX(std::clamp(offset_.x(), width() * (1 - scale_), 0.0));
  offset_.setY(std::clamp(offset_.y(), height() * (1 - scale_), 0.0));
}

void MediaPictureView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(pictureRect(), image_);
}

void MediaPictureView::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  clampOffset();
  // A picture shrunk to an earlier, smaller view is decoded again for this
  // one; a decode still running for the smaller box starts over.
  const QSize box = decodeBox();
  const bool grown = box.width() > decodedBox_.width() * media_picture_view_detail::kRedecodeGrowth ||
                     box.height() > decodedBox_.height() * media_picture_view_detail::kRedecodeGrowth;
  const bool filledItsBox =
      !image_.isNull() && (image_.width() >= decodedBox_.width() || image_.height() >= decodedBox_.height());
  if (!bytes_.isEmpty() && !failed_ && grown && (decoding_ || filledItsBox)) startDecode();
}

void MediaPictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  lastPos_ = event->position();
  sampleStart_ = event->position();
  sampleStartTime_ = event->timestamp();
  event->accept();
}

void MediaPictureView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return KitWidget::mouseMoveEvent(event);
  const QPointF delta = event->position() - lastPos_;
  lastPos_ = event->position();
  if (scale_ > kZoomedScale) {
    offset_ += delta;
    clampOffset();
    update();
  }
  if (event->timestamp() - sampleStartTime_ > media_picture_view_detail::kFlingWindowMs) {
    sampleStart_ = event->position();
    sampleStartTime_ = event->timestamp();
  }
  event->accept();
}

void MediaPictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  dragging_ = false;
  const QPointF moved = event->position() - sampleStart_;
  const quint64 elapsed = std::max<quint64>(1, event->timestamp() - sampleStartTime_);
  const double speed = moved.x() * 1000.0 / double(elapsed);
  if (pageable_ && scale_ <= kZoomedScale && std::abs(speed) > kFlingSpeed &&
      std::abs(moved.x()) > std::abs(moved.y()))
    Q_EMIT navigateRequested(speed < 0 ? 1 : -1);
  event->accept();
}

void MediaPictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mouseDoubleClickEvent(event);
  if (scale_ > kZoomedScale)
    resetZoom();
  else
    zoomAt(event->position(), 2.0);
  event->accept();
}

void MediaPictureView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return KitWidget::wheelEvent(event);
  zoomAt(event->position(), scale_ * std::pow(1.25, steps));
  event->accept();
}

void MediaPictureView::keyPressEvent(QKeyEvent* event) {
  if (pageable_ && event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    Q_EMIT navigateRequested(event->key() == Qt::Key_Left ? -1 : 1);
    event->accept();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void MediaPictureView::environmentChanged() {
  const Theme& t = theme();
  failure_->setText(i18n::text(QStringLiteral("media.imageFailed")));
  failure_->setTextColor(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant
                                                             : t.scheme.onSurface);
  failure_->setVisible(failed_ && !decoding_);
}

}  // namespace kivo::ui
