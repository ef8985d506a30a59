#include "ui/root/theme_fade.h"

#include "ui/kit/clock_animation.h"
#include "ui/kit/decorative.h"
#include "ui/kit/environment.h"
#include "ui/theme/theme.h"

#include <QPainter>

namespace kivo::ui {

ThemeFade::ThemeFade(QWidget* root, Clock* clock) : QWidget(root), root_(root) {
  setObjectName(QStringLiteral("theme-fade"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hideFromAccessibility(this);
  hide();
  fade_ = new ClockAnimation(std::chrono::milliseconds(kDurationMs), this, clock);
  connect(fade_, &ClockAnimation::advanced, this, [this] { update(); });
  connect(fade_, &ClockAnimation::finished, this, &ThemeFade::end);
  auto* themes = ThemeController::instance();
  connect(themes, &ThemeController::aboutToChange, this, &ThemeFade::capture);
  connect(themes, &ThemeController::changed, this, &ThemeFade::begin);
}

bool ThemeFade::isRunning() const { return fade_->isRunning(); }

qreal ThemeFade::oldLookOpacity() const { return isRunning() ? 1.0 - fade_->progress() : 0.0; }

void ThemeFade::capture() {
  before_ = QPixmap();
  if (!root_ || !root_->isVisible() || root_->size().isEmpty() || LayoutEnvironment::instance()->reducedMotion())
    return;
  // A change during a change starts from what is on the screen now, this
  // picture included.
  before_ = root_->grab();
}

void ThemeFade::begin() {
  if (before_.isNull() || !root_) {
    end();
    return;
  }
  setGeometry(root_->rect());
  raise();
  show();
  fade_->start();
}

void ThemeFade::end() {
  fade_->stop();
  before_ = QPixmap();
  hide();
}

void ThemeFade::paintEvent(QPaintEvent*) {
  if (before_.isNull()) return;
  QPainter p(this);
  p.setOpacity(oldLookOpacity());
  p.drawPixmap(0, 0, before_);
}

}  // namespace kivo::ui
