#include "features/library/image_annotation_dialog.h"

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kivo::ui {

namespace image_annotation {

const QList<QColor>& palette() {
  static const QList<QColor> colours{QColor::fromRgba(0xFFC15B47), QColor::fromRgba(0xFFFFC107),
                                     QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF000000)};
  return colours;
}

void paint(QPainter* painter, const QSizeF& size, const QImage& picture, const QList<AnnotationStroke>& strokes) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(QRectF(QPointF(0, 0), size), picture);
  for (const AnnotationStroke& stroke : strokes) {
    if (stroke.points.isEmpty()) continue;
    QPen pen(stroke.colour, size.width() / 180.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const auto scaled = [&size](const QPointF& p) { return QPointF(p.x() * size.width(), p.y() * size.height()); };
    if (stroke.points.size() == 1) {
      // A tap leaves a dot the width of the pen.
      painter->drawPoint(scaled(stroke.points.first()));
      continue;
    }
    QPainterPath path(scaled(stroke.points.first()));
    for (qsizetype i = 1; i < stroke.points.size(); ++i) path.lineTo(scaled(stroke.points[i]));
    painter->drawPath(path);
  }
  painter->restore();
}

QByteArray renderPng(const QImage& picture, const QList<AnnotationStroke>& strokes) {
  QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull() || canvas.isNull()) throw KeyedStateError(QStringLiteral("media.annotationFailed"));
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    paint(&painter, QSizeF(picture.size()), picture, strokes);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.save(&buffer, "PNG")) throw KeyedStateError(QStringLiteral("media.annotationFailed"));
  return png;
}

}  // namespace image_annotation

namespace image_annotation_detail {

// The first frame of `bytes`, or a null picture; the reader goes with it.
QImage decodeFirstFrame(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  return reader.read();
}

struct RenderOutcome {
  QByteArray png;
  QString error;
};

RenderOutcome renderOutcome(const QImage& picture, const QList<AnnotationStroke>& strokes) {
  try {
    return {image_annotation::renderPng(picture, strokes), {}};
  } catch (const std::exception& e) {
    return {{}, api::errorText(e)};
  }
}

// A round pen colour, with a selection mark when chosen.
class Swatch final : public QAbstractButton {
 public:
  Swatch(QColor colour, QWidget* parent) : QAbstractButton(parent), colour_(colour) {
    setCheckable(true);
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setToolTip(i18n::text(QStringLiteral("media.penColour")));
    setAccessibleName(toolTip());
  }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::of(this).scheme.outlineVariant, 1));
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (!isChecked()) return;
    const qreal luminance = 0.2126 * colour_.redF() + 0.7152 * colour_.greenF() + 0.0722 * colour_.blueF();
    icons::paint(&painter, QRectF(rect()), QStringLiteral("check"), 14, luminance > 0.5 ? Qt::black : Qt::white);
  }

 private:
  QColor colour_;
};

}  // namespace image_annotation_detail

// ---- ImageAnnotationCanvas --------------------------------------------------

ImageAnnotationCanvas::ImageAnnotationCanvas(QWidget* parent)
    : QWidget(parent), colour_(image_annotation::palette().first()), loading_(new KivoPageLoading(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(200, 150);
  setCursor(Qt::CrossCursor);
}

void ImageAnnotationCanvas::setPicture(const QImage& picture) {
  picture_ = picture;
  loading_->setVisible(picture_.isNull());
  update();
}

QRectF ImageAnnotationCanvas::pictureRect() const {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return {};
  QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPointF ImageAnnotationCanvas::normalised(const QPointF& position) const {
  const QRectF area = pictureRect();
  return {(position.x() - area.left()) / area.width(), (position.y() - area.top()) / area.height()};
}

void ImageAnnotationCanvas::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  const QRectF area = pictureRect();
  QPainter painter(this);
  painter.translate(area.topLeft());
  painter.setClipRect(QRectF(QPointF(0, 0), area.size()));
  image_annotation::paint(&painter, area.size(), picture_, strokes_ ? *strokes_ : QList<AnnotationStroke>());
}

void ImageAnnotationCanvas::mousePressEvent(QMouseEvent* event) {
  const QRectF area = pictureRect();
  if (event->button() != Qt::LeftButton || !strokes_ || area.isEmpty() || !area.contains(event->position())) {
    QWidget::mousePressEvent(event);
    return;
  }
  drawing_ = true;
  strokes_->append({colour_, {normalised(event->position())}});
  update();
  Q_EMIT strokesChanged();
}

void ImageAnnotationCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_ || !strokes_ || strokes_->isEmpty()) return;
  strokes_->last().points.append(normalised(event->position()));
  update();
  Q_EMIT strokesChanged();
}

void ImageAnnotationCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (drawing_ && event->button() == Qt::LeftButton) drawing_ = false;
}

void ImageAnnotationCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  loading_->setGeometry(rect());
}

// ---- ImageAnnotationDialog --------------------------------------------------

