#pragma once
// The shell's chrome: the dark band of its bars, rail and tab bar in both
// brightnesses, the grey of their icons, and the painted controls that sit
// on it. `ShellBarButton` is a bar's icon button (dense: the small button
// of the desktop bar) with an optional count badge and text after the
// icon; `shell_top_bar::shellBadge` puts the count badge over any widget.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {

namespace shell_chrome {
// The background of the shell's bars.
KIVO_APP_EXPORT QColor background(const Theme& theme);
// Icons and secondary texts on the chrome.
KIVO_APP_EXPORT QColor grey(const Theme& theme);
}  // namespace shell_chrome

// A bar button: an icon (or whatever `paintContent` draws) in the chrome's
// grey, its count badge, and an optional text after the icon.
class KIVO_APP_EXPORT ShellBarButton : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString icon;
    QString tooltipKey;
    qint64 badge = 0;
    bool dense = false;
    QString text;  // after the icon (the language button's locale code)
    // Regular buttons on a light surface (the more card) use the theme's icon colour.
    bool onChrome = true;
    qreal iconSize = 0;  // 0: 16 dense, else 20
  };
  explicit ShellBarButton(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  void setParams(const Params& params);
  QSize sizeHint() const override;
  // The icon's size: the given one, else 16 dense and 20 otherwise.
  qreal iconSize() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  // Draws the button's content in `box` (the icon square); default: the icon.
  virtual void paintContent(QPainter* painter, const QRectF& box, const QColor& colour);
  QColor contentColour() const;

 private:
  void updateAccessibleName();
  Params params_;
};

// A widget with a count badge over its top right corner (a painted pill
// laid over the child, so it shows above whatever the child paints).
class KIVO_APP_EXPORT ShellBadge : public KitWidget {
  Q_OBJECT
 public:
  ShellBadge(QWidget* child, qint64 count, QWidget* parent = nullptr);
  qint64 count() const { return count_; }
  void setCount(qint64 count);
  QWidget* child() const { return child_; }
  // The label shown; empty when hidden.
  QString label() const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* child_;
  QWidget* pill_;
  qint64 count_;
};

namespace shell_top_bar {
// `child` with the count badge of `count` (hidden at 0 or less, the number
// below 100, "99+" from 100 on).
KIVO_APP_EXPORT ShellBadge* shellBadge(QWidget* child, qint64 count);
}  // namespace shell_top_bar

}  // namespace kivo::ui
