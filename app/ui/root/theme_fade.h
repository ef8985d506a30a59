#pragma once
// The change between the light and the dark look, over 200 ms: just before
// the theme flips, a picture of the root's old look is laid over it and
// faded out on the clock while the widgets below already show the new
// theme. The eye sees every colour pass from its old to its new value (a
// cross-fade of flat colours is their linear interpolation) without every
// widget restyling once per frame. Transparent to input and to assistive
// technology; none with reduced motion or while the root is hidden.
#include "app_export.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace kivo {
class Clock;
}

namespace kivo::ui {

class ClockAnimation;

class KIVO_APP_EXPORT ThemeFade : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDurationMs = 200;
  // A child of `root`, over all of it while a change runs.
  explicit ThemeFade(QWidget* root, Clock* clock = nullptr);

  bool isRunning() const;
  // The old look's opacity now: 1 when the change starts, 0 at its end.
  qreal oldLookOpacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void capture();
  void begin();
  void end();
  QPointer<QWidget> root_;
  ClockAnimation* fade_;
  QPixmap before_;
};

}  // namespace kivo::ui
