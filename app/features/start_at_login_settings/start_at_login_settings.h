#pragma once
// The start-at-login block of the desktop settings: a switch with its hint
// (or the approval note) and, after a failure, the failure with Retry. It
// shows the process's StartAtLogin, asks it for one refresh when first
// shown, and takes no room while start at login is unsupported and nothing
// failed.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo {
class StartAtLogin;
namespace ui {
class KitButton;
class KitListTile;
}  // namespace ui
}  // namespace kivo

namespace kivo::features {

class KIVO_APP_EXPORT StartAtLoginSettings : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit StartAtLoginSettings(StartAtLogin* state, QWidget* parent = nullptr);

  // Object names "start-at-login-switch", "start-at-login-error" and
  // "start-at-login-retry".
  ui::KitListTile* switchRow() const { return switch_; }
  ui::KitListTile* errorRow() const { return error_; }
  ui::KitButton* retryButton() const { return retry_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void sync();

  QPointer<StartAtLogin> state_;
  ui::KitListTile* switch_;
  ui::KitListTile* error_;
  ui::KitButton* retry_;
  bool refreshed_ = false;
};

}  // namespace kivo::features
