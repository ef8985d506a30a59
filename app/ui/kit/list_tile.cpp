#include "ui/kit/list_tile.h"

#include "ui/theme/icons.h"
#include "ui/kit/scope.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace kivo::ui {

KitListTile::KitListTile(Params params, QWidget* parent) : KitControl(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setParams(params);
}

void KitListTile::setParams(const Params& params) {
  params_ = params;
  const bool checkable = params_.variant != Variant::Plain;
  setCheckable(checkable);
  setAutoExclusive(params_.variant == Variant::Radio);
  setChecked(checkable && params_.checked);
  setText(params_.title);
  setAccessibleName(params_.title);
  setAccessibleDescription(params_.subtitle);
  updateGeometry();
  update();
}

void KitListTile::nextCheckState() {
  // A selected radio stays selected when tapped again.
  if (params_.variant == Variant::Radio && isChecked()) return;
  QAbstractButton::nextCheckState();
  params_.checked = isChecked();
}

QMargins KitListTile::contentPadding() const {
  if (auto* d = findScope<ListTileDefaults>(this)) return d->contentPadding();
  return theme().listTile.padding;
}

std::pair<int, int> KitListTile::textColumn(int width) const {
  const Theme& t = theme();
  const ListTileStyle& s = t.listTile;
  const QMargins pad = contentPadding();
  int x = pad.left();
  if (!params_.leadingIcon.isEmpty()) x += int(std::max<qreal>(s.minLeadingWidth, t.iconSize)) + s.leadingGap;
  int right = width - pad.right();
  if (params_.variant != Variant::Plain) right -= 36 + 12;
  if (trailing_ && !trailing_->isHidden()) {
    const int content = width - pad.left() - pad.right();
    const int trailingWidth = std::min(trailing_->sizeHint().width(), std::max(0, content / 2));
    right = std::min(right, width - pad.right() - trailingWidth - 12);
  }
  if (params_.variant == Variant::Plain && !params_.trailingText.isEmpty())
    right -= QFontMetrics(Theme::font(s.subtitleSize)).horizontalAdvance(params_.trailingText) + 12;
  return {x, std::max(1, right - x)};
}

std::pair<QRect, QRect> KitListTile::textRects(int width, int height) const {
  const ListTileStyle& s = theme().listTile;
  const auto [x, w] = textColumn(width);
  const QRect wrap(0, 0, w, QWIDGETSIZE_MAX);
  const int titleHeight =
      QFontMetrics(Theme::font(s.titleSize)).boundingRect(wrap, Qt::TextWordWrap, params_.title).height();
  const int subtitleHeight =
      params_.subtitle.isEmpty()
          ? 0
          : QFontMetrics(Theme::font(s.subtitleSize)).boundingRect(wrap, Qt::TextWordWrap, params_.subtitle).height();
  const int top = (height - titleHeight - subtitleHeight) / 2;
  return {QRect(x, top, w, titleHeight),
          subtitleHeight ? QRect(x, top + titleHeight, w, subtitleHeight) : QRect()};
}

int KitListTile::heightForWidth(int width) const {
  const ListTileStyle& s = theme().listTile;
  const bool two = !params_.subtitle.isEmpty();
  int h = s.dense ? (two ? 52 : 40) : (two ? 64 : 48);
  const auto [title, subtitle] = textRects(width, 0);
  h = std::max(h, title.height() + subtitle.height() + 2 * s.minVerticalPadding);
  if (trailing_ && !trailing_->isHidden()) h = std::max(h, trailing_->sizeHint().height() + 2 * s.minVerticalPadding);
  return h;
}

QSize KitListTile::sizeHint() const {
  // Once laid out, the height at the tile's own width: its fixed vertical
  // policy caps it at this height.
  return {200, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : 200)};
}

void KitListTile::setTrailing(QWidget* trailing) {
  if (trailing == trailing_) return;
  delete trailing_;
  trailing_ = trailing;
  if (trailing_) {
    trailing_->setParent(this);
    trailing_->show();
  }
  placeTrailing();
  updateGeometry();
  update();
}

QWidget* KitListTile::takeTrailing() {
  QWidget* t = trailing_;
  trailing_ = nullptr;
  if (t) t->setParent(nullptr);
  updateGeometry();
  update();
  return t;
}

void KitListTile::placeTrailing() {
  if (!trailing_) return;
  const QRect content = rect().marginsRemoved(contentPadding());
  QSize s = trailing_->sizeHint().boundedTo(QSize(std::max(0, content.width() / 2), height()));
  trailing_->setGeometry(content.right() + 1 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void KitListTile::resizeEvent(QResizeEvent* e) {
  KitControl::resizeEvent(e);
  placeTrailing();
  if (e->size().width() != e->oldSize().width()) updateGeometry();  // the hint follows the width
}

bool KitListTile::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest) {
    // The trailing widget changed its size.
    placeTrailing();
    updateGeometry();
  }
  return KitControl::event(e);
}

