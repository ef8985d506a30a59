#pragma once
// The wide layout's bar above the app pages: 40 high on the shell's chrome.
// With w the bar's width less 16 on each side and s = w − 540 clamped to
// 180..520: from w = 960 the title zone is (w − s − 24) / 2 wide, then the
// full search box s wide in the middle of the bar, then the action row
// right-aligned; from 700 the title zone takes the free space before a
// 180-wide search box; below it the search is the compact icon. The title
// zone is a `ShellTitleBar` (leading control, title or fallback, every
// visible action). The action row ("desktop-shell-actions"), 4 apart:
// what's new ("shell-whats-new"), chat ("shell-chat"), administration
// ("shell-admin") and knowledge base ("shell-knowledge"), each only when
// its app is allowed, then the notifications, language, theme and account
// menus.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/shell_actions.h"
#include "ui/theme/theme.h"

#include <QPointer>

class QHBoxLayout;

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo

namespace kivo::ui {

class ShellAccountButton;
class ShellBarButton;
class ShellChatButton;
class ShellLanguageMenu;
class ShellNotificationButton;
class ShellThemeMenu;
class ShellTitleBar;
class ShellTitleController;

class KIVO_APP_EXPORT ShellTopBar : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 40;

  struct Params {
    Session* session = nullptr;
    AuthController* auth = nullptr;
    ShellTitleController* titles = nullptr;
    QString fallbackTitle;  // translated
    ShellActions actions;
    ThemeMode theme = ThemeMode::System;
    std::function<void(ThemeMode)> onThemeChange;
  };

  // Where the bar's parts go for a bar `width` wide whose action row needs `actionsWidth`.
  struct Geometry {
    enum class Search { Full, Narrow, Compact };
    Search search = Search::Compact;
    int titleWidth = 0;
    int searchX = 0, searchWidth = 0;
  };
  static Geometry geometryFor(int width, int actionsWidth, int compactSearchWidth = 28);

  explicit ShellTopBar(Params params, QWidget* parent = nullptr);
  // Applies new parameters; widgets are kept and only what changed is
  // updated (the searches are rebuilt only for another session).
  void setParams(Params params);

  ShellTitleBar* titleBar() const { return title_; }
  // The search shown now (full or compact form).
  QWidget* search() const;
  QWidget* actionRow() const { return actions_; }
  ShellChatButton* chatButton() const { return chat_; }
  ShellNotificationButton* notificationButton() const { return notifications_; }
  ShellLanguageMenu* languageMenu() const { return language_; }
  ShellThemeMenu* themeMenu() const { return themeMenu_; }
  ShellAccountButton* accountButton() const { return account_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  void relayout();
  Params params_;
  QPointer<Session> session_;
  ShellTitleBar* title_;
  QWidget* search_ = nullptr;
  QWidget* compactSearch_ = nullptr;
  QWidget* actions_;
  ShellBarButton* whatsNew_;
  ShellChatButton* chat_;
  ShellBarButton* admin_;
  ShellBarButton* knowledge_;
  ShellNotificationButton* notifications_;
  ShellLanguageMenu* language_;
  ShellThemeMenu* themeMenu_;
  ShellAccountButton* account_;
};

namespace shell_top_bar {
// The global search entry for `session` (compact: the icon form), from the module registry.
KIVO_APP_EXPORT QWidget* searchButton(Session* session, bool compact);
}  // namespace shell_top_bar

}  // namespace kivo::ui
