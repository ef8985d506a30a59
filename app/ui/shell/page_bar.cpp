#include "ui/shell/page_bar.h"

#include "core/i18n/text.h"
#include "ui/kit/add_action.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/phone_actions.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace kivo::ui {

KivoBarBase::KivoBarBase(QWidget* parent) : KitWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Add actions in the toolbar take their bar form.
  toolbar_ = new KivoBarScope(this);
  toolbar_->setObjectName(QStringLiteral("page-bar-toolbar"));
  row_ = new QHBoxLayout(toolbar_);
  row_->setSpacing(4);
  column_->addWidget(toolbar_);
  divider_ = new KitDivider(0, 1.0, this);
  column_->addWidget(divider_);
  stash_ = new QWidget(this);
  stash_->hide();
  title_ = new Label({}, stash_);
  title_->setElideMode(Qt::ElideRight);
  title_->setObjectName(QStringLiteral("page-bar-title"));
  crumbs_ = new KivoBreadcrumbs({}, stash_);
  back_ = new KitIconButton({QStringLiteral("arrow_back"), QStringLiteral("common.back"), {}}, stash_);
  back_->setObjectName(QStringLiteral("page-bar-back"));
  connect(back_, &QAbstractButton::clicked, this, [this] { goBack(); });
  close_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("common.close"), {}}, stash_);
  close_->setObjectName(QStringLiteral("page-bar-close"));
  connect(close_, &QAbstractButton::clicked, this, [this] {
    // Honours the page's guard against leaving; closes the modal's own page.
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
}

KivoBarBase::~KivoBarBase() {
  for (const QPointer<QWidget>& w : std::as_const(watchedSources_))
    if (w) w->removeEventFilter(this);
  delete more_.data();
}

KivoBarBase::Setting KivoBarBase::setting() const {
  if (KivoModalScope::contains(this)) return Setting::Modal;
  const ShellTitleScope* shell = ShellTitleScope::maybeOf(this);
  if (shell && shell->controller()) return desktopShellLayout() ? Setting::WideShell : Setting::NarrowShell;
  return desktopLayout() ? Setting::WideOutside : Setting::NarrowOutside;
}

bool KivoBarBase::hasDivider() const { return plan_.under == Under::Divider; }

KivoMenuButton* KivoBarBase::moreMenu() const { return more_; }

void KivoBarBase::keepMoreMenu(KivoMenuButton* more) { more_ = more; }

QColor KivoBarBase::background() const { return theme().scheme.surface; }

QColor KivoBarBase::foreground() const { return theme().scheme.onSurface; }

bool KivoBarBase::routeHasPageBelow() const {
  const Route* route = Navigator::routeOf(this);
  if (!route || !route->navigator()) return false;
  return route->navigator()->routes().indexOf(const_cast<Route*>(route)) > 0;
}

void KivoBarBase::goBack() {
  if (backMode_ == Lead::BackToApp) {
    if (const AppNavigationScope* scope = AppNavigationScope::maybeOf(this))
      if (auto fn = scope->callbacks().backToApp) fn();
    return;
  }
  if (Navigator* nav = Navigator::of(this); nav && nav->canPop()) nav->maybePop();
}

ShellAction KivoBarBase::backAction() {
  QPointer<KivoBarBase> guard(this);
  return {ShellAction::Kind::Icon, i18n::text(QStringLiteral("common.back")), QStringLiteral("arrow_back"),
          std::nullopt, back_->objectName(), [guard] {
            if (guard) guard->goBack();
          }};
}

std::optional<ShellAction> KivoBarBase::actionOf(QWidget* widget) {
  QWidget* in = filter_wrap::inner(widget);
  if (!in || navigation::isFixedSpacer(in)) return std::nullopt;
  if (auto* add = qobject_cast<KivoAddAction*>(in)) return add->action();
  return filter_wrap::iconAction(in);
}

QList<ShellAction> KivoBarBase::shellActionsOf(const QList<QWidget*>& widgets) const {
  QList<ShellAction> out;
  for (QWidget* w : widgets)
    if (std::optional<ShellAction> a = actionOf(w)) out.append(*a);
  return out;
}

KivoBarBase::Plan KivoBarBase::pagePlan(Setting setting, const QString& title, const QList<QWidget*>& actions,
                                        QWidget* leading, const QList<KivoCrumb>& ancestors, bool tabRoot) {
  Plan p;
  p.titleText = title;
  p.ancestors = ancestors;
  const Lead wideBack = leading ? Lead::Caller
                                : (!tabRoot && ancestors.isEmpty() && routeHasPageBelow() ? Lead::BackPop : Lead::None);
  switch (setting) {
    case Setting::Modal:
      p.lead = leading ? Lead::Caller : Lead::None;
      p.actions = actions;
      p.close = true;
      p.under = Under::Divider;
      break;
    case Setting::WideShell: {
      ShellTitle shell{title, true, KivoBreadcrumb::forShell(this, ancestors), std::nullopt};
      p.title = Plan::Title::None;
      p.titleSpacing = kWideTitleSpacing;
      if (navigation::iconOnly(actions)) {
        // Nothing of its own is left: title, back and icons rise into the shell's bar.
        if (wideBack == Lead::Caller) shell.leading = actionOf(leading);
        else if (wideBack == Lead::BackPop) shell.leading = backAction();
        p.shellActions = shellActionsOf(actions);
        p.shellSources = actions;
        p.toolbarHeight = 0;
      } else {
        p.lead = wideBack;
        p.actions = actions;
        p.under = Under::Divider;
      }
      p.shellTitle = shell;
      break;
    }
    case Setting::NarrowShell: {
      navigation::PhoneActions sorted = navigation::phoneActions(actions);
      more_ = sorted.more;
      ShellTitle shell{title, false, {}, leading ? actionOf(leading) : std::nullopt};
      p.title = Plan::Title::None;
      p.shellTitle = shell;
      p.shellActions = shellActionsOf(sorted.iconLike);
      p.shellSources = sorted.iconLike;
      p.actions = sorted.other;
      p.toolbarHeight = sorted.other.isEmpty() ? 0 : kToolbarHeight;
      break;
    }
    case Setting::WideOutside:
      p.title = Plan::Title::Breadcrumbs;
      p.lead = wideBack;
      p.actions = actions;
      p.under = Under::Divider;
      p.titleSpacing = kWideTitleSpacing;
      break;
    case Setting::NarrowOutside: {
      navigation::PhoneActions sorted = navigation::phoneActions(actions);
      more_ = sorted.more;
      p.actions = sorted.iconLike;
      if (leading) p.lead = Lead::Caller;
      else if (!tabRoot && !routeHasPageBelow() && AppNavigationScope::maybeOf(this)) p.lead = Lead::BackToApp;
      p.impliedBack = !tabRoot;
      break;
    }
  }
  return p;
}

void KivoBarBase::adopt(const QList<QWidget*>& widgets) {
  for (QWidget* w : widgets) {
    if (!w) continue;
    w->hide();
    w->setParent(stash_);
  }
}

void KivoBarBase::replaceParams(const std::function<void()>& assign) {
  const QList<QWidget*> before = callerWidgets();
  assign();
  const QList<QWidget*> after = callerWidgets();
  // Controls left out are deleted; those passed again keep their state.
  for (QWidget* w : before)
    if (w && !after.contains(w)) delete w;
  adopt(after);
  rebuild();
}

QList<QWidget*> KivoBarBase::gather(const QList<QWidget*>& actions, std::initializer_list<QWidget*> singles) {
  QList<QWidget*> out;
  for (QWidget* a : actions)
    if (a) out.append(a);
  for (QWidget* w : singles)
    if (w) out.append(w);
  return out;
}

void KivoBarBase::rebuild() {
  if (rebuilding_) return;
  rebuilding_ = true;
  watchNavigator();
  // Everything goes back to the stash before it is placed again.
  while (QLayoutItem* item = row_->takeAt(0)) delete item;
  loans_.restoreAll();
  const QList<QWidget*> held = callerWidgets();
  for (QWidget* w : held) {
    w->hide();
    w->setParent(stash_);
  }
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(crumbs_), static_cast<QWidget*>(back_),
                     static_cast<QWidget*>(close_)}) {
    w->hide();
    w->setParent(stash_);
  }
  if (shownUnder_ && column_->indexOf(shownUnder_) >= 0) column_->removeWidget(shownUnder_);
  delete strip_.data();
  if (more_) {
    // Its own press may be what rebuilds the bar: let it return first.
    more_->closeMenu();
    more_->hide();
    more_->deleteLater();
    more_ = nullptr;
  }
  shownLeading_ = shownTitle_ = shownUnder_ = nullptr;
  shownActions_.clear();

  built_ = place();
  plan_ = plan(built_.setting);
  const Plan& p = plan_;
  // A menu that stays off the toolbar (its actions rose into the shell's
  // bar) still opens in this window.
  if (more_ && !more_->parent()) more_->setParent(stash_);

  // The toolbar: leading, title, actions.
  QWidget* lead = nullptr;
  if (p.lead == Lead::Caller) {
    lead = callerLeading();
  } else if (p.lead == Lead::BackPop || p.lead == Lead::BackToApp) {
    backMode_ = p.lead;
    lead = back_;
  } else if (p.impliedBack && routeHasPageBelow()) {
    backMode_ = Lead::BackPop;
    lead = back_;
  }
  row_->setContentsMargins(lead ? 4 : 0, 0, 8, 0);
  if (lead) {
    lead->setParent(toolbar_);
    row_->addWidget(lead, 0, Qt::AlignVCenter);
    lead->show();
    shownLeading_ = lead;
  }
  row_->addSpacing(std::max(0, p.titleSpacing - (lead ? 4 : 0)));
  if (p.title == Plan::Title::Plain) {
    title_->setText(p.titleText);
    shownTitle_ = title_;
  } else if (p.title == Plan::Title::Breadcrumbs) {
    crumbs_->setParams({p.ancestors, p.titleText});
    shownTitle_ = crumbs_;
  }
  if (shownTitle_) {
    shownTitle_->setParent(toolbar_);
    row_->addWidget(shownTitle_, 1, Qt::AlignLeft | Qt::AlignVCenter);
    shownTitle_->show();
  } else {
    row_->addStretch(1);
  }
  QList<QWidget*> actions = p.actions;
  if (p.close) actions.append(close_);
  for (QWidget* a : actions) {
    if (!a) continue;
    borrow(a);
    a->setParent(toolbar_);
    row_->addWidget(a, 0, Qt::AlignVCenter);
    a->show();
    shownActions_.append(a);
  }
  toolbar_->setFixedHeight(p.toolbarHeight);
  toolbar_->setVisible(p.toolbarHeight > 0);

  // Under the toolbar.
  divider_->setVisible(p.under == Under::Divider);
  if (p.under == Under::Strip) {
    auto* strip = new KivoScrollRow(8, false, this);
    strip->setObjectName(QStringLiteral("page-bar-strip"));
    strip->setFixedHeight(kStripHeight);
    for (QWidget* a : p.strip) {
      borrow(a);
      strip->add(a);
      a->show();
    }
    strip_ = strip;
    shownUnder_ = strip;
  } else if (p.under == Under::Bottom) {
    shownUnder_ = callerBottom();
  }
  if (shownUnder_) {
    column_->addWidget(shownUnder_);
    shownUnder_->show();
  }

  // The shell's bar.
  if (p.shellTitle) {
    if (!shellTitle_) shellTitle_ = new ShellPageTitle(*p.shellTitle, this);
    else shellTitle_->setTitle(*p.shellTitle);
  } else {
    delete shellTitle_.data();
  }
  if (p.shellTitle && !p.shellActions.isEmpty()) {
    if (!shellActions_) shellActions_ = new ShellPageActions(p.shellActions, this);
    else shellActions_->setActions(p.shellActions);
  } else {
    delete shellActions_.data();
  }
  watchShellSources();
  title_->setFont(Theme::font(16, 600));
  title_->setTextColor(foreground());
  updateGeometry();
  update();
  rebuilding_ = false;
}

