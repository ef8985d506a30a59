#include "ui/shell/modal_page.h"

#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivo::ui {

KivoModalScope::KivoModalScope(Params params, QWidget* page, QWidget* parent)
    : KitWidget(parent), params_(params), page_(page) {
  setObjectName(QStringLiteral("kivo-modal"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (page_) layout->addWidget(page_);
  refreshEnvironment(true);
}

bool KivoModalScope::contains(const QWidget* widget) { return findScope<KivoModalScope>(widget) != nullptr; }

QSize KivoModalScope::modalSize() const {
  const QWidget* win = window();
  const QSize area = win && win != this ? win->size() : QSize(0, 0);
  if (!desktopLayout()) return area;
  const int margin = 2 * kWindowMargin;
  const int w = std::clamp(int(std::lround(params_.width)), 0, std::max(0, area.width() - margin));
  const int h = std::clamp(int(std::lround(params_.height * textScale())), 0, std::max(0, area.height() - margin));
  return {w, h};
}

void KivoModalScope::environmentChanged() {
  updateGeometry();
  // Whoever places the dialog re-reads its size.
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  update();
}

void KivoModalScope::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor surface = theme().scheme.surface;
  if (!desktopLayout()) {
    p.fillRect(rect(), surface);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(surface);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void KivoModalScope::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // The page is clipped to the rounded corners.
  if (desktopLayout() && !size().isEmpty()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else {
    clearMask();
  }
}

namespace navigation {

QCoro::Task<QVariant> showKivoModal(QWidget* context, std::function<QWidget*()> builder, qreal width, qreal height) {
  // Over the whole window: the outermost navigator above the caller.
  Navigator* nav = Navigator::of(context);
  while (nav) {
    Navigator* outer = findScope<Navigator>(nav);
    if (!outer) break;
    nav = outer;
  }
  if (!nav) co_return QVariant();
  QPointer<KivoModalScope> frame;
  const std::function<QWidget*()> build = [&frame, &builder, width, height]() -> QWidget* {
    auto* made = new KivoModalScope({width, height}, builder ? builder() : nullptr);
    frame = made;
    return made;
  };
  // The dialog is pushed before the first suspension; only then is its route there to mark.
  QCoro::Task<QVariant> shown = modal::showKivoDialog(nav, build);
  if (frame) {
    if (Route* route = Navigator::routeOf(frame)) route->barrierDismissible = false;
  }
  const QVariant result = co_await std::move(shown);
  co_return result;
}

}  // namespace navigation

}  // namespace kivo::ui
