#pragma once
// The shell's drop-down menus. A `ShellMenu` is a bar button whose menu is
// an entry of the window's `OverlayLayer` (never a popup window): under the
// button with its right edge on the button's, 5 below it, or for the chat
// menu at the window's right edge (12 from it); min(width, window − 24)
// wide, at most 75 % of the window high, scrolling beyond. At most one
// shell menu is open in the whole application: opening one closes the
// other, and `app_navigation::closeShellMenu` closes it first on a back
// request. Escape inside the menu closes it and gives the focus back to
// its button; a press outside closes it too. The content is built only
// while the menu is open, by the items builder, which gets the close
// function every item calls before its own action; an owner whose sources
// changed calls `rebuild`. Content keys: "shell-" + id + "-menu".
#include "app_export.h"
#include "ui/shell/shell_chrome.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>

class QVBoxLayout;

namespace kivo::ui {

class ShellMenuPopup;

class KIVO_APP_EXPORT ShellMenu : public ShellBarButton {
  Q_OBJECT
 public:
  static constexpr int kGap = 5;
  static constexpr int kEdge = 12;
  using Close = std::function<void()>;
  using ItemsBuilder = std::function<QWidget*(const Close& close)>;

  struct Params {
    QString id;  // "language", "theme", "account", "chat", "notifications"
    ShellBarButton::Params button;
    int width = 200;
    bool atRightEdge = false;
    std::function<void()> onOpen;
    ItemsBuilder items;
  };
  explicit ShellMenu(Params params, QWidget* parent = nullptr);
  ~ShellMenu() override;
  const Params& menuParams() const { return menu_; }
  void setMenuParams(Params params);

  void open();
  void close();
  bool isOpen() const;
  // Builds the open menu's content again (nothing while closed).
  void rebuild();
  // The open menu's content and frame; none while closed.
  QWidget* content() const;
  QWidget* popup() const;

  // The open menu's place in its window.
  QRect placement() const;
  // The place for a button at `button` (window coordinates) in a window of `window`.
  static QRect placementFor(const QRect& button, const QSize& window, int width, int contentHeight, bool atRightEdge);

  // The open shell menu of the application; none when none is open.
  static ShellMenu* current();
  // Closes the open shell menu; true when one was open.
  static bool dismissAll();

 Q_SIGNALS:
  void openChanged(bool open);

 protected:
  void nextCheckState() override {}  // open or closed decides

 private:
  friend class ShellMenuPopup;
  void place();
  void closed();
  Params menu_;
  QPointer<ShellMenuPopup> popup_;
};

// One row of a shell menu: icon and label, left-aligned and full width;
// small rows 36 high, large rows 44 (more with a larger text scale). No
// press callback: disabled.
class KIVO_APP_EXPORT MenuAction : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString label;  // shown as is (callers translate)
    QString icon;
    std::function<void()> onPressed;
    bool large = false;
  };
  explicit MenuAction(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
};

// The scrolling part of a menu (the mini inbox, the notifications): a
// column of rows, at most `maxHeight` high once `fit` ran.
class KIVO_APP_EXPORT ShellMenuList : public QScrollArea {
  Q_OBJECT
 public:
  explicit ShellMenuList(const QString& key, QWidget* parent = nullptr);
  QVBoxLayout* rows() const { return rows_; }
  QWidget* list() const { return list_; }
  // Takes the rows' height, up to `maxHeight`.
  void fit(int maxHeight);

 private:
  QWidget* list_;
  QVBoxLayout* rows_;
};

namespace shell_menu {
// A menu's header: its title (13 semibold) and an optional control at its end.
KIVO_APP_EXPORT QWidget* header(const QString& titleKey, QWidget* trailing = nullptr, QWidget* parent = nullptr);
}  // namespace shell_menu

}  // namespace kivo::ui
