#include "features/chat/chat_pane_overlays.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "core/chat/chat_pane_layout.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "features/chat/day_rows.h"
#include "ui/kit/label.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

// ---- NewSinceBanner --------------------------------------------------------------

NewSinceBanner::NewSinceBanner(std::function<void()> onJump, std::function<void()> onMarkRead, QWidget* parent)
    : ui::KitControl(parent) {
  setObjectName(QStringLiteral("new-since-banner"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 2, 8, 2);
  row->setSpacing(8);
  text_ = new ui::Label({}, this);
  text_->setElideMode(Qt::ElideRight);
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  ui::KitButton::Params button;
  button.variant = ui::KitButton::Variant::Text;
  button.labelKey = QStringLiteral("chat.markAsRead");
  markRead_ = new ui::KitButton(button, this);
  markRead_->setObjectName(QStringLiteral("new-since-read"));
  row->addWidget(text_, 1);
  row->addWidget(markRead_);
  if (onJump) connect(this, &QAbstractButton::clicked, this, [onJump] { onJump(); });
  if (onMarkRead) connect(markRead_, &QAbstractButton::clicked, this, [onMarkRead] { onMarkRead(); });
}

void NewSinceBanner::setContent(int count, const QString& time) {
  const QString text = Translations::current()(
      QStringLiteral("chat.newSince"), QCborMap{{QStringLiteral("count"), count}, {QStringLiteral("time"), time}});
  text_->setText(text);
  const ui::Theme& t = theme();
  text_->setTextStyle(t.text.labelLarge, t.scheme.primary);
  setAccessibleName(text);
}

QSize NewSinceBanner::sizeHint() const {
  const QSize inner = layout()->sizeHint();
  return {inner.width(), std::max(36, inner.height())};
}

void NewSinceBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor tint = theme().scheme.primary;
  tint.setAlphaF(hovered_ ? 0.14 : 0.09);
  p.fillRect(rect(), tint);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

// ---- Jump controls -----------------------------------------------------------------

MentionJumpPill::MentionJumpPill(QWidget* parent) : ui::KitControl(parent) {
  setObjectName(QStringLiteral("chat-jump-mention"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setToolTip(i18n::text(QStringLiteral("chat.nextMention")));
  setAccessibleName(toolTip());
}

void MentionJumpPill::setCount(int count) {
  count_ = count;
  updateGeometry();
  update();
}

QString MentionJumpPill::countText() const { return chat::countBadge(count_); }

QSize MentionJumpPill::sizeHint() const {
  const QFontMetrics metrics(ui::Theme::font(theme().text.labelLarge));
  return {12 + 16 + 4 + metrics.horizontalAdvance(countText()) + 12, std::max(32, metrics.height() + 12)};
}

void MentionJumpPill::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(hovered_ ? t.scheme.primary.darker(110) : t.scheme.primary);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  // The at sign in the app's typeface, as the mention icon draws it.
  QFont at = ui::Theme::font(16, 600);
  p.setFont(at);
  p.setPen(t.scheme.onPrimary);
  p.drawText(QRectF(12, 0, 16, height()), Qt::AlignCenter, QStringLiteral("@"));
  p.setFont(ui::Theme::font(t.text.labelLarge));
  p.drawText(QRectF(12 + 16 + 4, 0, width() - 12 - 16 - 4 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
             countText());
  if (hasFocus()) paintFocusRing(&p, box, box.height() / 2);
}

LatestJumpButton::LatestJumpButton(QWidget* parent) : ui::KitControl(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void LatestJumpButton::setCount(int count) {
  count_ = count;
  update();
}

QString LatestJumpButton::badgeText() const { return count_ > 0 ? chat::countBadge(count_) : QString(); }

void LatestJumpButton::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(4, 6, 36, 36);
  // A soft shadow under the raised disc.
  QColor shadow = t.scheme.shadow;
  shadow.setAlphaF(0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(circle.translated(0, 1.5).adjusted(-0.5, -0.5, 0.5, 0.5));
  p.setBrush(hovered_ ? t.scheme.surfaceContainerHigh : t.scheme.surfaceContainerLowest);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawEllipse(circle);
  ui::icons::paint(&p, circle, QStringLiteral("arrow_downward"), 20, t.scheme.onSurface);
  const QString badge = badgeText();
  if (!badge.isEmpty()) {
    const QFont font = ui::Theme::font(11, 600);
    const int w = std::max(18, QFontMetrics(font).horizontalAdvance(badge) + 8);
    const QRectF pill(width() - w, 0, w, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(t.scheme.primary);
    p.drawRoundedRect(pill, 9, 9);
    p.setFont(font);
    p.setPen(t.scheme.onPrimary);
    p.drawText(pill, Qt::AlignCenter, badge);
  }
  if (hasFocus()) paintFocusRing(&p, circle, 18);
}

// ---- FloatingDayLabel ----------------------------------------------------------------

FloatingDayLabel::FloatingDayLabel(QWidget* parent) : ui::KitWidget(parent) {
  setObjectName(QStringLiteral("chat-floating-day"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  pill_ = new DayPill(QString(), true, this);
  pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
  effect_ = new QGraphicsOpacityEffect(this);
  effect_->setOpacity(0);
  setGraphicsEffect(effect_);
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(kFadeMs);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { effect_->setOpacity(v.toReal()); });
  hide();
}

qreal FloatingDayLabel::opacity() const { return effect_->opacity(); }

QSize FloatingDayLabel::sizeHint() const { return pill_->sizeHint(); }

void FloatingDayLabel::setState(const QString& text, bool shown) {
  if (text.isEmpty()) {
    fade_->stop();
    effect_->setOpacity(0);
    shown_ = false;
    hide();
    return;
  }
  if (pill_->label() != text) pill_->setLabel(text);
  pill_->resize(pill_->sizeHint());
  resize(pill_->sizeHint());
  show();
  if (shown == shown_ && fade_->state() != QAbstractAnimation::Running) {
    effect_->setOpacity(shown ? 1 : 0);
    return;
  }
  if (shown == shown_) return;
  shown_ = shown;
  fade_->stop();
  if (reducedMotion()) {
    effect_->setOpacity(shown ? 1 : 0);
    return;
  }
  fade_->setStartValue(effect_->opacity());
  fade_->setEndValue(shown ? 1.0 : 0.0);
  fade_->start();
}

// ---- DropOverlay ---------------------------------------------------------------------

DropOverlay::DropOverlay(QString textKey, QWidget* parent) : ui::KitWidget(parent), textKey_(std::move(textKey)) {
  setObjectName(QStringLiteral("chat-drop-overlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DropOverlay::text() const { return i18n::text(textKey_); }

void DropOverlay::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.08);
  p.fillRect(rect(), tint);
  const QFont font = ui::Theme::font(t.text.titleMedium);
  p.setFont(font);
  const QString label = text();
  const QFontMetrics metrics(font);
  const int textWidth = std::min(metrics.horizontalAdvance(label), std::max(40, width() - 64));
  const QRectF frame = QRectF(0, 0, textWidth + 40, metrics.height() + 28).translated(
      (width() - textWidth - 40) / 2.0, (height() - metrics.height() - 28) / 2.0);
  p.setBrush(t.scheme.surface);
  QPen pen(t.scheme.primary, 1.5, Qt::DashLine);
  p.setPen(pen);
  p.drawRoundedRect(frame, 10, 10);
  p.setPen(t.scheme.primary);
  p.drawText(frame, Qt::AlignCenter, metrics.elidedText(label, Qt::ElideRight, textWidth));
}

}  // namespace kivo::features
