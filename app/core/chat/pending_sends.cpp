// The sends of a pane still in the session's outbox, and the delivered ones
// joining the window in the same row before the message resource has them.
// The pane never writes the queue itself: every change goes through the
// outbox, and the outbox forgets a delivered send only once the pane's
// fresh (not cached or offline) data holds it.
#include "core/chat/chat_pane_state.h"

#include <QSet>
#include <exception>

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/outbox/outbox.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"

namespace kivo {

namespace chat {

bool queuedSendBelongs(const QCborMap& item, qint64 conversationId, std::optional<qint64> parentId) {
  if (JsonValues::number(item, QStringLiteral("conversation_id")) != conversationId) return false;
  if (JsonValues::number(item, QStringLiteral("parent_id")) == parentId.value_or(0)) return true;
  // A thread reply also posted to the conversation shows in the main pane.
  return !parentId && JsonValues::flag(item, QStringLiteral("broadcast"));
}

QString pendingStatus(const QCborMap& message) {
  const QString failed = JsonValues::text(message, QStringLiteral("failed"));
  return failed.isEmpty() ? QStringLiteral("chat.sending") : failed;
}

}  // namespace chat

QList<QCborMap> ChatPaneState::deliveredHere() const {
  if (!session_ || !session_->outbox()) return {};
  return session_->outbox()->deliveredFor(id(), inputs_.parentId);
}

QCoro::Task<> ChatPaneState::loadQueue() {
  if (ended_ || !session_ || !session_->outbox()) co_return;
  QPointer<ChatPaneState> self(this);
  std::exception_ptr failure;
  QList<QCborMap> queue;
  try {
    queue = co_await session_->outbox()->list();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || ended_) co_return;
  if (failure) {
    // The pending list keeps what it showed.
    errorText_ = api::errorText(failure);
    rebuild();
    co_return;
  }
  // A delivery is recorded before its item leaves the queue, so the send
  // moves from the pending list into the window in this one rebuild.
  const QList<QCborMap> delivered = deliveredHere();
  if (!delivered.isEmpty()) setOverlay(api::mergeMessages(delivered, overlay_));
  QList<QCborMap> mine;
  for (const QCborMap& item : queue)
    if (chat::queuedSendBelongs(item, id(), inputs_.parentId)) mine.append(item);
  pendingSends_ = mine;
  rebuild();
}

void ChatPaneState::deliveredSendStep() {
  const QList<QCborMap> delivered = deliveredHere();
  if (delivered.isEmpty() || !messages_) return;
  QSet<qint64> shown;
  for (const QCborMap& message : overlay_) shown.insert(JsonValues::number(message, QStringLiteral("id")));
  QList<QCborMap> fresh;
  for (const QCborMap& message : delivered)
    if (!shown.contains(JsonValues::number(message, QStringLiteral("id")))) fresh.append(message);
  if (!fresh.isEmpty()) {
    setOverlay(api::mergeMessages(overlay_, fresh));
    rebuild();
  }
  // Only fresh data proves the server's list has caught up with the send.
  if (!messages_->stale()) {
    QList<QCborMap> loaded;
    if (messages_->data())
      loaded = JsonValues::list(*messages_->data(), mainPane() ? QStringLiteral("messages") : QStringLiteral("replies"));
    session_->outbox()->acknowledge(loaded);
  }
}

QCoro::Task<> ChatPaneState::retryPending(QString ref) {
  if (ended_ || !session_ || !session_->outbox()) co_return;
  QPointer<Outbox> outbox = session_->outbox();
  try {
    co_await outbox->retry(ref);
  } catch (...) {
    // The outbox marks the send failed again when it is refused.
    co_return;
  }
  if (outbox) async::runDetached(outbox->flush());
}

QCoro::Task<> ChatPaneState::removePending(QString ref) {
  if (ended_ || !session_ || !session_->outbox()) co_return;
  QPointer<ChatPaneState> self(this);
  std::exception_ptr failure;
  try {
    co_await session_->outbox()->remove(ref);
  } catch (...) {
    failure = std::current_exception();
  }
  // The send being posted right now is refused; its row stays.
  if (failure && self && !ended_) {
    errorText_ = api::errorText(failure);
    rebuild();
  }
}

}  // namespace kivo
