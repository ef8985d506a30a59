#pragma once
// Breadcrumb trails of module pages. An ancestor is the kit's `KivoCrumb`
// (label, and the test that tells the route to go back to); a screen that
// opens a child page passes its own ancestors plus
// `KivoBreadcrumb::toRoute(this, its title)` to the child, whose page bar
// shows them before its title (`KivoBreadcrumbs`).
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_header.h"
#include "ui/kit/page_actions.h"

class QAbstractButton;

namespace kivo::ui {

class Label;

class KIVO_APP_EXPORT KivoBreadcrumb {
 public:
  // The crumb that leads back to the page holding `context`: following it
  // pops that page's navigator until the page is on top. It does nothing
  // once the page has left its navigator, the navigator is gone, or it is
  // followed from another navigator; outside every route it is inert.
  static KivoCrumb toRoute(const QWidget* context, const QString& label);
  // Follows `crumb` from `from`: pops the navigator of `from` until the
  // crumb's page is on top.
  static void follow(const QWidget* from, const KivoCrumb& crumb);
  // The same trail for the shell's bar, followed from `from`.
  static QList<ShellCrumb> forShell(const QWidget* from, const QList<KivoCrumb>& ancestors);
};

// One row, as narrow as its content: each ancestor a compact muted text
// button (one line, elided, its label as tooltip) and a chevron, then the
// title in semibold. When space is short the title keeps the room it needs
// and the ancestors give way, eliding in equal parts; the title elides only
// once they are down to an ellipsis. Read as one node, "navigation.breadcrumbs".
class KIVO_APP_EXPORT KivoBreadcrumbs : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoCrumb> ancestors;  // outermost first
    QString title;
  };
  explicit KivoBreadcrumbs(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  // The ancestors' buttons, in order.
  QList<QAbstractButton*> crumbButtons() const { return buttons_; }
  Label* titleLabel() const { return title_; }
  // Wide enough for every label and the whole title (the title elides below that).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeParts();
  int titleWidth() const;  // the whole title's width
  Params params_;
  QList<QAbstractButton*> buttons_;
  QList<QWidget*> parts_;
  Label* title_;
};

}  // namespace kivo::ui
