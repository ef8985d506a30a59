#pragma once
// The global search over the home shell. It holds the shell's content under
// a `SearchScope` (through which `GlobalSearchButton` reaches `open`), owns
// the Ctrl+K shortcut while it exists, opens the palette as a dialog route
// on the outermost navigator (the shell dimmed with black at 35 %), and
// hands the hit the user chose to the shell. Opening first runs the
// before-open callback (the shell closes its menus), resets the query and
// reloads the pins; closing cancels any search; a chosen page is
// remembered as a recent page before the selection goes to the open
// callback.
//
// Ctrl+K (Alt and Shift not held; Meta is not examined) opens the palette,
// and closes it while it is the top route; repeats and releases of Ctrl+K
// are swallowed. The handler sees key events before any focused control
// and acts only while the host is shown in a desktop-layout window.
//
// The shell reaches the host through the module registry ("GlobalSearchHost").
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/global_search/global_search.h"

class QKeyEvent;

namespace kivo {
class GlobalSearchController;
}

namespace kivo::ui {
class Route;
}

namespace kivo::features {

class GlobalSearchPalette;
class SearchScope;

class KIVO_APP_EXPORT GlobalSearchHost : public ui::KitWidget {
  Q_OBJECT
 public:
  // `child` (the shell) is owned by the host.
  GlobalSearchHost(GlobalSearchController* controller, std::function<void(const SearchSelection&)> onOpen,
                   QWidget* child, std::function<void()> beforeOpen, QWidget* parent = nullptr);
  ~GlobalSearchHost() override;

  GlobalSearchController* controller() const;
  QWidget* child() const { return child_; }
  SearchScope* scope() const { return scope_; }
  // The nearest host above `widget` (the widget itself included).
  static GlobalSearchHost* of(const QWidget* widget);

  // Opens the palette: nothing while one is open or when the controller is
  // gone, disposed or its session closed.
  void open();
  // The early key handler: true when the event was Ctrl+K and is handled.
  bool shortcut(QKeyEvent* event);
  // The open palette, or null.
  GlobalSearchPalette* palette() const;
  ui::Route* route() const;

 Q_SIGNALS:
  void opened();
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> run();

  QPointer<GlobalSearchController> controller_;
  std::function<void(const SearchSelection&)> onOpen_;
  std::function<void()> beforeOpen_;
  QPointer<QWidget> child_;
  SearchScope* scope_ = nullptr;
  QPointer<ui::Route> route_;
  bool opening_ = false;
};

}  // namespace kivo::features
