#include "ui/kit/page_actions.h"

#include "ui/kit/app_navigation.h"
#include "ui/kit/navigator.h"
#include "ui/kit/scope.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kivo::ui {

// ---- ShellTitleController ----

ShellTitleController::ShellTitleController(QObject* parent) : QObject(parent) {}
ShellTitleController::~ShellTitleController() = default;

void ShellTitleController::registerTitle(const QObject* owner, const ShellTitle& title, Visible visible) {
  if (disposed_) return;
  for (Entry& e : titles_) {
    if (e.owner == owner) {
      e.title = title;
      e.visible = std::move(visible);
      return;
    }
  }
  titles_.append({owner, title, {}, std::move(visible)});
}

void ShellTitleController::registerActions(const QObject* owner, const QList<ShellAction>& actions, Visible visible) {
  if (disposed_) return;
  for (Entry& e : pageActions_) {
    if (e.owner == owner) {
      e.actions = actions;
      e.visible = std::move(visible);
      return;
    }
  }
  pageActions_.append({owner, std::nullopt, actions, std::move(visible)});
}

void ShellTitleController::withdraw(const QObject* owner) {
  auto byOwner = [owner](const Entry& e) { return e.owner == owner; };
  titles_.removeIf(byOwner);
  pageActions_.removeIf(byOwner);
}

void ShellTitleController::refresh() {
  if (disposed_) return;
  std::optional<ShellTitle> top;
  QList<ShellAction> all;
  for (const Entry& e : titles_) {
    if (e.visible && !e.visible()) continue;
    top = e.title;
    if (e.title) all += e.title->actions;
  }
  QList<ShellAction> pageActions;
  for (const Entry& e : pageActions_)
    if (!e.visible || e.visible()) pageActions += e.actions;
  QList<ShellAction> topActions = top ? top->actions : QList<ShellAction>();
  topActions += pageActions;
  all += pageActions;
  const bool sameTitle = top.has_value() == title_.has_value() && (!top || top->sameAs(*title_));
  const bool same = sameTitle && shell_title::sameActions(topActions, topActions_) && shell_title::sameActions(all, actions_);
  // The newest descriptions are kept either way: their callbacks may be new.
  title_ = std::move(top);
  topActions_ = std::move(topActions);
  actions_ = std::move(all);
  if (!same) Q_EMIT changed();
}

void ShellTitleController::dispose() {
  disposed_ = true;
  titles_.clear();
  pageActions_.clear();
}

// ---- Comparing what the bar shows ----

namespace shell_title {

bool sameAction(const ShellAction& a, const ShellAction& b) {
  return a.kind == b.kind && a.label == b.label && a.icon == b.icon && a.iconSize == b.iconSize && a.key == b.key &&
         bool(a.onPressed) == bool(b.onPressed) && a.enabled == b.enabled && a.badge == b.badge;
}

bool sameActions(const QList<ShellAction>& a, const QList<ShellAction>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!sameAction(a[i], b[i])) return false;
  return true;
}

bool appSelected(const QWidget* context) {
  const AppNavigationScope* app = context ? AppNavigationScope::maybeOf(context) : nullptr;
  return !app || app->appCurrent();
}

}  // namespace shell_title

bool ShellTitle::sameAs(const ShellTitle& other) const {
  if (text != other.text || breadcrumbs != other.breadcrumbs || ancestors.size() != other.ancestors.size()) return false;
  for (qsizetype i = 0; i < ancestors.size(); ++i)
    if (ancestors[i].label != other.ancestors[i].label ||
        bool(ancestors[i].onPressed) != bool(other.ancestors[i].onPressed))
      return false;
  if (leading.has_value() != other.leading.has_value()) return false;
  if (leading && !shell_title::sameAction(*leading, *other.leading)) return false;
  return shell_title::sameActions(actions, other.actions);
}

// ---- ShellTitleScope ----

