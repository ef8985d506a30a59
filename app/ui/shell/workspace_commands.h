#pragma once
// The desktop's workspace commands: new conversation, find, the library's
// file actions, zoom, settings, stepping through conversations and the key
// sheet. A command belongs to no screen: screens offer commands through a
// `WorkspaceCommandTarget`, and the registry (`WorkspaceCommands`) routes
// each command to the visible screen that should answer, preferring the one
// holding the keyboard focus. The registry also keeps the interface scale
// (text only), stored under "kivo.desktop.scale".
//
// The menu bar and the key bindings live in `WorkspaceCommandRoot`
// (workspace_command_root.h), which the root view places around the app.
#include "app_export.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {
class SharedCompletion;
class Store;
}  // namespace kivo

namespace kivo::ui {

// In the order the key bindings are installed.
enum class WorkspaceCommand {
  NewConversation,
  Find,
  NewFolder,
  Upload,
  Download,
  Recycle,
  ZoomIn,
  ZoomOut,
  ActualSize,
  Settings,
  PreviousConversation,
  NextConversation,
  PreviousUnread,
  NextUnread,
  MarkAllRead,
  Shortcuts,
};

inline size_t qHash(WorkspaceCommand command, size_t seed = 0) noexcept { return ::qHash(int(command), seed); }

// What a screen offers: a command listed with an empty function is known to
// the screen but unavailable now (it disables the command while that screen
// is the one asked).
using WorkspaceCommandMap = QHash<WorkspaceCommand, std::function<void()>>;

namespace workspace_commands {

// Every command, in binding order.
KIVO_APP_EXPORT const QList<WorkspaceCommand>& all();
// The key binding: Command is Ctrl and Option is Alt on this platform.
KIVO_APP_EXPORT QKeySequence commandShortcut(WorkspaceCommand command);
// The menu item's text key.
KIVO_APP_EXPORT QString commandLabelKey(WorkspaceCommand command);
// Stays available while a text editor holds the focus.
KIVO_APP_EXPORT bool availableWhileTyping(WorkspaceCommand command);
// The key repeats while held (the four conversation steps).
KIVO_APP_EXPORT bool repeats(WorkspaceCommand command);
// Something holds the focus that edits text: a line or text editor, or a
// widget inside a `WorkspaceEditor`.
KIVO_APP_EXPORT bool commandEditorFocused();
// The widget holding the focus (of the application's focus widget).
KIVO_APP_EXPORT QWidget* focusedWidget();

}  // namespace workspace_commands

// Marks a rich editing surface (the mail composer) whose focus counts as
// typing for the commands; shows its one child unchanged.
class KIVO_APP_EXPORT WorkspaceEditor : public QWidget {
  Q_OBJECT
 public:
  explicit WorkspaceEditor(QWidget* child, QWidget* parent = nullptr);
};

class WorkspaceCommandTarget;

class KIVO_APP_EXPORT WorkspaceCommands : public QObject {
  Q_OBJECT
 public:
  static constexpr char kScaleKey[] = "kivo.desktop.scale";
  static constexpr double kMinScale = 0.75;
  static constexpr double kMaxScale = 1.5;

  explicit WorkspaceCommands(std::shared_ptr<Store> store, QObject* parent = nullptr);
  ~WorkspaceCommands() override;

  // Reads the stored scale: a finite number is clamped to 0.75…1.5; a
  // missing or unreadable value keeps 1.0.
  QCoro::Task<> load();
  double scale() const { return scale_; }
  // The text of a stored scale as a scale, none when it is not a finite number.
  static std::optional<double> parseScale(const QString& text);
  // The shortest decimal text of a scale (1.1, 0.75, 1.0).
  static QString scaleText(double scale);

  bool enabled(WorkspaceCommand command) const;
  // The answering screen's action, none when no screen offers it or the
  // screen asked first lists it without one.
  std::function<void()> callback(WorkspaceCommand command) const;
  // Runs an enabled command: zoom through `zoom`, others through their
  // screen's action. Fails when its scale write fails.
  QCoro::Task<> invoke(WorkspaceCommand command);
  // Zoom in, out or back to 1.0, in steps of 0.1; listeners hear at once,
  // and the task completes when this change is stored.
  QCoro::Task<> zoom(WorkspaceCommand command);

  // Coalesces into one `changed()` after the current event-loop turn.
  void refresh();
  bool refreshPending() const { return refreshPending_; }
  void dispose();
  bool disposed() const { return disposed_; }

  QList<WorkspaceCommandTarget*> targets() const;
  void attach(WorkspaceCommandTarget* target);
  void detach(WorkspaceCommandTarget* target);

 Q_SIGNALS:
  void changed();

 private:
  void setScale(double scale);
  std::shared_ptr<Store> store_;
  double scale_ = 1.0;
  QList<QPointer<WorkspaceCommandTarget>> targets_;
  bool refreshPending_ = false;
  bool disposed_ = false;
  // The last scale write; the next one starts after it has finished.
  std::shared_ptr<SharedCompletion> lastWrite_;
};

// What a screen mixes in to offer commands: a child object of the screen
// widget. It attaches itself to the registry of the nearest
// `WorkspaceCommandRoot` when the screen is shown or moved (and whenever
// `commandsChanged()` runs), and detaches when it goes.
class KIVO_APP_EXPORT WorkspaceCommandTarget : public QObject {
  Q_OBJECT
 public:
  // `priority`: 0 for the home screen, 1 for screens shown inside it
  // (conversation pane, documents library, mail), so those are asked first.
  WorkspaceCommandTarget(QWidget* screen, int priority, std::function<WorkspaceCommandMap()> commands);
  ~WorkspaceCommandTarget() override;

  QWidget* screen() const { return screen_; }
  int priority() const { return priority_; }
  WorkspaceCommands* commands() const { return commands_; }
  WorkspaceCommandMap workspaceCommands() const { return provider_ ? provider_() : WorkspaceCommandMap{}; }
  // Whether the screen takes commands now (default: its page is visible).
  bool commandsVisible() const;
  std::function<bool()> visibleProbe;
  // Finds the registry again and asks it to refresh.
  void commandsChanged();
  // The screen or a widget inside it holds the focus.
  bool holdsFocus(const QWidget* focus) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> screen_;
  int priority_;
  std::function<WorkspaceCommandMap()> provider_;
  QPointer<WorkspaceCommands> commands_;
};

}  // namespace kivo::ui
