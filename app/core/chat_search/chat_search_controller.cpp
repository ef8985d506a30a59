#include "core/chat_search/chat_search_controller.h"

#include "core/session/session.h"

namespace kivo {

ChatSearchController::ChatSearchController(Session* session, std::optional<qint64> conversationId, QObject* parent)
    : QObject(parent), session_(session), conversationId_(conversationId) {}

ChatSearchController::~ChatSearchController() = default;

void ChatSearchController::setQuery(const QString& text) {
  if (disposed_) return;
  const QString trimmed = text.trimmed();
  if (trimmed == query_) return;
  query_ = trimmed;
  results_.clear();
  error_.clear();
  if (query_.toUcs4().size() > kMaxQuery) error_ = kTooLong;
  Q_EMIT changed();
}

void ChatSearchController::dispose() {
  disposed_ = true;
  disconnect(this, &ChatSearchController::changed, nullptr, nullptr);
}

}  // namespace kivo
