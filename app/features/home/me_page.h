#pragma once
// The "me" page of the home shell, until the profile page arrives: who is
// signed in to which workspace, switching to another signed-in account,
// adding an account and signing out.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/theme/theme.h"

#include <QPointer>
#include <functional>

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo
namespace kivo::ui {
class DesktopHost;
class KitButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT MePage : public ui::KitWidget {
  Q_OBJECT
 public:
  MePage(Session* session, AuthController* controller, ui::DesktopHost* desktop, ui::ThemeMode theme,
             std::function<void(ui::ThemeMode)> onThemeChange, QString suggestedWorkspace = {},
             QWidget* parent = nullptr);

  Session* session() const;
  ui::Label* nameLabel() const { return name_; }
  ui::Label* detailLabel() const { return detail_; }
  ui::KitButton* signOutButton() const { return signOut_; }
  ui::KitButton* addAccountButton() const { return addAccount_; }
  // One button per other signed-in account.
  QList<ui::KitButton*> switchButtons() const { return switches_; }
  // The desktop settings rows (start at login, updates); none off the desktop.
  QWidget* desktopSettings() const { return desktopSettings_; }
  // Quits Kivo where the desktop has no tray to do it from.
  ui::KitButton* quitButton() const { return quit_; }

  void signOut();
  void switchTo(const QString& accountId);
  void addAccount();

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void sync();
  QPointer<Session> session_;
  QPointer<AuthController> controller_;
  QPointer<ui::DesktopHost> desktop_;
  ui::ThemeMode theme_;
  std::function<void(ui::ThemeMode)> onThemeChange_;
  QString suggestedWorkspace_;
  ui::Label* welcome_;
  ui::Label* name_;
  ui::Label* detail_;
  ui::Label* switchTitle_;
  QWidget* switchBox_;
  QList<ui::KitButton*> switches_;
  ui::KitButton* addAccount_;
  ui::KitButton* signOut_;
  QWidget* desktopSettings_ = nullptr;
  ui::KitButton* quit_ = nullptr;
};

}  // namespace kivo::features
