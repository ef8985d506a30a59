#include "workspace/demo_idempotency.h"

namespace kivo::workspace {

Reply IdempotentReplies::answer(const Request& request, const std::function<Reply()>& handle, const QString& scope) {
  const QByteArray key = request.header("Idempotency-Key");
  if (key.isEmpty()) return handle();
  const QString where = scope.isEmpty() ? QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path : scope;
  const QString entry = QString::number(request.userId) + QLatin1Char('\n') + where + QLatin1Char('\n') +
                        QString::fromUtf8(key);
  const auto kept = m_replies.constFind(entry);
  if (kept != m_replies.cend()) return kept->withHeader("Idempotent-Replayed", "true");
  const Reply reply = handle();
  if (reply.status >= 200 && reply.status <= 299) m_replies.insert(entry, reply);
  return reply;
}

}  // namespace kivo::workspace
