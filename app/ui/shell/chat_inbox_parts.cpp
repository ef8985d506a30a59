#include "ui/shell/chat_inbox_parts.h"

#include "core/i18n/text.h"
#include "ui/kit/centered.h"
#include "ui/kit/label.h"
#include "ui/shell/shell_buttons.h"
#include "ui/theme/icons.h"
#include "ui/theme/product_mark.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivo::ui {

namespace chat_inbox_parts_detail {

QColor faded(QColor c, qreal alpha) {
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}

// A child that shows and never takes the pointer: presses reach the chip.
template <typename W>
W* passive(W* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

}  // namespace chat_inbox_parts_detail

using chat_inbox_parts_detail::faded;
using chat_inbox_parts_detail::passive;

// ---- Chip ------------------------------------------------------------------------------

ChatShortcutChip::ChatShortcutChip(Params params, QWidget* parent) : KitControl(parent), params_(std::move(params)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(6);
  icon_ = passive(new IconView(params_.icon, 15, params_.iconColor, this));
  label_ = passive(new Label(QString(), this));
  count_ = passive(new Label(QString(), this));
  count_->setAlignment(Qt::AlignCenter);
  badge_ = passive(new Label(QString(), this));
  badge_->setAlignment(Qt::AlignCenter);
  row->addWidget(icon_);
  row->addWidget(label_);
  row->addWidget(count_);
  row->addWidget(badge_);
  apply();
}

void ChatShortcutChip::setParams(const Params& params) {
  params_ = params;
  apply();
}

QWidget* ChatShortcutChip::countView() const {
  if (params_.count <= 0) return nullptr;
  return params_.loud ? static_cast<QWidget*>(badge_) : count_;
}

void ChatShortcutChip::apply() {
  const Theme& th = theme();
  setObjectName(QStringLiteral("chat-shortcut-") + params_.id);
  count_->setObjectName(QStringLiteral("shortcut-count-") + params_.id);
  badge_->setObjectName(QStringLiteral("shortcut-badge-") + params_.id);
  const QColor ink = params_.active ? th.scheme.primary : th.scheme.onSurface;
  icon_->setGlyph(params_.icon);
  icon_->setColor(params_.active ? ink : params_.iconColor);
  const QString label = i18n::text(params_.labelKey);
  label_->setText(label);
  label_->setFont(Theme::font(12.5, 500));
  label_->setTextColor(ink);
  const QString count = shell_badge::text(params_.count);
  count_->setVisible(!count.isEmpty() && !params_.loud);
  badge_->setVisible(!count.isEmpty() && params_.loud);
  count_->setText(count);
  badge_->setText(count);
  count_->setFont(Theme::font(11, 600));
  count_->setTextColor(th.scheme.onSurfaceVariant);
  badge_->setFont(Theme::font(11, 600));
  badge_->setTextColor(th.scheme.onError);
  for (Label* l : {count_, badge_}) l->setMinimumWidth(18);
  setAccessibleName(count.isEmpty() ? label : label + QStringLiteral(" (") + count + QLatin1Char(')'));
  setToolTip(label);
  updateGeometry();
  update();
}

QSize ChatShortcutChip::sizeHint() const {
  const QSize inner = layout() ? layout()->sizeHint() : QSize(60, 20);
  return {inner.width(), std::max(params_.height, inner.height())};
}

bool ChatShortcutChip::event(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) apply();
  return KitControl::event(e);
}

void ChatShortcutChip::paintEvent(QPaintEvent*) {
  const Theme& th = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = box.height() / 2;
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  QColor fill = params_.active ? faded(th.scheme.primary, 0.10) : th.scheme.surfaceContainerLow;
  if (hovered_ && !params_.active) fill = th.scheme.surfaceContainerHigh;
  p.fillPath(path, fill);
  p.setPen(QPen(params_.active ? faded(th.scheme.primary, 0.4) : th.scheme.outlineVariant, 1));
  p.drawPath(path);
  // The count's own shape under its label.
  if (QWidget* count = countView()) {
    const QRectF c = QRectF(count->geometry()).adjusted(-2, 3, 2, -3);
    QPainterPath pill;
    pill.addRoundedRect(c, c.height() / 2, c.height() / 2);
    p.fillPath(pill, params_.loud ? th.scheme.error : faded(th.scheme.onSurfaceVariant, 0.12));
  }
  if (hasFocus()) paintFocusRing(&p, box, radius);
}

// ---- Tip -------------------------------------------------------------------------------

