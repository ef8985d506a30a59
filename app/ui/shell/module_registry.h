#pragma once
// The module registry: every module screen, embedded view and dialog the
// workspace shell opens, by name ("MailScreen", "RequesterScreen",
// "ChatPane", "chat_people.showPerson", ...). The shell includes no feature
// header: it builds what it shows with
//   ModuleRegistry::instance().create("MailScreen", {.session = s, .id = 7})
// and shows dialogs with `showDialog`. Every name the shell uses is known
// from the start with a placeholder (the title, the name and the arguments
// it got, in a kit page); a feature puts its real factory in place of the
// placeholder under the same name from its folder's registration function,
// which `features::registerModules` calls at start-up (explicit calls, not
// static registration objects: those are dropped from static libraries and
// need not run before first use).
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/global_search/global_search.h"
#include "core/notification_target/notification_target.h"
#include "ui/kit/page_header.h"

class QObject;
class QWidget;

namespace kivo {
class AuthController;
class Session;
}  // namespace kivo

namespace kivo::ui {

class DesktopHost;

// What the shell passes to a module's factory. Each factory reads the
// fields its module takes and ignores the rest.
struct KIVO_APP_EXPORT ModuleContext {
  Session* session = nullptr;
  AuthController* auth = nullptr;  // LoginScreen, AccountsScreen, the workspace switcher
  DesktopHost* desktop = nullptr;  // StartAtLoginSettings, DesktopUpdateSettings
  QList<KivoCrumb> breadcrumbs;    // the trail back into the shell, outermost first
  QString suggestedWorkspace;      // LoginScreen: the address the form offers

  // The area or kind of a screen serving several apps, by name: a
  // RequesterArea, EmployeeArea or RelationArea ("increments", "profile",
  // "payslips", "inspection"), the business module ("sales",
  // "procurement"), a ChatCatchUp kind, a finance document kind or page key.
  QString area;
  // The record the page opens: the mail message, calendar event, moment,
  // post, project, task, request, agreement, appraisal, approval, finance
  // record or person.
  std::optional<qint64> id;
  std::optional<qint64> messageId;  // chat: the message to focus
  std::optional<qint64> threadId;   // chat: the thread parent
  QString occurrenceStart;          // calendar: the occurrence of the event
  QString approvalType;             // approvals: the initial type
  QString board;                    // discussions: the board key
  // An object the page shows: a conversation, meeting, profile-change
  // request, notification or reminder, as the server sent it.
  QCborMap record;
  std::optional<QCborMap> joinBundle;  // meetings: the server's join bundle
  // A model the view works on: the calendar reminders, a meeting-room
  // controller, a mail windows controller, the global search controller.
  QObject* model = nullptr;
  QWidget* child = nullptr;  // a wrapper's content (PersonLink, GlobalSearchHost); owned by the wrapper
  int openCounter = 0;       // RecentChatPanes: a new value focuses again
  // Texts of a confirmation (chat_groups.confirmChatAction).
  QString title;
  QString body;
  QString confirmLabel;

  bool tabRoot = false;       // CalendarScreen, FilesScreen: the page bar of a tab root
  bool contacts = false;      // PeopleScreen: the contacts view
  bool mine = false;          // PulseSurveys, HrOnboarding: the user's own
  bool templates = false;     // HrOnboarding: the templates
  bool docked = false;        // ChatPane: in a docked window
  bool compact = false;       // ChatPane, GlobalSearchButton: the compact form
  bool backHandling = false;  // FinanceNativePane: handles the back button itself
  bool scanFirst = false;     // qr_approval.showQrApproval: the scanner before the page

  std::function<void()> onSettings;  // ActivityScreen, AccountsScreen, the workspace switcher
  std::function<void()> onManage;    // the workspace switcher: manage accounts
  std::function<void()> onClose;     // RecentChatPanes: close; LoginScreen: cancel adding an account
  std::function<void(const NotificationTarget&)> onOpenNotification;  // ActivityScreen
  // Open a conversation (at a message, in a thread): ChatCatchUpView,
  // ChatCatchUpPage, chat_people.showPerson.
  std::function<void(const QCborMap& conversation, std::optional<qint64> messageId, std::optional<qint64> threadId)>
      onOpenChat;
  std::function<void(const QCborMap& record)> onOpenRecord;  // CalendarReminderAlerts: the reminder
  // CalendarScreen: join an event's online meeting (with the bundle that came
  // with it); the page waits for it.
  std::function<QCoro::Task<>(QCborMap meeting, std::optional<QCborMap> joinBundle)> onJoinMeeting;
  std::function<void(const QString& text)> onResult;        // MailDraftWindows: a send's result
  std::function<void(const SearchSelection&)> onOpenSearch;  // GlobalSearchHost
  std::function<void()> onBeforeOpen;                         // GlobalSearchHost: dismiss the shell's menus
};

enum class ModuleKind {
  Screen,   // a page of an app (a kit page with its header)
  View,     // a view embedded in the shell (a pane, a row, a banner)
  Dialog,   // shown by `showDialog`; its content is built by the factory
  Wrapper,  // wraps `ModuleContext::child`
  Hidden,   // takes no room until it has something to show (banners, overlays)
};

// Builds a module's widget; never null.
using ModuleFactory = std::function<QWidget*(const ModuleContext& context)>;
// Shows a dialog over `context`'s navigator; completes with the value it
// was closed with (invalid when dismissed).
using ModuleDialog = std::function<QCoro::Task<QVariant>(QWidget* context, ModuleContext arguments)>;

class KIVO_APP_EXPORT ModuleRegistry {
 public:
  // Knows every built-in name, each with its placeholder.
  ModuleRegistry();
  // The registry of the app (UI thread only).
  static ModuleRegistry& instance();

  // Puts `factory` in place of `name`'s placeholder; an unknown name is
  // added as a screen titled "modules." + name.
  void registerFactory(const QString& name, ModuleFactory factory);
  // Puts `show` in place of the default presentation of a dialog (a
  // KivoModal around the factory's widget).
  void registerDialog(const QString& name, ModuleDialog show);

  bool contains(const QString& name) const;
  // Every known name, built-ins first in their order.
  QStringList names() const { return order_; }
  std::optional<ModuleKind> kind(const QString& name) const;
  // "modules." + the name; "modules.unknown.title" for a name the registry does not know.
  QString titleKey(const QString& name) const;
  // The name still has its placeholder.
  bool isPlaceholder(const QString& name) const;

  // Builds `name`'s widget with `context`; an unknown name builds a
  // placeholder that says so (and is logged). Never null.
  QWidget* create(const QString& name, const ModuleContext& context, QWidget* parent = nullptr) const;
  // Shows `name` as a dialog over the nearest navigator of `context`.
  QCoro::Task<QVariant> showDialog(QWidget* context, const QString& name, ModuleContext arguments) const;

  // The built-in names and kinds, in order.
  static const QList<std::pair<QString, ModuleKind>>& builtIns();

 private:
  struct Entry {
    ModuleKind kind = ModuleKind::Screen;
    ModuleFactory factory;  // none: the placeholder
    ModuleDialog dialog;    // none: a KivoModal around the widget
  };
  QHash<QString, Entry> entries_;
  QStringList order_;
};

}  // namespace kivo::ui
