#include "features/qr_approval/device_illustration.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/decorative.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"

namespace kivo::ui {

namespace device_illustration_detail {
// The drawing's own grid: 200 × 140.
constexpr qreal kGridWidth = 200;
constexpr qreal kGridHeight = 140;
const QString kApproveMark = QStringLiteral("check_circle");
const QString kSignInMark = QStringLiteral("login");
}  // namespace device_illustration_detail

DeviceIllustration::DeviceIllustration(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  hideFromAccessibility(this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void DeviceIllustration::setParams(const Params& params) {
  params_ = params;
  updateGeometry();
  update();
}

QSize DeviceIllustration::sizeHint() const {
  using namespace device_illustration_detail;
  const int h = params_.compact ? kCompactHeight : kHeight;
  return {int(h * kGridWidth / kGridHeight), h};
}

void DeviceIllustration::paintEvent(QPaintEvent*) {
  using namespace device_illustration_detail;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal scale = std::min(width() / kGridWidth, height() / kGridHeight);
  p.translate((width() - kGridWidth * scale) / 2, (height() - kGridHeight * scale) / 2);
  p.scale(scale, scale);
  const Theme& t = theme();
  const QColor accent = t.scheme.primary;
  const QColor frame = t.isDark() ? QColor(0xE8, 0xE2, 0xDC) : QColor(0x3B, 0x34, 0x30);
  const QColor screen = t.isDark() ? QColor(0x2A, 0x25, 0x22) : QColor(0xFF, 0xFB, 0xF7);
  // The computer: screen, stand and foot.
  p.setPen(QPen(frame, 3));
  p.setBrush(screen);
  p.drawRoundedRect(QRectF(20, 14, 130, 86), 8, 8);
  p.setBrush(frame);
  p.drawRect(QRectF(78, 100, 14, 16));
  p.drawRoundedRect(QRectF(56, 116, 58, 6), 3, 3);
  // Lines of a page on the computer's screen.
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(frame, 0.18));
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(34, 30 + i * 14, 70 - i * 14, 6), 3, 3);
  // The phone leaning against it.
  p.save();
  p.translate(150, 62);
  p.rotate(8);
  p.setPen(QPen(frame, 3));
  p.setBrush(screen);
  p.drawRoundedRect(QRectF(-18, -8, 40, 70), 7, 7);
  const QString mark = params_.icon.isEmpty() ? kApproveMark : params_.icon;
  icons::paint(&p, QRectF(-10, 12, 24, 24), mark, 24, accent);
  p.restore();
  // The badge in the computer's corner.
  const QRectF badge(8, 2, 30, 30);
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawEllipse(badge);
  icons::paint(&p, badge, params_.icon.isEmpty() ? kSignInMark : params_.icon, 16, t.scheme.onPrimary);
}

}  // namespace kivo::ui
