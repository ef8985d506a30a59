#include "ui/shell/shell_buttons.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/session/session.h"
#include "ui/media/avatar.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kivo::ui {

namespace shell_badge {

QString text(qint64 count) {
  if (count <= 0) return {};
  return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void paint(QPainter* painter, const QRectF& icon, qint64 count, const Theme& theme, const QRectF& bounds) {
  const QString label = text(count);
  if (label.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Badges keep their size at any text scale: they sit over a fixed-size icon.
  QFont font = theme.font(10, 600);
  font.setPixelSize(10);
  const QFontMetricsF fm(font);
  const qreal h = 15;
  const qreal w = std::max(h, fm.horizontalAdvance(label) + 8);
  const qreal x = std::min(icon.right() - w / 2 + 2, bounds.right() - w - 1);
  const QRectF box(x, std::max(bounds.top() + 1, icon.top() - 4), w, h);
  painter->setPen(QPen(theme.scheme.surface, 1.5));
  painter->setBrush(theme.scheme.error);
  painter->drawRoundedRect(box, h / 2, h / 2);
  painter->setPen(theme.scheme.onError);
  painter->setFont(font);
  painter->drawText(box, Qt::AlignCenter, label);
  painter->restore();
}

}  // namespace shell_badge

// ---- ShellNotificationButton ----

ShellNotificationButton::ShellNotificationButton(Params params, QWidget* parent)
    : KitIconButton({QStringLiteral("notifications_none"), QStringLiteral("shell.notifications"), {}}, parent) {
  setObjectName(QStringLiteral("shell-activity"));
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onPressed) fn();
  });
  setParams(std::move(params));
}

void ShellNotificationButton::setParams(Params params) {
  const bool changed = params.count != params_.count;
  params_ = std::move(params);
  setEnabled(bool(params_.onPressed));
  if (changed) {
    updateAccessibleName();
    update();
  }
}

void ShellNotificationButton::updateAccessibleName() {
  const QString badge = shell_badge::text(params_.count);
  const QString name = i18n::text(QStringLiteral("shell.notifications"));
  setAccessibleName(badge.isEmpty() ? name : name + QStringLiteral(", ") + badge);
}

void ShellNotificationButton::paintEvent(QPaintEvent* event) {
  KitIconButton::paintEvent(event);
  const Theme& t = theme();
  QPainter p(this);
  const qreal s = t.iconSize;
  const QRectF icon(QPointF((width() - s) / 2, (height() - s) / 2), QSizeF(s, s));
  shell_badge::paint(&p, icon, params_.count, t, rect());
}

// ---- ShellAccountButton ----

namespace shell_buttons_detail {
KivoMenuButton::Params accountMenu(std::function<QList<KivoMenuButton::Item>()> items) {
  KivoMenuButton::Params menu;
  menu.icon = QStringLiteral("account_circle");
  menu.tooltipKey = QStringLiteral("shell.accountMenu");
  menu.items = std::move(items);
  return menu;
}
}  // namespace shell_buttons_detail

ShellAccountButton::ShellAccountButton(Params params, QWidget* parent)
    : KivoMenuButton(shell_buttons_detail::accountMenu([this] { return menuItems(); }), parent),
      pictures_(new SizedImageLoader(this)) {
  setObjectName(QStringLiteral("shell-account"));
  setParams(std::move(params));
}

void ShellAccountButton::setParams(Params params) {
  const bool repaint = params.session != session_.data();
  params_ = std::move(params);
  session_ = params_.session;
  if (repaint) update();
}

QString ShellAccountButton::userName() const {
  return session_ ? JsonValues::text(session_->user(), QStringLiteral("name")) : QString();
}

QList<KivoMenuButton::Item> ShellAccountButton::menuItems() const {
  QList<Item> items;
  if (session_) {
    const QCborMap user = session_->user();
    Item who;
    who.key = QStringLiteral("shell-account-user");
    who.label = JsonValues::text(user, QStringLiteral("name"));
    who.meta = JsonValues::text(user, QStringLiteral("email"));
    who.enabled = false;
    if (!who.label.isEmpty() || !who.meta.isEmpty()) items.append(who);
  }
  const auto add = [&items](const char* key, const char* label, const std::function<void()>& action) {
    Item item;
    item.key = QLatin1String(key);
    item.label = i18n::text(QLatin1String(label));
    item.enabled = bool(action);
    item.onSelected = action;
    items.append(item);
  };
  add("shell-account-profile", "shell.profile", params_.actions.profile);
  if (params_.actions.accounts) {
    // The switcher opens under this button once the menu has closed.
    QPointer<ShellAccountButton> self(const_cast<ShellAccountButton*>(this));
    const std::function<void(QWidget*)> accounts = params_.actions.accounts;
    add("shell-account-switch", "home.switchWorkspace", [self, accounts] {
      QMetaObject::invokeMethod(
          self.data(),
          [self, accounts] {
            if (self) accounts(self.data());
          },
          Qt::QueuedConnection);
    });
  }
  add("shell-account-customize", "sidebar.customize", params_.actions.customize);
  add("shell-account-manage", "identity.manageAccounts", params_.actions.manageAccounts);
  add("shell-account-sign-out", "identity.signOut", params_.actions.signOut);
  return items;
}

void ShellAccountButton::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (isEnabled() && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.06));
    p.drawEllipse(r);
  }
  paintFocusRing(&p, r, r.height() / 2);
  AvatarLook avatar;
  const QCborMap user = session_ ? session_->user() : QCborMap();
  avatar.name = JsonValues::text(user, QStringLiteral("name"));
  avatar.avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
  avatar.size = std::min(width(), height()) - 10;
  const QRectF box(QPointF((width() - avatar.size) / 2, (height() - avatar.size) / 2), QSizeF(avatar.size, avatar.size));
  paintAvatar(&p, box, avatar, t, pictures_);
}

}  // namespace kivo::ui
