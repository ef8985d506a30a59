#pragma once
// The panel of QR sign-in beside the password form: the phase's title, the
// code (or a progress indicator, or an icon), the hints and the countdown,
// the controller's error as a warning notice, and the button that generates
// a new code. Rebuilt on every notification of the controller and of the
// AuthController (whose busy flag disables the button).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>

namespace kivo {
class AuthController;
class QrSignInController;
}  // namespace kivo

namespace kivo::ui {
class IconView;
class KitButton;
class Label;
class Notice;
class QrCodeView;
}  // namespace kivo::ui

namespace kivo::features {

class QrPanelSpinner;

class KIVO_APP_EXPORT QrSignInPanel : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kCodeSide = 216;
  static constexpr int kQuietMargin = 16;
  static constexpr int kBusyHeight = 180;
  static constexpr int kIconSize = 56;

  QrSignInPanel(QrSignInController* controller, AuthController* auth, std::function<void()> onGenerate,
                QWidget* parent = nullptr);

  // Whether a non-blank workspace address is typed.
  void setWorkspaceReady(bool ready);
  bool workspaceReady() const { return workspaceReady_; }

  ui::Label* title() const { return title_; }
  ui::QrCodeView* code() const { return code_; }
  QWidget* busyArea() const;
  ui::IconView* icon() const { return icon_; }
  ui::Label* hint() const { return hint_; }
  ui::Label* confirmHint() const { return confirm_; }
  ui::Label* expiresIn() const { return expires_; }
  ui::Notice* notice() const { return notice_; }
  ui::KitButton* generateButton() const { return generate_; }

 protected:
  void environmentChanged() override;

 private:
  void sync();
  QString t(const QString& key) const;

  QPointer<QrSignInController> controller_;
  QPointer<AuthController> auth_;
  std::function<void()> onGenerate_;
  bool workspaceReady_ = false;
  ui::Label* title_;
  ui::QrCodeView* code_;
  QrPanelSpinner* busy_;
  ui::IconView* icon_;
  ui::Label* hint_;
  ui::Label* confirm_;
  ui::Label* expires_;
  ui::Notice* notice_;
  QWidget* buttonGap_;
  ui::KitButton* generate_;
};

}  // namespace kivo::features
