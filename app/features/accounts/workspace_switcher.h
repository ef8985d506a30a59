#pragma once
// The workspace switcher: a menu in the window's overlay, under the control
// that opened it, listing every signed-in account (brand, identity, host,
// the Alt shortcut of the first nine, the attention badge, a check for the
// active one) above three actions: add an account, manage accounts,
// account and settings. It closes with the chosen value ("account:" + id,
// "add", "manage", "settings") or none; `accounts::showWorkspaceSwitcher`
// carries the choice out.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace kivo {
class AuthController;
class SharedCompletion;
class WorkspaceAccount;
}  // namespace kivo
namespace kivo::ui {
class Label;
class SizedImageLoader;
}  // namespace kivo::ui

namespace kivo::features {

// One account's row: avatar, three single lines, shortcut, badge, check.
class KIVO_APP_EXPORT WorkspaceSwitcherRow : public ui::KitControl {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  WorkspaceSwitcherRow(WorkspaceAccount* account, int index, bool active, QWidget* parent = nullptr);
  QString brand() const { return brand_; }
  QString identity() const { return identity_; }
  QString host() const { return host_; }
  QString shortcut() const { return shortcut_; }
  QString badge() const { return badge_; }
  bool active() const { return active_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_, avatarUrl_, brand_, identity_, host_, shortcut_, badge_;
  bool active_;
  ui::SizedImageLoader* pictures_;
};

// One of the three actions: an icon above a small centred caption.
class KIVO_APP_EXPORT WorkspaceActionButton : public ui::KitControl {
  Q_OBJECT
 public:
  WorkspaceActionButton(QString icon, QString captionKey, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_, captionKey_;
};

class KIVO_APP_EXPORT WorkspaceSwitcher : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 360;
  static constexpr int kGap = 6;

  WorkspaceSwitcher(AuthController* controller, QWidget* anchor);
  ~WorkspaceSwitcher() override;

  // Inserts the menu into the anchor window's overlay and gives it the focus.
  void open();
  // Closes with `value` (empty: dismissed); only the first call counts.
  void finish(const QString& value);
  // Completes once closed; `value()` then holds the choice.
  QCoro::Task<> closed() const;
  QString value() const;

  QList<WorkspaceSwitcherRow*> rows() const { return rows_; }
  WorkspaceActionButton* action(const QString& value) const;
  // The menu's place for the overlay's current size.
  QRect placement() const;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void place();
  QPointer<AuthController> controller_;
  QPointer<QWidget> anchor_;
  QRect openedAnchor_;
  ui::Label* title_;
  QWidget* rowsBox_;
  QWidget* actionsRow_;
  QList<WorkspaceSwitcherRow*> rows_;
  QList<WorkspaceActionButton*> actions_;
  struct Outcome;
  std::shared_ptr<Outcome> outcome_;
};

namespace accounts {
// Opens the switcher under `context`; completes once the chosen action was
// carried out: "add" pushes the sign-in screen in add-account mode on the
// root navigator and waits for it to close, "manage" and "settings" call
// back, "account:" + id switches (a failure shown as a message bar).
KIVO_APP_EXPORT QCoro::Task<> showWorkspaceSwitcher(QWidget* context, AuthController* controller,
                                                    std::function<void()> onManage,
                                                    std::function<void()> onSettings);
}  // namespace accounts

}  // namespace kivo::features
