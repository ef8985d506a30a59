#pragma once
// The session's chat drafts: one `ChatDraft` per conversation and thread,
// kept under scope + "draft:" + conversation + ":" + parent message (0 for
// the conversation's own composer). Made on first use (`Session::drafts`);
// the session flushes it before switching account or impersonating and
// closes it with the session.
#include "app_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class ChatDraft;
class Store;

class KIVO_APP_EXPORT DraftStore : public AccountService {
  Q_OBJECT
 public:
  DraftStore(std::shared_ptr<Store> store, QString scope, QObject* parent = nullptr);
  ~DraftStore() override;

  // The store key of a draft; an absent parent counts as 0.
  static QString draftKey(const QString& scope, qint64 conversationId, std::optional<qint64> parent = std::nullopt);

  // The same draft for the same key while the store is open. After `close`
  // a new, disposed draft that never writes.
  ChatDraft* forChat(qint64 conversationId, std::optional<qint64> parent = std::nullopt);
  // The drafts handed out so far, in the order they were made.
  QList<ChatDraft*> drafts() const { return order_; }

  // Every draft restored and its queued writes done.
  QCoro::Task<> flush() override;
  // `flush`, then disposes and forgets every draft.
  QCoro::Task<> close() override;

 private:
  std::shared_ptr<Store> store_;
  QString scope_;
  QHash<QString, ChatDraft*> drafts_;
  QList<ChatDraft*> order_;
  bool closed_ = false;
};

}  // namespace kivo
