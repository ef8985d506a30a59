#include "ui/shell/mobile_shell_more.h"

#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/popover_list.h"
#include "ui/media/avatar.h"
#include "ui/shell/shell_buttons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivo::ui {

namespace mobile_shell_more_detail {

const QString kAppPrefix = QStringLiteral("more-app-");

KivoOption row(const QString& key, const QString& labelKey, const QString& icon, bool enabled, const QString& meta = {}) {
  KivoOption o;
  o.value = key;
  o.key = key;
  o.label = i18n::text(labelKey);
  o.meta = meta;
  o.leading = KivoVisual::glyph(icon);
  o.disabled = !enabled;
  return o;
}

// The sheet's holder: it covers the navigator's area (the light barrier
// shows through it), places the card at the bottom right, clear of the tab
// bar, and closes the sheet on a press beside the card.
class SheetHolder : public QWidget {
 public:
  static constexpr int kMargin = 8;
  static constexpr int kAboveBottom = 62;
  static constexpr int kMaxWidth = 340;
  explicit SheetHolder(MobileShellMore* card) : card_(card) {
    setObjectName(QStringLiteral("mobile-more-sheet"));
    card_->setParent(this);
  }
  MobileShellMore* card() const { return card_; }
  QSize sizeHint() const override { return {QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = std::min(kMaxWidth, width() - 2 * kMargin);
    const int h = std::min(card_->sizeHint().height(), height() - kAboveBottom - kMargin);
    card_->setGeometry(width() - kMargin - w, height() - kAboveBottom - h, w, std::max(0, h));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!card_->geometry().contains(event->position().toPoint()))
      if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  }

 private:
  MobileShellMore* card_;
};

std::function<void()> closingFirst(QPointer<QWidget> sheet, std::function<void()> action) {
  if (!action) return {};
  return [sheet, action] {
    if (sheet)
      if (Navigator* nav = Navigator::of(sheet))
        if (Route* route = Navigator::routeOf(sheet)) nav->removeRoute(route);
    action();
  };
}

}  // namespace mobile_shell_more_detail

using namespace mobile_shell_more_detail;

MobileShellMore::MobileShellMore(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("mobile-more-menu"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* account = new QWidget(this);
  account->setObjectName(QStringLiteral("more-account"));
  auto* accountRow = new QHBoxLayout(account);
  accountRow->setContentsMargins(14, 12, 14, 10);
  accountRow->setSpacing(12);
  AvatarLook avatar;
  avatar.size = 36;
  avatar_ = new KivoAvatar(avatar, account);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  name_ = new Label({}, account);
  name_->setElideMode(Qt::ElideRight);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  email_ = new Label({}, account);
  email_->setElideMode(Qt::ElideRight);
  email_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name_);
  texts->addWidget(email_);
  accountRow->addWidget(avatar_, 0, Qt::AlignVCenter);
  accountRow->addLayout(texts, 1);
  column->addWidget(account);
  KivoPopoverList::Params list;
  QPointer<MobileShellMore> self(this);
  list.onPick = [self](const KivoOption& picked) {
    if (self) self->run(picked.key);
  };
  list_ = new KivoPopoverList(list, this);
  list_->setObjectName(QStringLiteral("more-list"));
  column->addWidget(list_, 1);
  setParams(std::move(params));
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { rebuild(); });
}

void MobileShellMore::setParams(Params params) {
  params_ = std::move(params);
  session_ = params_.session;
  rebuild();
}

