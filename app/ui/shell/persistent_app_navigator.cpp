#include "ui/shell/persistent_app_navigator.h"

#include "ui/kit/environment.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/scope.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace kivo::ui {

namespace app_layers_detail {

// True when every route between `widget` and `stop` that holds it is the
// current route of its navigator (pages covered by others keep their place).
bool onTopMostRoutes(const QWidget* widget, const QWidget* stop) {
  for (const QWidget* w = widget; w && w != stop; w = logicalParent(w)) {
    auto* nav = qobject_cast<Navigator*>(logicalParent(w));
    if (!nav) continue;
    for (Route* r : nav->routes()) {
      if (r->content() != w) continue;
      if (!r->isCurrent()) return false;
      break;
    }
  }
  return true;
}

void scrollAreaToTop(QAbstractScrollArea* area, bool reducedMotion) {
  QScrollBar* bar = area->verticalScrollBar();
  if (!bar || bar->maximum() <= bar->minimum() || bar->value() == bar->minimum()) return;
  static const QString kName = QStringLiteral("scroll-to-top");
  for (auto* running : bar->findChildren<QPropertyAnimation*>(kName, Qt::FindDirectChildrenOnly)) running->stop();
  if (reducedMotion) {
    bar->setValue(bar->minimum());
    return;
  }
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setObjectName(kName);
  anim->setDuration(PersistentAppNavigator::kScrollToTopMs);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  anim->setEndValue(bar->minimum());
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Every navigator of a layer: the app's own and those nested in its pages.
QList<Navigator*> navigatorsIn(QWidget* scope, Navigator* own) {
  QList<Navigator*> out{own};
  for (Navigator* n : scope->findChildren<Navigator*>())
    if (n != own) out.append(n);
  return out;
}

}  // namespace app_layers_detail

PersistentAppNavigator::PersistentAppNavigator(Params params, QWidget* parent)
    : NestedBackHandler(parent), params_(std::move(params)) {
  watchEnclosing();
  apply(false);
}

PersistentAppNavigator::~PersistentAppNavigator() { stopFade(); }

void PersistentAppNavigator::setParams(const Params& params) {
  params_ = params;
  apply(true);
}

PersistentAppNavigator::Layer* PersistentAppNavigator::layer(const QString& id) {
  auto it = layers_.find(id);
  return it == layers_.end() ? nullptr : &it->second;
}

const PersistentAppNavigator::Layer* PersistentAppNavigator::layer(const QString& id) const {
  auto it = layers_.find(id);
  return it == layers_.end() ? nullptr : &it->second;
}

Navigator* PersistentAppNavigator::current() const {
  const Layer* l = layer(params_.activeId);
  return l ? l->navigator : nullptr;
}

Navigator* PersistentAppNavigator::navigatorOf(const QString& id) const {
  const Layer* l = layer(id);
  return l ? l->navigator : nullptr;
}

AppNavigationScope* PersistentAppNavigator::layerOf(const QString& id) const {
  const Layer* l = layer(id);
  return l ? l->scope : nullptr;
}

bool PersistentAppNavigator::canPop(const QString& id) const {
  const Layer* l = layer(id);
  return l && l->canPop;
}

bool PersistentAppNavigator::intercepting() const {
  const AppNavigationScope* outer = findScope<AppNavigationScope>(this);
  return params_.shown && (!outer || outer->appCurrent());
}

bool PersistentAppNavigator::hostVisible() const {
  if (const AppNavigationScope* outer = findScope<AppNavigationScope>(this); outer && !outer->hostVisible()) return false;
  const Route* host = Navigator::routeOf(this);
  return !host || host->isCurrent();
}

AppNavigationScope::Callbacks PersistentAppNavigator::callbacksFor() const {
  AppNavigationScope::Callbacks c;
  c.backToApp = params_.onBack;
  c.openForwardedChat = params_.openForwardedChat;
  c.openChatAtMessage = params_.openChatAtMessage;
  if (const AppNavigationScope* outer = findScope<AppNavigationScope>(this)) {
    if (!c.openForwardedChat) c.openForwardedChat = outer->callbacks().openForwardedChat;
    if (!c.openChatAtMessage) c.openChatAtMessage = outer->callbacks().openChatAtMessage;
  }
  return c;
}

void PersistentAppNavigator::ensureLayer(const QString& id) {
  if (layers_.count(id)) return;
  auto builder = params_.builders.value(id);
  if (!builder) {
    qWarning("PersistentAppNavigator: no builder for app \"%s\"", qPrintable(id));
    return;
  }
  Layer& l = layers_[id];
  l.id = id;
  l.navigator = new Navigator;
  l.navigator->setObjectName(id + QStringLiteral("-navigator"));
  l.scope = new AppNavigationScope(l.navigator, this);
  l.scope->setObjectName(QStringLiteral("app-layer-") + id);
  // Off stage until it comes to the front: pages built below see a hidden,
  // not current app.
  l.scope->hide();
  l.scope->setAppCurrent(false);
  l.scope->setHostVisible(hostVisible());
  l.scope->setCallbacks(callbacksFor());
  order_.append(id);
  if (QWidget* root = builder()) l.navigator->push(new Route(Route::Kind::Page, root, id + QStringLiteral("-root")));
  connect(l.navigator, &Navigator::routesChanged, this, [this, id] {
    if (Layer* changed = layer(id)) updateCanPop(*changed);
  });
  updateCanPop(l);
}

void PersistentAppNavigator::apply(bool animate) {
  if (applying_) return;  // a builder that changes the parameters waits for the next round
  applying_ = true;
  if (!params_.activeId.isEmpty()) ensureLayer(params_.activeId);
  const QString next = intercepting() && layer(params_.activeId) ? params_.activeId : QString();
  const bool visible = hostVisible();
  const AppNavigationScope::Callbacks callbacks = callbacksFor();
  for (auto& entry : layers_) {
    entry.second.scope->setCallbacks(callbacks);
    entry.second.scope->setHostVisible(visible);
  }
  if (next != front_) {
    Layer* old = layer(front_);
    Layer* incoming = layer(next);
    const QWidget* focus = QApplication::focusWidget();
    const bool focusWasInOld = old && focus && old->scope->isAncestorOf(focus);
    front_ = next;
    if (old) sendToBack(*old);
    if (incoming) {
      bringToFront(*incoming, animate);
      if (focusWasInOld) incoming->scope->setFocus(Qt::OtherFocusReason);
    }
  }
  applying_ = false;
}

void PersistentAppNavigator::bringToFront(Layer& l, bool animate) {
  l.scope->setGeometry(rect());
  l.scope->show();
  l.scope->raise();
  setDialogsShown(l, true);
  for (const QPointer<QAbstractAnimation>& a : l.paused)
    if (a && a->state() == QAbstractAnimation::Paused) a->resume();
  l.paused.clear();
  l.scope->setAppCurrent(true);
  if (animate && !LayoutEnvironment::instance()->reducedMotion()) {
    fadeIn(l);
  } else if (fading_ == l.scope) {
    stopFade();
  }
}

void PersistentAppNavigator::sendToBack(Layer& l) {
  l.scope->setAppCurrent(false);
  if (fading_ == l.scope) stopFade();
  // Hidden apps run no animation: what runs now waits for the app's return.
  auto pauseUnder = [&l](QObject* root) {
    for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>()) {
      if (a->group() || a->state() != QAbstractAnimation::Running) continue;
      a->pause();
      l.paused.append(a);
    }
  };
  pauseUnder(l.scope);
  for (Navigator* nav : app_layers_detail::navigatorsIn(l.scope, l.navigator))
    for (Route* r : nav->routes())
      if (r->kind() == Route::Kind::Dialog && r->content()) pauseUnder(r->content());
  setDialogsShown(l, false);
  l.scope->hide();
}

