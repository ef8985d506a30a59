#pragma once
// The wide layout's bar above the app pages (48 high): the title zone
// (`ShellTitleBar`: the page's title and hoisted actions, else the fallback
// title), the global search built through the module registry
// ("GlobalSearchButton"), the notification button with the activity count
// ("shell-activity") and the account button ("shell-account").
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/shell_actions.h"

#include <QPointer>

class QHBoxLayout;

namespace kivo {
class Session;
}

namespace kivo::ui {

class ShellAccountButton;
class ShellNotificationButton;
class ShellTitleBar;
class ShellTitleController;

class KIVO_APP_EXPORT ShellTopBar : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    ShellTitleController* titles = nullptr;
    QString fallbackTitle;  // translated
    int activityCount = 0;
    ShellActions actions;
  };
  explicit ShellTopBar(Params params, QWidget* parent = nullptr);
  // Applies new parameters; widgets are kept and only what changed is
  // updated (the search is rebuilt only for another session).
  void setParams(Params params);

  ShellTitleBar* titleBar() const { return title_; }
  QWidget* search() const { return search_; }
  ShellNotificationButton* notificationButton() const { return notifications_; }
  ShellAccountButton* accountButton() const { return account_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
  QPointer<Session> session_;
  QHBoxLayout* row_;
  ShellTitleBar* title_;
  QWidget* search_ = nullptr;
  ShellNotificationButton* notifications_;
  ShellAccountButton* account_;
};

namespace shell_top_bar {
// The global search entry for `session` (compact: the icon form), from the module registry.
KIVO_APP_EXPORT QWidget* searchButton(Session* session, bool compact);
}  // namespace shell_top_bar

}  // namespace kivo::ui
