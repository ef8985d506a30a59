#pragma once
// The person-card cache of one session: up to 128 cards by user id, each
// fresh for 60 s after it was fetched, with at most one fetch in flight per
// user. Hover cards read it so that moving over the same people again shows
// their cards at once.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

namespace kivo {

class ApiClient;
class Clock;

namespace person_cards_detail {
struct PersonCardsState;
}

class KIVO_APP_EXPORT PersonCards {
 public:
  static constexpr int kCapacity = 128;
  static constexpr std::chrono::seconds kFresh{60};

  // `client` is the session's; it must outlive the cache's calls until the
  // cache is closed (fetches under way keep only shared state).
  explicit PersonCards(ApiClient* client, Clock* clock = nullptr);
  ~PersonCards();
  PersonCards(const PersonCards&) = delete;
  PersonCards& operator=(const PersonCards&) = delete;

  // The card fetched at most 60 s ago; none when older (then dropped), not
  // held, or the cache is closed. Never waits.
  std::optional<QCborMap> peek(qint64 userId);
  // The card record or none; never fails. None at once when closed or for
  // an id below 1; a fresh card from the cache; else the one shared fetch of
  // GET "/api/v1/people/{id}/card" ("person", kept when it is not empty and
  // its "id" is the one asked for).
  QCoro::Task<std::optional<QCborMap>> load(qint64 userId);
  // Forgets the cards and the fetches in flight; later calls give none.
  void close();
  bool isClosed() const;
  int size() const;

 private:
  std::shared_ptr<person_cards_detail::PersonCardsState> d_;
};

}  // namespace kivo
