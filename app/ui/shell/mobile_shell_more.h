#pragma once
// The content of the compact layout's "more" sheet: who is signed in (name,
// email), then one list (model/view) of the account actions (profile,
// customise sidebar, manage accounts, sign out), the notifications with the
// activity count, the workspace page and every app the user may open.
// Row keys: "more-profile", "more-customize", "more-manage-accounts",
// "more-sign-out", "more-activity", "more-workspace", "more-app-" + id. An
// empty action is a disabled row.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/shell_actions.h"

#include <QPointer>
#include <QCoro/QCoroTask>

namespace kivo {
class Session;
}

namespace kivo::ui {

class KivoAvatar;
class KivoPopoverList;
class Label;

class KIVO_APP_EXPORT MobileShellMore : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    ShellActions actions;
    int activityCount = 0;
  };
  explicit MobileShellMore(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

  KivoPopoverList* list() const { return list_; }
  // The row keys in order.
  QStringList rowKeys() const;
  // Runs a row as a tap would; false for an unknown or disabled row.
  bool activate(const QString& key);

  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void run(const QString& key);
  Params params_;
  QPointer<Session> session_;
  KivoAvatar* avatar_;
  Label* name_;
  Label* email_;
  KivoPopoverList* list_;
};

// Shows the sheet over `context`'s navigator on a light barrier, at the
// bottom right above the tab bar. Every action first closes the sheet, then
// runs. Completes when the sheet has closed.
KIVO_APP_EXPORT QCoro::Task<> showMobileShellMore(QWidget* context, MobileShellMore::Params params);

}  // namespace kivo::ui
