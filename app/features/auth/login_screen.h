#pragma once
// The sign-in screen: the workspace address, user name and password form,
// then the two-factor form while the workspace asks for a code. All account
// state lives in the AuthController; the screen collects input, calls the
// controller and shows its state (busy, error, pending challenge).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <functional>

namespace kivo {
class AuthController;
}

namespace kivo::ui {
class KitButton;
class KitIconButton;
class KivoInput;
class Label;
class Notice;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

// Shown above the password form while restoring the saved accounts was
// skipped for now: the notice and a button that restores them again.
class KIVO_APP_EXPORT DeferredRestoreNotice : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit DeferredRestoreNotice(AuthController* controller, QWidget* parent = nullptr);
  ui::KitButton* restoreButton() const { return restore_; }

 protected:
  void environmentChanged() override;

 private:
  void sync();
  QPointer<AuthController> controller_;
  ui::Label* text_;
  ui::KitButton* restore_;
};

class LoginState;
class QrSignInPanel;

// The sign-in screen (its mutable part is `LoginState`). Wide (from 700):
// a column of at most 820 over the brand backdrop, the form and the QR
// sign-in panel side by side in the card. Narrow: a column of at most 520
// under a brand band, the form alone, no QR sign-in.
class KIVO_APP_EXPORT LoginScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  // `suggestedWorkspace` fills the address field. With `onCancel` the screen
  // is in add-account mode: a bar with "Add account" and a cancel button.
  explicit LoginScreen(AuthController* controller, QString suggestedWorkspace = {},
                       std::function<void()> onCancel = {}, QWidget* parent = nullptr);
  ~LoginScreen() override;

  static constexpr int kWideWidth = 700;
  static constexpr int kWideBodyWidth = 820;
  static constexpr int kNarrowBodyWidth = 520;
  // The QR column is this wide when the body has at least kRoomyBody.
  static constexpr int kQrColumn = 280;
  static constexpr int kQrColumnTight = 232;
  static constexpr int kRoomyBody = 800;
  static constexpr int kCardPadding = 28;
  // The card reaches this far into the header's band.
  static constexpr int kCardOverlap = 28;
  static constexpr QRgb kBrandColour = 0xFFC15B47;

  // Password sign-in with the fields as typed; not awaited.
  void submit();
  // Answers the two-factor challenge with the code as typed.
  void verify();
  // Back to the password form.
  void back();
  void toggleRecovery();

  bool twoFactorShown() const;
  bool recoveryMode() const;
  bool wide() const;
  LoginState* state() const { return state_; }

  ui::KivoInput* workspaceInput() const { return workspace_; }
  ui::KivoInput* usernameInput() const { return username_; }
  ui::KivoInput* passwordInput() const { return password_; }
  ui::KivoInput* codeInput() const { return code_; }
  ui::KitButton* signInButton() const { return signIn_; }
  ui::KitButton* verifyButton() const { return verify_; }
  ui::KitButton* backButton() const { return back_; }
  ui::KitButton* cancelButton() const { return cancel_; }
  ui::Notice* errorNotice() const { return error_; }
  ui::Notice* twoFactorErrorNotice() const { return twoFactorError_; }
  DeferredRestoreNotice* deferredNotice() const { return deferred_; }
  QrSignInPanel* qrPanel() const { return qrPanel_; }
  ui::Label* titleLabel() const { return title_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void build();
  void sync();
  void retranslate();
  void applyInputs();
  void arrange();
  QString t(const QString& key) const;

  QPointer<AuthController> controller_;
  std::function<void()> onCancel_;
  LoginState* state_;

  QWidget* bar_ = nullptr;
  ui::Label* barTitle_ = nullptr;
  ui::KitButton* cancel_ = nullptr;
  QWidget* canvas_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* tile_ = nullptr;
  ui::Label* title_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* column_ = nullptr;  // the centred body column
  QWidget* divider_ = nullptr;
  QrSignInPanel* qrPanel_ = nullptr;
  QWidget* passwordForm_ = nullptr;
  QWidget* twoFactorForm_ = nullptr;
  DeferredRestoreNotice* deferred_ = nullptr;
  ui::Notice* error_ = nullptr;
  ui::Notice* twoFactorError_ = nullptr;
  ui::KivoInput* workspace_ = nullptr;
  ui::Label* workspaceHelp_ = nullptr;
  ui::KivoInput* username_ = nullptr;
  ui::KivoInput* password_ = nullptr;
  ui::KitIconButton* eye_ = nullptr;
  ui::KitButton* signIn_ = nullptr;
  ui::Label* twoFactorTitle_ = nullptr;
  ui::Label* twoFactorPrompt_ = nullptr;
  ui::KivoInput* code_ = nullptr;
  ui::KitButton* verify_ = nullptr;
  ui::KitButton* recoveryToggle_ = nullptr;
  ui::KitButton* back_ = nullptr;
  QWidget* bottomGap_ = nullptr;
};

}  // namespace kivo::features
