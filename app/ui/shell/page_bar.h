#pragma once
// The bars of module pages. A page shows the same bar in five settings and
// the bar, not the page, decides how it looks in each:
//
// | setting        | recognised by                                          |
// |----------------|--------------------------------------------------------|
// | modal          | a `KivoModalScope` above (inside showKivoModal)         |
// | wide shell     | a `ShellTitleScope` above, window at least 640 wide     |
// | narrow shell   | a `ShellTitleScope` above, window narrower than 640     |
// | wide outside   | no shell title scope, `theme::desktopLayout`            |
// | narrow outside | no shell title scope, not the desktop layout            |
//
// In the shell a page's title, back control and icon actions rise into the
// shell's top bar (through `ShellPageTitle` and `ShellPageActions`), and the
// page's own toolbar collapses to nothing when nothing is left in it. On
// narrow layouts labelled buttons go behind a "more" menu
// (`navigation::phoneActions`).
//
// `KivoPageBar` is the bar of a titled page (breadcrumbs of its ancestors);
// `KivoAppBar` the same adaptation for a free-form bar (a strip or a
// caller's view under the toolbar, its own height, spacing and colours).
// Both own the controls they are given.
#include "app_export.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/page_header.h"

#include <QColor>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace kivo::ui {

class KitDivider;
class KitIconButton;
class KivoBarScope;
class KivoBreadcrumbs;
class KivoMenuButton;
class KivoScrollRow;
class Label;

class KIVO_APP_EXPORT KivoBarBase : public KitWidget {
  Q_OBJECT
 public:
  enum class Setting { Modal, WideShell, NarrowShell, WideOutside, NarrowOutside };
  static constexpr int kToolbarHeight = 48;
  static constexpr int kTitleSpacing = 16;
  static constexpr int kWideTitleSpacing = 18;
  static constexpr int kStripHeight = 48;

  ~KivoBarBase() override;

  // The setting of the place the bar stands in now.
  Setting setting() const;
  // 0 when the toolbar collapsed.
  int toolbarHeight() const { return plan_.toolbarHeight; }
  int titleSpacing() const { return plan_.titleSpacing; }
  bool hasDivider() const;
  // What the toolbar shows (none when absent): the control before the title
  // (the caller's leading, or a back button), the title (a label or a
  // breadcrumb trail), and the controls of its action row in order.
  QWidget* leadingView() const { return shownLeading_; }
  QWidget* titleView() const { return shownTitle_; }
  QList<QWidget*> barActions() const { return shownActions_; }
  // The strip of actions under a free-form bar's toolbar, or the caller's bottom.
  QWidget* underView() const { return shownUnder_; }
  // The registrations with the shell's bar (none outside the shell).
  ShellPageTitle* shellTitle() const { return shellTitle_; }
  ShellPageActions* shellActions() const { return shellActions_; }
  // The "more" menu of labelled buttons on narrow layouts.
  KivoMenuButton* moreMenu() const;
  KitIconButton* backButton() const { return back_; }
  KitIconButton* closeButton() const { return close_; }

 protected:
  explicit KivoBarBase(QWidget* parent);

