#pragma once
// Whether a page is what the user sees. The workspace shell wraps each app
// page and chat pane in an AppNavigationScope that it marks active or not,
// and the window in an AppForegroundScope; views that must not work for a
// page nobody sees (pictures that would download, hover cards) ask
// app_navigation::appPageVisible and listen to the scopes' changed().
#include "app_export.h"

#include <QCborMap>
#include <QWidget>
#include <functional>

namespace kivo::ui {

class KIVO_APP_EXPORT AppNavigationScope : public QWidget {
  Q_OBJECT
 public:
  // Opens a conversation record in the shell's chat (at a message when the
  // id is not empty).
  using ChatOpener = std::function<void(const QCborMap& conversation, const QString& messageId)>;
  // What the pages below may ask of the shell that holds them.
  struct Callbacks {
    // Leave the app's root page and go back (the home shell's backToApp).
    std::function<void()> backToApp;
    ChatOpener openForwardedChat;
    ChatOpener openChatAtMessage;
  };

  explicit AppNavigationScope(QWidget* child = nullptr, QWidget* parent = nullptr);
  // The nearest scope above `widget` (or `widget` itself), or null.
  static AppNavigationScope* maybeOf(const QWidget* widget);

  // The page's app is the current one, its pane is the active one and the
  // route hosting its navigator is the top-most one.
  bool isActive() const { return appCurrent_ && paneActive_ && hostVisible_; }
  bool appCurrent() const { return appCurrent_; }
  bool paneActive() const { return paneActive_; }
  bool hostVisible() const { return hostVisible_; }
  void setAppCurrent(bool current);
  void setPaneActive(bool active);
  // Whether the route that hosts the app's navigator is the top-most one of
  // its own navigator (and the enclosing scope's host is visible).
  void setHostVisible(bool visible);
  QWidget* child() const { return child_; }

  // Read when called; replacing them tells nobody.
  const Callbacks& callbacks() const { return callbacks_; }
  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

 Q_SIGNALS:
  void changed();

 private:
  QWidget* child_;
  bool appCurrent_ = true;
  bool paneActive_ = true;
  bool hostVisible_ = true;
  Callbacks callbacks_;
};

class KIVO_APP_EXPORT AppForegroundScope : public QWidget {
  Q_OBJECT
 public:
  explicit AppForegroundScope(QWidget* child = nullptr, QWidget* parent = nullptr);
  static AppForegroundScope* maybeOf(const QWidget* widget);
  bool isForeground() const { return foreground_; }
  void setForeground(bool foreground);

 Q_SIGNALS:
  void changed();

 private:
  bool foreground_ = true;
};

namespace app_navigation {

// True when the page holding `widget` is what the user sees: the widget is
// shown, the app is in the foreground, the nearest app navigation scope (if
// any) is active, and the route holding the widget (if any) is the current one.
KIVO_APP_EXPORT bool appPageVisible(const QWidget* widget);
// The same without asking whether the application is in the foreground:
// the navigation scope (if any) is active and the route holding `widget`
// (if any) is the current one.
KIVO_APP_EXPORT bool routedVisible(const QWidget* widget);

// Calls `onChange` (with `receiver` as context) whenever one of the scopes
// above `widget` that appPageVisible reads changes, or the navigator's routes
// change. Returns the connections made (disconnect them when the widget
// moves elsewhere).
KIVO_APP_EXPORT QList<QMetaObject::Connection> watchPageVisibility(const QWidget* widget, QObject* receiver,
                                                                   std::function<void()> onChange);

}  // namespace app_navigation

}  // namespace kivo::ui
