#pragma once
// What the home screen knows while the user works in one account: the
// home page or app in front, where going back from the me and activity
// pages returns to, the root builder of every app shown so far, which app
// stacks hold pages above their root, the chat that is open, and the
// session-bound helpers (sidebar order, global search, chat search, chat
// presence) that live exactly as long as the home screen.
//
// A widget-free model: the home screen (`HomeScreen`) turns its `changed()`
// into one rebuild of the shell and runs the openers; tests drive the rules
// here without a window.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace kivo {

class ChatPresence;
class ChatSearchController;
class GlobalSearchController;
class Session;
class SidebarOrder;

namespace ui {

class KIVO_APP_EXPORT HomeState : public QObject {
  Q_OBJECT
 public:
  // The four home pages, by index.
  enum Page : int { ChatPage = 0, WorkspacePage = 1, MePage = 2, ActivityPage = 3 };
  // "chat", "workspace", "me", "activity".
  static QString pageId(int page);
  // The page of a home page id; none for an app id.
  static std::optional<int> pageOf(const QString& id);

  // Builds an app's root page (once, when the app first comes to the front).
  using Builder = std::function<QWidget*()>;

  // `session` is borrowed; the helpers made here are disposed with the state.
  // `shouldPollPresence` tells the chat presence whether the chat app is in front.
  explicit HomeState(Session* session, QObject* parent = nullptr);
  ~HomeState() override;

  Session* session() const { return session_; }
  SidebarOrder* sidebarOrder() const { return sidebarOrder_; }
  GlobalSearchController* globalSearch() const { return globalSearch_; }
  ChatPresence* presence() const { return presence_; }
  // Made on first use.
  ChatSearchController* chatSearch();
  // Stops and lets go of the helpers (the home screen calls it when it goes).
  void dispose();
  bool disposed() const { return disposed_; }

  // ---- Selection -----------------------------------------------------------
  int page() const { return page_; }
  const std::optional<QString>& shownApp() const { return shownApp_; }
  // The shown app, else the current home page's id.
  QString activeApp() const;
  // Set once the user or a deep link moved anywhere: no landing redirect after it.
  bool navigated() const { return navigated_; }
  void markNavigated() { navigated_ = true; }
  int returnPage() const { return returnPage_; }
  const std::optional<QString>& returnApp() const { return returnApp_; }
  // Whether approvals was last opened from the rail (its root) rather than from a page.
  bool approvalsAtRoot() const { return approvalsAtRoot_; }
  void setApprovalsAtRoot(bool atRoot) { approvalsAtRoot_ = atRoot; }
  // The chat app is allowed for the me record.
  bool chatAllowed() const;

  // The app or home page opened by default: the stored start page when it is
  // visible in the sidebar, else the first visible sidebar id, else (wide
  // layout, chat hidden) "workspace", else "chat" when allowed, else "workspace".
  QString landingApp(bool wide) const;

  // Switches to a home page; going to the me or activity page from an app
  // or another page remembers where back returns to.
  void setPage(int page);
  // Puts `id` in front with `builder` as its root page. The first builder
  // of an app stays for the life of the state, unless `replace` (approvals).
  void showApp(const QString& id, Builder builder, bool replace = false);
  // The app in front goes: the home page under it shows again.
  void closeApp();
  // Back from the me or activity page: the page and app it was opened from.
  void returnFromHomePage();
  const QHash<QString, Builder>& builders() const { return builders_; }
  bool hasBuilder(const QString& id) const { return builders_.contains(id); }

  // ---- Page stacks -----------------------------------------------------------
  bool canPop(const QString& id) const { return canPop_.value(id, false); }
  // An app's stack reported whether it holds pages above its root; false
  // when the value did not change. The app in front gaining a page counts
  // as navigation.
  bool reportCanPop(const QString& id, bool canPop);

  // ---- Openers ----------------------------------------------------------------
  // Raised at the start of every notification run: the latest run wins.
  quint64 raiseOpenGeneration() { return ++openGeneration_; }
  quint64 openGeneration() const { return openGeneration_; }

  // The conversation the chat page shows (at least an "id"), with the
  // message and thread parent to focus and a counter that rises on every
  // opening, so that the panes reopen even for the same conversation.
  struct ChatOpening {
    QCborMap conversation;
    std::optional<qint64> messageId;
    std::optional<qint64> threadId;
    int counter = 0;
  };
  const std::optional<ChatOpening>& openChat() const { return chat_; }
  // Opens `conversation` on the chat page (wide layout). Nothing happens,
  // and false is returned, when chat is in front with that conversation
  // already open and neither a message nor a thread is asked for.
  bool openChatWide(const QCborMap& conversation, std::optional<qint64> messageId, std::optional<qint64> threadId);
  // No conversation is open any more (the pane closed, the user left it, or
  // a catch-up view took its place).
  void closeChat();
  // Compact layout: a conversation page covers the chat list (no tab bar).
  bool conversationOpen() const { return conversationOpen_; }
  void setConversationOpen(bool open);
  // The due-reminders dialog is up.
  bool reminderDialog() const { return reminderDialog_; }
  void setReminderDialog(bool shown) { reminderDialog_ = shown; }
  // The chat settings tip is to be shown.
  bool chatTip() const { return chatTip_; }
  void setChatTip(bool shown);

  // The conversation `step` moves to from the open one (by "id") in
  // `conversations`: from none, the first for +1 and the last for -1;
  // with `unreadOnly`, only conversations with "unread" above 0 or
  // "marked_unread" count. None when it would leave the list.
  static std::optional<QCborMap> stepTarget(const QList<QCborMap>& conversations, std::optional<qint64> openId,
                                            int delta, bool unreadOnly);

 Q_SIGNALS:
  // Anything the shell shows changed: it rebuilds once.
  void changed();

 private:
  void remember(const QString& id);

  QPointer<Session> session_;
  SidebarOrder* sidebarOrder_ = nullptr;
  GlobalSearchController* globalSearch_ = nullptr;
  ChatPresence* presence_ = nullptr;
  ChatSearchController* chatSearch_ = nullptr;
  bool disposed_ = false;

  int page_ = ChatPage;
  std::optional<QString> shownApp_;
  bool navigated_ = false;
  int returnPage_ = ChatPage;
  std::optional<QString> returnApp_;
  bool approvalsAtRoot_ = true;
  QHash<QString, Builder> builders_;
  QHash<QString, bool> canPop_;
  quint64 openGeneration_ = 0;
  std::optional<ChatOpening> chat_;
  int chatCounter_ = 0;
  bool conversationOpen_ = false;
  bool reminderDialog_ = false;
  bool chatTip_ = false;
};

}  // namespace ui
}  // namespace kivo
