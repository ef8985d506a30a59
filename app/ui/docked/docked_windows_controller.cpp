#include "ui/docked/docked_windows_controller.h"

#include "core/api/json_values.h"
#include "core/scope/object_scope.h"
#include "core/session/session.h"
#include "ui/shell/module_registry.h"

#include <QWidget>

namespace kivo::ui {

DockedWindowsController::DockedWindowsController(QObject* parent) : QObject(parent) {}

DockedWindowsController::~DockedWindowsController() = default;

void DockedWindowsController::notify() {
  if (!disposed_) Q_EMIT changed();
}

DockedAccount& DockedWindowsController::account(Session* session) {
  if (DockedAccount* found = accountOf(session)) return *found;
  auto record = std::make_unique<DockedAccount>();
  record->session = session;
  record->mail = new MailWindowsController(this);
  connect(record->mail, &MailWindowsController::changed, this, &DockedWindowsController::notify);
  accounts_.push_back(std::move(record));
  return *accounts_.back();
}

QList<DockedAccount*> DockedWindowsController::accounts() const {
  QList<DockedAccount*> out;
  for (const auto& a : accounts_) out.append(a.get());
  return out;
}

Session* DockedWindowsController::activeSession() const { return active_.data(); }

DockedAccount* DockedWindowsController::accountOf(const Session* session) const {
  if (!session) return nullptr;
  for (const auto& a : accounts_)
    if (a->session == session) return a.get();
  return nullptr;
}

DockedWindowRef DockedWindowsController::find(const Session* session, DockedKind kind, qint64 id,
                                              const QString& source) const {
  const DockedAccount* record = accountOf(session);
  if (!record) return nullptr;
  for (const DockedWindowRef& w : record->windows)
    if (w->kind == kind && w->id == id && w->source == source) return w;
  return nullptr;
}

void DockedWindowsController::push(Session* session, DockedWindowRef window) {
  DockedAccount& record = account(session);
  if (window->maximized)
    for (const DockedWindowRef& w : record.windows) w->maximized = false;
  if (record.windows.size() >= kMaxWindows) record.windows.removeFirst();
  record.windows.append(std::move(window));
}

DockedWindowRef DockedWindowsController::openChat(Session* session, const QCborMap& conversation, bool collapsed) {
  const qint64 id = JsonValues::number(conversation, QStringLiteral("id"));
  if (DockedWindowRef found = find(session, DockedKind::chat, id)) {
    // Already docked: it keeps its place in the row.
    found->mini = true;
    found->collapsed = collapsed;
    found->maximized = false;
    notify();
    return found;
  }
  auto window = std::make_shared<DockedWindow>();
  window->kind = DockedKind::chat;
  window->id = id;
  window->title = JsonValues::text(conversation, QStringLiteral("title"));
  window->conversation = conversation;
  window->mini = true;
  window->collapsed = collapsed;
  QPointer<Session> owner(session);
  std::weak_ptr<DockedWindow> weak = window;
  // The docked form of the conversation pane, compact while the window is mini.
  window->builder = [owner, conversation, weak]() -> QWidget* {
    ModuleContext context;
    context.session = owner;
    context.record = conversation;
    context.docked = true;
    const DockedWindowRef self = weak.lock();
    context.compact = self && self->mini;
    return ModuleRegistry::instance().create(QStringLiteral("ChatPane"), context);
  };
  push(session, window);
  notify();
  return window;
}

DockedWindowRef DockedWindowsController::openDocument(std::function<QWidget*()> builder, qint64 id,
                                                      std::optional<QString> notice, Session* session,
                                                      const QString& source, const QString& title) {
  if (DockedWindowRef found = find(session, DockedKind::document, id, source)) {
    if (notice) found->notice = notice;
    maximize(session, found);
    return found;
  }
  auto window = std::make_shared<DockedWindow>();
  window->kind = DockedKind::document;
  window->id = id;
  window->source = source;
  window->title = title;
  window->builder = std::move(builder);
  window->notice = std::move(notice);
  window->maximized = true;
  push(session, window);
  notify();
  return window;
}

bool DockedWindowsController::focusDocument(Session* session, qint64 id, std::optional<QString> notice,
                                            const QString& source) {
  const DockedWindowRef found = find(session, DockedKind::document, id, source);
  if (!found) return false;
  if (notice) found->notice = std::move(notice);
  maximize(session, found);
  return true;
}

void DockedWindowsController::maximize(Session* session, const DockedWindowRef& window) {
  DockedAccount* record = accountOf(session);
  if (!record || !window || !record->windows.contains(window)) return;
  for (const DockedWindowRef& w : record->windows) w->maximized = w == window;
  window->collapsed = false;
  ++window->focusCount;
  notify();
}

void DockedWindowsController::minimize(const DockedWindowRef& window) {
  if (!window) return;
  window->maximized = false;
  notify();
}

void DockedWindowsController::toggleCollapsed(const DockedWindowRef& window) {
  if (!window) return;
  window->collapsed = !window->collapsed;
  notify();
}

void DockedWindowsController::close(Session* session, const DockedWindowRef& window) {
  DockedAccount* record = accountOf(session);
  if (!record || !record->windows.removeOne(window)) return;
  notify();
}

void DockedWindowsController::bringForward(Session* session, const DockedWindowRef& window) {
  DockedAccount* record = accountOf(session);
  if (!record || !window || !record->windows.removeOne(window)) return;
  record->windows.append(window);
  window->collapsed = false;
  ++window->focusCount;
  notify();
}

void DockedWindowsController::updateMailboxes(Session* session, const QList<QCborMap>& mailboxes) {
  account(session).mailboxes = mailboxes;
  notify();
}

void DockedWindowsController::syncAccounts(const QList<Session*>& sessions, Session* active) {
  for (auto it = accounts_.begin(); it != accounts_.end();) {
    Session* s = (*it)->session;
    if (s && sessions.contains(s) && !s->isClosed()) {
      ++it;
      continue;
    }
    // Its windows go with it, without running any of their callbacks.
    if ((*it)->mail) {
      (*it)->mail->removeListeners();
      (*it)->mail->deleteLater();
    }
    it = accounts_.erase(it);
  }
  active_ = active;
  notify();
}

void DockedWindowsController::dispose() {
  if (disposed_) return;
  for (const auto& a : accounts_)
    if (a->mail) a->mail->removeListeners();
  disposed_ = true;
}

// ---- Scope ----------------------------------------------------------------------

DockedWindowsScope::DockedWindowsScope(QObject* root, DockedWindowsController* controller)
    : QObject(root), controller_(controller) {}

DockedWindowsController* DockedWindowsScope::maybeOf(const QObject* context) {
  const auto usable = [](const DockedWindowsScope* scope) { return scope->controller_ != nullptr; };
  DockedWindowsScope* scope = nearestObjectScope<DockedWindowsScope>(context, usable);
  return scope ? scope->controller_.data() : nullptr;
}

}  // namespace kivo::ui
