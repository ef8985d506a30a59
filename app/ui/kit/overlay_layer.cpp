#include "ui/kit/overlay_layer.h"

#include "ui/kit/scope.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kivo::ui {

OverlayLayer* OverlayLayer::of(const QWidget* widget) {
  QWidget* window = const_cast<QWidget*>(widget)->window();
  // An entry's window is its opener's window.
  if (auto* l = window->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly)) return l;
  return new OverlayLayer(window);
}

OverlayLayer::OverlayLayer(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  qApp->installEventFilter(this);
}

void OverlayLayer::insert(QWidget* entry, EntryOptions options) {
  remove(entry);
  Entry e{entry, nullptr, options};
  if (options.barrier) {
    e.barrier = new ModalBarrier(options.barrierColor, window_);
    e.barrier->setGeometry(options.barrierArea.isEmpty() ? window_->rect() : options.barrierArea);
    e.barrier->show();
    e.barrier->raise();
  }
  entry->setParent(window_);
  if (options.opener) {
    setLogicalParent(entry, options.opener);
    // Colours follow the opener's place (a theme scope), not the window's.
    entry->setPalette(options.opener->palette());
  }
  entry->setAttribute(Qt::WA_ShowWithoutActivating);
  entry->show();
  entry->raise();
  entries_.append(e);
}

void OverlayLayer::remove(QWidget* entry) {
  prune();
  for (int i = 0; i < entries_.size(); ++i) {
    if (entries_[i].widget != entry) continue;
    Entry e = entries_.takeAt(i);
    if (e.barrier) delete e.barrier.data();
    if (e.widget) e.widget->hide();
    return;
  }
}

bool OverlayLayer::contains(const QWidget* entry) const {
  for (const Entry& e : entries_)
    if (e.widget == entry) return true;
  return false;
}

QList<QWidget*> OverlayLayer::entries() const {
  QList<QWidget*> out;
  for (const Entry& e : entries_)
    if (e.widget) out.append(e.widget);
  return out;
}

ModalBarrier* OverlayLayer::barrierOf(const QWidget* entry) const {
  for (const Entry& e : entries_)
    if (e.widget == entry) return e.barrier;
  return nullptr;
}

void OverlayLayer::setBarrierArea(const QWidget* entry, const QRect& area) {
  for (Entry& e : entries_) {
    if (e.widget != entry) continue;
    e.options.barrierArea = area;
    if (e.barrier) e.barrier->setGeometry(area.isEmpty() ? window_->rect() : area);
  }
}

void OverlayLayer::prune() {
  entries_.removeIf([](const Entry& e) {
    if (e.widget) return false;
    if (e.barrier) delete e.barrier.data();
    return true;
  });
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    for (Entry& e : entries_)
      if (e.barrier && e.options.barrierArea.isEmpty()) e.barrier->setGeometry(window_->rect());
    Q_EMIT windowResized();
    return false;
  }
  if (event->type() != QEvent::MouseButtonPress || entries_.isEmpty()) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target || target->window() != window_) return false;
  // A press not taken by its widget travels on to the parents: judge it once,
  // by where it happened in the window.
  auto* press = static_cast<QMouseEvent*>(event);
  const QPoint at = target == window_ ? press->position().toPoint() : target->mapTo(window_, press->position().toPoint());
  if (press->timestamp() == lastPressTime_ && at == lastPressAt_) return false;
  lastPressTime_ = press->timestamp();
  lastPressAt_ = at;
  // Only the topmost entry hears about presses outside it; a press on
  // another entry (a nested popover) is inside that one.
  prune();
  if (entries_.isEmpty()) return false;
  const Entry top = entries_.last();
  if (!top.widget || !top.widget->isVisible()) return false;
  for (const Entry& e : entries_)
    if (e.widget && e.widget->isVisible() && e.widget->geometry().contains(at)) return false;
  for (const QPointer<QWidget>& member : top.options.tapGroup)
    if (member && member->isVisible() && QRect(member->mapTo(window_, QPoint(0, 0)), member->size()).contains(at))
      return false;
  if (top.options.onTapOutside) {
    // The callback may remove the entry; run it after the event is delivered.
    auto fn = top.options.onTapOutside;
    QMetaObject::invokeMethod(this, [fn] { fn(); }, Qt::QueuedConnection);
  }
  return false;
}

ModalBarrier::ModalBarrier(const QColor& color, QWidget* window) : QWidget(window), color_(color) {
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QString());
}

void ModalBarrier::paintEvent(QPaintEvent*) {
  if (color_.alpha() == 0) return;
  QPainter p(this);
  p.fillRect(rect(), color_);
}

void ModalBarrier::mousePressEvent(QMouseEvent* e) {
  e->accept();
  Q_EMIT tapped();
}

}  // namespace kivo::ui