void KivoBarBase::watchShellSources() {
  for (const QPointer<QWidget>& w : std::as_const(watchedSources_))
    if (w) w->removeEventFilter(this);
  for (const QMetaObject::Connection& c : std::as_const(sourceConnections_)) disconnect(c);
  watchedSources_.clear();
  sourceConnections_.clear();
  if (!shellActions_) return;
  for (QWidget* source : std::as_const(plan_.shellSources)) {
    QWidget* in = filter_wrap::inner(source);
    if (!in) continue;
    in->installEventFilter(this);
    watchedSources_.append(in);
    if (auto* icon = qobject_cast<KitIconButton*>(in))
      sourceConnections_.append(connect(icon, &KitIconButton::paramsChanged, this, [this] { followShellSources(); }));
  }
}

void KivoBarBase::followShellSources() {
  if (rebuilding_ || !shellActions_) return;
  QList<ShellAction> actions = shellActionsOf(plan_.shellSources);
  if (shell_title::sameActions(actions, plan_.shellActions)) return;
  plan_.shellActions = actions;
  shellActions_->setActions(actions);
}

bool KivoBarBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    for (const QPointer<QWidget>& w : std::as_const(watchedSources_))
      if (w == watched) {
        followShellSources();
        break;
      }
  }
  return KitWidget::eventFilter(watched, event);
}

