#pragma once
// The compact layout's bar above the app pages (48 high): a back button
// ("mobile-back", only with a back action), the title zone (`ShellTitleBar`:
// the page's title and hoisted actions, else `title`), then at an app's
// root the compact global search, and always the notification button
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

class KitIconButton;
class ShellAccountButton;
class ShellNotificationButton;
class ShellTitleBar;
class ShellTitleController;

class KIVO_APP_EXPORT MobileShellTopBar : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    ShellTitleController* titles = nullptr;
    QString title;                // translated; shown when no page publishes one
    std::function<void()> onBack;  // none: no back button
    ShellActions actions;
    int activityCount = 0;
    Session* session = nullptr;  // the account button's user, the search's session
  };
  explicit MobileShellTopBar(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

  KitIconButton* backButton() const { return back_; }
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
  KitIconButton* back_;
  QWidget* gap_;
  ShellTitleBar* title_;
  QWidget* search_ = nullptr;
  ShellNotificationButton* notifications_;
  ShellAccountButton* account_;
};

}  // namespace kivo::ui
