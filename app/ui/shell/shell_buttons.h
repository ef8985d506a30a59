#pragma once
// The buttons every shell bar shares: the notification bell with the
// activity count ("shell-activity") and the account button with the user's
// avatar ("shell-account"), whose menu offers the account actions of
// `ShellActions`. Count badges of the bars and the tab bar are drawn by
// `shell_badge`.
#include "app_export.h"
#include "ui/shell/phone_actions.h"
#include "ui/shell/shell_actions.h"

#include <QPointer>

class QPainter;

namespace kivo {
class Session;
}

namespace kivo::ui {

class SizedImageLoader;
class Theme;

namespace shell_badge {
// The badge text of a count: empty at 0 or less (no badge), the count up to
// 99, "99+" above.
KIVO_APP_EXPORT QString text(qint64 count);
// Draws the badge of `count` over the top right corner of `icon`, kept
// inside `bounds` (the painted widget's rectangle).
KIVO_APP_EXPORT void paint(QPainter* painter, const QRectF& icon, qint64 count, const Theme& theme, const QRectF& bounds);
}  // namespace shell_badge

class KIVO_APP_EXPORT ShellNotificationButton : public KitIconButton {
  Q_OBJECT
 public:
  struct Params {
    int count = 0;
    std::function<void()> onPressed;  // none: disabled
  };
  explicit ShellNotificationButton(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  int count() const { return params_.count; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateAccessibleName();
  Params params_;
};

// The account button: the signed-in user's avatar (initials until the
// picture arrives); its menu shows who is signed in, then the profile,
// customise-sidebar, manage-accounts and sign-out actions (disabled when
// their action is empty). Item keys: "shell-account-profile",
// "shell-account-customize", "shell-account-manage", "shell-account-sign-out".
class KIVO_APP_EXPORT ShellAccountButton : public KivoMenuButton {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    ShellActions actions;
  };
  explicit ShellAccountButton(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  QString userName() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<KivoMenuButton::Item> menuItems() const;
  Params params_;
  QPointer<Session> session_;
  SizedImageLoader* pictures_;
};

}  // namespace kivo::ui
