#pragma once
// Page titles and page actions handed to the workspace shell's top bar.
//
// Pages inside the shell draw no title bar of their own: they publish a
// title (`ShellPageTitle`) and, on narrow windows, their page actions
// (`ShellPageActions`) to the `ShellTitleController` of the nearest
// `ShellTitleScope`, which the shell places above its pages. The controller
// keeps the registrations, tells which title and actions are visible, and
// signals `changed()`; the shell's top bar builds its widgets from these
// descriptions. Registration happens after the current event ("after the
// frame"); a registering widget withdraws when destroyed.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace kivo::ui {

class Route;

// One ancestor of a breadcrumb trail in the shell's bar; no press = not tappable.
struct KIVO_APP_EXPORT ShellCrumb {
  QString label;
  std::function<void()> onPressed;
};

// One action for the shell's top bar.
struct KIVO_APP_EXPORT ShellAction {
  enum class Kind { Add, Icon };
  Kind kind = Kind::Add;
  QString label;  // add: the label; icon: the tooltip
  QString icon;   // glyph name
  std::optional<qreal> iconSize;
  QString key;    // object name of the control it stands for
  std::function<void()> onPressed;
  // When set, the bar calls this instead with its own control, so that a
  // menu opens under the control that was pressed.
  std::function<void(QWidget* anchor)> onPressedFrom;
  // What the control it stands for shows now: its count badge (none at 0)
  // and whether it can be pressed (a refresh held while a load runs).
  qint64 badge = 0;
  bool enabled = true;
};

// The title a page shows in the shell's top bar.
struct KIVO_APP_EXPORT ShellTitle {
  QString text;
  // Shown as a breadcrumb trail: the ancestors, then `text`.
  bool breadcrumbs = false;
  QList<ShellCrumb> ancestors;
  // The control before the title (a page's back button), if any.
  std::optional<ShellAction> leading;
  // Controls the page shows beside its title (the desktop bar's title zone).
  QList<ShellAction> actions;
  // A plain text title (what a page's unique heading compares with).
  bool isPlainText() const { return !breadcrumbs; }
  // Shows the same: texts, crumbs and controls (a control's callback
  // counts only as present or absent).
  bool sameAs(const ShellTitle& other) const;
};

namespace shell_title {
// Shows the same control: kind, texts, icon, size, key, badge and whether it
// can be pressed (a callback, and enabled).
KIVO_APP_EXPORT bool sameAction(const ShellAction& a, const ShellAction& b);
KIVO_APP_EXPORT bool sameActions(const QList<ShellAction>& a, const QList<ShellAction>& b);
// Whether the page around `context` belongs to the app in front: the
// nearest AppNavigationScope's appCurrent, true without one.
KIVO_APP_EXPORT bool appSelected(const QWidget* context);
}  // namespace shell_title

class KIVO_APP_EXPORT ShellTitleController : public QObject {
  Q_OBJECT
 public:
  using Visible = std::function<bool()>;
  explicit ShellTitleController(QObject* parent = nullptr);
  ~ShellTitleController() override;

  // Registrations keyed by their owner; registering again replaces the
  // record in place (the first registration's order is kept).
  void registerTitle(const QObject* owner, const ShellTitle& title, Visible visible);
  void registerActions(const QObject* owner, const QList<ShellAction>& actions, Visible visible);
  void withdraw(const QObject* owner);
  // Recomputes what the bar shows and signals changed() when any of it
  // changed (title, leading control, either action list).
  void refresh();
  // Releases every registration; later calls change nothing.
  void dispose();
  bool isDisposed() const { return disposed_; }

  // The last visible title; none when no visible page publishes one.
  const std::optional<ShellTitle>& title() const { return title_; }
  // The top title's leading control (its back button), if any.
  std::optional<ShellAction> leading() const { return title_ ? title_->leading : std::nullopt; }
  // The narrow bar's controls: the top title's actions, then every visible
  // page-actions registration's, in order.
  const QList<ShellAction>& topActions() const { return topActions_; }
  // The wide bar's controls: the actions of every visible title in
  // registration order, then the page actions.
  const QList<ShellAction>& actions() const { return actions_; }

 Q_SIGNALS:
  void changed();

