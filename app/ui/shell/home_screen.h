#pragma once
// The signed-in workspace of one account: the shell frame (rail or compact
// bars, banner, page canvas) around one kept-alive page stack per app, and
// the operations that open apps, pages and records in it.
//
// The root view makes one for the active session and destroys it on every
// switch, so nothing of one account's navigation reaches another. The
// state it works on is a `HomeState` (testable without a window); this
// widget turns each change of the state, the session's resources, the
// sidebar order and the chat display preference into one rebuild of the
// frame, and runs the openers. Screens of the apps come from the module
// registry by name: the shell includes no feature header.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_header.h"
#include "ui/theme/theme.h"

#include <QCborMap>
#include <QHash>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/global_search/global_search.h"
#include "core/notification_target/notification_target.h"
#include "ui/shell/home_state.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/workspace_commands.h"

class QBoxLayout;

namespace kivo {
class AuthController;
class Resource;
class Session;
struct WorkspaceApp;
}  // namespace kivo

namespace kivo::ui {

class DesktopHost;
class MobileShellTopBar;
class MobileTabBar;
class PersistentAppNavigator;
class ShellRail;
class ShellTitleController;
class ShellTopBar;
struct ShellActions;

class KIVO_APP_EXPORT HomeScreen : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kRailWidth = 60;
  static constexpr QSize kPeopleModal{920, 660};
  static constexpr QSize kMeetingModal{1180, 820};

  struct Params {
    Session* session = nullptr;
    AuthController* auth = nullptr;
    DesktopHost* desktop = nullptr;
    ThemeMode theme = ThemeMode::System;
    std::function<void(ThemeMode)> onThemeChange;
    QString suggestedWorkspace;  // the add-account form's address
  };
  explicit HomeScreen(Params params, QWidget* parent = nullptr);
  ~HomeScreen() override;

  Session* session() const;
  AuthController* auth() const { return params_.auth; }
  HomeState* state() const { return state_; }
  ShellTitleController* titles() const { return titles_; }
  PersistentAppNavigator* navigator() const { return navigator_; }
  ShellRail* rail() const { return rail_; }
  ShellTopBar* topBar() const { return topBar_; }
  MobileShellTopBar* mobileTopBar() const { return mobileTopBar_; }
  MobileTabBar* tabBar() const { return tabBar_; }
  // The wide layout (window at least 640 wide) is in use.
  bool wide() const;
  QString activeApp() const { return state_->activeApp(); }
  QString landingApp() const;
  // Completes once the landing check after the first frame has run.
  bool landingChecked() const { return landingChecked_; }

  // ---- App opening -----------------------------------------------------------
  void openApplication(const WorkspaceApp& app);
  // A sidebar, tab or landing id: an app id, "my-work", "approvals", "activity" or "workspace".
  void openSidebarApp(const QString& id);
  void openLanding() { openSidebarApp(landingApp()); }
  void showApplication(const QString& id, HomeState::Builder builder);
  // Whether `id` is in front; scrolls its current page to the top when so.
  bool reselected(const QString& id);
  // Pushes a page onto the app in front; completes with the page's result.
  QCoro::Task<QVariant> pushWithin(HomeState::Builder builder, QString name = {});
  void backToApp();
  void calendar(std::optional<qint64> eventId = std::nullopt, QString occurrenceStart = {});
  void approvals(bool atRoot = false, std::optional<qint64> initialId = std::nullopt,
                 std::optional<QString> initialType = std::nullopt);
  QCoro::Task<> people(bool contacts = false);
  void business(bool expenses);
  QWidget* myWorkHub();
  KivoCrumb homeBreadcrumb();
  KivoCrumb projectsBreadcrumb();

  // ---- Openers (failures end as an error message bar, never thrown) ----------
  QCoro::Task<> openNotification(NotificationTarget target);
  void openChat(const QCborMap& conversation, std::optional<qint64> messageId = std::nullopt,
                std::optional<qint64> threadId = std::nullopt);
  void openForwardedChat(const QCborMap& conversation, std::optional<qint64> messageId = std::nullopt);
  void openChatAtMessage(const QCborMap& conversation, qint64 messageId) { openForwardedChat(conversation, messageId); }
  QCoro::Task<> saved();
  // The chat inbox's conversations; empty until it has loaded.
  QList<QCborMap> conversations() const;
  QCoro::Task<> openSearchResult(SearchSelection selection);
  QCoro::Task<> joinMeeting(QCborMap meeting, std::optional<QCborMap> joinBundle = std::nullopt);
  QCoro::Task<> remindersDue();

