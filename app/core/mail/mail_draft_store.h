#pragma once
// The session's local mail drafts: every mail being written is kept as the
// JSON text of its record under the session scope + "mail-draft:" + its
// local id until the server has accepted it for sending. Writes go out one
// behind the other (a failed write does not stop the next one), `list()`
// waits for them, and after `close` nothing is written any more.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class SharedCompletion;
class Store;

class KIVO_APP_EXPORT MailDraftStore : public AccountService {
  Q_OBJECT
 public:
  static inline const QString kKeyPrefix = QStringLiteral("mail-draft:");

  MailDraftStore(std::shared_ptr<Store> store, QString scope, QObject* parent = nullptr);
  ~MailDraftStore() override;

  // Every stored record with `local_id` set from its key, newest
  // `updated_at` first (the text compared as it is). Waits for the queued
  // writes first. A stored text that is not JSON is left where it is and
  // skipped (logged once per key), so one damaged record never hides the
  // others or stops the outbox.
  QCoro::Task<QList<QCborMap>> list();
  // Stores the record under the local id; the record is encoded now, written
  // behind the earlier writes. Completes with this write's own outcome.
  // Nothing happens once closed.
  QCoro::Task<> save(QString localId, QCborMap record);
  // Deletes the record, queued like `save`.
  QCoro::Task<> remove(QString localId);
  // The last queued write done (its failure ignored).
  QCoro::Task<> idle() override;
  // Stops accepting writes and waits for the queued ones.
  QCoro::Task<> close() override;

  bool isClosed() const { return m_closed; }
  QString key(const QString& localId) const { return m_prefix + localId; }

 private:
  QCoro::Task<> enqueue(QString key, std::optional<QString> text);

  std::shared_ptr<Store> m_store;
  QString m_prefix;
  std::shared_ptr<SharedCompletion> m_queue;
  bool m_closed = false;
  QSet<QString> m_reportedUnreadable;
};

}  // namespace kivo
