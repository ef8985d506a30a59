#include "features/library/inline_image.h"

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/library/media_sources.h"
#include "core/session/session.h"
#include "ui/media/sized_image.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QCborValue>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kivo::media_viewer {

namespace inline_image_detail {

// The text form of a raw descriptor value ("null" when missing).
QString rawText(const QCborValue& value) {
  if (value.isUndefined() || value.isNull()) return QStringLiteral("null");
  if (value.isString()) return value.toString();
  if (value.isInteger()) return QString::number(value.toInteger());
  if (value.isDouble()) return QString::number(value.toDouble());
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return value.toDiagnosticNotation();
}

}  // namespace inline_image_detail

QHash<QString, double>& learntAspects() {
  static QHash<QString, double> aspects;
  return aspects;
}

QString pictureKey(const Session* session, const QCborMap& file) {
  using inline_image_detail::rawText;
  const QString scope = session ? session->scope() : QString();
  return scope + QLatin1Char(':') + rawText(file.value(QStringLiteral("id"))) + QLatin1Char(':') +
         rawText(file.value(QStringLiteral("url")));
}

int inlineDecodeWidth(qreal logicalWidth, qreal devicePixelRatio) {
  const double w = std::round(logicalWidth * devicePixelRatio);
  if (!std::isfinite(w)) return kMaxInlineDecodeWidth;
  return int(std::clamp(w, 1.0, double(kMaxInlineDecodeWidth)));
}

std::optional<QUrl> inlinePictureAddress(const Session* session, const QCborMap& file) {
  const bool thumbnail = file.contains(QStringLiteral("thumbnail_url"));
  const QCborValue value = file.value(thumbnail ? QStringLiteral("thumbnail_url") : QStringLiteral("url"));
  if (!value.isString() || !session || !session->client()) return std::nullopt;
  return api::attachmentUri(value.toString(), session->client()->workspace());
}

namespace inline_image_detail {
QCoro::Task<QByteArray> fetchAttachmentBytes(QPointer<Session> session, QCborMap file) {
  if (!session) throw std::runtime_error("session closed");
  co_return co_await mediaBytes(session.data(), file);
}
}  // namespace inline_image_detail

ui::ImageSource attachmentImageSource(Session* session, const QCborMap& file) {
  QPointer<Session> guarded(session);
  return ui::ImageSource::fetched(QStringLiteral("attachment:") + pictureKey(session, file),
                                  [guarded, file]() { return inline_image_detail::fetchAttachmentBytes(guarded, file); });
}

InlineFrameShape inlineFrameShape(std::optional<double> known) {
  InlineFrameShape shape;
  const double a = known && std::isfinite(*known) && *known > 0 ? *known : 0;
  shape.ratio = a > 0 ? std::clamp(a, 0.5, 2.4) : 4.0 / 3.0;
  // Letterboxed when the picture is not known yet or is beyond the limits.
  shape.fit = (a <= 0 || std::abs(a - shape.ratio) > 0.01) ? ui::BoxFit::contain : ui::BoxFit::cover;
  return shape;
}

}  // namespace kivo::media_viewer

namespace kivo::ui {

// ---- ImageUnavailable -----------------------------------------------------------

ImageUnavailable::ImageUnavailable(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("image-unavailable"));
  setAccessibleName(Translations::current()(QStringLiteral("media.imageUnavailable")));
  TranslationsScope::watch(this, [this] { update(); });
}

void ImageUnavailable::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  const QColor back = t.scheme.surfaceContainerLow.isValid() ? t.scheme.surfaceContainerLow : t.scheme.surface;
  p.fillRect(rect(), back);
  p.setPen(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
  p.setFont(Theme::font(t.text.bodySmall));
  p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
             Translations::current()(QStringLiteral("media.imageUnavailable")));
}

// ---- MeasuredImage --------------------------------------------------------------

