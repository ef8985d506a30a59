#pragma once
// The global search over the home shell: hosts the shell's content and
// hands the hit the user chose to the shell. Opening first runs the
// before-open callback (the shell closes its menus); when the palette
// closes with a selection, a page's key is remembered as a recent page and
// the selection goes to the open callback.
//
// So far the palette itself is missing: `open` runs the before-open
// callback and announces `opened()`; `finish` is the palette's closing.
// The shell reaches the host through the module registry
// ("GlobalSearchHost"); `GlobalSearchButton` finds it above itself.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>
#include <optional>

#include "core/global_search/global_search.h"

namespace kivo {
class GlobalSearchController;
}

namespace kivo::features {

class KIVO_APP_EXPORT GlobalSearchHost : public ui::KitWidget {
  Q_OBJECT
 public:
  // `child` (the shell) is owned by the host.
  GlobalSearchHost(GlobalSearchController* controller, std::function<void(const SearchSelection&)> onOpen,
                   QWidget* child, std::function<void()> beforeOpen, QWidget* parent = nullptr);
  ~GlobalSearchHost() override;

  GlobalSearchController* controller() const;
  QWidget* child() const { return child_; }
  // The nearest host above `widget` (the widget itself included).
  static GlobalSearchHost* of(const QWidget* widget);

  // Opens the search: nothing when the controller is gone or no longer alive.
  void open();
  // The palette closed, with what the user chose or nothing.
  void finish(const std::optional<SearchSelection>& selection);

 Q_SIGNALS:
  void opened();

 private:
  QPointer<GlobalSearchController> controller_;
  std::function<void(const SearchSelection&)> onOpen_;
  std::function<void()> beforeOpen_;
  QPointer<QWidget> child_;
};

}  // namespace kivo::features
