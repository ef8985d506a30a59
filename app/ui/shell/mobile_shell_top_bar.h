#pragma once
// The compact layout's bar above the app pages (48 high, on the shell's
// chrome), left to right: the page's leading control, else a back button
// ("mobile-shell-back", only with a back action), else a 12 gap; the title
// (the page's, else the fallback) with the page's top actions
// ("mobile-shell-actions"); the compact global search when the page offers
// no actions, or when there is no back action and no action shows the
// search icon; the account menu (only without a back action); a 6 gap.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/shell_actions.h"

#include <QPointer>

class QHBoxLayout;

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo

namespace kivo::ui {

class ShellAccountButton;
class ShellBarButton;
class ShellTitleBar;
class ShellTitleController;

class KIVO_APP_EXPORT MobileShellTopBar : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  struct Params {
    ShellTitleController* titles = nullptr;
    QString title;                 // translated; shown when no page publishes one
    std::function<void()> onBack;  // none: no back button
    Session* session = nullptr;    // the account button's user, the search's session
    AuthController* auth = nullptr;
    ShellActions actions;          // the account menu's
  };
  explicit MobileShellTopBar(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

  ShellBarButton* backButton() const { return back_; }
  ShellTitleBar* titleBar() const { return title_; }
  QWidget* search() const { return search_; }
  ShellAccountButton* accountButton() const { return account_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  Params params_;
  QPointer<Session> session_;
  QPointer<ShellTitleController> titles_;
  QMetaObject::Connection titlesConnection_;
  QHBoxLayout* row_;
  ShellBarButton* back_;
  QWidget* gap_;
  ShellTitleBar* title_;
  QWidget* search_ = nullptr;
  ShellAccountButton* account_;
};

}  // namespace kivo::ui
