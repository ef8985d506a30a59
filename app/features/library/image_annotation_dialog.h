#pragma once
// Freehand strokes in a few colours over a picture, returned as a PNG of
// the picture's own pixel size. The dialog knows nothing of conversations:
// it takes encoded picture bytes and gives PNG bytes, or nothing when
// cancelled or dismissed.
//
// Strokes keep their points as fractions of the drawing area, so they do not
// depend on the size the picture is shown at; the full-size result is
// rendered once, off the UI thread, when the user attaches it.
#include "app_export.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QPainter;

namespace kivo::ui {

class KitButton;
class KitIconButton;
class KivoPageLoading;
class Notice;

struct AnnotationStroke {
  QColor colour;
  QList<QPointF> points;  // (0, 0) top left, (1, 1) bottom right of the picture
};

namespace image_annotation {
// The pen colours, in the order shown; the first is the initial one.
KIVO_APP_EXPORT const QList<QColor>& palette();
// Paints `picture` scaled into (0, 0)-`size` and the strokes over it, each
// one path in its colour, size.width / 180 wide with round ends.
KIVO_APP_EXPORT void paint(QPainter* painter, const QSizeF& size, const QImage& picture,
                           const QList<AnnotationStroke>& strokes);
// The picture with its strokes at the picture's own pixel size, as PNG.
// Throws KeyedStateError when it cannot be rendered or encoded.
KIVO_APP_EXPORT QByteArray renderPng(const QImage& picture, const QList<AnnotationStroke>& strokes);
}  // namespace image_annotation

class KIVO_APP_EXPORT ImageAnnotationCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit ImageAnnotationCanvas(QWidget* parent = nullptr);
  void setPicture(const QImage& picture);
  void setStrokes(QList<AnnotationStroke>* strokes) { strokes_ = strokes; }
  void setColour(const QColor& colour) { colour_ = colour; }
  // Where the picture is shown: centred, fitted at its own aspect ratio.
  QRectF pictureRect() const;
  KivoPageLoading* loadingIndicator() const { return loading_; }

 Q_SIGNALS:
  void strokesChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QPointF normalised(const QPointF& position) const;
  QImage picture_;
  QList<AnnotationStroke>* strokes_ = nullptr;
  QColor colour_;
  bool drawing_ = false;
  KivoPageLoading* loading_;
};

class KIVO_APP_EXPORT ImageAnnotationDialog : public QWidget {
  Q_OBJECT
 public:
  explicit ImageAnnotationDialog(QByteArray bytes, QWidget* parent = nullptr);
  ~ImageAnnotationDialog() override;

  // Shows the dialog over the nearest navigator of `context`: the PNG, or
  // none when cancelled or dismissed.
  static QCoro::Task<std::optional<QByteArray>> annotate(QWidget* context, QByteArray bytes);

  // Renders the result and closes the dialog with it; nothing until the
  // picture is decoded, or while a result is being made.
  void done();
  void cancel();

  const QImage& picture() const { return picture_; }
  const QList<AnnotationStroke>& strokes() const { return strokes_; }
  QColor colour() const { return colour_; }
  void setColour(const QColor& colour);
  bool isBusy() const { return busy_; }
  QString error() const { return error_; }

  ImageAnnotationCanvas* canvas() const { return canvas_; }
  KitIconButton* undoButton() const { return undo_; }
  KitIconButton* clearButton() const { return clear_; }
  KitIconButton* cancelButton() const { return cancel_; }
  KitButton* attachButton() const { return attach_; }
  QList<QAbstractButton*> swatches() const { return swatches_; }
  Notice* notice() const { return notice_; }

 Q_SIGNALS:
  // The PNG bytes, or none when cancelled.
  void finished(std::optional<QByteArray> png);

 private:
  void refresh();
  void close(std::optional<QByteArray> png);

  QImage picture_;
  QList<AnnotationStroke> strokes_;
  QColor colour_;
  bool busy_ = false;
  bool closed_ = false;
  QString error_;
  ImageAnnotationCanvas* canvas_;
  KitIconButton* undo_;
  KitIconButton* clear_;
  KitIconButton* cancel_;
  KitButton* attach_;
  QList<QAbstractButton*> swatches_;
  Notice* notice_;
};

}  // namespace kivo::ui
