#include "features/chat/composer_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/i18n/text.h"
#include "kivo/clock.h"
#include "ui/kit/label.h"
#include "ui/kit/tokens.h"
#include "ui/media/file_icon.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

int composerControlSize(double textScale) {
  return std::max(36, int(std::ceil(13.0 * textScale * 1.5 + 14.0)));
}

// ---- ComposerControl ----------------------------------------------------------

ComposerControl::ComposerControl(Params params, QWidget* parent) : ui::KitControl(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setParams(params);
  setSide(side_);
}

void ComposerControl::setParams(const Params& params) {
  const bool newIcon = !chatIcon_ || params.content != params_.content;
  params_ = params;
  if (newIcon) {
    delete chatIcon_;
    chatIcon_ = nullptr;
    if (params_.content == Content::mention) chatIcon_ = new ui::KivoMentionIcon({}, this);
    if (params_.content == Content::sticker) chatIcon_ = new ui::KivoStickerIcon({}, this);
    if (chatIcon_) {
      chatIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
      chatIcon_->show();
    }
  }
  const QString tip = params_.tooltipKey.isEmpty() ? QString() : i18n::text(params_.tooltipKey);
  setToolTip(tip);
  setAccessibleName(tip.isEmpty() ? params_.text : tip);
  setCheckable(params_.content == Content::text);
  setChecked(params_.selected);
  tintIcon();
  resizeEvent(nullptr);
  update();
}

void ComposerControl::tintIcon() {
  if (!chatIcon_) return;
  QColor colour = theme().scheme.onSurfaceVariant;
  // Dimmed as the glyphs are while disabled.
  if (!isEnabled()) colour.setAlphaF(0.38);
  ui::ChatIconParams look = chatIcon_->params();
  if (look.color == colour) return;
  look.color = colour;
  chatIcon_->setParams(look);
}

void ComposerControl::changeEvent(QEvent* event) {
  ui::KitControl::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) tintIcon();
}

void ComposerControl::setSide(int side) {
  side_ = side;
  setFixedSize(side, side);
}

QSize ComposerControl::sizeHint() const { return {side_, side_}; }

void ComposerControl::resizeEvent(QResizeEvent*) {
  if (!chatIcon_) return;
  const QSize icon = chatIcon_->sizeHint();
  chatIcon_->setGeometry(QRect(QPoint((width() - icon.width()) / 2, (height() - icon.height()) / 2), icon));
}

void ComposerControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Theme& t = theme();
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (!isEnabled()) p.setOpacity(0.38);
  if (params_.selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.scheme.primaryContainer);
    p.drawRoundedRect(box, 8, 8);
  } else if (hovered_ && isEnabled()) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.tokensOrDefault().subtleFill);
    p.drawRoundedRect(box, 8, 8);
  }
  switch (params_.content) {
    case Content::glyph:
      ui::icons::paint(&p, box, params_.icon, 20, t.scheme.onSurfaceVariant);
      break;
    case Content::text: {
      p.setFont(ui::Theme::font(13, 600));
      p.setPen(params_.selected ? t.scheme.primary : t.scheme.onSurfaceVariant);
      p.drawText(box, Qt::AlignCenter, params_.text);
      break;
    }
    case Content::mention:
    case Content::sticker:
      break;  // the icon child draws itself
  }
  if (hasFocus()) paintFocusRing(&p, box, 8);
}

// ---- ComposerSendButton -------------------------------------------------------

ComposerSendButton::ComposerSendButton(Clock* clock, QWidget* parent)
    : ui::KitControl(parent), hold_((clock ? clock : Clock::instance())->createTimer(this)),
      spin_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("composer-send"));
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  hold_->setSingleShot(true);
  connect(hold_, &Timer::timeout, this, [this] {
    if (!isDown() || !onLongPress) return;
    if (onLongPress()) {
      longPressed_ = true;
      setDown(false);
    }
  });
  spin_->setStartValue(0.0);
  spin_->setEndValue(360.0);
  spin_->setDuration(900);
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  setSide(side_);
}

