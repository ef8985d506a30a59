#pragma once
// The menus of the shell's bars, each a `ShellMenu` (one open in the whole
// application): the theme menu ("theme"), the language menu ("language"),
// the account menu ("account": who is signed in, profile, customise
// sidebar, add account, sign out, one row per signed-in account keyed
// "shell-switch-" + id with its badge and Alt shortcut, manage accounts),
// the chat menu ("chat": the first 15 conversations of the inbox, keyed
// "mini-chat-conversation-" + id) and the notifications menu
// ("notifications": the `NotificationPanel`). Dense buttons are the small
// grey ones of the desktop bar. Count badges are drawn by `shell_badge` (the
// kit's `icon_badge`).
#include "app_export.h"
#include "core/i18n/translations.h"
#include "core/notification_target/notification_target.h"
#include "ui/kit/icon_badge.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/shell_menu.h"
#include "ui/theme/theme.h"

#include <QCborMap>
#include <QPointer>

class QPainter;

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo

namespace kivo::ui {

class SizedImageLoader;
class Theme;

// The shell's count badges are the kit's icon badge (`icon_badge::text`, `paint`).
namespace shell_badge = icon_badge;

namespace shell_buttons {
// The icon of a theme mode.
KIVO_APP_EXPORT QString themeIcon(ThemeMode mode);
// The glyph of the selection mark.
KIVO_APP_EXPORT QString checkIcon();
// The mini inbox row's key: "mini-chat-conversation-" + the id read as an
// integer (0 when it is not one).
KIVO_APP_EXPORT QString miniChatKey(const QCborMap& conversation);
// A conversation's "unread", read as an integer also when sent as text.
KIVO_APP_EXPORT qint64 miniChatUnread(const QCborMap& conversation);
}  // namespace shell_buttons

// Light, dark, system; the current one marked. Choosing closes the menu and
// calls `onChange`.
class KIVO_APP_EXPORT ShellThemeMenu : public ShellMenu {
  Q_OBJECT
 public:
  struct Params {
    ThemeMode mode = ThemeMode::System;
    std::function<void(ThemeMode)> onChange;
    bool dense = false;
    bool onChrome = true;
  };
  explicit ShellThemeMenu(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

 private:
  QWidget* build(const Close& close) const;
  Params params_;
};

// One row per language of the translations (English alone when the
// workspace offers none), the current one marked; choosing closes the menu
// and switches the language with the session's client (not awaited).
class KIVO_APP_EXPORT ShellLanguageMenu : public ShellMenu {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    bool dense = true;
    // The more card's picker: the button shows the current language's name
    // (the code in upper case when no option matches), the rows are large.
    bool picker = false;
    std::function<void()> onPicked;  // after a language was chosen
  };
  explicit ShellLanguageMenu(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

 private:
  void refreshButton();
  QWidget* build(const Close& close) const;
  QList<LocaleOption> options() const;
  Params params_;
};

// The account menu; its button is the signed-in user's avatar. Rebuilt on
// every change of the accounts while open.
class KIVO_APP_EXPORT ShellAccountButton : public ShellMenu {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    AuthController* auth = nullptr;
    bool dense = false;
    bool onChrome = true;
    ShellActions actions;
  };
  explicit ShellAccountButton(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  QString userName() const;

 protected:
  void paintContent(QPainter* painter, const QRectF& box, const QColor& colour) override;

 private:
  QWidget* build(const Close& close);
  Params params_;
  QPointer<AuthController> auth_;
  QMetaObject::Connection authConnection_;
  SizedImageLoader* pictures_;
};

// The chat menu: badge the inbox's "unread_total"; opening reloads the
// inbox; rebuilt on every inbox change while open.
class KIVO_APP_EXPORT ShellChatButton : public ShellMenu {
  Q_OBJECT
 public:
  static constexpr int kRows = 15;
  struct Params {
    Session* session = nullptr;
    std::function<void(const QCborMap& conversation)> onOpenChat;
    std::function<void()> onOpenChatApp;
  };
  explicit ShellChatButton(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

 private:
  // Updates the button; `inboxChanged` rebuilds the open menu too.
  void follow(bool inboxChanged);
  QWidget* build(const Close& close);
  Params params_;
  QPointer<Session> session_;
  QMetaObject::Connection inboxConnection_;
};

// The notifications menu: the bell with the activity inbox's unread count;
// opening reloads the whole list; its content is the `NotificationPanel`.
class KIVO_APP_EXPORT ShellNotificationButton : public ShellMenu {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    std::function<void()> onSeeAll;  // the activity page
    std::function<void(const NotificationTarget&)> onOpenTarget;
    bool dense = false;
    bool onChrome = true;
  };
  explicit ShellNotificationButton(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  int count() const;

 private:
  void follow();
  Params params_;
  QPointer<Session> session_;
  QMetaObject::Connection activityConnection_;
};

}  // namespace kivo::ui