 private:
  struct Entry {
    const QObject* owner;
    std::optional<ShellTitle> title;
    QList<ShellAction> actions;
    Visible visible;
  };
  QList<Entry> titles_;
  QList<Entry> pageActions_;
  std::optional<ShellTitle> title_;
  QList<ShellAction> topActions_;
  QList<ShellAction> actions_;
  bool disposed_ = false;
};

// Placed by the shell above its pages; hands them its controller.
class KIVO_APP_EXPORT ShellTitleScope : public QWidget {
  Q_OBJECT
 public:
  explicit ShellTitleScope(ShellTitleController* controller, QWidget* parent = nullptr);
  ShellTitleController* controller() const { return controller_; }
  // The nearest scope above `widget`, or none.
  static ShellTitleScope* maybeOf(const QWidget* widget);

 private:
  QPointer<ShellTitleController> controller_;
};

namespace shell {
// True when there is no route, or the route is the current one, or it is a
// page with no other page above it (a dialog over a page leaves it uncovered).
KIVO_APP_EXPORT bool uncovered(const Route* route);
// The visibility test of a registration made by `widget`: still alive, its
// app the current one (the nearest AppNavigationScope's appCurrent) and its
// route uncovered.
KIVO_APP_EXPORT ShellTitleController::Visible visibleWhileUncovered(const QWidget* widget);
}  // namespace shell

// Base of the invisible widgets that register with the shell's controller.
class KIVO_APP_EXPORT ShellRegistration : public KitWidget {
  Q_OBJECT
 public:
  explicit ShellRegistration(QWidget* parent = nullptr);
  ~ShellRegistration() override;
  // The controller registered with at the last registration (none without a scope).
  ShellTitleController* controller() const { return controller_; }

 protected:
  void environmentChanged() override;
  // Registers (after the current event) with the nearest controller.
  void scheduleRegistration();
  virtual void registerWith(ShellTitleController* controller) = 0;

 private:
  void watchNavigator();
  QPointer<ShellTitleController> controller_;
  QPointer<QObject> navigator_;
  QMetaObject::Connection navigatorConnection_;
  QPointer<QObject> appScope_;
  QMetaObject::Connection appScopeConnection_;
  bool pending_ = false;
};

// Publishes a title to the shell's bar; draws nothing.
class KIVO_APP_EXPORT ShellPageTitle : public ShellRegistration {
  Q_OBJECT
 public:
  explicit ShellPageTitle(ShellTitle title, QWidget* parent = nullptr);
  void setTitle(const ShellTitle& title);
  const ShellTitle& title() const { return title_; }

 protected:
  void registerWith(ShellTitleController* controller) override;

 private:
  ShellTitle title_;
};

// Contributes actions to the shell's bar while it exists; draws nothing.
class KIVO_APP_EXPORT ShellPageActions : public ShellRegistration {
  Q_OBJECT
 public:
  explicit ShellPageActions(QList<ShellAction> actions, QWidget* parent = nullptr);
  void setActions(const QList<ShellAction>& actions);
  const QList<ShellAction>& actions() const { return actions_; }

  // Whether page controls near `context` go up into the shell's bar: under a
  // shell title scope, on a window narrower than 640, and on a page route
  // (not a dialog) or outside every navigator.
  static bool hoists(const QWidget* context);

 protected:
  void registerWith(ShellTitleController* controller) override;

 private:
  QList<ShellAction> actions_;
};

// A page's own heading that steps aside while the shell's narrow bar shows
// the same title: without a shell title scope, or on a window at least 640
// wide, it shows its child; otherwise it hides the child while the bar's
// title is plain text equal to `title` (both trimmed).
class KIVO_APP_EXPORT ShellUniqueTitle : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QWidget* child = nullptr;  // owned
  };
  explicit ShellUniqueTitle(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  // Gives the child back to the caller (no longer owned).
  QWidget* takeChild();
  bool showsChild() const;

 protected:
  void environmentChanged() override;

 private:
  void follow();
  Params params_;
  QPointer<ShellTitleController> controller_;
  QMetaObject::Connection connection_;
  bool hiddenByTitle_ = false;
};

}  // namespace kivo::ui
