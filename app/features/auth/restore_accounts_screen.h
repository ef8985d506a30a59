#pragma once
// Shown while the restore of the saved accounts is blocked: the reason, the
// failing stage and two ways on: retry the restore, or skip it for now and
// sign in again (the saved accounts stay on the device).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo {
class AuthController;
}
namespace kivo::ui {
class KitButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT RestoreAccountsScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit RestoreAccountsScreen(AuthController* controller, QWidget* parent = nullptr);

  ui::Label* title() const { return title_; }
  ui::Label* message() const { return message_; }
  ui::Label* detail() const { return detail_; }
  ui::KitButton* retryButton() const { return retry_; }
  ui::KitButton* skipButton() const { return skip_; }

 protected:
  void environmentChanged() override;

 private:
  void sync();
  QPointer<AuthController> controller_;
  ui::Label* title_;
  ui::Label* message_;
  ui::Label* detail_;
  ui::KitButton* retry_;
  ui::KitButton* skip_;
};

}  // namespace kivo::features
