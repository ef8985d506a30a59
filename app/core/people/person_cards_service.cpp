#include "core/people/person_cards_service.h"

namespace kivo {

PersonCardsService::PersonCardsService(ApiClient* client, Clock* clock, QObject* parent)
    : AccountService(AccountServiceKind::PersonCards, parent), m_cards(client, clock) {}

PersonCardsService::~PersonCardsService() = default;

QCoro::Task<> PersonCardsService::close() {
  m_cards.close();
  co_return;
}

}  // namespace kivo
