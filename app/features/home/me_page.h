#pragma once
// The home shell's page of the signed-in user ("me"): the identity card
// (avatar opening the workspace switcher, name, address, brand, QR sign-in
// approval), the settings card (profile, availability, sidebar, language,
// appearance, chat message layout, notification switches, connection,
// start at login, updates, workspace, impersonation, accounts, watermark)
// and the sign-out button, off while a sign-out runs.
//
// The account operations are the home screen's (`HomeScreen::signOut`,
// `connectionInfo`, `accounts`, ...); the page calls them through its
// parameters, which the module factory fills from the home screen.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/theme/theme.h"

#include <QPointer>
#include <functional>

namespace kivo {
class AuthController;
class Communications;
class NotificationSettings;
class Session;
}  // namespace kivo
namespace kivo::ui {
class DesktopHost;
class KitButton;
class KitIconButton;
class KitListTile;
class KivoAvatar;
class KivoKitSelect;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT MePage : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 760;
  static constexpr int kSelectWidth = 150;

  struct Params {
    Session* session = nullptr;
    AuthController* auth = nullptr;
    ui::DesktopHost* desktop = nullptr;
    ui::ThemeMode theme = ui::ThemeMode::System;
    std::function<void(ui::ThemeMode)> onThemeChange;
    std::function<void(QWidget* anchor)> onAccounts;  // the workspace switcher under the avatar
    std::function<void()> onManageAccounts;
    std::function<void()> onConnectionInfo;
    std::function<void()> onSignOut;
    std::function<void()> onArrangeSidebar;
    // The shared signing-out flag and the object that signals its changes
    // (a `signingOutChanged()` signal).
    std::function<bool()> signingOut;
    QObject* signingOutSource = nullptr;
  };
  explicit MePage(Params params, QWidget* parent = nullptr);

  Session* session() const;
  ui::Label* nameLabel() const { return name_; }
  ui::Label* emailLabel() const { return email_; }
  ui::KitButton* signOutButton() const { return signOut_; }
  // A settings row by its object name ("me-profile", "me-language", ...).
  QWidget* row(const QString& name) const;
  ui::KivoKitSelect* languageSelect() const { return language_; }
  ui::KivoKitSelect* appearanceSelect() const { return appearance_; }
  ui::KivoKitSelect* messageLayoutSelect() const { return layout_; }
  // The desktop settings rows (start at login, updates); none off the desktop.
  QWidget* desktopSettings() const { return desktopSettings_; }
  // Quits Kivo where the desktop has no tray to do it from.
  ui::KitButton* quitButton() const { return quit_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* event) override;

 private Q_SLOTS:
  void sync();

 private:
  void buildSettings(QWidget* card);
  ui::KitListTile* addRow(const QString& name, const QString& icon, bool chevron, std::function<void()> action);
  NotificationSettings* notifications() const;
  void setSwitch(int which, bool on);

  Params params_;
  QPointer<Session> session_;
  QPointer<AuthController> controller_;
  QPointer<ui::DesktopHost> desktop_;
  QPointer<Communications> watchedHub_;
  QWidget* content_ = nullptr;
  QWidget* settingsColumn_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::KivoAvatar* avatar_ = nullptr;
  QWidget* avatarButton_ = nullptr;
  ui::Label* name_ = nullptr;
  ui::Label* email_ = nullptr;
  ui::Label* brand_ = nullptr;
  ui::KitIconButton* scanQr_ = nullptr;
  ui::KivoKitSelect* language_ = nullptr;
  ui::KivoKitSelect* appearance_ = nullptr;
  ui::KivoKitSelect* layout_ = nullptr;
  ui::KitButton* retry_ = nullptr;
  ui::Label* notificationError_ = nullptr;
  ui::KitButton* signOut_ = nullptr;
  QWidget* desktopSettings_ = nullptr;
  ui::KitButton* quit_ = nullptr;
};

}  // namespace kivo::features