void KivoBarBase::borrow(QWidget* widget) {
  // A control that stood for its wrapper leaves it for this build only.
  QWidget* parent = widget->parentWidget();
  if (parent && parent != stash_ && parent != toolbar_ && parent->layout() && parent->layout()->indexOf(widget) >= 0)
    loans_.take(widget);
}

void KivoBarBase::environmentChanged() { rebuild(); }

KivoBarBase::Place KivoBarBase::place() const {
  return {setting(), routeHasPageBelow(), AppNavigationScope::maybeOf(this) != nullptr};
}

void KivoBarBase::rebuildIfMoved() {
  if (!rebuilding_ && place() != built_) rebuild();
}

bool KivoBarBase::event(QEvent* event) {
  const bool handled = KitWidget::event(event);
  // A page is usually built before it is pushed: its place decides the bar.
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) rebuildIfMoved();
  return handled;
}

void KivoBarBase::watchNavigator() {
  Navigator* nav = Navigator::of(this);
  if (nav == navigator_) return;
  disconnect(navigatorConnection_);
  navigator_ = nav;
  // The back control depends on the routes below this page.
  if (nav)
    navigatorConnection_ = connect(nav, &Navigator::routesChanged, this, [this] {
      QPointer<KivoBarBase> guard(this);
      QMetaObject::invokeMethod(
          this,
          [guard] {
            if (guard) guard->rebuildIfMoved();
          },
          Qt::QueuedConnection);
    });
}

