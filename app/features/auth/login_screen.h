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

class KIVO_APP_EXPORT LoginScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  // `suggestedWorkspace` fills the address field. With `onCancel` the screen
  // is in add-account mode: a bar with "Add account" and a cancel button.
  explicit LoginScreen(AuthController* controller, QString suggestedWorkspace = {},
                       std::function<void()> onCancel = {}, QWidget* parent = nullptr);
  ~LoginScreen() override;

  // The screen is wide (the backdrop shows) from this width on.
  static constexpr int kWideWidth = 700;
  // The card is this wide, or the whole width when less is available.
  static constexpr int kCardWidth = 440;
  static constexpr int kCardPadding = 28;

  // Password sign-in with the fields as typed; not awaited.
  void submit();
  // Answers the two-factor challenge with the code as typed.
  void verify();
  // Back to the password form.
  void back();
  void toggleRecovery();

  bool twoFactorShown() const;
  bool recoveryMode() const { return recovery_; }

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

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void build();
  void sync();
  void retranslate();
  void applyInputs();
  QString t(const QString& key) const;

  QPointer<AuthController> controller_;
  std::function<void()> onCancel_;
  ui::TextController* workspaceText_;
  ui::TextController* usernameText_;
  ui::TextController* passwordText_;
  ui::TextController* codeText_;
  bool showPassword_ = false;
  bool recovery_ = false;
  bool wide_ = false;

  QWidget* bar_ = nullptr;
  ui::Label* barTitle_ = nullptr;
  ui::KitButton* cancel_ = nullptr;
  ui::Label* title_ = nullptr;
  QWidget* card_ = nullptr;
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
};

}  // namespace kivo::features
