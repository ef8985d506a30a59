#include "ui/kit/kit_widget.h"

#include "ui/kit/environment.h"

#include <QEvent>
#include <QResizeEvent>

namespace kivo::ui {

KitWidget::KitWidget(QWidget* parent) : QWidget(parent) {
  connect(ThemeController::instance(), &ThemeController::changed, this, [this] { refreshEnvironment(); });
  connect(LayoutEnvironment::instance(), &LayoutEnvironment::changed, this, [this] { refreshEnvironment(); });
}

bool KitWidget::desktopLayout() const { return theme::desktopLayout(this); }
bool KitWidget::desktopShellLayout() const { return theme::desktopShellLayout(this); }
bool KitWidget::compact() const { return desktopLayout() || KivoCompactControls::of(this); }
bool KitWidget::reducedMotion() const { return LayoutEnvironment::instance()->reducedMotion(); }
double KitWidget::textScale() const { return LayoutEnvironment::instance()->textScale(); }

KitWidget::Snapshot KitWidget::snapshot() const {
  return Snapshot{&theme(), desktopLayout(), desktopShellLayout(), compact(), reducedMotion(), textScale()};
}

void KitWidget::refreshEnvironment(bool force) {
  watchWindow();
  const Snapshot now = snapshot();
  if (!force && now == last_) return;
  last_ = now;
  environmentChanged();
}

void KitWidget::watchWindow() {
  QWidget* w = window();
  if (w == watchedWindow_) return;
  disconnect(windowConnection_);
  watchedWindow_ = w;
  windowConnection_ = connect(LayoutNotifier::of(w), &LayoutNotifier::changed, this, [this] { refreshEnvironment(); });
}

QSize KitWidget::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  if (testAttribute(Qt::WA_Resized) && hasHeightForWidth()) hint.setHeight(heightForWidth(width()));
  return hint;
}

bool KitWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::ParentChange:
      refreshEnvironment();
      break;
    case QEvent::Resize: {
      // The hint's height follows the width (see sizeHint()).
      const auto* resize = static_cast<QResizeEvent*>(event);
      if (resize->size().width() != resize->oldSize().width() && hasHeightForWidth()) updateGeometry();
      break;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

void refreshKitWidgets(QWidget* root) {
  if (!root) return;
  if (auto* k = qobject_cast<KitWidget*>(root)) k->refreshEnvironment();
  for (KitWidget* k : root->findChildren<KitWidget*>()) k->refreshEnvironment();
}

}  // namespace kivo::ui
