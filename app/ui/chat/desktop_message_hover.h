#pragma once
// The desktop hover toolbar of a message. While the pointer rests on the
// message or on its toolbar, while the message holds the keyboard focus or
// while one of the toolbar's menus is open, a small toolbar floats in the
// window's overlay layer at the message's top edge with quick reactions and
// the actions the user may take (message_actions.h). Choosing one hands its
// id to the tile's action handler; the toolbar only decides what to offer,
// where to float and when to show. Deleted messages are never wrapped.
#include "app_export.h"
#include "ui/chat/message_actions.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <functional>

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class DesktopMessageHover;

// One button of the toolbar: 26 by 26, a 15 px icon or the emoji itself,
// corners of radius 3; drawn in the primary colour while selected. Its
// tooltip prefers to show above it.
class KIVO_APP_EXPORT HoverToolbarButton : public KitControl {
  Q_OBJECT
 public:
  HoverToolbarButton(message_actions::ToolbarButton button, QWidget* parent);
  const message_actions::ToolbarButton& button() const { return button_; }
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  message_actions::ToolbarButton button_;
};

// The floating toolbar (an overlay entry); buttons wrap onto further lines
// when its width does not hold them.
class KIVO_APP_EXPORT HoverToolbar : public KitWidget {
  Q_OBJECT
 public:
  HoverToolbar(DesktopMessageHover* owner, const QList<message_actions::ToolbarButton>& buttons);
  QList<HoverToolbarButton*> buttons() const { return buttons_; }
  HoverToolbarButton* buttonFor(const QString& identityOrAction) const;
  // Cuts the toolbar off its message before it is deleted later.
  void detach() { owner_ = nullptr; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeButtons();
  DesktopMessageHover* owner_;
  QList<HoverToolbarButton*> buttons_;
};

// A menu of the toolbar, opening below its button in the overlay layer: one
// painted row per entry, 32 px high (taller with larger text), a divider
// before a set-apart entry, destructive entries in the error colour. It
// never takes the focus.
class KIVO_APP_EXPORT HoverActionMenu : public KitWidget {
  Q_OBJECT
 public:
  HoverActionMenu(const QList<message_actions::MenuEntry>& entries, QWidget* parent = nullptr);
  const QList<message_actions::MenuEntry>& entries() const { return entries_; }
  // Where entry `index` lies in the menu.
  QRect entryRect(int index) const;
  // An entry's height: 32, more when the text is larger.
  int rowHeight() const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void chosen(const QString& action);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent*) override;

 private:
  int entryAt(const QPoint& at) const;
  QList<message_actions::MenuEntry> entries_;
  int hovered_ = -1;
  int pressed_ = -1;
};

class KIVO_APP_EXPORT DesktopMessageHover : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kHideDelay{140};
  static constexpr std::chrono::milliseconds kCopiedTime{1500};

  // Carries out an action id; fails with the error to show.
  using ActionHandler = std::function<QCoro::Task<>(QString action)>;
  struct Params {
    message_actions::HoverInputs inputs;
    ActionHandler onAction;
  };

  // Wraps `child` (the message, taken).
  DesktopMessageHover(Params params, QWidget* child, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~DesktopMessageHover() override;
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* child() const { return child_; }

  bool toolbarShown() const;
  HoverToolbar* toolbar() const { return toolbar_; }
  // The open menu, if any.
  HoverActionMenu* openMenu() const { return menu_; }
  bool busy() const { return busy_; }
  bool copied() const { return copied_; }
  bool dismissed() const { return dismissed_; }

  // Runs an action as the toolbar does: ignored while another one runs.
  void run(const QString& action, bool fromMenu = false);
  // Opens the menu of a toolbar button (nothing while busy).
  void openMenuOf(HoverToolbarButton* button);

 protected:
  void environmentChanged() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  friend class HoverToolbar;
  static QCoro::Task<> runAction(QPointer<DesktopMessageHover> self, ActionHandler handler, QString action,
                                 bool fromMenu);
  void updateVisibility();
  void showToolbar();
  void hideToolbar();
  void placeToolbar();
  void closeMenu(bool chose);
  void setBusy(bool busy);
  void followAncestors(bool follow);
  void setHoverToolbar(bool hovered);

  Params params_;
  Clock* clock_;
  QPointer<QWidget> child_;
  QPointer<HoverToolbar> toolbar_;
  QPointer<HoverActionMenu> menu_;
  Timer* hideTimer_;
  Timer* copiedTimer_;
  QList<QPointer<QWidget>> followed_;
  QMetaObject::Connection focusWatch_;
  bool hoverMessage_ = false;
  bool hoverToolbar_ = false;
  bool focused_ = false;
  bool menuOpen_ = false;
  bool dismissed_ = false;
  bool copied_ = false;
  bool busy_ = false;
};

}  // namespace kivo::ui
