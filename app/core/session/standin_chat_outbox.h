#pragma once
// A minimal chat send queue used by a session that is given no outbox: it
// keeps queued records as a JSON list under its key and sends nothing. The
// real outbox replaces it through SessionContext::outbox.
#include "app_export.h"
#include "core/session/session_ports.h"

namespace kivo::standin {

class KIVO_APP_EXPORT ChatOutbox final : public SessionOutbox {
  Q_OBJECT
 public:
  ChatOutbox(SessionStore* store, QString key);
  ~ChatOutbox() override;

  QCoro::Task<> flush() override;
  QCoro::Task<> enqueue(QCborMap record) override;
  QCoro::Task<> close() override;

 private:
  SessionStore* m_store;
  QString m_key;
  bool m_closed = false;
};

}  // namespace kivo::standin
