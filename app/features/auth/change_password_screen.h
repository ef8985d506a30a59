#pragma once
// The forced password change: shown in place of the home shell while the
// server flags the signed-in user with "must_change_password". The user sets
// a new password (POST "/api/v1/auth/device/password") or signs out instead.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo
namespace kivo::ui {
class KitButton;
class KivoInput;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT ChangePasswordScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  ChangePasswordScreen(AuthController* controller, Session* session, QWidget* parent = nullptr);

  Session* session() const;
  void submit();
  void signOut();
  ui::KivoInput* field(const QString& name) const;
  ui::Label* errorLabel() const { return error_; }
  ui::KitButton* submitButton() const { return submit_; }
  ui::KitButton* signOutButton() const { return signOut_; }

 protected:
  void environmentChanged() override;

 private:
  void sync();
  QString fieldError(const QString& serverField) const;
  QPointer<AuthController> controller_;
  QPointer<Session> session_;
  QString requestId_;
  ui::TextController* current_;
  ui::TextController* new_;
  ui::TextController* confirm_;
  ui::KivoInput* currentInput_;
  ui::KivoInput* newInput_;
  ui::KivoInput* confirmInput_;
  ui::Label* title_;
  ui::Label* sub_;
  ui::Label* hint_;
  ui::Label* error_;
  ui::KitButton* submit_;
  ui::KitButton* signOut_;
  bool submitting_ = false;
  bool signingOut_ = false;
  QString errorText_;
  QCborMap fieldErrors_;
};

}  // namespace kivo::features
