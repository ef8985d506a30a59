#pragma once
// Replays of idempotent writes, shared by every demo area that honours
// "Idempotency-Key": the first successful answer to a write is kept and given
// again, marked "Idempotent-Replayed: true", to every later request of the
// same user with the same key in the same scope; the write itself is not
// done twice. A refused write (any status outside 2xx) is not kept: it
// changed nothing, so the same key may try again.
#include <QHash>
#include <QString>
#include <functional>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class IdempotentReplies {
 public:
  // Answers `request` with `handle()` the first time its key is seen (and
  // always when it carries no key), else with the kept answer. `scope`
  // groups the routes that share keys; empty means the request's method
  // and path.
  Reply answer(const Request& request, const std::function<Reply()>& handle, const QString& scope = {});

  int size() const { return int(m_replies.size()); }
  void clear() { m_replies.clear(); }

 private:
  QHash<QString, Reply> m_replies;  // user id, scope and key -> first answer
};

}  // namespace kivo::workspace
