#include "ui/kit/navigator.h"

#include "core/session/shared_completion.h"

#include "ui/kit/environment.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/scope.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <algorithm>

namespace kivo::ui {

Route::Route(Kind kind, QWidget* content, const QString& name) : kind_(kind), content_(content), name_(name) {}

Route::~Route() {
  if (content_) delete content_.data();
}

bool Route::isCurrent() const { return navigator_ && navigator_->current() == this; }

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  pages_ = new QStackedLayout(this);
  pages_->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator() {
  // Routes go with the navigator; their awaiting callers hear a dismissal.
  // As on a pop, each route is deleted later, and no longer as a child of the
  // navigator: listeners of its dismissal may still look at it.
  const QList<Route*> routes = routes_;
  routes_.clear();
  for (Route* r : routes) {
    if (r->kind() == Route::Kind::Dialog && r->content()) OverlayLayer::of(this)->remove(r->content());
    r->navigator_ = nullptr;
    Q_EMIT r->popped(QVariant());
    r->setParent(nullptr);
    r->deleteLater();
  }
}

Navigator* Navigator::of(const QWidget* widget) { return findScope<Navigator>(widget, true); }

Navigator* Navigator::outermost(const QWidget* widget) {
  Navigator* nav = of(widget);
  while (nav) {
    Navigator* outer = findScope<Navigator>(nav);
    if (!outer) break;
    nav = outer;
  }
  return nav;
}

Route* Navigator::routeOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = logicalParent(w)) {
    if (auto* nav = qobject_cast<Navigator*>(logicalParent(w))) {
      for (Route* r : nav->routes_)
        if (r->content() == w) return r;
    }
  }
  return nullptr;
}

Route* Navigator::push(Route* route) {
  Q_ASSERT(route && route->content());
  route->setParent(this);
  route->navigator_ = this;
  routes_.append(route);
  QWidget* content = route->content();
  if (route->kind() == Route::Kind::Page) {
    pages_->addWidget(content);
    pages_->setCurrentWidget(content);
    // Desktop page transition: the new page fades in; none with reduced motion.
    if (!LayoutEnvironment::instance()->reducedMotion() && routes_.size() > 1) {
      auto* effect = new QGraphicsOpacityEffect(content);
      effect->setOpacity(0);
      content->setGraphicsEffect(effect);
      auto* anim = new QPropertyAnimation(effect, "opacity", content);
      anim->setDuration(160);
      anim->setEasingCurve(QEasingCurve::OutCubic);
      anim->setStartValue(0.0);
      anim->setEndValue(1.0);
      QPointer<QWidget> guard(content);
      connect(anim, &QPropertyAnimation::finished, content, [guard] {
        if (guard) guard->setGraphicsEffect(nullptr);
      });
      anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
  } else {
    OverlayLayer* layer = OverlayLayer::of(this);
    QPointer<Route> r(route);
    OverlayLayer::EntryOptions options;
    options.opener = this;
    options.barrier = true;
    options.barrierColor = route->barrierColor;
    options.barrierArea = QRect(mapTo(window(), QPoint(0, 0)), size());
    options.onTapOutside = [this, r] {
      if (r && r->isCurrent() && r->barrierDismissible) maybePop();
    };
    layer->insert(content, options);
    content->installEventFilter(this);
    // Tab keys reach the focused widget first: the application's filter keeps them in the dialog.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    connect(layer, &OverlayLayer::windowResized, route, [this, r] {
      if (r) placeDialog(r);
    });
    placeDialog(route);
    // Keyboard focus moves into the dialog.
    if (QWidget* first = content->nextInFocusChain(); first && content->isAncestorOf(first)) {
      first->setFocus(Qt::OtherFocusReason);
    } else {
      content->setFocus(Qt::OtherFocusReason);
    }
  }
  Q_EMIT routesChanged();
  return route;
}