  enum class Lead { None, Caller, BackPop, BackToApp };
  enum class Under { Nothing, Divider, Strip, Bottom };
  struct Plan {
    enum class Title { None, Plain, Breadcrumbs };
    Title title = Title::Plain;
    QString titleText;
    QList<KivoCrumb> ancestors;
    Lead lead = Lead::None;
    // The implied back button: a back button when nothing leads and the
    // page's route has one below it.
    bool impliedBack = false;
    QList<QWidget*> actions;
    bool close = false;
    Under under = Under::Nothing;
    QList<QWidget*> strip;
    int toolbarHeight = kToolbarHeight;
    int titleSpacing = kTitleSpacing;
    std::optional<ShellTitle> shellTitle;
    QList<ShellAction> shellActions;
    // The caller's controls the shell actions stand for, in order.
    QList<QWidget*> shellSources;
  };
  // The page-bar plan of a setting (the table in this header's notes).
  Plan pagePlan(Setting setting, const QString& title, const QList<QWidget*>& actions, QWidget* leading,
                const QList<KivoCrumb>& ancestors, bool tabRoot);
  virtual Plan plan(Setting setting) = 0;
  // Every widget the caller handed over, to be placed or kept hidden.
  virtual QList<QWidget*> callerWidgets() const = 0;
  virtual QWidget* callerLeading() const = 0;
  virtual QWidget* callerBottom() const { return nullptr; }
  virtual QColor background() const;
  virtual QColor foreground() const;
  // Takes the caller's widgets in (hidden until placed).
  void adopt(const QList<QWidget*>& widgets);
  // Applies new parameters (`assign`) the way a rebuild would.
  void replaceParams(const std::function<void()>& assign);
  // The widgets of `actions` and `singles` that are there.
  static QList<QWidget*> gather(const QList<QWidget*>& actions, std::initializer_list<QWidget*> singles);
  // The shell bar's action standing for a control (none for a spacer).
  static std::optional<ShellAction> actionOf(QWidget* widget);
  // Keeps the "more" menu a plan made (deleted at the next build).
  void keepMoreMenu(KivoMenuButton* more);
  void rebuild();
  // Rebuilds when the bar's setting or its page's place changed since the last build.
  void rebuildIfMoved();
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a build depends on besides the parameters and the theme.
  struct Place {
    Setting setting = Setting::WideOutside;
    bool pageBelow = false;
    bool appScope = false;
    bool operator==(const Place&) const = default;
  };
  Place place() const;
  bool routeHasPageBelow() const;
  void goBack();
  ShellAction backAction();
  QList<ShellAction> shellActionsOf(const QList<QWidget*>& widgets) const;
  // The controls that rose into the shell's bar are watched: a badge or an
  // enabled state that changes is handed to the shell again.
  void watchShellSources();
  void followShellSources();
  void watchNavigator();
  void borrow(QWidget* widget);

  Plan plan_;
  Place built_;
  QVBoxLayout* column_;
  KivoBarScope* toolbar_;
  QHBoxLayout* row_;
  KitDivider* divider_;
  QWidget* stash_;
  Label* title_;
  KivoBreadcrumbs* crumbs_;
  KitIconButton* back_;
  KitIconButton* close_;
  Lead backMode_ = Lead::BackPop;
  QPointer<KivoMenuButton> more_;
  QPointer<KivoScrollRow> strip_;
  QPointer<ShellPageTitle> shellTitle_;
  QPointer<ShellPageActions> shellActions_;
  QList<QPointer<QWidget>> watchedSources_;
  QList<QMetaObject::Connection> sourceConnections_;
  QWidget* shownLeading_ = nullptr;
  QWidget* shownTitle_ = nullptr;
  QWidget* shownUnder_ = nullptr;
  QList<QWidget*> shownActions_;
  QPointer<QObject> navigator_;
  QMetaObject::Connection navigatorConnection_;
  // Controls taken out of the caller's wrappers, put back before each build.
  LayoutLoans loans_;
  bool rebuilding_ = false;
};

class KIVO_APP_EXPORT KivoPageBar : public KivoBarBase {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QList<QWidget*> actions;     // owned
    QList<KivoCrumb> ancestors;  // outermost first
    QWidget* leading = nullptr;  // owned; replaces the automatic back control
    bool tabRoot = false;        // the root page of an app or tab: no back control
  };
  explicit KivoPageBar(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

 protected:
  Plan plan(Setting setting) override;
  QList<QWidget*> callerWidgets() const override;
  QWidget* callerLeading() const override { return params_.leading; }

 private:
  Params params_;
};

class KIVO_APP_EXPORT KivoAppBar : public KivoBarBase {
  Q_OBJECT
 public:
  struct Params {
    QString title;  // empty: no title
    QList<QWidget*> actions;
    QWidget* leading = nullptr;
    QWidget* bottom = nullptr;  // under the toolbar
    bool automaticallyImplyLeading = true;
    std::optional<int> titleSpacing;
    std::optional<int> toolbarHeight;
    QColor backgroundColor;  // invalid: the surface colour
    QColor foregroundColor;  // invalid: the text colour
  };
  explicit KivoAppBar(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

 protected:
  Plan plan(Setting setting) override;
  QList<QWidget*> callerWidgets() const override;
  QWidget* callerLeading() const override { return params_.leading; }
  QWidget* callerBottom() const override { return params_.bottom; }
  QColor background() const override;
  QColor foreground() const override;

 private:
  Params params_;
};

namespace navigation {
// The bar of a titled page (see KivoPageBar).
KIVO_APP_EXPORT KivoPageBar* kivoPageBar(KivoPageBar::Params params, QWidget* parent = nullptr);
// A free-form bar with the same adaptation (see KivoAppBar).
KIVO_APP_EXPORT KivoAppBar* kivoAppBar(KivoAppBar::Params params, QWidget* parent = nullptr);
}  // namespace navigation

}  // namespace kivo::ui
