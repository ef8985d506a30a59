#pragma once
// Docked windows: conversations and documents kept open in small windows
// along the lower edge of the workspace, over whatever app is shown, each
// of which can be blown up to cover the whole workspace. Every signed-in
// account has its own row (`DockedAccount`, at most 10 windows, oldest
// first); only the active account's row is drawn (`DockedWindowsLayer`).
//
// A window is identified within its account by kind, id and source; at
// most one window of an account is maximised. Records are shared, so an
// operation on a window no longer in its account's list changes only the
// detached record (`minimize`, `toggleCollapsed`) or nothing (`maximize`,
// `bringForward`, `close`). No operation reports errors; each change ends
// with one `changed()`.
//
// The root view owns one controller for the life of the application and
// hands it down with `DockedWindowsScope`.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kivo {
class Session;
}

namespace kivo::ui {

enum class DockedKind { chat, document };

// The mail client's compose windows of an account, hosted by the docked
// layer. A stand-in until the mail client brings its own: it only notifies.
class KIVO_APP_EXPORT MailWindowsController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Disconnects every listener (the account went away).
  void removeListeners() { disconnect(this, &MailWindowsController::changed, nullptr, nullptr); }

 Q_SIGNALS:
  void changed();
};

struct KIVO_APP_EXPORT DockedWindow {
  DockedKind kind = DockedKind::chat;
  qint64 id = 0;
  QString source = QStringLiteral("files");
  QString title;
  // Builds the window's content (once per panel).
  std::function<QWidget*()> builder;
  std::optional<QCborMap> conversation;
  std::optional<QString> notice;
  std::function<void()> editCopy;
  std::function<QCborMap()> editorInfo;
  bool maximized = false;
  bool collapsed = false;
  bool mini = false;
  int focusCount = 0;
};

using DockedWindowRef = std::shared_ptr<DockedWindow>;

struct KIVO_APP_EXPORT DockedAccount {
  QPointer<Session> session;
  // Oldest first; never more than 10.
  QList<DockedWindowRef> windows;
  MailWindowsController* mail = nullptr;  // owned by the controller
  QList<QCborMap> mailboxes;
  std::function<void(const QString&)> onSendResult;
  std::function<void(const QCborMap& conversation)> onOpenChat;
};

class KIVO_APP_EXPORT DockedWindowsController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxWindows = 10;

  explicit DockedWindowsController(QObject* parent = nullptr);
  ~DockedWindowsController() override;

  // The account's record, made on first use.
  DockedAccount& account(Session* session);
  // The records in the order they were made.
  QList<DockedAccount*> accounts() const;
  // The record of `session`, or null (makes none).
  DockedAccount* accountOf(const Session* session) const;
  Session* activeSession() const;

  DockedWindowRef find(const Session* session, DockedKind kind, qint64 id,
                       const QString& source = QStringLiteral("files")) const;
  // Opens (or, when docked already, un-maximises in place) the conversation
  // as a chat window; its content is the docked conversation pane.
  DockedWindowRef openChat(Session* session, const QCborMap& conversation, bool collapsed = false);
  // Opens a document maximised, or maximises the one already open (a given
  // notice replaces its notice).
  DockedWindowRef openDocument(std::function<QWidget*()> builder, qint64 id, std::optional<QString> notice,
                               Session* session, const QString& source, const QString& title);
  // Maximises an open document; false when none is open.
  bool focusDocument(Session* session, qint64 id, std::optional<QString> notice,
                     const QString& source = QStringLiteral("files"));
  void maximize(Session* session, const DockedWindowRef& window);
  void minimize(const DockedWindowRef& window);
  void toggleCollapsed(const DockedWindowRef& window);
  void close(Session* session, const DockedWindowRef& window);
  void bringForward(Session* session, const DockedWindowRef& window);
  void updateMailboxes(Session* session, const QList<QCborMap>& mailboxes);
  // Drops the records of sessions not among `sessions` or closed, then
  // makes `active` the account whose windows are drawn.
  void syncAccounts(const QList<Session*>& sessions, Session* active);
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  void push(Session* session, DockedWindowRef window);
  void notify();
  std::vector<std::unique_ptr<DockedAccount>> accounts_;
  QPointer<Session> active_;
  bool disposed_ = false;
};

// Hands the controller to everything below `root` (a child object of it).
class KIVO_APP_EXPORT DockedWindowsScope : public QObject {
  Q_OBJECT
 public:
  DockedWindowsScope(QObject* root, DockedWindowsController* controller);
  DockedWindowsController* controller() const { return controller_; }
  // The controller of the nearest scope at or above `context`, or null.
  static DockedWindowsController* maybeOf(const QObject* context);

 private:
  QPointer<DockedWindowsController> controller_;
};

}  // namespace kivo::ui
