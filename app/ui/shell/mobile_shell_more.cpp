#include "ui/shell/mobile_shell_more.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_menu.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui {

namespace mobile_shell_more_detail {

// Runs `close` first, then `action`; none for no action.
std::function<void()> closingFirst(std::function<void()> close, std::function<void()> action) {
  if (!action) return {};
  return [close, action] {
    if (close) close();
    action();
  };
}

// A setting row: icon, label, and a control at its end.
QWidget* settingRow(const QString& key, const QString& icon, const QString& labelKey, QWidget* control) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 2, 8, 2);
  layout->setSpacing(12);
  auto* glyph = new IconView(icon, 20, {}, row);
  layout->addWidget(glyph, 0, Qt::AlignVCenter);
  auto* label = new Label(i18n::text(labelKey), row);
  label->setFont(Theme::font(14));
  label->setElideMode(Qt::ElideRight);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(label, 1, Qt::AlignVCenter);
  layout->addWidget(control, 0, Qt::AlignVCenter);
  row->setMinimumHeight(48);
  return row;
}

// The card's holder: it covers the navigator's area (the light barrier
// shows through it), places the card at the bottom right, clear of the tab
// bar, and closes the card on a press beside it.
class SheetHolder : public QWidget {
 public:
  explicit SheetHolder(QWidget* card) : card_(card) {
    setObjectName(QStringLiteral("mobile-more-sheet"));
    card_->setParent(this);
  }
  QSize sizeHint() const override { return {QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2}; }

 protected:
  void resizeEvent(QResizeEvent*) override { card_->setGeometry(MobileShellMore::placementFor(size(), card_->sizeHint().height())); }
  void mousePressEvent(QMouseEvent* event) override {
    if (!card_->geometry().contains(event->position().toPoint()))
      if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  }

 private:
  QWidget* card_;
};

}  // namespace mobile_shell_more_detail

using namespace mobile_shell_more_detail;

QRect MobileShellMore::placementFor(const QSize& size, int cardHeight) {
  const int w = std::max(0, std::min(kWidth, size.width() - 2 * kMargin));
  const int h = std::max(0, std::min(cardHeight, size.height() - kAboveBottom - kMargin));
  return {size.width() - kMargin - w, size.height() - kAboveBottom - h, w, h};
}

MobileShellMore::MobileShellMore(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("mobile-more-menu"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  rows_ = new QWidget;
  rows_->setAutoFillBackground(false);
  new QVBoxLayout(rows_);
  scroll->setWidget(rows_);
  column->addWidget(scroll);
  setParams(std::move(params));
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { rebuild(); });
}

void MobileShellMore::setParams(Params params) {
  params_ = std::move(params);
  rebuild();
}

void MobileShellMore::rebuild() {
  auto* layout = static_cast<QVBoxLayout*>(rows_->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(0);
  const std::function<void()> close = params_.close;
  ShellActions a = params_.actions;
  for (std::function<void()>* fn : {&a.profile, &a.customize, &a.manageAccounts, &a.signOut, &a.activity, &a.workspace,
                                     &a.addAccount})
    *fn = closingFirst(close, *fn);
  if (const auto open = a.openApp) a.openApp = [close, open](const QString& id) { closingFirst(close, [open, id] { open(id); })(); };
  if (const auto chat = a.openChat) a.openChat = [close, chat](const QCborMap& c) { closingFirst(close, [chat, c] { chat(c); })(); };
  if (const auto target = a.openNotification)
    a.openNotification = [close, target](const NotificationTarget& t) { closingFirst(close, [target, t] { target(t); })(); };

  // Who is signed in, between the account and notification menus.
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("more-account"));
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(8, 4, 8, 4);
  topRow->setSpacing(8);
  account_ = new ShellAccountButton({params_.session, params_.auth, false, false, a}, top);
  topRow->addWidget(account_, 0, Qt::AlignVCenter);
  name_ = new Label(params_.session ? JsonValues::text(params_.session->user(), QStringLiteral("name")) : QString(), top);
  name_->setFont(Theme::font(14, 600));
  name_->setElideMode(Qt::ElideRight);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  topRow->addWidget(name_, 1, Qt::AlignVCenter);
  notifications_ = new ShellNotificationButton({params_.session, a.activity, a.openNotification, false, false}, top);
  topRow->addWidget(notifications_, 0, Qt::AlignVCenter);
  layout->addWidget(top);

  const auto plain = [layout](const char* key, const char* label, const char* icon, std::function<void()> fn) {
    auto* row = new MenuAction({i18n::text(QLatin1String(label)), QLatin1String(icon), std::move(fn), true});
    row->setObjectName(QLatin1String(key));
    layout->addWidget(row);
  };
  plain("more-profile", "shell.profile", "person_outline", a.profile);
  plain("more-customize", "sidebar.customize", "tune", a.customize);

  std::function<void(ThemeMode)> change;
  if (const auto onChange = params_.onThemeChange)
    change = [close, onChange](ThemeMode mode) {
      if (close) close();
      onChange(mode);
    };
  themeMenu_ = new ShellThemeMenu({params_.theme, change, false, false});
  layout->addWidget(settingRow(QStringLiteral("more-appearance"), shell_buttons::themeIcon(params_.theme),
                               QStringLiteral("home.appearance"), themeMenu_));
  ShellLanguageMenu::Params language;
  language.session = params_.session;
  language.dense = false;
  language.picker = true;
  language.onPicked = close;
  language_ = new ShellLanguageMenu(language);
  language_->setObjectName(QStringLiteral("mobile-more-language"));
  layout->addWidget(settingRow(QStringLiteral("more-language"), QStringLiteral("language"),
                               QStringLiteral("settings.language"), language_));

  plain("more-manage-accounts", "identity.manageAccounts", "manage_accounts", a.manageAccounts);
  plain("more-sign-out", "identity.signOut", "logout", a.signOut);
  std::function<void()> whatsNew;
  if (const auto open = a.openApp) whatsNew = [open] { open(QStringLiteral("whats-new")); };
  plain("more-whats-new", "apps.whats-new.title", "new_releases", whatsNew);
  plain("more-workspace", "tabs.workspace", "apps", a.workspace);
  updateGeometry();
}

QSize MobileShellMore::sizeHint() const {
  const QLayout* layout = rows_->layout();
  const int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth - 2) : layout->totalSizeHint().height();
  return {kWidth, h + 2};
}

QStringList MobileShellMore::rowKeys() const {
  QStringList keys;
  const QLayout* layout = rows_->layout();
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* w = layout->itemAt(i)->widget()) keys.append(w->objectName());
  return keys;
}

void MobileShellMore::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  QPainterPath frame;
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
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
  params.close = [sheet] {
    // A menu opened from the card goes with it.
    ShellMenu::dismissAll();
    if (sheet)
      if (Navigator* n = Navigator::of(sheet))
        if (Route* route = Navigator::routeOf(sheet)) n->removeRoute(route);
  };
  card->setParams(std::move(params));
  auto* route = new Route(Route::Kind::Dialog, holder, QStringLiteral("mobile-more"));
  route->barrierColor = QColor::fromRgba(0x1F000000);
  co_await nav->pushForResult(route);
}

}  // namespace kivo::ui
