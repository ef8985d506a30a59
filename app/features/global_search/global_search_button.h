#pragma once
// The global search entry of the shell's bars: compact, an icon button
// ("global-search-mobile"); full, a field-like button showing the search
// placeholder ("global-search-button"). Both open the nearest
// `GlobalSearchHost` above them and do nothing without one. The shell
// builds it through the module registry ("GlobalSearchButton", with
// `compact`).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {
class KitButton;
class KitIconButton;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT GlobalSearchButton : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit GlobalSearchButton(bool compact, QWidget* parent = nullptr);

  bool compact() const { return compact_; }
  // The button the user presses (a KitIconButton when compact, else a KitButton).
  QWidget* button() const;
  // Opens the search of the nearest host.
  void open();

 private:
  bool compact_;
  ui::KitIconButton* icon_ = nullptr;
  ui::KitButton* field_ = nullptr;
};

}  // namespace kivo::features
