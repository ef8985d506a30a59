#pragma once
// The account's offline copies of mail: replies of the mail API (the rail,
// list pages, single messages) and downloaded attachments, kept in the
// session's store so the mail client can show the last known mail while the
// server cannot be reached.
//
// Keys, all under the session scope + "offline-mail:v2":
//  - ":index": a JSON object from saved path to the UTF-8 size of its entry,
//    members in write order, oldest first (the eviction order);
//  - ":entry:" + base64url (with "=" padding) of the path's UTF-8 bytes: the
//    compact entry {"saved_at": UTC ISO time, "data": the cleaned reply}.
// The keys contain ":offline-mail:", so the cache store keeps them in its
// database, not in the preferences file.
//
// Bounds: 500 entries and 8,388,608 bytes of entry text, evicting the oldest
// entries first, never the rail nor the path being saved. Every write
// (`save`, `remove`, `clear`, `retainMailboxes`) is one step of a single
// queue, run after the previous step whatever its outcome; `read` and
// `messages` wait for the steps queued before them. The first operation
// moves the older single-key copy ("offline-mail:v1") over, verifying what
// it wrote; a failed move fails every operation of this object and keeps
// the older key for the next session.
#include "app_export.h"

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QSet>
#include <QString>
#include <kivo/clock.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class Store;

class KIVO_APP_EXPORT OfflineMailStore : public AccountService {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxBytes = 8388608;
  static constexpr int kMaxEntries = 500;
  static inline const QString kRailPath = QStringLiteral("/api/v1/mail/rail");

  // Nothing is read until the first operation. `scope` is the session scope
  // (ends with ":"); `clock` stamps the entries' "saved_at".
  OfflineMailStore(std::shared_ptr<Store> store, QString scope, Clock* clock = Clock::instance(),
                   QObject* parent = nullptr);
  ~OfflineMailStore() override;

  // The saved object of `path` with "_offline" true and "_saved_at" the
  // entry's save time; none when nothing is saved or after `close`.
  QCoro::Task<std::optional<QCborMap>> read(QString path);
  // Saves a cleaned copy of `data` (taken now): without "_offline" and
  // "_saved_at", its "message" without the online-only body addresses. An
  // unchanged reply writes nothing. Fails with FormatError
  // "mail.tooLargeOffline", changing nothing, when it cannot fit. Stores
  // nothing after `close`.
  QCoro::Task<> save(QString path, QCborMap data);
  QCoro::Task<> remove(QString path);
  // Every entry and the index; the store stays open.
  QCoro::Task<> clear();
  // Every saved message (list rows merged with full messages), newest first.
  QCoro::Task<QList<QCborMap>> messages();
  // The saved bytes of an attachment; none when absent or unreadable.
  QCoro::Task<std::optional<QByteArray>> attachment(qint64 messageId, std::optional<QString> partId);
  QCoro::Task<> saveAttachment(qint64 messageId, qint64 mailboxId, std::optional<QString> partId, QByteArray bytes);
  // Drops the entries and list rows of mailboxes not in `ids`; does nothing
  // when `ids` is the set it last pruned to.
  QCoro::Task<> retainMailboxes(QSet<qint64> ids);
  // Stops saving and reading, then waits for the queued writes.
  QCoro::Task<> close() override;

  QString indexKey() const;
  QString entryKey(const QString& path) const;
  // "attachment:" + message id + ":" + part id ("original" without one).
  static QString attachmentKey(qint64 messageId, const std::optional<QString>& partId);

 // The store's state, shared with its queued steps, which may outlive the
  // object; opaque outside the source.
  struct State;

 private:
  std::shared_ptr<State> d;
};

}  // namespace kivo