ImageAnnotationDialog::ImageAnnotationDialog(QByteArray bytes, QWidget* parent)
    : QWidget(parent), colour_(image_annotation::palette().first()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  auto* title = new Label(i18n::text(QStringLiteral("media.annotate")), this);
  title->setTextStyle(Theme::of(this).text.titleMedium);
  undo_ = new KitIconButton({QStringLiteral("undo"), QStringLiteral("media.undo")}, this);
  clear_ = new KitIconButton({QStringLiteral("delete_sweep"), QStringLiteral("media.clearAnnotations")}, this);
  cancel_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("common.cancel")}, this);
  header->addWidget(title, 1);
  header->addWidget(undo_);
  header->addWidget(clear_);
  header->addWidget(cancel_);
  column->addLayout(header);

  auto* swatchRow = new QWidget(this);
  auto* flow = new FlowLayout(swatchRow, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QColor& colour : image_annotation::palette()) {
    auto* swatch = new image_annotation_detail::Swatch(colour, swatchRow);
    flow->addWidget(swatch);
    swatches_.append(swatch);
    connect(swatch, &QAbstractButton::clicked, this, [this, colour] { setColour(colour); });
  }
  column->addWidget(swatchRow);

  notice_ = new Notice({}, this);
  column->addWidget(notice_);

  canvas_ = new ImageAnnotationCanvas(this);
  canvas_->setStrokes(&strokes_);
  column->addWidget(canvas_, 1);

  attach_ = new KitButton(QStringLiteral("media.attachAnnotated"), KitButton::Variant::Filled, this);
  attach_->setObjectName(QStringLiteral("attachAnnotated"));
  column->addWidget(attach_, 0, Qt::AlignRight);

  connect(undo_, &QAbstractButton::clicked, this, [this] {
    if (!strokes_.isEmpty()) strokes_.removeLast();
    refresh();
  });
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    strokes_.clear();
    refresh();
  });
  connect(cancel_, &QAbstractButton::clicked, this, &ImageAnnotationDialog::cancel);
  connect(attach_, &QAbstractButton::clicked, this, &ImageAnnotationDialog::done);
  connect(canvas_, &ImageAnnotationCanvas::strokesChanged, this, &ImageAnnotationDialog::refresh);

  // Decoded off the UI thread; a dialog closed meanwhile takes the watcher,
  // and with it the picture, along.
  auto* decoding = new QFutureWatcher<QImage>(this);
  connect(decoding, &QFutureWatcher<QImage>::finished, this, [this, decoding] {
    picture_ = decoding->result();
    decoding->deleteLater();
    canvas_->setPicture(picture_);
    refresh();
  });
  decoding->setFuture(QtConcurrent::run(&image_annotation_detail::decodeFirstFrame, std::move(bytes)));
  resize(720, 600);
  refresh();
}

ImageAnnotationDialog::~ImageAnnotationDialog() = default;

void ImageAnnotationDialog::setColour(const QColor& colour) {
  colour_ = colour;
  canvas_->setColour(colour);
  refresh();
}

void ImageAnnotationDialog::done() {
  if (picture_.isNull() || busy_) return;
  busy_ = true;
  refresh();
  auto* rendering = new QFutureWatcher<image_annotation_detail::RenderOutcome>(this);
  connect(rendering, &QFutureWatcher<image_annotation_detail::RenderOutcome>::finished, this, [this, rendering] {
    const image_annotation_detail::RenderOutcome outcome = rendering->result();
    rendering->deleteLater();
    busy_ = false;
    if (outcome.error.isEmpty()) {
      close(outcome.png);
      return;
    }
    // The strokes stay, so the user can try again.
    error_ = outcome.error;
    refresh();
  });
  rendering->setFuture(QtConcurrent::run(&image_annotation_detail::renderOutcome, picture_, strokes_));
}

void ImageAnnotationDialog::cancel() { close(std::nullopt); }

void ImageAnnotationDialog::close(std::optional<QByteArray> png) {
  if (closed_) return;
  closed_ = true;
  picture_ = QImage();
  canvas_->setPicture({});
  Q_EMIT finished(png);
  modal::closeDialog(this, png ? QVariant(*png) : QVariant());
}

void ImageAnnotationDialog::refresh() {
  undo_->setEnabled(!strokes_.isEmpty());
  clear_->setEnabled(!strokes_.isEmpty());
  attach_->setEnabled(!busy_);
  for (QAbstractButton* swatch : swatches_)
    swatch->setChecked(static_cast<image_annotation_detail::Swatch*>(swatch)->colour() == colour_);
  notice_->setVisible(!error_.isEmpty());
  if (notice_->params().message != error_) notice_->setParams({.message = error_, .tone = NoticeTone::warning});
  canvas_->update();
}

QCoro::Task<std::optional<QByteArray>> ImageAnnotationDialog::annotate(QWidget* context, QByteArray bytes) {
  // The builder is a named local: GCC 12 destroys a lambda's captures twice
  // when the lambda is made inside the co_await expression.
  const std::function<QWidget*()> builder = [bytes] {
    auto* dialog = new ImageAnnotationDialog(bytes);
    dialog->setMinimumSize(480, 420);
    return static_cast<QWidget*>(dialog);
  };
  const QVariant result = co_await modal::showKivoDialog(context, builder);
  if (!result.isValid()) co_return std::nullopt;
  co_return result.toByteArray();
}

}  // namespace kivo::ui
