#pragma once
// The desktop-update row of the profile panel: an update icon, the title,
// a status line for the current phase (or the failure) and one text button
// (check, review or restart). Hidden while updates are unavailable.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo {
class DesktopUpdates;
}
namespace kivo::ui {
class KitButton;
class KitListTile;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT DesktopUpdateSettings : public ui::KitWidget {
  Q_OBJECT
 public:
  // `updates` may be null: the row never shows.
  explicit DesktopUpdateSettings(DesktopUpdates* updates, QWidget* parent = nullptr);

  ui::KitListTile* tile() const { return tile_; }
  ui::KitButton* button() const { return button_; }
  // The status line as shown.
  QString status() const;

 private:
  void sync();
  void press();

  QPointer<DesktopUpdates> updates_;
  ui::KitListTile* tile_;
  ui::KitButton* button_;
};

}  // namespace kivo::features