ShellTitleScope::ShellTitleScope(ShellTitleController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {}

ShellTitleScope* ShellTitleScope::maybeOf(const QWidget* widget) { return findScope<ShellTitleScope>(widget); }

// ---- Visibility ----

namespace shell {

bool uncovered(const Route* route) {
  if (!route) return true;
  if (route->isCurrent()) return true;
  if (route->kind() != Route::Kind::Page || !route->isActive()) return false;
  const QList<Route*> routes = route->navigator()->routes();
  for (qsizetype i = routes.indexOf(const_cast<Route*>(route)) + 1; i < routes.size(); ++i)
    if (routes[i]->kind() == Route::Kind::Page) return false;
  return true;
}

ShellTitleController::Visible visibleWhileUncovered(const QWidget* widget) {
  QPointer<const QWidget> guard(widget);
  return [guard] { return guard && shell_title::appSelected(guard) && uncovered(Navigator::routeOf(guard)); };
}

}  // namespace shell

// ---- ShellRegistration ----

ShellRegistration::ShellRegistration(QWidget* parent) : KitWidget(parent) {
  setFixedSize(0, 0);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  scheduleRegistration();
}

ShellRegistration::~ShellRegistration() {
  if (controller_) {
    controller_->withdraw(this);
    QMetaObject::invokeMethod(controller_, &ShellTitleController::refresh, Qt::QueuedConnection);
  }
}

void ShellRegistration::environmentChanged() { scheduleRegistration(); }

void ShellRegistration::scheduleRegistration() {
  if (pending_) return;
  pending_ = true;
  QPointer<ShellRegistration> guard(this);
  QMetaObject::invokeMethod(
      this,
      [guard] {
        if (!guard) return;
        ShellRegistration* self = guard;
        self->pending_ = false;
        self->watchNavigator();
        ShellTitleScope* scope = ShellTitleScope::maybeOf(self);
        ShellTitleController* next = scope ? scope->controller() : nullptr;
        if (self->controller_ && self->controller_ != next) {
          self->controller_->withdraw(self);
          self->controller_->refresh();
        }
        self->controller_ = next;
        if (!next) return;
        self->registerWith(next);
        next->refresh();
      },
      Qt::QueuedConnection);
}

void ShellRegistration::watchNavigator() {
  // Pages pushed over or popped from this page, and its app coming to the
  // front or going to the back, change its visibility.
  AppNavigationScope* app = AppNavigationScope::maybeOf(this);
  if (app != appScope_) {
    disconnect(appScopeConnection_);
    appScope_ = app;
    if (app) appScopeConnection_ = connect(app, &AppNavigationScope::changed, this, [this] { scheduleRegistration(); });
  }
  Navigator* nav = Navigator::of(this);
  if (nav == navigator_) return;
  disconnect(navigatorConnection_);
  navigator_ = nav;
  if (nav) navigatorConnection_ = connect(nav, &Navigator::routesChanged, this, [this] { scheduleRegistration(); });
}

// ---- ShellPageTitle and ShellPageActions ----

ShellPageTitle::ShellPageTitle(ShellTitle title, QWidget* parent) : ShellRegistration(parent), title_(std::move(title)) {
  refreshEnvironment(true);
}

void ShellPageTitle::setTitle(const ShellTitle& title) {
  title_ = title;
  scheduleRegistration();
}

void ShellPageTitle::registerWith(ShellTitleController* controller) {
  controller->registerTitle(this, title_, shell::visibleWhileUncovered(this));
}

ShellPageActions::ShellPageActions(QList<ShellAction> actions, QWidget* parent)
    : ShellRegistration(parent), actions_(std::move(actions)) {
  refreshEnvironment(true);
}

void ShellPageActions::setActions(const QList<ShellAction>& actions) {
  actions_ = actions;
  scheduleRegistration();
}

void ShellPageActions::registerWith(ShellTitleController* controller) {
  controller->registerActions(this, actions_, shell::visibleWhileUncovered(this));
}

bool ShellPageActions::hoists(const QWidget* context) {
  if (!context || !ShellTitleScope::maybeOf(context)) return false;
  if (theme::desktopShellLayout(context)) return false;
  const Route* route = Navigator::routeOf(context);
  return !route || route->kind() == Route::Kind::Page;
}

// ---- ShellUniqueTitle ----

ShellUniqueTitle::ShellUniqueTitle(Params params, QWidget* parent) : KitWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setParams(params);
  refreshEnvironment(true);
}

void ShellUniqueTitle::setParams(const Params& params) {
  if (params.child != params_.child) {
    delete params_.child;
    if (params.child) layout()->addWidget(params.child);
  }
  params_ = params;
  follow();
}

QWidget* ShellUniqueTitle::takeChild() {
  QWidget* child = params_.child;
  params_.child = nullptr;
  if (child) {
    layout()->removeWidget(child);
    child->setParent(nullptr);
  }
  return child;
}

bool ShellUniqueTitle::showsChild() const {
  ShellTitleScope* scope = ShellTitleScope::maybeOf(this);
  if (!scope || !scope->controller() || theme::desktopShellLayout(this)) return true;
  const std::optional<ShellTitle>& shown = scope->controller()->title();
  return !(shown && shown->isPlainText() && shown->text.trimmed() == params_.title.trimmed());
}

void ShellUniqueTitle::environmentChanged() {
  ShellTitleScope* scope = ShellTitleScope::maybeOf(this);
  ShellTitleController* controller = scope ? scope->controller() : nullptr;
  if (controller != controller_) {
    disconnect(connection_);
    controller_ = controller;
    if (controller) connection_ = connect(controller, &ShellTitleController::changed, this, [this] { follow(); });
  }
  follow();
}

void ShellUniqueTitle::follow() {
  const bool shows = showsChild();
  // Nothing at all (no size, no gap) while the bar shows the same title.
  if (!shows && !hiddenByTitle_) {
    hiddenByTitle_ = true;
    hide();
  } else if (shows && hiddenByTitle_) {
    hiddenByTitle_ = false;
    show();
  }
}

}  // namespace kivo::ui
