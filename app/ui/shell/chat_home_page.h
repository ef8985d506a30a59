#pragma once
// The home page "chat": the signed-in session's chat inbox. On a wide
// window (at least 640) a two-pane chat application: the inbox pane (292
// wide from a 1100-wide window, else 264), a divider and the right pane
// (the open conversation's recent panes, a catch-up view chosen with a
// chip, or the welcome pane). On a narrow window the inbox fills the page
// and what it opens is pushed inside the chat app.
//
// The inbox follows the session's polled inbox resource: a header (search
// field driving the chat search, inbox menu, settings and new-conversation
// buttons; chips; the one-time settings tip), filter tabs, the resource's
// error and offline notices, and the list, a model with a painting
// delegate (expanded rows, or the compact inbox's sections in the pane
// layout when the chat display preference is compact). Rows have a menu
// (favourite, mute, read or unread, leave) whose actions show their outcome
// at once and post it; everything unread can be marked read at once.
//
// What the page keeps lives as long as the home screen: the filter, the
// collapsed sections, the busy conversations and the catch-up kind. The
// open conversation and the tip flag are the home state's.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/home_state.h"

#include <QCborMap>
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QHBoxLayout;
class QListView;
class QVBoxLayout;

namespace kivo {
class ChatSearchController;
class Resource;
class Session;
}  // namespace kivo

namespace kivo::ui {

class ChatInboxDelegate;
class ChatInboxModel;
class ChatShortcutChip;
class EmptyState;
class KitIconButton;
class KivoBusyBar;
class KivoInput;
class KivoTabs;
class Notice;
class ShellPageActions;
class ShellPageTitle;
class TextController;

class KIVO_APP_EXPORT ChatHomePage : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidePane = 292;
  static constexpr int kPane = 264;
  static constexpr int kWideWindow = 1100;

  // What the page asks of its home screen.
  struct Hooks {
    std::function<void(const QCborMap& conversation, std::optional<qint64> messageId, std::optional<qint64> threadId)>
        openChat;
    std::function<void()> newConversation;  // the people picker
    std::function<void()> contacts;         // the people picker on its contacts
    std::function<void()> saved;
    std::function<void(const QString& appId)> openApp;  // "discussions", "moments"
    std::function<void(std::function<QWidget*()> build, const QString& name)> push;  // a page inside the chat app
    std::function<void()> activity;  // the shell's activity page (narrow layout)
  };

  ChatHomePage(HomeState* state, Hooks hooks, QWidget* parent = nullptr);
  ~ChatHomePage() override;

  // Follows the open conversation and the layout (the home screen calls it
  // on every rebuild); a new opening counter shows that conversation.
  void setOpening(const std::optional<HomeState::ChatOpening>& opening, bool wide);
  // The chat search: while its query is not empty, `results` (the
  // registry's "ChatSearchResults", owned by the page) takes the list's place.
  void setSearch(ChatSearchController* search, QWidget* results);

  // ---- What the inbox shows -------------------------------------------------------
  chat_inbox::Filter filter() const { return filter_; }
  void setFilter(chat_inbox::Filter filter);
  // The inbox's conversations after the filter, in display order.
  QList<QCborMap> visibleConversations() const;
  QList<QCborMap> conversations() const;
  bool hasUnread() const;
  // The compact inbox is shown (pane layout and compact display mode).
  bool compact() const;
  const QSet<QString>& collapsedSections() const { return collapsed_; }
  void toggleSection(const QString& key);
  const QSet<qint64>& busy() const { return busy_; }
  // The catch-up kind in the right pane ("unreads", "activity", "threads").
  const std::optional<QString>& catchUp() const { return catchUp_; }

  // ---- Operations --------------------------------------------------------------
  void openCatchUp(const QString& kind);
  // The row menu at `globalPos` (a 1-by-1 area at the pointer), else at (80, 140) of the page.
  void rowMenu(const QCborMap& conversation, std::optional<QPoint> globalPos = std::nullopt);
  // The inbox menu ("read", "settings", "keys"), under `anchor` or at the pointer.
  void inboxMenu(QWidget* anchor = nullptr);
  QCoro::Task<> rowAction(QCborMap conversation, QString action);
  QCoro::Task<> markAllRead();
  void showShortcuts();
  void dismissChatTip();
  void openChatSettings();
  void focusSearch();

  // ---- Views (tests and the shell) ---------------------------------------------
  QListView* list() const { return list_; }
  ChatInboxModel* model() const { return model_; }
  ChatInboxDelegate* delegate() const { return delegate_; }
  KivoInput* searchField() const { return search_; }
  QWidget* searchResults() const { return results_; }
  QWidget* inboxPane() const { return inbox_; }
  // The right pane's current content (recent panes, catch-up or welcome).
  QWidget* pane() const { return pane_; }
  // Where a row or a painted part of a row ("chat-inbox-avatar-", "chat-unread-",
  // "compact-inbox-mentions-" + id; a row's key) stands in the list's viewport;
  // empty when it is not in the list.
  QRect elementRect(const QString& key) const;

 protected:
  void environmentChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Session* session() const;
  Resource* inboxResource() const;
  // Shows the inbox as it is now (data, filter, layout, search, busy set).
  void refresh();
  void scheduleRefresh();
  void buildChips();
  void updateChips();
  void updateHeader();
  void updateRightPane();
  void updatePageRegistrations();
  void clearSearch();
  void pressed(const QModelIndex& index, const QPoint& at, Qt::MouseButton button, const QPoint& globalPos);

  QPointer<HomeState> state_;
  Hooks hooks_;
  QPointer<ChatSearchController> chatSearch_;
  QPointer<QWidget> results_;

  chat_inbox::Filter filter_ = chat_inbox::Filter::all;
  QSet<QString> collapsed_;
  QSet<qint64> busy_;
  std::optional<QString> catchUp_;
  std::optional<HomeState::ChatOpening> opening_;
  int shownCounter_ = -1;
  bool wide_ = true;
  bool chipsWide_ = true;
  bool chipsBuilt_ = false;
  bool refreshQueued_ = false;

  QHBoxLayout* row_;
  QWidget* inbox_;
  QVBoxLayout* inboxColumn_;
  QWidget* header_;
  QHBoxLayout* searchRow_;
  TextController* searchText_;
  KivoInput* search_;
  KitIconButton* clear_;
  KitIconButton* menuButton_;
  KitIconButton* settingsButton_;
  KitIconButton* newButton_;
  QWidget* chips_ = nullptr;
  QList<ChatShortcutChip*> chipViews_;
  QWidget* tipSlot_;
  QPointer<QWidget> tip_;
  QWidget* headerDivider_;
  QWidget* body_;
  KivoTabs* tabs_;
  QWidget* tabsDivider_;
  Notice* errorNotice_;
  Notice* offlineNotice_;
  KivoBusyBar* busyBar_;
  QListView* list_;
  ChatInboxModel* model_;
  ChatInboxDelegate* delegate_;
  EmptyState* empty_;
  QWidget* divider_;
  QWidget* right_;
  QPointer<QWidget> pane_;
  QString paneKind_;
  ShellPageTitle* pageTitle_ = nullptr;
  ShellPageActions* pageActions_ = nullptr;
};

}  // namespace kivo::ui