void KitListTile::paintIndicator(QPainter* p, const QRectF& box) const {
  const Theme& t = theme();
  const QColor primary = t.scheme.primary;
  const bool on = isChecked();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  switch (params_.variant) {
    case Variant::Switch: {
      const QRectF track(box.right() - 36, box.center().y() - 10, 36, 20);
      p->setPen(Qt::NoPen);
      p->setBrush(on ? primary : t.tokensOrDefault().fill);
      p->drawRoundedRect(track, 10, 10);
      p->setBrush(on ? t.scheme.onPrimary : t.scheme.surface);
      const qreal x = on ? track.right() - 18 : track.left() + 2;
      p->drawEllipse(QRectF(x, track.top() + 2, 16, 16));
      break;
    }
    case Variant::Checkbox: {
      const QRectF b(box.right() - 16, box.center().y() - 8, 16, 16);
      p->setPen(QPen(on ? primary : t.checkboxBorder, hasFocus() ? 2 : 1));
      p->setBrush(on ? primary : t.scheme.surface);
      p->drawRoundedRect(b, 3, 3);
      if (on) icons::paint(p, b, QStringLiteral("check"), 14, t.scheme.onPrimary);
      break;
    }
    case Variant::Radio: {
      const QRectF b(box.right() - 16, box.center().y() - 8, 16, 16);
      p->setPen(QPen(on ? primary : t.checkboxBorder, 1.5));
      p->setBrush(t.scheme.surface);
      p->drawEllipse(b);
      if (on) {
        p->setPen(Qt::NoPen);
        p->setBrush(primary);
        p->drawEllipse(b.adjusted(4, 4, -4, -4));
      }
      break;
    }
    case Variant::Expansion:
      icons::paint(p, QRectF(box.right() - 20, box.center().y() - 10, 20, 20),
                   on ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20, t.iconColor);
      break;
    case Variant::Plain: break;
  }
  p->restore();
}

void KitListTile::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  const ListTileStyle& s = t.listTile;
  QPainter p(this);
  if (isEnabled() && (hovered_ || isDown())) p.fillRect(rect(), t.tokensOrDefault().subtleFill);
  if (hasFocus()) p.fillRect(rect(), t.tokensOrDefault().focusRing);
  const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(contentPadding()));
  if (!params_.leadingIcon.isEmpty())
    icons::paint(&p, QRectF(content.left(), content.center().y() - t.iconSize / 2, t.iconSize, t.iconSize),
                 params_.leadingIcon, t.iconSize, t.iconColor);
  if (params_.variant == Variant::Plain && !params_.trailingText.isEmpty()) {
    qreal right = content.right();
    if (trailing_ && !trailing_->isHidden()) right = std::min<qreal>(right, trailing_->x() - 12);
    p.setFont(Theme::font(s.subtitleSize));
    p.setPen(t.scheme.onSurfaceVariant);
    const qreal tw = QFontMetricsF(p.font()).horizontalAdvance(params_.trailingText);
    p.drawText(QRectF(right - tw, 0, tw, height()), Qt::AlignVCenter | Qt::AlignRight, params_.trailingText);
  }
  const QColor titleColor = isEnabled() ? t.scheme.onSurface : withOpacity(t.scheme.onSurface, 0.38);
  const auto [title, subtitle] = textRects(width(), height());
  p.setFont(Theme::font(s.titleSize));
  p.setPen(titleColor);
  p.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, params_.title);
  if (!params_.subtitle.isEmpty()) {
    p.setFont(Theme::font(s.subtitleSize));
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(subtitle, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, params_.subtitle);
  }
  paintIndicator(&p, content);
}

KitExpansionTile::KitExpansionTile(const QString& title, QWidget* parent) : KitWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new KitListTile({title, {}, {}, KitListTile::Variant::Expansion, false, {}}, this);
  body_ = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  body_->hide();
  layout->addWidget(header_);
  layout->addWidget(body_);
  connect(header_, &QAbstractButton::toggled, this, [this](bool on) {
    body_->setVisible(on);
    Q_EMIT expansionChanged(on);
  });
  refreshEnvironment(true);
}

void KitExpansionTile::addChild(QWidget* child) { body_->layout()->addWidget(child); }
bool KitExpansionTile::isExpanded() const { return header_->isChecked(); }
void KitExpansionTile::setExpanded(bool expanded) { header_->setChecked(expanded); }

}  // namespace kivo::ui
