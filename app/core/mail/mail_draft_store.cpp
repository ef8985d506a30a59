#include "core/mail/mail_draft_store.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/session/shared_completion.h"
#include "core/storage/store.h"

Q_LOGGING_CATEGORY(lcKivoMailDrafts, "kivo.mail.drafts")

namespace kivo {

namespace mail_draft_store_detail {

// One queued write: after the previous one (whose failure is ignored), the
// text stored under the key, or the key deleted when there is no text.
QCoro::Task<> writeAfter(std::shared_ptr<SharedCompletion> previous, std::shared_ptr<Store> store, QString key,
                         std::optional<QString> text) {
  if (previous) co_await SharedCompletion::wait(previous, false);
  if (text)
    co_await store->write(key, *text);
  else
    co_await store->remove(key);
}

void reportUnreadable(const QString& localId) {
  qCWarning(lcKivoMailDrafts).noquote() << "A stored mail draft is not readable and was skipped:" << localId;
}

}  // namespace mail_draft_store_detail

MailDraftStore::MailDraftStore(std::shared_ptr<Store> store, QString scope, QObject* parent)
    : AccountService(AccountServiceKind::MailDrafts, parent), m_store(std::move(store)), m_prefix(scope + kKeyPrefix) {}

MailDraftStore::~MailDraftStore() = default;

QCoro::Task<> MailDraftStore::enqueue(QString key, std::optional<QString> text) {
  auto completion = std::make_shared<SharedCompletion>();
  std::shared_ptr<SharedCompletion> previous = std::exchange(m_queue, completion);
  // Started now, whether or not the caller waits for it.
  SharedCompletion::run(completion, mail_draft_store_detail::writeAfter(std::move(previous), m_store, std::move(key),
                                                                          std::move(text)));
  return SharedCompletion::wait(completion, true);
}

QCoro::Task<> MailDraftStore::save(QString localId, QCborMap record) {
  if (m_closed) co_return;
  // Encoded at the call: later changes of the caller's record are not part
  // of this write.
  const QString text = QString::fromUtf8(json::encode(record));
  auto writing = enqueue(key(localId), text);
  co_await std::move(writing);
}

QCoro::Task<> MailDraftStore::remove(QString localId) {
  if (m_closed) co_return;
  auto removing = enqueue(key(localId), std::nullopt);
  co_await std::move(removing);
}

QCoro::Task<> MailDraftStore::idle() {
  if (std::shared_ptr<SharedCompletion> last = m_queue) co_await SharedCompletion::wait(last, false);
}

QCoro::Task<> MailDraftStore::close() {
  m_closed = true;
  co_await idle();
}

QCoro::Task<QList<QCborMap>> MailDraftStore::list() {
  QPointer<MailDraftStore> self(this);
  const std::shared_ptr<Store> store = m_store;
  const QString prefix = m_prefix;
  co_await idle();
  const QStringList keys = co_await store->keys(prefix);
  QList<QCborMap> records;
  QStringList unreadable;
  for (const QString& key : keys) {
    const std::optional<QString> text = co_await store->read(key);
    if (!text) continue;
    const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
    if (!decoded) {
      // Left in the store untouched: the user's words may still be in it.
      unreadable.append(key);
      continue;
    }
    QCborMap record = api::object(*decoded);
    record.insert(QStringLiteral("local_id"), key.mid(prefix.size()));
    records.append(std::move(record));
  }
  if (self) {
    for (const QString& key : unreadable) {
      if (self->m_reportedUnreadable.contains(key)) continue;
      self->m_reportedUnreadable.insert(key);
      mail_draft_store_detail::reportUnreadable(key.mid(prefix.size()));
    }
  }
  // Newest first; `updated_at` is local time without zone and compares as text.
  std::stable_sort(records.begin(), records.end(), [](const QCborMap& a, const QCborMap& b) {
    return JsonValues::text(a, QStringLiteral("updated_at")) > JsonValues::text(b, QStringLiteral("updated_at"));
  });
  co_return records;
}

}  // namespace kivo
