#pragma once
// The session's person-card cache as one of its account services: made on
// first use with the session's client and clock, closed with the session
// (every later load and peek answers none).
#include "app_export.h"

#include "core/people/person_cards.h"
#include "core/session/account_service.h"

namespace kivo {

class KIVO_APP_EXPORT PersonCardsService : public AccountService {
  Q_OBJECT
 public:
  PersonCardsService(ApiClient* client, Clock* clock, QObject* parent = nullptr);
  ~PersonCardsService() override;

  PersonCards& cards() { return m_cards; }
  QCoro::Task<> close() override;

 private:
  PersonCards m_cards;
};

}  // namespace kivo
