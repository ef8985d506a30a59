#include "features/global_search/global_search_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/global_search/global_search_controller.h"
#include "features/global_search/global_search_palette.h"
#include "features/global_search/search_scope.h"
#include "ui/kit/input.h"
#include "ui/kit/navigator.h"
#include "ui/kit/scope.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace global_search_host_detail {

// The navigator over the whole window: the outermost one above `widget`.
ui::Navigator* outermostNavigator(const QWidget* widget) {
  ui::Navigator* nav = ui::Navigator::of(widget);
  while (nav) {
    ui::Navigator* outer = ui::findScope<ui::Navigator>(nav);
    if (!outer) break;
    nav = outer;
  }
  return nav;
}

bool isSearchShortcut(const QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  return event->key() == Qt::Key_K && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) &&
         !(modifiers & Qt::ShiftModifier);
}

}  // namespace global_search_host_detail

using namespace global_search_host_detail;

GlobalSearchHost::GlobalSearchHost(GlobalSearchController* controller,
                                   std::function<void(const SearchSelection&)> onOpen, QWidget* child,
                                   std::function<void()> beforeOpen, QWidget* parent)
    : KitWidget(parent),
      controller_(controller),
      onOpen_(std::move(onOpen)),
      beforeOpen_(std::move(beforeOpen)),
      child_(child) {
  setObjectName(QStringLiteral("global-search-host"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scope_ = new SearchScope(this);
  QPointer<GlobalSearchHost> self(this);
  scope_->setOpen([self] {
    if (self) self->open();
  });
  if (child) scope_->layout()->addWidget(child);
  column->addWidget(scope_);
  // Sees key events before any focused control, while the host exists.
  qApp->installEventFilter(this);
  refreshEnvironment(true);
}

GlobalSearchHost::~GlobalSearchHost() {
  qApp->removeEventFilter(this);
  if (route_ && route_->navigator()) route_->navigator()->removeRoute(route_);
}

GlobalSearchController* GlobalSearchHost::controller() const { return controller_; }

GlobalSearchHost* GlobalSearchHost::of(const QWidget* widget) {
  return ui::findScope<GlobalSearchHost>(widget, true);
}

ui::Route* GlobalSearchHost::route() const { return route_; }

GlobalSearchPalette* GlobalSearchHost::palette() const {
  return route_ ? qobject_cast<GlobalSearchPalette*>(route_->content()) : nullptr;
}

bool GlobalSearchHost::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() == window() && shortcut(static_cast<QKeyEvent*>(event))) return true;
  }
  return KitWidget::eventFilter(watched, event);
}

bool GlobalSearchHost::shortcut(QKeyEvent* event) {
  if (!isVisible() || !ui::theme::desktopLayout(this)) return false;
  if (!isSearchShortcut(event)) return false;
  if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return true;
  if (route_) {
    // Closes the palette only while no other route lies above it.
    if (route_->isCurrent() && route_->navigator()) route_->navigator()->removeRoute(route_);
    return true;
  }
  open();
  return true;
}

void GlobalSearchHost::open() {
  if (route_ || opening_ || !controller_ || !controller_->alive()) return;
  run();
}

QCoro::Task<> GlobalSearchHost::run() {
  QPointer<GlobalSearchHost> self(this);
  ui::Navigator* nav = outermostNavigator(this);
  if (!nav) co_return;
  opening_ = true;
  if (auto fn = beforeOpen_) fn();
  const bool floating = ui::theme::desktopShellLayout(this);
  QPointer<GlobalSearchController> controller = controller_;
  controller->setQuery(QString());
  controller->loadPins();

  const auto route = std::make_shared<QPointer<ui::Route>>();
  auto* palette = new GlobalSearchPalette(controller, floating, [route](std::optional<SearchSelection> selection) {
    ui::Route* shown = *route;
    if (shown && shown->navigator())
      shown->navigator()->removeRoute(shown, selection ? QVariant::fromValue(*selection) : QVariant());
  });
  auto* made = new ui::Route(ui::Route::Kind::Dialog, palette, QStringLiteral("global-search"));
  made->barrierColor = QColor(0, 0, 0, 89);  // 35 %
  made->barrierDismissible = true;
  *route = made;
  route_ = made;
  opening_ = false;
  Q_EMIT opened();
  auto pushed = nav->pushForResult(made);
  // Focus goes to the query field.
  if (ui::KivoInput* input = palette->input())
    if (QWidget* focus = input->focus()) focus->setFocus(Qt::OtherFocusReason);
  const QVariant result = co_await std::move(pushed);
  if (controller) controller->cancel();
  if (!self) co_return;
  self->route_ = nullptr;
  Q_EMIT self->closed();
  if (!self->isVisible() || !result.canConvert<SearchSelection>() || !controller || !controller->alive()) co_return;
  const SearchSelection selection = result.value<SearchSelection>();
  if (selection.page) controller->remember(selection.page->key);
  if (auto fn = self->onOpen_) fn(selection);
}

}  // namespace kivo::features
