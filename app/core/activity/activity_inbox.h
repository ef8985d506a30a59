#pragma once
// The notification inbox of one session: the unread count, the paged list
// of notifications (all, or only the unread ones) and the writes that mark
// one or all of them read and one unread. One per session, made on first
// use (`Session::activity`) and closed by the session. A change notifier:
// every view that shows activity listens to `changed()`.
//
// Replies are used only while the generation they started under is still
// current: every refresh, reload, write and close raises it, so a write
// always wins over a load that was running, and a reload over a refresh,
// a reload or a next page. Loading a next page does not raise it.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class BusinessWrite;
class Session;

class KIVO_APP_EXPORT ActivityInbox : public AccountService {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 25;
  // Refresh signals of the session closer than this to the last refresh or
  // reload are ignored.
  static constexpr std::chrono::seconds kRefreshSpacing{15};

  explicit ActivityInbox(Session* session, QObject* parent = nullptr);
  ~ActivityInbox() override;

  // ---- State read by the views ------------------------------------------
  // The notifications shown, as the server sent them ("id", "read", "title",
  // "body", "created_at", "url", ...), in the server's order.
  const QList<QCborMap>& items() const { return items_; }
  int unreadCount() const override { return unread_; }
  bool countKnown() const { return countKnown_; }
  bool loading() const { return loading_; }
  bool loadingMore() const { return loadingMore_; }
  bool writing() const { return writing_; }
  bool hasMore() const { return hasMore_; }
  bool onlyUnread() const { return onlyUnread_; }
  bool listLoaded() const { return listLoaded_; }
  // The number of the last page loaded by page number (1 after a reload).
  int page() const { return page_; }
  // The server's cursor of the next page, when it gave one.
  const std::optional<QString>& cursor() const { return cursor_; }
  quint64 generation() const { return generation_; }
  // A refresh after the list was loaded found a different unread count, so
  // the views offer to reload; cleared by a successful reload.
  bool hasChanged() const { return changed_; }
  // The last failure's message key (or text); empty when none.
  const QString& error() const { return error_; }
  bool closed() const { return closed_; }
  // Whether a notification record counts as read ("read" true or 1).
  static bool isRead(const QCborMap& item);

  // ---- Visibility probes --------------------------------------------------
  // A view that shows activity registers a probe under a key of its own
  // while it exists; the inbox is visible while any probe answers true.
  void setProbe(const void* owner, std::function<bool()> probe);
  void removeProbe(const void* owner);
  bool visible() const;

  // ---- Operations (UI thread) ----------------------------------------------
  // Follows the session's refresh signal and fetches the unread count now;
  // does nothing when already started or closed.
  void start();
  bool started() const { return bool(subscription_); }
  // Fetches the unread count. Never fails.
  QCoro::Task<> refresh();
  // Loads the first page again; `onlyUnread` switches the filter (the list
  // is emptied at once when it changes). Never fails: a failure shows in
  // `error()`. Refused while a write runs.
  QCoro::Task<> reload(std::optional<bool> onlyUnread = std::nullopt);
  // Appends the next page (by the server's cursor when it gave one, else by
  // page number), listing each id once. Never fails: a failure shows in
  // `error()`. Refused unless more follow and nothing else runs.
  QCoro::Task<> more();
  // Marks one notification read (every one without an id) at once, then on
  // the server, whose unread count is taken. A failure rolls the change
  // back, sets the error and fails the task. Refused while a write runs and
  // for an id of 0 or less.
  QCoro::Task<> markRead(std::optional<qint64> id = std::nullopt);
  // Marks one notification unread once the server confirms it, as an
  // idempotent write whose request id is kept until it succeeds. A failure
  // sets the error and fails the task.
  QCoro::Task<> markUnread(qint64 id);
  // Closes for good (at once; the task is already complete): no request,
  // reply or notice afterwards.
  QCoro::Task<> close() override;

 Q_SIGNALS:
  void changed();

 private:
  bool open() const;
  void notify();
  void failed(const std::exception_ptr& error);
  // GETs `path` and, while `generation` is current, hands the reply to
  // `apply` (which may throw); then, still under that generation, clears
  // `busy` (loading or loading more) and notifies.
  QCoro::Task<> load(QString path, quint64 generation, bool ActivityInbox::*busy,
                     std::function<void(const QCborMap&)> apply);
  QString listPath(const QString& pageQuery) const;
  // Awaits a mark write; its reply's "unread" becomes the count and the
  // items (`id`, or every one) are marked `read`. A failure runs `rollback`
  // (while open), records the error and fails the task.
  QCoro::Task<> confirmWrite(QCoro::Task<QCborMap> request, std::optional<qint64> id, bool read,
                             std::function<void()> rollback);
  QList<QCborMap> withRead(const QList<QCborMap>& items, std::optional<qint64> id, bool read) const;

  QPointer<Session> session_;
  std::map<const void*, std::function<bool()>> probes_;
  QList<QCborMap> items_;
  int unread_ = 0;
  quint64 generation_ = 0;
  bool countKnown_ = false;
  bool loading_ = false;
  bool loadingMore_ = false;
  bool writing_ = false;
  bool hasMore_ = false;
  bool onlyUnread_ = false;
  bool listLoaded_ = false;
  bool changed_ = false;
  int page_ = 1;
  bool closed_ = false;
  QString error_;
  std::optional<QString> cursor_;
  QMetaObject::Connection subscription_;
  std::optional<qint64> lastRefreshStartMs_;
  std::map<qint64, std::unique_ptr<BusinessWrite>> pendingUnread_;
};

}  // namespace kivo