void KivoBarBase::paintEvent(QPaintEvent*) {
  if (plan_.toolbarHeight == 0 && !shownUnder_) return;
  QPainter p(this);
  p.fillRect(rect(), background());
}

// ---- KivoPageBar ----

KivoPageBar::KivoPageBar(Params params, QWidget* parent) : KivoBarBase(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("page-bar"));
  adopt(callerWidgets());
  refreshEnvironment(true);
}

void KivoPageBar::setParams(const Params& params) {
  replaceParams([&] { params_ = params; });
}

QList<QWidget*> KivoPageBar::callerWidgets() const { return gather(params_.actions, {params_.leading}); }

KivoBarBase::Plan KivoPageBar::plan(Setting setting) {
  return pagePlan(setting, params_.title, params_.actions, params_.leading, params_.ancestors, params_.tabRoot);
}

// ---- KivoAppBar ----

KivoAppBar::KivoAppBar(Params params, QWidget* parent) : KivoBarBase(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("app-bar"));
  adopt(callerWidgets());
  refreshEnvironment(true);
}

void KivoAppBar::setParams(const Params& params) {
  replaceParams([&] { params_ = params; });
}

QList<QWidget*> KivoAppBar::callerWidgets() const {
  return gather(params_.actions, {params_.leading, params_.bottom});
}

