#pragma once
// The global search entry of the shell's bars: compact, an icon button
// ("global-search-mobile", tooltip "Search"); full, a field-like button
// showing a search icon, the search placeholder and a framed badge with the
// shortcut ("global-search-button"). Both run the `open` of the nearest
// `SearchScope` above them and are disabled without one. The shell builds
// it through the module registry ("GlobalSearchButton", with `compact`).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

class QAbstractButton;

namespace kivo::features {

class SearchScope;

class KIVO_APP_EXPORT GlobalSearchButton : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit GlobalSearchButton(bool compact, QWidget* parent = nullptr);

  bool compact() const { return compact_; }
  // The button the user presses.
  QAbstractButton* button() const { return button_; }
  // Opens the search of the nearest scope.
  void open();

 protected:
  void environmentChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  void attach();
  bool compact_;
  QAbstractButton* button_ = nullptr;
  QPointer<SearchScope> scope_;
  QMetaObject::Connection scopeChanged_;
};

}  // namespace kivo::features
