#include "ui/kit/environment.h"

#include <QEvent>
#include <QWidget>

namespace kivo::ui {

LayoutEnvironment* LayoutEnvironment::instance() {
  static LayoutEnvironment* env = new LayoutEnvironment;
  return env;
}

void LayoutEnvironment::setPlatformOverride(Platform p) {
  if (platform_ == p) return;
  platform_ = p;
  Q_EMIT changed();
}

void LayoutEnvironment::setTextScale(double scale) {
  if (qFuzzyCompare(textScale_, scale)) return;
  textScale_ = scale;
  Q_EMIT changed();
}

void LayoutEnvironment::setReducedMotion(bool reduced) {
  if (reducedMotion_ == reduced) return;
  reducedMotion_ = reduced;
  Q_EMIT changed();
}

LayoutNotifier* LayoutNotifier::of(const QWidget* widget) {
  QWidget* window = const_cast<QWidget*>(widget)->window();
  if (auto* n = window->findChild<LayoutNotifier*>(QString(), Qt::FindDirectChildrenOnly)) return n;
  return new LayoutNotifier(window);
}

LayoutNotifier::LayoutNotifier(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  connect(LayoutEnvironment::instance(), &LayoutEnvironment::changed, this, &LayoutNotifier::check);
  desktop_ = desktopLayout();
  shell_ = desktopShellLayout();
}

int LayoutNotifier::windowWidth() const { return window_ ? window_->width() : 0; }

bool LayoutNotifier::desktopLayout() const {
  return LayoutEnvironment::instance()->isDesktopPlatform() || windowWidth() >= kDesktopWidth;
}

bool LayoutNotifier::desktopShellLayout() const { return windowWidth() >= kShellWidth; }

bool LayoutNotifier::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) check();
  return false;
}

void LayoutNotifier::check() {
  const bool d = desktopLayout();
  const bool s = desktopShellLayout();
  if (d == desktop_ && s == shell_) return;
  desktop_ = d;
  shell_ = s;
  Q_EMIT changed();
}

}  // namespace kivo::ui
