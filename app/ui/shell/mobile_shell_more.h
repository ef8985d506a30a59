#pragma once
// The compact layout's "more" card ("mobile-more-menu"), shown by
// `showMobileShellMore` as a dialog over a light barrier: 260 wide in the
// bottom right corner, 8 from the edges and 58 above the bottom (clear of
// the tab bar), scrolling when too high. Its rows, top to bottom: the
// account menu, the user's name and the notifications menu; profile,
// customise sidebar; the appearance row with the theme menu; the language
// row with its picker ("mobile-more-language"); manage accounts, sign out,
// what's new and the workspace page ("more-profile", "more-customize",
// "more-manage-accounts", "more-sign-out", "more-whats-new",
// "more-workspace"). Every row closes the card before it acts; an empty
// action is a disabled row.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/shell_actions.h"
#include "ui/theme/theme.h"

#include <QPointer>
#include <QCoro/QCoroTask>

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo

namespace kivo::ui {

class Label;
class ShellAccountButton;
class ShellLanguageMenu;
class ShellNotificationButton;
class ShellThemeMenu;

class KIVO_APP_EXPORT MobileShellMore : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kMargin = 8;
  static constexpr int kAboveBottom = 58;

  struct Params {
    Session* session = nullptr;
    AuthController* auth = nullptr;
    ShellActions actions;
    ThemeMode theme = ThemeMode::System;
    std::function<void(ThemeMode)> onThemeChange;
    // Closes the card (the sheet sets it); every row calls it before acting.
    std::function<void()> close;
  };
  explicit MobileShellMore(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

  // The plain rows' keys in order.
  QStringList rowKeys() const;
  ShellAccountButton* accountButton() const { return account_; }
  ShellNotificationButton* notificationButton() const { return notifications_; }
  ShellThemeMenu* themeMenu() const { return themeMenu_; }
  ShellLanguageMenu* languageMenu() const { return language_; }

  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override;
  // The card's place in an area of `size`.
  static QRect placementFor(const QSize& size, int cardHeight);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  Params params_;
  QWidget* rows_;
  ShellAccountButton* account_ = nullptr;
  Label* name_ = nullptr;
  ShellNotificationButton* notifications_ = nullptr;
  ShellThemeMenu* themeMenu_ = nullptr;
  ShellLanguageMenu* language_ = nullptr;
};

// Shows the card over `context`'s navigator on a light barrier. Completes
// when the card has closed.
KIVO_APP_EXPORT QCoro::Task<> showMobileShellMore(QWidget* context, MobileShellMore::Params params);

}  // namespace kivo::ui
