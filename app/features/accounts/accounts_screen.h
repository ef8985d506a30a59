#pragma once
// "Accounts and workspaces": every signed-in account as a card (avatar,
// brand, identity, workspace address, the full attention count, a check
// for the active one and its own sign-out), the controller's recorded
// error, the deferred-restore notice, the card of data kept from the
// previous app, and "Add account". It keeps nothing itself: each change of
// the controller rebuilds it, and the previous-data record is read again
// at every build.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_header.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {
class AuthController;
class WorkspaceAccount;
}  // namespace kivo
namespace kivo::ui {
class KivoPageBar;
class KivoPageList;
class SizedImageLoader;
}  // namespace kivo::ui

namespace kivo::features {

// One account's card: a three-line item whose tap switches to the account.
class KIVO_APP_EXPORT AccountCard : public ui::KitControl {
  Q_OBJECT
 public:
  AccountCard(WorkspaceAccount* account, bool active, QWidget* parent = nullptr);
  QString title() const { return title_; }
  QString subtitle() const { return identity_ + QLatin1Char('\n') + address_; }
  QString badge() const { return badge_; }
  bool active() const { return active_; }
  ui::KitIconButton* signOutButton() const { return signOut_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  QString name_, avatarUrl_, title_, identity_, address_, badge_;
  bool active_;
  ui::SizedImageLoader* pictures_;
  ui::KitIconButton* signOut_;
};

class KIVO_APP_EXPORT AccountsScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  AccountsScreen(AuthController* controller, QList<ui::KivoCrumb> ancestors, std::function<void()> onSettings,
                 QWidget* parent = nullptr);

  // Asks, then signs `accountId` out (a failure as a message bar).
  QCoro::Task<> remove(QString accountId);
  // Switches to the account, then closes the screen.
  void open(const QString& accountId);
  void addAccount();
  void settings();

  QList<AccountCard*> cards() const { return cards_; }
  QWidget* previousDataCard() const { return previous_; }
  ui::KitButton* addButton() const { return add_; }
  QWidget* errorNotice() const { return error_; }
  // Builds completed (tests wait for the previous-data read).
  int builds() const { return builds_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QCoro::Task<> readRecovery(int generation);
  void close();
  QPointer<AuthController> controller_;
  QList<ui::KivoCrumb> ancestors_;
  std::function<void()> onSettings_;
  ui::KivoPageBar* bar_ = nullptr;
  ui::KivoPageList* list_ = nullptr;
  QList<AccountCard*> cards_;
  QPointer<QWidget> previous_;
  QPointer<QWidget> error_;
  ui::KitButton* add_ = nullptr;
  // The previous-data record's account ids, as last read.
  std::optional<QStringList> recoveryIds_;
  int generation_ = 0;
  int builds_ = 0;
};

}  // namespace kivo::features
