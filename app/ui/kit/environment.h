#pragma once
// What the kit's layouts depend on besides the theme: the platform kind,
// the window's width (desktop and desktop-shell layouts), the user's text
// scale and the reduced-motion setting.
#include "app_export.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace kivo::ui {

// Process-wide settings. Mobile-only branches of the kit are reached only
// through `setPlatformOverride(Platform::Mobile)` (tests, the gallery).
class KIVO_APP_EXPORT LayoutEnvironment : public QObject {
  Q_OBJECT
 public:
  enum class Platform { Desktop, Mobile };
  static LayoutEnvironment* instance();

  Platform platform() const { return platform_; }
  bool isDesktopPlatform() const { return platform_ == Platform::Desktop; }
  void setPlatformOverride(Platform p);

  // The scaled size of a 13 text divided by 13 (1 = normal).
  double textScale() const { return textScale_; }
  void setTextScale(double scale);

  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);

 Q_SIGNALS:
  void changed();

 private:
  LayoutEnvironment() = default;
  Platform platform_ = Platform::Desktop;
  double textScale_ = 1.0;
  bool reducedMotion_ = false;
};

// Attached to a top-level window: tells when the window's width crosses the
// desktop (1000) or desktop-shell (640) threshold.
class KIVO_APP_EXPORT LayoutNotifier : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDesktopWidth = 1000;
  static constexpr int kShellWidth = 640;

  // The notifier of `widget`'s window (created on first use).
  static LayoutNotifier* of(const QWidget* widget);

  int windowWidth() const;
  bool desktopLayout() const;
  bool desktopShellLayout() const;

 Q_SIGNALS:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit LayoutNotifier(QWidget* window);
  void check();
  QPointer<QWidget> window_;
  bool desktop_ = false;
  bool shell_ = false;
};

}  // namespace kivo::ui
