#pragma once
// The base of the kit's widgets. It resolves the theme and layout that apply
// where the widget stands and calls `environmentChanged()` whenever one of
// them changes: the app's theme mode, an enclosing theme scope, the window
// crossing a layout width, the text scale or reduced motion, or the widget
// moving to another place in the tree.
#include "app_export.h"
#include "ui/theme/theme.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace kivo::ui {

class KIVO_APP_EXPORT KitWidget : public QWidget {
  Q_OBJECT
 public:
  explicit KitWidget(QWidget* parent = nullptr);

  const Theme& theme() const { return Theme::of(this); }
  const KivoTokens& tokens() const { return theme().tokensOrDefault(); }
  bool desktopLayout() const;
  bool desktopShellLayout() const;
  // Compact density: the desktop layout or a compact-controls scope.
  bool compact() const;
  bool reducedMotion() const;
  double textScale() const;

  // Re-resolves the environment; calls environmentChanged() when it differs
  // from the last one seen (always when `force`).
  void refreshEnvironment(bool force = false);

  // Once laid out, a height-for-width widget's hint is its height at the
  // width it has: layouts cap a widget whose vertical policy does not grow
  // (Fixed, Maximum) at its hint's height, which must then hold its wrapped
  // text at that width, not at the hint's own width.
  QSize sizeHint() const override;

 protected:
  // Re-apply colours, fonts and layout choices. Subclasses call
  // refreshEnvironment(true) at the end of their constructor.
  virtual void environmentChanged() { update(); }
  bool event(QEvent* event) override;

 private:
  struct Snapshot {
    const Theme* theme = nullptr;
    bool desktop = false, shell = false, compact = false, reducedMotion = false;
    double textScale = 0;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const;
  void watchWindow();
  Snapshot last_;
  QPointer<QWidget> watchedWindow_;
  QMetaObject::Connection windowConnection_;
};

// Tells every kit widget under `root` (and `root` itself) to re-resolve its
// environment; scopes call it when they change.
KIVO_APP_EXPORT void refreshKitWidgets(QWidget* root);

}  // namespace kivo::ui
