#include "ui/shell/workspace_welcome.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/shell/workspace_illustration.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace kivo::ui {

namespace workspace_welcome_detail {

constexpr int kRadius = 16;
constexpr int kAvatarCompact = 36;
constexpr int kAvatarWide = 34;
// Room around the avatar inside its button for the hover and focus ring.
constexpr int kAvatarInset = 3;
constexpr int kIdentityGap = 10;

// The avatar as a round button: a hover tint and the kit's focus ring
// around the avatar, which itself takes no input.
class AvatarButton : public KitControl {
 public:
  explicit AvatarButton(QWidget* parent) : KitControl(parent) {
    setObjectName(QStringLiteral("workspace-welcome-avatar"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    if (isEnabled() && (hovered_ || isDown())) {
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(theme().scheme.onSurface, isDown() ? 0.12 : 0.07));
      p.drawEllipse(r);
    }
    paintFocusRing(&p, r, radius);
  }
};

}  // namespace workspace_welcome_detail

using namespace workspace_welcome_detail;

// Where each part stands for one width.
struct WorkspaceWelcome::Placement {
  bool compact = false;
  bool stacked = false;
  QRect greeting, hint, illustration, button, name, email;
  int height = 0;
};

bool WorkspaceWelcome::stackedAt(int width, double textScale) {
  return width < kStackedWidth || 14 * textScale > 19;
}

QSize WorkspaceWelcome::illustrationBox(bool compact, bool stacked) {
  if (!compact) return {340, 194};
  return stacked ? QSize(190, 116) : QSize(130, 104);
}

WorkspaceWelcome::WorkspaceWelcome(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("workspace-welcome"));
  // As tall as its content at its width, never taller.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  greeting_ = new Label({}, this);
  greeting_->setObjectName(QStringLiteral("workspace-welcome-greeting"));
  greeting_->setWordWrap(true);
  hint_ = new Label({}, this);
  hint_->setObjectName(QStringLiteral("workspace-welcome-hint"));
  hint_->setWordWrap(true);
  name_ = new Label({}, this);
  name_->setObjectName(QStringLiteral("workspace-welcome-name"));
  name_->setElideMode(Qt::ElideRight);
  email_ = new Label({}, this);
  email_->setObjectName(QStringLiteral("workspace-welcome-email"));
  email_->setElideMode(Qt::ElideRight);
  avatarButton_ = new AvatarButton(this);
  AvatarLook avatar;
  avatar.size = kAvatarWide;
  avatar_ = new KivoAvatar(avatar, avatarButton_);
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  illustration_ = new WorkspaceIllustration(false, this);
  connect(avatarButton_, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onSwitchWorkspace) fn(avatarButton_);
  });
  TranslationsScope::watch(this, [this] { retranslate(); });
  fill();
  refreshEnvironment(true);
}

void WorkspaceWelcome::setParams(Params params) {
  params_ = std::move(params);
  fill();
  applyPlacement();
}

void WorkspaceWelcome::fill() {
  AvatarLook avatar = avatar_->params();
  if (avatar.name != params_.name || avatar.avatarUrl != params_.avatarUrl) {
    avatar.name = params_.name;
    avatar.avatarUrl = params_.avatarUrl;
    avatar_->setParams(avatar);
  }
  name_->setText(params_.name);
  email_->setText(params_.email);
  avatarButton_->setEnabled(bool(params_.onSwitchWorkspace));
  updateGeometry();
}

void WorkspaceWelcome::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  greeting_->setText(t(QStringLiteral("home.welcome")));
  hint_->setText(t(QStringLiteral("home.welcomeHint")));
  const QString switchText = t(QStringLiteral("home.switchWorkspace"));
  avatarButton_->setToolTip(switchText);
  avatarButton_->setAccessibleName(switchText);
  updateGeometry();
  applyPlacement();
}

