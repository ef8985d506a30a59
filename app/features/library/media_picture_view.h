#pragma once
// The media viewer's picture: decoded off the UI thread at the size it is
// shown at (ImageCache::decode), fitted in the view and zoomable from 1× to
// 6× (the wheel zooms around the pointer, a drag pans a zoomed picture).
// A double-click returns to 1× from a zoomed picture, else zooms to 2×
// keeping the clicked point in place. While the picture is not zoomed
// (1.1× at most) and the view is pageable (a gallery of two or more), a
// fast horizontal drag (over 200 logical pixels per second) and the Left
// and Right keys ask for the neighbouring picture. Bytes that are no
// picture show "media.imageFailed".
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>

namespace kivo::ui {

class Label;

class KIVO_APP_EXPORT MediaPictureView : public KitWidget {
  Q_OBJECT
 public:
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 6.0;
  // Above this scale the picture counts as zoomed: drags pan it, flings do not page.
  static constexpr double kZoomedScale = 1.1;
  // Logical pixels per second.
  static constexpr double kFlingSpeed = 200.0;

  explicit MediaPictureView(QWidget* parent = nullptr);
  ~MediaPictureView() override;

  // Shows the picture in `bytes`; the zoom returns to 1×.
  void setBytes(const QByteArray& bytes);
  // Whether flings and the arrow keys ask for other pictures.
  void setPageable(bool pageable);
  bool pageable() const { return pageable_; }

  // The decoded picture (null while decoding or when it failed).
  const QImage& image() const { return image_; }
  bool decoding() const { return decoding_; }
  bool failed() const { return failed_; }
  Label* failureLabel() const { return failure_; }

  // The zoom transformation: a point p of the view shows at offset + scale × p.
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  // Zooms to `scale` (clamped) keeping `point` of the view in place.
  void zoomAt(QPointF point, double scale);
  void resetZoom();
  // Where the picture is drawn, in view coordinates.
  QRectF pictureRect() const;

 Q_SIGNALS:
  // -1: the previous picture, +1: the next.
  void navigateRequested(int delta);
  // A decode finished (successfully or not).
  void decoded();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void environmentChanged() override;

 private:
  void startDecode();
  void clampOffset();
  QSize decodeBox() const;

  QByteArray bytes_;
  QImage image_;
  QSize decodedBox_;
  quint64 generation_ = 0;
  bool decoding_ = false;
  bool failed_ = false;
  bool pageable_ = false;
  double scale_ = 1.0;
  QPointF offset_;
  Label* failure_;
  // The drag under way: where it was last, and the samples for its speed.
  bool dragging_ = false;
  QPointF lastPos_;
  QPointF sampleStart_;
  quint64 sampleStartTime_ = 0;
};

}  // namespace kivo::ui