QCoro::Task<QVariant> Navigator::pushForResult(Route* route) {
  // The result travels through a completion of this call's own rather than a
  // slot queued on the route: the route is deleted later, and a flush of
  // deferred deletions (a test's settle, the fake clock) could delete it
  // before such a slot ran, leaving the caller waiting for ever.
  auto done = std::make_shared<SharedCompletion>();
  auto result = std::make_shared<QVariant>();
  connect(route, &Route::popped, done.get(), [done, result](const QVariant& value) {
    *result = value;
    done->finish();
  });
  push(route);
  co_await SharedCompletion::wait(done, false);
  co_return QVariant(*result);
}

void Navigator::pop(const QVariant& result) {
  if (!routes_.isEmpty()) detach(routes_.last(), result);
}

bool Navigator::maybePop(const QVariant& result) {
  Route* top = current();
  if (!top || !canPop()) return false;
  if (top->willPop && !top->willPop()) return false;
  detach(top, result);
  return true;
}

void Navigator::popUntil(const std::function<bool(Route*)>& keep) {
  while (!routes_.isEmpty() && !keep(routes_.last())) detach(routes_.last(), QVariant());
}

void Navigator::removeRoute(Route* route, const QVariant& result) {
  if (routes_.contains(route)) detach(route, result);
}

void Navigator::detach(Route* route, const QVariant& result) {
  routes_.removeOne(route);
  if (QWidget* content = route->content()) {
    if (route->kind() == Route::Kind::Dialog) {
      content->removeEventFilter(this);
      OverlayLayer::of(this)->remove(content);
    } else {
      pages_->removeWidget(content);
    }
    content->hide();
  }
  route->navigator_ = nullptr;
  if (!hasDialog()) qApp->removeEventFilter(this);
  Q_EMIT routesChanged();
  Q_EMIT route->popped(result);
  route->deleteLater();
}

void Navigator::placeDialog(Route* route) {
  QWidget* content = route->content();
  if (!content || route->kind() != Route::Kind::Dialog) return;
  const QRect area(mapTo(window(), QPoint(0, 0)), size());
  OverlayLayer::of(this)->setBarrierArea(content, area);
  if (route->placement) {
    content->setGeometry(route->placement(area));
    return;
  }
  const QSize hint = content->sizeHint();
  const int w = std::min(hint.width(), area.width());
  int h = content->hasHeightForWidth() ? content->heightForWidth(w) : hint.height();
  if (h <= 0) h = hint.height();
  h = std::min(h, area.height());
  content->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

void Navigator::placeDialogs() {
  for (Route* r : routes_)
    if (r->kind() == Route::Kind::Dialog) placeDialog(r);
}

void Navigator::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeDialogs();
}

void Navigator::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  placeDialogs();
}

bool Navigator::hasDialog() const {
  return std::any_of(routes_.cbegin(), routes_.cend(), [](const Route* r) { return r->kind() == Route::Kind::Dialog; });
}

bool Navigator::trapTab(bool backward) {
  Route* top = current();
  QWidget* content = top && top->kind() == Route::Kind::Dialog ? top->content() : nullptr;
  if (!content || !content->isVisible()) return false;
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != content->window()) return false;
  // Only the dialog that holds the focus, or the top entry of the window, keeps it.
  const QList<QWidget*> entries = OverlayLayer::of(this)->entries();
  if (!content->isAncestorOf(focus) && (entries.isEmpty() || entries.last() != content)) return false;
  QList<QWidget*> chain;
  QWidget* w = content;
  for (int guard = 0; guard < 10000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == content) break;
    if (content->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      chain.append(w);
  }
  if (chain.isEmpty()) return true;
  qsizetype at = chain.indexOf(focus);
  if (at < 0) {
    for (qsizetype i = 0; i < chain.size(); ++i) {
      if (chain[i]->isAncestorOf(focus)) at = i;
    }
  }
  const qsizetype n = chain.size();
  const qsizetype next = at < 0 ? (backward ? n - 1 : 0) : (at + (backward ? n - 1 : 1)) % n;
  chain[next]->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  return true;
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        trapTab(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier)))
      return true;
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    Route* top = current();
    if (top && top->content() == watched) {
      if (top->barrierDismissible) maybePop();
      return true;
    }
  }
  if (event->type() == QEvent::LayoutRequest) {
    for (Route* r : routes_)
      if (r->content() == watched) placeDialog(r);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kivo::ui