WorkspaceWelcome::Placement WorkspaceWelcome::place(int width) const {
  Placement at;
  at.compact = compactAt(width);
  at.stacked = stackedAt(width, textScale());
  const int padX = at.compact ? 16 : 24;
  const int padY = at.compact ? 16 : 20;
  const int inner = std::max(0, width - 2 * padX);
  QSize box = illustrationBox(at.compact, at.stacked);
  if (box.width() > inner) box = box.scaled(inner, box.height(), Qt::KeepAspectRatio);

  // The identity row: the avatar button, then the name over the e-mail.
  const int avatarSide = at.compact ? kAvatarCompact : kAvatarWide;
  const int buttonSide = avatarSide + 2 * kAvatarInset;
  const bool hasEmail = !params_.email.isEmpty();
  const int nameHeight = name_->sizeHint().height();
  const int emailHeight = hasEmail ? email_->sizeHint().height() : 0;
  const int textsHeight = nameHeight + (hasEmail ? 2 + emailHeight : 0);
  const int identityHeight = std::max(buttonSide, textsHeight);
  auto placeIdentity = [&](int x, int y, int w) {
    at.button = QRect(x, y + (identityHeight - buttonSide) / 2, buttonSide, buttonSide);
    const int textX = x + buttonSide + kIdentityGap;
    const int textW = std::max(0, x + w - textX);
    const int textY = y + (identityHeight - textsHeight) / 2;
    at.name = QRect(textX, textY, textW, nameHeight);
    if (hasEmail) at.email = QRect(textX, textY + nameHeight + 2, textW, emailHeight);
  };

  if (at.stacked) {
    int y = padY;
    at.illustration = QRect(width - padX - box.width(), y, box.width(), box.height());
    y += box.height() + 12;
    const int greetingHeight = greeting_->heightForWidth(inner);
    at.greeting = QRect(padX, y, inner, greetingHeight);
    y += greetingHeight + 14;
    placeIdentity(padX, y, inner);
    at.height = y + identityHeight + padY;
  } else if (at.compact) {
    const int textW = std::max(0, inner - box.width() - 16);
    const int greetingHeight = greeting_->heightForWidth(textW);
    const int rowHeight = std::max(greetingHeight, box.height());
    at.greeting = QRect(padX, padY + (rowHeight - greetingHeight) / 2, textW, greetingHeight);
    at.illustration = QRect(width - padX - box.width(), padY + (rowHeight - box.height()) / 2, box.width(),
                            box.height());
    const int y = padY + rowHeight + 12;
    placeIdentity(padX, y, inner);
    at.height = y + identityHeight + padY;
  } else {
    const int textW = std::max(0, inner - box.width() - 24);
    const int greetingHeight = greeting_->heightForWidth(textW);
    const int hintHeight = hint_->heightForWidth(textW);
    const int columnHeight = greetingHeight + 8 + hintHeight + 16 + identityHeight;
    const int rowHeight = std::max(columnHeight, box.height());
    int y = padY + (rowHeight - columnHeight) / 2;
    at.greeting = QRect(padX, y, textW, greetingHeight);
    y += greetingHeight + 8;
    at.hint = QRect(padX, y, textW, hintHeight);
    y += hintHeight + 16;
    placeIdentity(padX, y, textW);
    at.illustration = QRect(width - padX - box.width(), padY + (rowHeight - box.height()) / 2, box.width(),
                            box.height());
    at.height = rowHeight + 2 * padY;
  }
  return at;
}

void WorkspaceWelcome::applyPlacement() {
  const bool wasCompact = compact_;
  const bool wasStacked = stacked_;
  const Placement at = place(width());
  compact_ = at.compact;
  stacked_ = at.stacked;
  if (compact_ != wasCompact) {
    // The type and the avatar follow the arrangement.
    environmentChanged();
    return;
  }
  greeting_->setGeometry(at.greeting);
  hint_->setVisible(!at.hint.isEmpty());
  if (!at.hint.isEmpty()) hint_->setGeometry(at.hint);
  illustration_->setGeometry(at.illustration);
  avatarButton_->setGeometry(at.button);
  avatar_->setGeometry(kAvatarInset, kAvatarInset, at.button.width() - 2 * kAvatarInset,
                       at.button.height() - 2 * kAvatarInset);
  name_->setGeometry(at.name);
  email_->setVisible(!params_.email.isEmpty());
  if (!params_.email.isEmpty()) email_->setGeometry(at.email);
  if (stacked_ != wasStacked || at.height != height()) updateGeometry();
}

int WorkspaceWelcome::heightForWidth(int width) const { return place(width).height; }

QSize WorkspaceWelcome::sizeHint() const {
  const int width = testAttribute(Qt::WA_Resized) ? this->width() : 720;
  return {width, heightForWidth(width)};
}

QSize WorkspaceWelcome::minimumSizeHint() const { return {0, 0}; }

void WorkspaceWelcome::environmentChanged() {
  const Theme& t = theme();
  compact_ = compactAt(width());
  greeting_->setFont(Theme::font(compact_ ? 20 : 24, 600));
  greeting_->setTextColor(t.scheme.onSurface);
  hint_->setFont(Theme::font(13));
  hint_->setTextColor(t.scheme.onSurfaceVariant);
  name_->setFont(Theme::font(14, 600));
  name_->setTextColor(t.scheme.onSurface);
  email_->setFont(Theme::font(12));
  email_->setTextColor(t.scheme.onSurfaceVariant);
  const qreal avatarSize = compact_ ? kAvatarCompact : kAvatarWide;
  if (avatar_->params().size != avatarSize) {
    AvatarLook avatar = avatar_->params();
    avatar.size = avatarSize;
    avatar_->setParams(avatar);
  }
  illustration_->setDark(t.isDark());
  updateGeometry();
  applyPlacement();
  update();
}

void WorkspaceWelcome::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  applyPlacement();
}

void WorkspaceWelcome::paintEvent(QPaintEvent*) {
  const bool dark = theme().isDark();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(rect().topLeft(), rect().bottomRight());
  fill.setColorAt(0, dark ? QColor(0x39, 0x2A, 0x2B) : QColor(0xFF, 0xEF, 0xEB));
  fill.setColorAt(1, dark ? QColor(0x25, 0x25, 0x29) : QColor(0xFF, 0xF9, 0xF4));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

}  // namespace kivo::ui