  // ---- Frame -------------------------------------------------------------------
  // Rebuilds the frame now (changes are otherwise coalesced into one
  // rebuild after the current event).
  void rebuildShell();
  int rebuildCount() const { return rebuilds_; }
  void sidebarMenu(QPoint globalPos);
  QCoro::Task<> arrangeSidebar();
  QCoro::Task<> reorderSidebar(int from, int to);
  void selectMobileTab(const QString& id);
  QCoro::Task<> showMobileMore();
  void step(int delta, bool unreadOnly = false);
  // The commands the home screen offers (the workspace commands' target of
  // priority 0): an entry without an action is known but unavailable now.
  WorkspaceCommandMap workspaceCommands();
  WorkspaceCommandTarget* commandTarget() const { return commandTarget_; }
  // Confirms (naming the chat sends still queued) and signs the active
  // account out; nothing while a sign-out runs.
  QCoro::Task<> signOut();
  // From the confirmed start of a sign-out until it ends: every sign-out
  // entry (page button, account menus, the more sheet) is off meanwhile.
  bool signingOut() const { return signingOut_; }
  // Measures GET "/api/v1/me" and shows the connection and version dialog.
  QCoro::Task<> connectionInfo();
  ThemeMode themeMode() const { return params_.theme; }
  void changeTheme(ThemeMode mode) {
    params_.theme = mode;
    if (params_.onThemeChange) params_.onThemeChange(mode);
  }
  // The workspace switcher under `anchor`: manage goes to the accounts
  // screen, settings to the "me" page.
  void accounts(QWidget* anchor);
  // Pushes the accounts screen over the shell.
  void manageAccounts();
  // Pushes the sign-in screen in add-account mode over the shell.
  void addAccount();

 Q_SIGNALS:
  // The signing-out flag changed.
  void signingOutChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void environmentChanged() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void start();
  void stop();
  void scheduleRebuild();
  void inboxUpdated();
  QCoro::Task<> checkLanding();
  QCoro::Task<> readChatTip();
  QCoro::Task<> nextFrame();
  QWidget* buildRoot(const QString& id);
  // The root page of an app's stack (inside its slot for apps); none before it was built.
  QWidget* rootPage(const QString& id) const;
  // Builds module `name` with `context` and the session; `home` puts the
  // home breadcrumb into its trail when the page is made.
  HomeState::Builder moduleBuilder(const QString& name, ModuleContext context, bool home = false);
  // After the current frame, pushes onto `appId` when it is still in front.
  QCoro::Task<> pushLater(QString appId, HomeState::Builder builder, QString name);
  bool current(quint64 generation) const;
  bool sessionOpen() const;
  void showError(const QString& keyOrText);
  void showError(const std::exception& error);
  QCoro::Task<> openRecord(NotificationTarget target, quint64 generation);
  ShellActions shellActions();
  // The theme change of the bars and the more card.
  std::function<void(ThemeMode)> themeChange();
  bool compactBack() const;
  QString wideTitle() const;
  QString compactTitle() const;

  Params params_;
  QPointer<Session> session_;
  HomeState* state_;
  ShellTitleController* titles_;
  QPointer<Resource> inbox_;
  QPointer<Resource> mailSummary_;
  QPointer<Resource> pendingApprovals_;

  QWidget* frame_ = nullptr;   // the child of the global search host
  QBoxLayout* row_ = nullptr;  // rail | divider | column
  ShellRail* rail_ = nullptr;
  QWidget* railDivider_ = nullptr;
  ShellTopBar* topBar_ = nullptr;
  MobileShellTopBar* mobileTopBar_ = nullptr;
  QWidget* banner_ = nullptr;
  QWidget* canvas_ = nullptr;
  PersistentAppNavigator* navigator_ = nullptr;
  MobileTabBar* tabBar_ = nullptr;

  bool rebuildQueued_ = false;
  bool lastWide_ = true;
  bool started_ = false;
  bool landingChecked_ = false;
  int rebuilds_ = 0;
  bool signingOut_ = false;
  WorkspaceCommandTarget* commandTarget_ = nullptr;
};

}  // namespace kivo::ui
