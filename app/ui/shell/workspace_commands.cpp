#include "ui/shell/workspace_commands.h"

#include "core/session/shared_completion.h"
#include "core/storage/store.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/environment.h"
#include "ui/kit/scope.h"
#include "ui/shell/workspace_command_root.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace workspace_commands {

const QList<WorkspaceCommand>& all() {
  static const QList<WorkspaceCommand> commands = [] {
    QList<WorkspaceCommand> out;
    for (int i = 0; i <= int(WorkspaceCommand::Shortcuts); ++i) out.append(WorkspaceCommand(i));
    return out;
  }();
  return commands;
}

QKeySequence commandShortcut(WorkspaceCommand command) {
  switch (command) {
    case WorkspaceCommand::NewConversation:
      return QKeySequence(Qt::CTRL | Qt::Key_N);
    case WorkspaceCommand::Find:
      return QKeySequence(Qt::CTRL | Qt::Key_F);
    case WorkspaceCommand::NewFolder:
      return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    case WorkspaceCommand::Upload:
      return QKeySequence(Qt::CTRL | Qt::Key_U);
    case WorkspaceCommand::Download:
      return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D);
    case WorkspaceCommand::Recycle:
      return QKeySequence(Qt::CTRL | Qt::Key_Backspace);
    case WorkspaceCommand::ZoomIn:
      return QKeySequence(Qt::CTRL | Qt::Key_Equal);
    case WorkspaceCommand::ZoomOut:
      return QKeySequence(Qt::CTRL | Qt::Key_Minus);
    case WorkspaceCommand::ActualSize:
      return QKeySequence(Qt::CTRL | Qt::Key_0);
    case WorkspaceCommand::Settings:
      return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case WorkspaceCommand::PreviousConversation:
      return QKeySequence(Qt::ALT | Qt::Key_Up);
    case WorkspaceCommand::NextConversation:
      return QKeySequence(Qt::ALT | Qt::Key_Down);
    case WorkspaceCommand::PreviousUnread:
      return QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up);
    case WorkspaceCommand::NextUnread:
      return QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down);
    case WorkspaceCommand::MarkAllRead:
      return QKeySequence(Qt::SHIFT | Qt::Key_Escape);
    case WorkspaceCommand::Shortcuts:
      return QKeySequence(Qt::CTRL | Qt::Key_Slash);
  }
  return {};
}

QString commandLabelKey(WorkspaceCommand command) {
  switch (command) {
    case WorkspaceCommand::NewConversation:
      return QStringLiteral("home.newConversation");
    case WorkspaceCommand::Find:
      return QStringLiteral("commands.find");
    case WorkspaceCommand::NewFolder:
      return QStringLiteral("files.newFolder");
    case WorkspaceCommand::Upload:
      return QStringLiteral("files.uploadFiles");
    case WorkspaceCommand::Download:
      return QStringLiteral("files.download");
    case WorkspaceCommand::Recycle:
      return QStringLiteral("files.moveToBin");
    case WorkspaceCommand::ZoomIn:
      return QStringLiteral("commands.zoomIn");
    case WorkspaceCommand::ZoomOut:
      return QStringLiteral("commands.zoomOut");
    case WorkspaceCommand::ActualSize:
      return QStringLiteral("commands.actualSize");
    case WorkspaceCommand::Settings:
      return QStringLiteral("commands.settings");
    case WorkspaceCommand::PreviousConversation:
      return QStringLiteral("commands.previousConversation");
    case WorkspaceCommand::NextConversation:
      return QStringLiteral("commands.nextConversation");
    case WorkspaceCommand::PreviousUnread:
      return QStringLiteral("commands.previousUnread");
    case WorkspaceCommand::NextUnread:
      return QStringLiteral("commands.nextUnread");
    case WorkspaceCommand::MarkAllRead:
      return QStringLiteral("chat.markAllRead");
    case WorkspaceCommand::Shortcuts:
      return QStringLiteral("keys.title");
  }
  return {};
}

