#pragma once
// A polled alert feed of one session: turns server state into alert
// payloads (NotificationTarget payloads) on the desktop, where no push
// messages arrive. Each feed remembers how far it has read with a cursor
// under the session's scope and announces only what is newer than the
// cursor and not yet read or seen. The first run of a scope only records
// the cursor, so old items are never announced.
//
// At most one run at a time: a poll during a run joins it. Announcements
// are made one after another, each awaited, and the activity test (the
// session is open and the caller's `active`) is asked before the run and
// after every wait; a run stopped by it keeps the cursor. A failed request
// or store access fails the run and keeps the cursor. `close` waits for the
// run in progress and never fails. The session owns its feeds
// (`Session::approvalFeed`, `Session::mailFeed`) and closes them.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class Session;
class SharedCompletion;

class KIVO_APP_EXPORT AlertFeed : public AccountService {
  Q_OBJECT
 public:
  // Called once per announcement and awaited before the next one.
  using Notify = std::function<QCoro::Task<>(QCborMap payload)>;
  using Active = std::function<bool()>;

  ~AlertFeed() override;

  // Runs the feed, or joins the run in progress. Completes at once when the
  // session is closed, `active` answers false or the feed does not apply.
  QCoro::Task<> poll(Notify notify, Active active);
  QCoro::Task<> close() override;

  bool running() const { return running_ != nullptr; }

 protected:
  AlertFeed(AccountServiceKind kind, Session* session, QString cursorKey);

  // Whether the feed applies to the session at all.
  virtual bool applies() const { return true; }
  // One run; `active` is the run's activity test.
  virtual QCoro::Task<> run(Notify notify, Active active) = 0;

  // The stored cursor; none when absent or not a whole number.
  QCoro::Task<std::optional<qint64>> readCursor();
  QCoro::Task<> writeCursor(qint64 cursor);
  // A copy of `item` with the account's "workspace_id" (as the me record
  // holds it) and "to_user_id".
  QCborMap addressed(QCborMap item) const;

  QPointer<Session> session_;

 private:
  QCoro::Task<> start(std::shared_ptr<SharedCompletion> completion, Notify notify, Active active);

  QString cursorKey_;
  std::shared_ptr<SharedCompletion> running_;
};

}  // namespace kivo