void MobileShellMore::rebuild() {
  const QCborMap user = session_ ? session_->user() : QCborMap();
  const QString name = JsonValues::text(user, QStringLiteral("name"));
  const QString email = JsonValues::text(user, QStringLiteral("email"));
  AvatarLook avatar = avatar_->params();
  if (avatar.name != name || avatar.avatarUrl != JsonValues::text(user, QStringLiteral("avatar_url"))) {
    avatar.name = name;
    avatar.avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
    avatar_->setParams(avatar);
  }
  name_->setText(name);
  email_->setText(email);
  email_->setVisible(!email.isEmpty());

  const ShellActions& a = params_.actions;
  QList<KivoOption> rows{
      row(QStringLiteral("more-profile"), QStringLiteral("shell.profile"), QStringLiteral("person_outline"), bool(a.profile)),
      row(QStringLiteral("more-customize"), QStringLiteral("sidebar.customize"), QStringLiteral("tune"), bool(a.customize)),
      row(QStringLiteral("more-manage-accounts"), QStringLiteral("identity.manageAccounts"),
          QStringLiteral("manage_accounts"), bool(a.manageAccounts)),
      row(QStringLiteral("more-sign-out"), QStringLiteral("identity.signOut"), QStringLiteral("logout"), bool(a.signOut)),
      row(QStringLiteral("more-activity"), QStringLiteral("shell.notifications"), QStringLiteral("notifications_none"),
          bool(a.activity), shell_badge::text(params_.activityCount)),
      row(QStringLiteral("more-workspace"), QStringLiteral("tabs.workspace"), app_hub::defaultAppIcon(), bool(a.workspace)),
  };
  const QCborMap me = session_ ? session_->me() : QCborMap();
  for (const WorkspaceApp& app : workspace_apps::all()) {
    if (!app.allowed(me)) continue;
    rows.append(row(kAppPrefix + app.id, app.titleKey(), app.icon(), bool(a.openApp)));
  }
  // Unchanged rows keep the list as it is (no reset, no flicker).
  const KivoOptionList& shown = list_->params().items;
  bool same = shown.size() == rows.size();
  for (int i = 0; same && i < rows.size(); ++i) {
    const KivoOption& o = shown[i];
    same = o.key == rows[i].key && o.label == rows[i].label && o.meta == rows[i].meta && o.disabled == rows[i].disabled;
  }
  if (same) return;
  KivoPopoverList::Params p = list_->params();
  p.items = rows;
  list_->setParams(p);
  updateGeometry();
}

QStringList MobileShellMore::rowKeys() const {
  QStringList keys;
  const KivoOptionList& items = list_->params().items;
  for (int i = 0; i < items.size(); ++i) keys.append(items[i].key);
  return keys;
}

bool MobileShellMore::activate(const QString& key) {
  const int index = list_->indexOfKey(key);
  if (index < 0 || list_->params().items[index].disabled) return false;
  run(key);
  return true;
}

void MobileShellMore::run(const QString& key) {
  const ShellActions a = params_.actions;  // a copy: the action may rebuild or close this view
  std::function<void()> action;
  if (key == QLatin1String("more-profile")) action = a.profile;
  else if (key == QLatin1String("more-customize")) action = a.customize;
  else if (key == QLatin1String("more-manage-accounts")) action = a.manageAccounts;
  else if (key == QLatin1String("more-sign-out")) action = a.signOut;
  else if (key == QLatin1String("more-activity")) action = a.activity;
  else if (key == QLatin1String("more-workspace")) action = a.workspace;
  else if (key.startsWith(kAppPrefix) && a.openApp) action = [open = a.openApp, id = key.mid(kAppPrefix.size())] { open(id); };
  if (action) action();
}

QSize MobileShellMore::sizeHint() const {
  return {300, 12 + std::max(36, name_->sizeHint().height() + 1 + (email_->isVisible() ? email_->sizeHint().height() : 0)) +
                   10 + list_->contentHeight()};
}

void MobileShellMore::environmentChanged() {
  const Theme& t = theme();
  name_->setFont(Theme::font(14, 600));
  name_->setTextColor(t.scheme.onSurface);
  email_->setFont(Theme::font(12));
  email_->setTextColor(t.scheme.onSurfaceVariant);
  updateGeometry();
  update();
}

void MobileShellMore::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  QPainterPath frame;
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(frame, t.scheme.surface);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawPath(frame);
}

QCoro::Task<> showMobileShellMore(QWidget* context, MobileShellMore::Params params) {
  Navigator* nav = Navigator::of(context);
  if (!nav) co_return;
  auto* card = new MobileShellMore({});
  auto* holder = new SheetHolder(card);
  const QPointer<QWidget> sheet(holder);
  ShellActions& a = params.actions;
  a.profile = closingFirst(sheet, a.profile);
  a.customize = closingFirst(sheet, a.customize);
  a.manageAccounts = closingFirst(sheet, a.manageAccounts);
  a.signOut = closingFirst(sheet, a.signOut);
  a.activity = closingFirst(sheet, a.activity);
  a.workspace = closingFirst(sheet, a.workspace);
  if (auto open = a.openApp) {
    a.openApp = [sheet, open](const QString& id) { closingFirst(sheet, [open, id] { open(id); })(); };
  }
  card->setParams(std::move(params));
  auto* route = new Route(Route::Kind::Dialog, holder, QStringLiteral("mobile-more"));
  route->barrierColor = QColor::fromRgba(0x1F000000);
  co_await nav->pushForResult(route);
}

}  // namespace kivo::ui