bool availableWhileTyping(WorkspaceCommand command) {
  switch (command) {
    case WorkspaceCommand::ZoomIn:
    case WorkspaceCommand::ZoomOut:
    case WorkspaceCommand::ActualSize:
    case WorkspaceCommand::PreviousConversation:
    case WorkspaceCommand::NextConversation:
    case WorkspaceCommand::PreviousUnread:
    case WorkspaceCommand::NextUnread:
    case WorkspaceCommand::MarkAllRead:
    case WorkspaceCommand::Shortcuts:
      return true;
    default:
      return false;
  }
}

bool repeats(WorkspaceCommand command) {
  return command == WorkspaceCommand::PreviousConversation || command == WorkspaceCommand::NextConversation ||
         command == WorkspaceCommand::PreviousUnread || command == WorkspaceCommand::NextUnread;
}

QWidget* focusedWidget() { return QApplication::focusWidget(); }

bool commandEditorFocused() {
  for (QWidget* w = focusedWidget(); w; w = logicalParent(w)) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<WorkspaceEditor*>(w))
      return true;
  }
  return false;
}

}  // namespace workspace_commands

WorkspaceEditor::WorkspaceEditor(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("workspace-editor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
}

// ---- Registry ------------------------------------------------------------------

WorkspaceCommands::WorkspaceCommands(std::shared_ptr<Store> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {}

WorkspaceCommands::~WorkspaceCommands() = default;

std::optional<double> WorkspaceCommands::parseScale(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString WorkspaceCommands::scaleText(double scale) {
  QString text = QString::number(scale, 'g', QLocale::FloatingPointShortest);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

QCoro::Task<> WorkspaceCommands::load() {
  if (!store_) co_return;
  QPointer<WorkspaceCommands> self(this);
  std::shared_ptr<Store> store = store_;
  std::optional<QString> stored;
  try {
    auto read = store->read(QString::fromLatin1(kScaleKey));
    stored = co_await std::move(read);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Interface scale could not be read:" << e.what();
    co_return;
  }
  if (!self || self->disposed_ || !stored) co_return;
  if (const auto value = parseScale(*stored)) self->setScale(std::clamp(*value, kMinScale, kMaxScale));
}

void WorkspaceCommands::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  Q_EMIT changed();
}

QList<WorkspaceCommandTarget*> WorkspaceCommands::targets() const {
  QList<WorkspaceCommandTarget*> out;
  for (const QPointer<WorkspaceCommandTarget>& t : targets_)
    if (t) out.append(t);
  return out;
}

void WorkspaceCommands::attach(WorkspaceCommandTarget* target) {
  targets_.removeAll(QPointer<WorkspaceCommandTarget>(target));
  targets_.removeAll(QPointer<WorkspaceCommandTarget>());
  targets_.append(target);
}

void WorkspaceCommands::detach(WorkspaceCommandTarget* target) {
  targets_.removeAll(QPointer<WorkspaceCommandTarget>(target));
  targets_.removeAll(QPointer<WorkspaceCommandTarget>());
}

std::function<void()> WorkspaceCommands::callback(WorkspaceCommand command) const {
  QWidget* focus = workspace_commands::focusedWidget();
  struct Candidate {
    WorkspaceCommandTarget* target;
    bool focused;
    int order;
  };
  QList<Candidate> candidates;
  int order = 0;
  for (const QPointer<WorkspaceCommandTarget>& t : targets_) {
    ++order;
    if (!t || !t->screen() || !t->commandsVisible()) continue;
    candidates.append({t.data(), t->holdsFocus(focus), order});
  }
  // Focus first, then the higher priority, then the one attached last.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.focused != b.focused) return a.focused;
    if (a.target->priority() != b.target->priority()) return a.target->priority() > b.target->priority();
    return a.order > b.order;
  });
  for (const Candidate& c : candidates) {
    const WorkspaceCommandMap map = c.target->workspaceCommands();
    const auto it = map.constFind(command);
    if (it != map.cend()) return it.value();
  }
  return {};
}

bool WorkspaceCommands::enabled(WorkspaceCommand command) const {
  if (!LayoutEnvironment::instance()->isDesktopPlatform()) return false;
  switch (command) {
    case WorkspaceCommand::ZoomIn:
      return scale_ < kMaxScale;
    case WorkspaceCommand::ZoomOut:
      return scale_ > kMinScale;
    case WorkspaceCommand::ActualSize:
      return true;
    default:
      break;
  }
  if (!workspace_commands::availableWhileTyping(command) && workspace_commands::commandEditorFocused()) return false;
  return bool(callback(command));
}

QCoro::Task<> WorkspaceCommands::invoke(WorkspaceCommand command) {
  if (!enabled(command)) co_return;
  if (command == WorkspaceCommand::ZoomIn || command == WorkspaceCommand::ZoomOut ||
      command == WorkspaceCommand::ActualSize) {
    auto zoomed = zoom(command);
    co_await std::move(zoomed);
    co_return;
  }
  if (const auto fn = callback(command)) fn();
}

namespace workspace_commands_detail {

// Writes `text` once `previous` has finished, whatever its outcome.
QCoro::Task<> writeScaleAfter(std::shared_ptr<Store> store, std::shared_ptr<SharedCompletion> previous, QString text) {
  if (previous) co_await SharedCompletion::wait(previous, false);
  auto write = store->write(QString::fromLatin1(WorkspaceCommands::kScaleKey), text);
  co_await std::move(write);
}

}  // namespace workspace_commands_detail

QCoro::Task<> WorkspaceCommands::zoom(WorkspaceCommand command) {
  double next = scale_;
  if (command == WorkspaceCommand::ActualSize) next = 1.0;
  else if (command == WorkspaceCommand::ZoomIn) next = scale_ + 0.1;
  else if (command == WorkspaceCommand::ZoomOut) next = scale_ - 0.1;
  else co_return;
  next = std::round(std::clamp(next, kMinScale, kMaxScale) * 100.0) / 100.0;
  setScale(next);
  if (!store_) co_return;
  auto mine = std::make_shared<SharedCompletion>();
  std::shared_ptr<SharedCompletion> previous = lastWrite_;
  lastWrite_ = mine;
  auto write = workspace_commands_detail::writeScaleAfter(store_, previous, scaleText(next));
  auto run = SharedCompletion::run(mine, std::move(write));
  co_await std::move(run);
  co_await SharedCompletion::wait(mine, true);
}

void WorkspaceCommands::refresh() {
  if (refreshPending_ || disposed_) return;
  refreshPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        refreshPending_ = false;
        if (!disposed_) Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

void WorkspaceCommands::dispose() {
  disposed_ = true;
}

// ---- Targets -------------------------------------------------------------------

WorkspaceCommandTarget::WorkspaceCommandTarget(QWidget* screen, int priority,
                                               std::function<WorkspaceCommandMap()> commands)
    : QObject(screen), screen_(screen), priority_(priority), provider_(std::move(commands)) {
  setObjectName(QStringLiteral("workspace-command-target"));
  if (screen) screen->installEventFilter(this);
  commandsChanged();
}

WorkspaceCommandTarget::~WorkspaceCommandTarget() {
  if (commands_) {
    commands_->detach(this);
    commands_->refresh();
  }
}

bool WorkspaceCommandTarget::commandsVisible() const {
  if (!screen_) return false;
  if (visibleProbe) return visibleProbe();
  return app_navigation::appPageVisible(screen_);
}

bool WorkspaceCommandTarget::holdsFocus(const QWidget* focus) const {
  if (!screen_ || !focus) return false;
  for (const QWidget* w = focus; w; w = logicalParent(w))
    if (w == screen_) return true;
  return false;
}

void WorkspaceCommandTarget::commandsChanged() {
  WorkspaceCommands* found = screen_ ? CommandScope::maybeOf(screen_) : nullptr;
  if (found != commands_) {
    if (commands_) {
      commands_->detach(this);
      commands_->refresh();
    }
    commands_ = found;
    if (found) found->attach(this);
  }
  if (commands_) commands_->refresh();
}

bool WorkspaceCommandTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == screen_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
        commandsChanged();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kivo::ui
