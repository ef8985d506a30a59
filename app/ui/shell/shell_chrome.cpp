#include "ui/shell/shell_chrome.h"

#include "core/i18n/text.h"
#include "ui/kit/tokens.h"
#include "ui/shell/shell_buttons.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

namespace shell_chrome {

QColor background(const Theme& theme) {
  // A dark band in both brightnesses, so white titles and the selected entry read.
  return theme.isDark() ? lerpColor(theme.scheme.surfaceContainerLowest, Qt::black, 0.35) : theme.scheme.inverseSurface;
}

QColor grey(const Theme& theme) {
  return lerpColor(background(theme), Qt::white, 0.68);
}

}  // namespace shell_chrome

// ---- ShellBarButton ----

ShellBarButton::ShellBarButton(Params params, QWidget* parent) : KitControl(parent) {
  setFocusPolicy(Qt::TabFocus);
  setParams(params);
}

void ShellBarButton::setParams(const Params& params) {
  const bool resize = params.dense != params_.dense || params.text != params_.text;
  params_ = params;
  setToolTip(params_.tooltipKey.isEmpty() ? QString() : i18n::text(params_.tooltipKey));
  updateAccessibleName();
  if (resize) updateGeometry();
  update();
}

void ShellBarButton::updateAccessibleName() {
  const QString name = params_.tooltipKey.isEmpty() ? params_.text : i18n::text(params_.tooltipKey);
  const QString badge = shell_badge::text(params_.badge);
  setAccessibleName(badge.isEmpty() ? name : name + QStringLiteral(", ") + badge);
}

qreal ShellBarButton::iconSize() const { return params_.iconSize > 0 ? params_.iconSize : params_.dense ? 16 : 20; }

QSize ShellBarButton::sizeHint() const {
  const int side = params_.dense ? 28 : 40;
  if (params_.text.isEmpty()) return {side, side};
  const QFontMetrics fm(Theme::font(10, 600));
  return {int(side + 2 + fm.horizontalAdvance(params_.text)), side};
}

QColor ShellBarButton::contentColour() const {
  const Theme& t = theme();
  QColor c = params_.onChrome ? shell_chrome::grey(t) : t.iconColor;
  if (!isEnabled()) c = withOpacity(c, 0.45);
  else if (params_.onChrome && (hovered_ || isDown() || isChecked())) c = Qt::white;
  return c;
}

void ShellBarButton::paintContent(QPainter* painter, const QRectF& box, const QColor& colour) {
  icons::paint(painter, box, params_.icon, box.width(), colour);
}

void ShellBarButton::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min<qreal>(8, r.height() / 2);
  if (isEnabled() && (hovered_ || isDown() || isChecked())) {
    p.setPen(Qt::NoPen);
    const QColor wash = params_.onChrome ? QColor(Qt::white) : t.scheme.onSurface;
    p.setBrush(withOpacity(wash, isDown() || isChecked() ? 0.14 : 0.08));
    p.drawRoundedRect(r, radius, radius);
  }
  paintFocusRing(&p, r, radius);
  const qreal s = iconSize();
  const qreal side = params_.dense ? 28 : 40;
  const QRectF box(QPointF((side - s) / 2, (height() - s) / 2), QSizeF(s, s));
  const QColor colour = contentColour();
  paintContent(&p, box, colour);
  if (!params_.text.isEmpty()) {
    p.setFont(Theme::font(10, 600));
    p.setPen(colour);
    p.drawText(QRectF(box.right() + 3, 0, width() - box.right() - 3, height()), Qt::AlignLeft | Qt::AlignVCenter,
               params_.text);
  }
  shell_badge::paint(&p, box, params_.badge, t, rect());
}

// ---- ShellBadge ----

namespace shell_chrome_detail {
// The pill itself: drawn over the child's corner, never taking presses.
class BadgePill : public QWidget {
 public:
  BadgePill(ShellBadge* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("shell-badge"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF icon(width() - 14.0, 4, 12, 12);
    shell_badge::paint(&p, icon, owner_->count(), Theme::of(owner_), rect());
  }

 private:
  ShellBadge* owner_;
};
}  // namespace shell_chrome_detail

ShellBadge::ShellBadge(QWidget* child, qint64 count, QWidget* parent) : KitWidget(parent), child_(child), count_(count) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(child_);
  pill_ = new shell_chrome_detail::BadgePill(this);
  pill_->raise();
  pill_->setVisible(!label().isEmpty());
}

void ShellBadge::setCount(qint64 count) {
  if (count == count_) return;
  count_ = count;
  pill_->setVisible(!label().isEmpty());
  pill_->raise();
  pill_->update();
}

QString ShellBadge::label() const { return shell_badge::text(count_); }

void ShellBadge::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // The pill's box reaches past the child's right edge by as much as a wide label needs.
  pill_->setGeometry(QRect(0, 0, width(), std::min(height(), 20)));
  pill_->raise();
}

namespace shell_top_bar {
ShellBadge* shellBadge(QWidget* child, qint64 count) { return new ShellBadge(child, count); }
}  // namespace shell_top_bar

}  // namespace kivo::ui