ComposerSendButton::~ComposerSendButton() { spin_->stop(); }

void ComposerSendButton::setParams(const Params& params) {
  params_ = params;
  setToolTip(params_.tooltip);
  setAccessibleName(params_.tooltip);
  updateSpinner();
  update();
}

void ComposerSendButton::setSide(int side) {
  side_ = side;
  setFixedSize(side, side);
}

QSize ComposerSendButton::sizeHint() const { return {side_, side_}; }

void ComposerSendButton::updateSpinner() {
  const bool run = params_.spinning && isVisible();
  if (run && spin_->state() != QAbstractAnimation::Running) spin_->start();
  if (!run && spin_->state() == QAbstractAnimation::Running) spin_->stop();
}

void ComposerSendButton::changeEvent(QEvent* event) {
  ui::KitControl::changeEvent(event);
  update();
}

void ComposerSendButton::mousePressEvent(QMouseEvent* event) {
  longPressed_ = false;
  ui::KitControl::mousePressEvent(event);
  if (isDown() && onLongPress) hold_->start(kLongPress);
}

void ComposerSendButton::mouseReleaseEvent(QMouseEvent* event) {
  hold_->stop();
  if (longPressed_) {
    // The long press ran instead of a send.
    longPressed_ = false;
    setDown(false);
    event->accept();
    return;
  }
  ui::KitControl::mouseReleaseEvent(event);
}

void ComposerSendButton::paintEvent(QPaintEvent*) {
  updateSpinner();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Theme& t = theme();
  const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (!isEnabled()) p.setOpacity(0.38);
  QColor fill = t.scheme.primary;
  if (isDown()) fill = fill.darker(115);
  else if (hovered_ && isEnabled()) fill = fill.lighter(110);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(circle);
  const QRectF content(circle.center().x() - 9, circle.center().y() - 9, 18, 18);
  if (params_.spinning) {
    QPen pen(t.scheme.onPrimary, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const int start = int(spin_->currentValue().toDouble() * 16);
    p.drawArc(content.adjusted(1, 1, -1, -1), -start, 270 * 16);
  } else {
    ui::icons::paint(&p, content, params_.editing ? QStringLiteral("check") : QStringLiteral("send"), 18,
                     t.scheme.onPrimary);
  }
}

// ---- ComposerBox --------------------------------------------------------------

ComposerBox::ComposerBox(QWidget* parent) : ui::KitWidget(parent) {
  setObjectName(QStringLiteral("desktop-composer"));
  refreshEnvironment(true);
}

void ComposerBox::setFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  update();
}

QColor ComposerBox::borderColour() const { return focused_ ? theme().scheme.primary : theme().scheme.outlineVariant; }

void ComposerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(borderColour(), focused_ ? 1.5 : 1));
  p.setBrush(theme().scheme.surface);
  p.drawRoundedRect(box, 12, 12);
}

// ---- ComposerChip -------------------------------------------------------------

ComposerChip::ComposerChip(const QString& deleteName, QWidget* parent) : ui::KitWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 2, 4, 2);
  row->setSpacing(4);
  label_ = new ui::Label({}, this);
  ui::KitIconButton::Params p;
  p.icon = QStringLiteral("close");
  p.iconSize = 14;
  p.tooltipKey = QStringLiteral("common.close");
  delete_ = new ui::KitIconButton(p, this);
  delete_->setObjectName(deleteName);
  delete_->setFocusPolicy(Qt::NoFocus);
  row->addWidget(label_);
  row->addWidget(delete_);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void ComposerChip::setText(const QString& text) { label_->setText(text); }

void ComposerChip::environmentChanged() {
  label_->setTextStyle(theme().text.labelMedium, theme().scheme.onPrimaryContainer);
  update();
}

void ComposerChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(theme().scheme.outlineVariant, 1));
  p.setBrush(theme().scheme.primaryContainer);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

}  // namespace kivo::features