MeasuredImage::MeasuredImage(Params params, QWidget* parent, ImageCache* cache)
    : QWidget(parent), params_(std::move(params)), loader_(new SizedImageLoader(this, 2, cache)) {
  setAccessibleName(params_.semanticLabel);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MeasuredImage::setFit(BoxFit fit) {
  if (params_.fit == fit) return;
  params_.fit = fit;
  update();
}

QSize MeasuredImage::decodeBox() const {
  const int w = media_viewer::inlineDecodeWidth(width(), devicePixelRatioF());
  // Frames are never taller than twice their width, so a picture shown with
  // either fit needs no more than that.
  return {w, 2 * w};
}

void MeasuredImage::resizeEvent(QResizeEvent*) {
  if (errorView_) errorView_->setGeometry(rect());
}

void MeasuredImage::paintEvent(QPaintEvent*) {
  if (errorView_ || width() <= 0 || height() <= 0) return;
  SizedImageRequest request;
  request.url = params_.source.url;
  request.customSource = params_.source;
  request.box = decodeBox();
  // The decode does not depend on the fit; one entry serves both.
  request.fit = BoxFit::contain;
  const SizedImageState state = loader_->picture(request);
  busy_ = state.status == SizedImageState::Status::loading;
  if (state.failed()) {
    errorView_ = params_.errorBuilder ? params_.errorBuilder() : new QWidget;
    errorView_->setParent(this);
    errorView_->setGeometry(rect());
    errorView_->show();
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (state.ready()) {
    const QString key = params_.source.key();
    if (measured_ != key && state.image.width() > 0 && state.image.height() > 0) {
      measured_ = key;
      if (params_.onAspect) {
        const double ratio = double(state.image.width()) / double(state.image.height());
        // Told after painting: the callback may resize or rebuild the frame.
        QMetaObject::invokeMethod(
            this, [this, ratio] { if (params_.onAspect) params_.onAspect(ratio); }, Qt::QueuedConnection);
      }
    }
    sized_image::paintFitted(&p, QRectF(rect()), state.image, params_.fit);
  } else if (busy_ && params_.busyIndicator) {
    const Theme& t = Theme::of(this);
    QRectF ring(0, 0, 22, 22);
    ring.moveCenter(QRectF(rect()).center());
    ring.adjust(1, 1, -1, -1);
    p.setPen(QPen(t.scheme.primary, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -270 * 16);
  }
}

// ---- AttachmentImageBytes -------------------------------------------------------

AttachmentImageBytes::AttachmentImageBytes(Session* session, const QCborMap& file, BoxFit fit,
                                           std::function<void(double)> onAspect, QWidget* parent, ImageCache* cache)
    : MeasuredImage(Params{media_viewer::attachmentImageSource(session, file), fit, media_viewer::fileName(file),
                           std::move(onAspect), [] { return new ImageUnavailable; }, true},
                    parent, cache) {
  setObjectName(QStringLiteral("attachment-image-bytes"));
}

// ---- InlineAttachmentImage ------------------------------------------------------

InlineAttachmentImage::InlineAttachmentImage(Session* session, const QCborMap& file, BoxFit fit,
                                             std::function<void(double)> onAspect, QWidget* parent, ImageCache* cache)
    : QWidget(parent) {
  setObjectName(QStringLiteral("inline-attachment-image"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const std::optional<QUrl> address = media_viewer::inlinePictureAddress(session, file);
  plain_ = address && media_viewer::mediaHeaders(session, *address).isEmpty();
  if (plain_) {
    // A picture the plain request cannot fetch is fetched once more through
    // the workspace API when the file has an id there.
    const bool hasId = JsonValues::number(file, QStringLiteral("id")) >= 1;
    QPointer<Session> guarded(session);
    auto fallback = [guarded, file, fit, onAspect, hasId, cache]() -> QWidget* {
      if (!hasId || !guarded) return new ImageUnavailable;
      return new AttachmentImageBytes(guarded.data(), file, fit, onAspect, nullptr, cache);
    };
    image_ = new MeasuredImage(MeasuredImage::Params{ImageSource::network(address->toString(QUrl::FullyEncoded)), fit,
                                                     media_viewer::fileName(file), onAspect, fallback, false},
                               this, cache);
  } else {
    image_ = new AttachmentImageBytes(session, file, fit, onAspect, this, cache);
  }
  layout->addWidget(image_);
}

void InlineAttachmentImage::setFit(BoxFit fit) {
  image_->setFit(fit);
  if (auto* bytes = qobject_cast<MeasuredImage*>(image_->errorView())) bytes->setFit(fit);
}

// ---- InlineImageFrame -----------------------------------------------------------

InlineImageFrame::InlineImageFrame(Session* session, const QCborMap& file, QWidget* parent, ImageCache* cache)
    : QWidget(parent), key_(media_viewer::pictureKey(session, file)) {
  setObjectName(QStringLiteral("inline-image-frame"));
  const qint64 w = JsonValues::number(file, QStringLiteral("width"));
  const qint64 h = JsonValues::number(file, QStringLiteral("height"));
  sized_ = w > 0 && h > 0;
  std::optional<double> known;
  if (sized_)
    known = double(w) / double(h);
  else if (auto it = media_viewer::learntAspects().constFind(key_); it != media_viewer::learntAspects().constEnd())
    known = *it;
  shape_ = media_viewer::inlineFrameShape(known);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  std::function<void(double)> onAspect;
  if (!sized_) onAspect = [this](double ratio) { learn(ratio); };
  image_ = new InlineAttachmentImage(session, file, shape_.fit, onAspect, this, cache);
  layout->addWidget(image_);
  applyShape();
}

void InlineImageFrame::learn(double ratio) {
  auto& aspects = media_viewer::learntAspects();
  if (auto it = aspects.constFind(key_); it != aspects.constEnd() && *it == ratio) return;
  aspects.insert(key_, ratio);
  shape_ = media_viewer::inlineFrameShape(ratio);
  applyShape();
}

void InlineImageFrame::applyShape() {
  setFixedSize(media_viewer::kInlineFrameWidth, int(std::round(media_viewer::kInlineFrameWidth / shape_.ratio)));
  image_->setFit(shape_.fit);
  // Corners of radius 4.
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 4, 4);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void InlineImageFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Theme& t = Theme::of(this);
  p.fillRect(rect(), t.scheme.surfaceContainerLow.isValid() ? t.scheme.surfaceContainerLow : t.scheme.surface);
}

}  // namespace kivo::ui
