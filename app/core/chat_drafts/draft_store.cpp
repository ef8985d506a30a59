#include "core/chat_drafts/draft_store.h"

#include <QPointer>

#include "core/chat_drafts/chat_draft.h"
#include "core/storage/store.h"

namespace kivo {

DraftStore::DraftStore(std::shared_ptr<Store> store, QString scope, QObject* parent)
    : AccountService(AccountServiceKind::Drafts, parent), store_(std::move(store)), scope_(std::move(scope)) {}

DraftStore::~DraftStore() = default;

QString DraftStore::draftKey(const QString& scope, qint64 conversationId, std::optional<qint64> parent) {
  return scope + QStringLiteral("draft:") + QString::number(conversationId) + QLatin1Char(':') +
         QString::number(parent.value_or(0));
}

ChatDraft* DraftStore::forChat(qint64 conversationId, std::optional<qint64> parent) {
  const QString key = draftKey(scope_, conversationId, parent);
  if (closed_) {
    auto* draft = new ChatDraft(store_, key, this);
    draft->dispose();
    return draft;
  }
  ChatDraft*& slot = drafts_[key];
  if (!slot) {
    slot = new ChatDraft(store_, key, this);
    order_.append(slot);
  }
  return slot;
}

QCoro::Task<> DraftStore::flush() {
  // Every draft's restore and writes are already running side by side;
  // waiting on them one after the other ends when the last has landed.
  QList<QPointer<ChatDraft>> drafts;
  for (ChatDraft* draft : order_) drafts.append(draft);
  for (const QPointer<ChatDraft>& draft : drafts)
    if (draft) co_await draft->flush();
}

QCoro::Task<> DraftStore::close() {
  QPointer<DraftStore> self(this);
  co_await flush();
  if (!self) co_return;
  closed_ = true;
  const QList<ChatDraft*> drafts = order_;
  drafts_.clear();
  order_.clear();
  // Composers may still hold them: they stay (as children) until the
  // store goes, inert.
  for (ChatDraft* draft : drafts) draft->dispose();
}

}  // namespace kivo