void PersistentAppNavigator::setDialogsShown(Layer& l, bool shown) {
  // Dialogs live in the window's overlay, not in the layer: they follow it.
  for (Navigator* nav : app_layers_detail::navigatorsIn(l.scope, l.navigator)) {
    for (Route* r : nav->routes()) {
      if (r->kind() != Route::Kind::Dialog || !r->content()) continue;
      if (QWidget* barrier = OverlayLayer::of(nav)->barrierOf(r->content())) barrier->setVisible(shown);
      r->content()->setVisible(shown);
      if (shown) r->content()->raise();
    }
  }
}

void PersistentAppNavigator::updateCanPop(Layer& l) {
  const bool value = back_navigation::canPop(l.navigator);
  if (value == l.canPop) return;
  l.canPop = value;
  if (auto report = params_.onCanPopChanged) report(l.id, value);
  backStateChanged();
}

void PersistentAppNavigator::nestedBackStateChanged(QWidget* from) {
  for (QWidget* w = from; w; w = logicalParent(w)) {
    if (w == this) return;
    for (auto& entry : layers_) {
      if (entry.second.scope == w) {
        updateCanPop(entry.second);
        return;
      }
    }
  }
}

void PersistentAppNavigator::fadeIn(Layer& l) {
  stopFade();
  auto* effect = new QGraphicsOpacityEffect(l.scope);
  effect->setOpacity(0);
  l.scope->setGraphicsEffect(effect);
  fading_ = l.scope;
  fade_ = new QPropertyAnimation(effect, "opacity", this);
  fade_->setDuration(kFadeMs);
  fade_->setEasingCurve(QEasingCurve::OutQuad);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  // Painting through the effect costs an offscreen pass: drop it at the end.
  connect(fade_, &QAbstractAnimation::finished, this, [this] {
    if (fading_) fading_->setGraphicsEffect(nullptr);
    fading_ = nullptr;
    fade_ = nullptr;
  });
  fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void PersistentAppNavigator::stopFade() {
  if (fade_) fade_->stop();  // deletes it; a stop does not report finished
  fade_ = nullptr;
  if (fading_) fading_->setGraphicsEffect(nullptr);
  fading_ = nullptr;
}

QVariantAnimation* PersistentAppNavigator::fadeAnimation() const { return fade_; }

bool PersistentAppNavigator::maybePop() {
  Navigator* nav = current();
  if (!nav) return false;
  for (NestedBackHandler* h : back_navigation::handlersOnTop(nav))
    if (h->canHandleBack()) return h->handleBack();
  return nav->maybePop();
}

PersistentAppNavigator::Back PersistentAppNavigator::back() {
  if (!intercepting()) return Back::NotInFront;
  if (auto close = app_navigation::closeShellMenu(); close && close()) return Back::MenuClosed;
  if (Navigator* nav = current(); nav && back_navigation::canPop(nav)) {
    back_navigation::pop(nav);
    return Back::Popped;
  }
  if (params_.popsAtRoot) return Back::LeftToEnclosing;
  if (auto onBack = params_.onBack) {
    onBack();
    return Back::OnBack;
  }
  return Back::LeftToEnclosing;
}

bool PersistentAppNavigator::canHandleBack() const {
  if (!intercepting()) return false;
  if (back_navigation::canPop(current())) return true;
  return !params_.popsAtRoot && bool(params_.onBack);
}

bool PersistentAppNavigator::handleBack() {
  const Back outcome = back();
  return outcome == Back::MenuClosed || outcome == Back::Popped || outcome == Back::OnBack;
}

void PersistentAppNavigator::scrollToTop() {
  Navigator* nav = current();
  if (!nav) return;
  const bool reduced = LayoutEnvironment::instance()->reducedMotion();
  for (Route* r : nav->routes()) {
    QWidget* content = r->content();
    if (!content) continue;
    QList<QAbstractScrollArea*> areas = content->findChildren<QAbstractScrollArea*>();
    if (auto* self = qobject_cast<QAbstractScrollArea*>(content)) areas.prepend(self);
    for (QAbstractScrollArea* area : areas) {
      if (area != content && !area->isVisibleTo(content)) continue;
      if (!app_layers_detail::onTopMostRoutes(area, nav)) continue;
      app_layers_detail::scrollAreaToTop(area, reduced);
    }
  }
}

void PersistentAppNavigator::resizeEvent(QResizeEvent* event) {
  NestedBackHandler::resizeEvent(event);
  if (Layer* l = layer(front_)) l->scope->setGeometry(rect());
}

bool PersistentAppNavigator::event(QEvent* event) {
  const bool handled = NestedBackHandler::event(event);
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    watchEnclosing();
    apply(true);
  }
  return handled;
}

void PersistentAppNavigator::watchEnclosing() {
  AppNavigationScope* scope = findScope<AppNavigationScope>(this);
  if (scope != enclosingScope_) {
    disconnect(enclosingScopeConnection_);
    enclosingScope_ = scope;
    if (scope) enclosingScopeConnection_ = connect(scope, &AppNavigationScope::changed, this, [this] { apply(true); });
  }
  // The route hosting this view being covered or uncovered changes whether its apps are visible.
  Navigator* host = Navigator::of(this);
  if (host != enclosingNavigator_) {
    disconnect(enclosingNavigatorConnection_);
    enclosingNavigator_ = host;
    if (host) enclosingNavigatorConnection_ = connect(host, &Navigator::routesChanged, this, [this] { apply(true); });
  }
}

}  // namespace kivo::ui