ChatSettingsTip::ChatSettingsTip(std::function<void()> onDismiss, std::function<void()> onOpen, QWidget* parent)
    : KitWidget(parent) {
  setObjectName(QStringLiteral("chat-settings-tip"));
  // The text over its two buttons, so that it keeps the width of the inbox.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 8, 4);
  row->setSpacing(8);
  icon_ = new IconView(QStringLiteral("settings"), 18, {}, this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  text_ = new Label(i18n::text(QStringLiteral("chat.settings.tip")), this);
  text_->setWordWrap(true);
  column->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  buttons->addStretch(1);
  auto* dismiss = new KitButton({KitButton::Variant::Text, QStringLiteral("chat.settings.tipDismiss")}, this);
  dismiss->setObjectName(QStringLiteral("chat-settings-tip-dismiss"));
  auto* open = new KitButton({KitButton::Variant::Text, QStringLiteral("chat.settings.tipOpen")}, this);
  open->setObjectName(QStringLiteral("chat-settings-tip-open"));
  buttons->addWidget(dismiss);
  buttons->addWidget(open);
  column->addLayout(buttons);
  row->addLayout(column, 1);
  connect(dismiss, &QAbstractButton::clicked, this, [onDismiss] {
    if (onDismiss) onDismiss();
  });
  connect(open, &QAbstractButton::clicked, this, [onOpen] {
    if (onOpen) onOpen();
  });
  refreshEnvironment(true);
}

void ChatSettingsTip::environmentChanged() {
  const Theme& th = theme();
  icon_->setColor(th.scheme.primary);
  text_->setFont(Theme::font(12.5));
  text_->setTextColor(th.scheme.onSurface);
  update();
}

void ChatSettingsTip::paintEvent(QPaintEvent*) {
  const Theme& th = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, 8, 8);
  p.fillPath(path, faded(th.scheme.primary, 0.06));
  p.setPen(QPen(faded(th.scheme.primary, 0.3), 1));
  p.drawPath(path);
}

// ---- Welcome pane ----------------------------------------------------------------------

ChatWelcomePane::ChatWelcomePane(const QString& brand, std::function<void()> onNewConversation, QWidget* parent)
    : KitWidget(parent) {
  setObjectName(QStringLiteral("chat-welcome"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  auto* mark = new QLabel(content);
  mark->setObjectName(QStringLiteral("chat-welcome-icon"));
  const qreal dpr = devicePixelRatioF();
  QPixmap icon = productMarkPixmap(32, dpr);
  {
    // Corners rounded 8.
    QPixmap rounded(icon.size());
    rounded.setDevicePixelRatio(dpr);
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 32, 32), 8, 8);
    p.setClipPath(clip);
    p.drawPixmap(0, 0, icon);
    icon = rounded;
  }
  mark->setPixmap(icon);
  mark->setFixedSize(32, 32);
  column->addWidget(mark, 0, Qt::AlignHCenter);
  brand_ = new Label(brand.isEmpty() ? QStringLiteral("Kivo") : brand, content);
  brand_->setAlignment(Qt::AlignHCenter);
  column->addWidget(brand_);
  hint_ = new Label(i18n::text(QStringLiteral("home.selectConversation")), content);
  hint_->setWordWrap(true);
  hint_->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint_);
  auto* button = new KitButton({KitButton::Variant::Outlined, QStringLiteral("home.newConversation")}, content);
  button->setObjectName(QStringLiteral("chat-welcome-new"));
  connect(button, &QAbstractButton::clicked, this, [onNewConversation] {
    if (onNewConversation) onNewConversation();
  });
  column->addWidget(button, 0, Qt::AlignHCenter);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch(1);
  auto* centered = new KivoCentered({content, 360}, this);
  outer->addWidget(centered);
  outer->addStretch(1);
  refreshEnvironment(true);
}

void ChatWelcomePane::environmentChanged() {
  const Theme& th = theme();
  brand_->setFont(Theme::font(18, 700));
  brand_->setTextColor(th.scheme.onSurface);
  hint_->setFont(Theme::font(13.5));
  hint_->setTextColor(th.scheme.onSurfaceVariant);
}

// ---- Catch-up pane -----------------------------------------------------------------------

QString ChatCatchUpPane::titleKey(const QString& kind) {
  if (kind == QLatin1String("activity")) return QStringLiteral("chat.catchup.activity");
  if (kind == QLatin1String("threads")) return QStringLiteral("chat.catchup.threads");
  return QStringLiteral("chat.catchup.allUnreads");
}

ChatCatchUpPane::ChatCatchUpPane(const QString& kind, QWidget* view, QWidget* parent) : KitWidget(parent), kind_(kind) {
  setObjectName(QStringLiteral("chat-catchup-") + kind);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new QWidget(this);
  bar_->setFixedHeight(kBarHeight);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(16, 0, 16, 0);
  title_ = new Label(i18n::text(titleKey(kind)), bar_);
  title_->setObjectName(QStringLiteral("chat-catchup-title"));
  row->addWidget(title_);
  column->addWidget(bar_);
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("chat-catchup-divider"));
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  column->addWidget(line);
  if (view) {
    view->setParent(this);
    view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("chat-catchup-view") : view->objectName());
    column->addWidget(view, 1);
  }
  refreshEnvironment(true);
}

void ChatCatchUpPane::environmentChanged() {
  const Theme& th = theme();
  title_->setFont(Theme::font(15, 600));
  title_->setTextColor(th.scheme.onSurface);
  if (auto* line = findChild<QWidget*>(QStringLiteral("chat-catchup-divider"))) {
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, th.scheme.outlineVariant);
    line->setPalette(pal);
  }
}

}  // namespace kivo::ui