QColor KivoAppBar::background() const {
  return params_.backgroundColor.isValid() ? params_.backgroundColor : KivoBarBase::background();
}

QColor KivoAppBar::foreground() const {
  return params_.foregroundColor.isValid() ? params_.foregroundColor : KivoBarBase::foreground();
}

KivoBarBase::Plan KivoAppBar::plan(Setting setting) {
  const int height = params_.toolbarHeight.value_or(kToolbarHeight);
  if (setting == Setting::Modal) {
    // In a modal: exactly the caller's bar.
    Plan p;
    p.title = params_.title.isEmpty() ? Plan::Title::None : Plan::Title::Plain;
    p.titleText = params_.title;
    p.lead = params_.leading ? Lead::Caller : Lead::None;
    p.impliedBack = params_.automaticallyImplyLeading;
    p.actions = params_.actions;
    p.under = params_.bottom ? Under::Bottom : Under::Nothing;
    p.toolbarHeight = height;
    p.titleSpacing = params_.titleSpacing.value_or(kTitleSpacing);
    return p;
  }
  const bool narrowShell = setting == Setting::NarrowShell;
  const bool narrow = narrowShell || setting == Setting::NarrowOutside;
  QList<QWidget*> actions = params_.actions;
  QList<QWidget*> strip;
  QList<QWidget*> joined;
  KivoMenuButton* more = nullptr;
  if (narrow) {
    navigation::PhoneActions sorted = navigation::phoneActions(params_.actions);
    more = sorted.more;
    actions = sorted.iconLike;
    // The other controls: a strip under the toolbar, or with the actions
    // when the caller has a view of its own there.
    (params_.bottom ? joined : strip) = sorted.other;
    actions += joined;
  }
  Plan p = pagePlan(setting, params_.title, actions, narrowShell ? nullptr : params_.leading, {}, false);
  // The sort above made the menu; the page plan found no labelled buttons left.
  if (more) keepMoreMenu(more);
  if (narrowShell && p.shellTitle) p.shellTitle->leading = params_.leading ? actionOf(params_.leading) : std::nullopt;
  if (setting == Setting::NarrowOutside) p.actions += joined;
  if (p.toolbarHeight != 0) p.toolbarHeight = height;
  if (params_.titleSpacing) p.titleSpacing = *params_.titleSpacing;
  if (params_.bottom) {
    p.under = Under::Bottom;
  } else if (!strip.isEmpty()) {
    p.under = Under::Strip;
    p.strip = strip;
  }
  const bool wideShellWithoutLead = setting == Setting::WideShell && p.lead == Lead::None;
  if (narrowShell || wideShellWithoutLead) {
    p.lead = Lead::None;
  } else if (!params_.automaticallyImplyLeading) {
    p.lead = params_.leading ? Lead::Caller : Lead::None;
  }
  if (narrowShell || !params_.automaticallyImplyLeading) p.impliedBack = false;
  return p;
}

namespace navigation {

KivoPageBar* kivoPageBar(KivoPageBar::Params params, QWidget* parent) { return new KivoPageBar(std::move(params), parent); }

KivoAppBar* kivoAppBar(KivoAppBar::Params params, QWidget* parent) { return new KivoAppBar(std::move(params), parent); }

}  // namespace navigation

}  // namespace kivo::ui
