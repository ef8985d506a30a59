#include "core/people/person_cards.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/people/person_card_fetch.h"

#include <QHash>
#include <QCoro/QCoroSignal>
#include <kivo/clock.h>

namespace kivo {

namespace person_cards_detail {

struct PersonCardsState {
  ApiClient* client = nullptr;
  Clock* clock = nullptr;
  bool closed = false;
  struct Card {
    QCborMap record;
    qint64 fetchedMs = 0;
    quint64 order = 0;  // insertion order, to drop the oldest
  };
  QHash<qint64, Card> cards;
  quint64 counter = 0;
  QHash<qint64, std::shared_ptr<PersonCardFetch>> inFlight;

  std::optional<QCborMap> fresh(qint64 userId) {
    if (closed) return std::nullopt;
    auto it = cards.find(userId);
    if (it == cards.end()) return std::nullopt;
    if (clock->monotonicMs() - it->fetchedMs > std::chrono::milliseconds(PersonCards::kFresh).count()) {
      cards.erase(it);
      return std::nullopt;
    }
    return it->record;
  }

  void store(qint64 userId, const QCborMap& record) {
    cards.remove(userId);
    if (cards.size() >= PersonCards::kCapacity) {
      auto oldest = cards.begin();
      for (auto it = cards.begin(); it != cards.end(); ++it)
        if (it->order < oldest->order) oldest = it;
      cards.erase(oldest);
    }
    cards.insert(userId, Card{record, clock->monotonicMs(), ++counter});
  }
};

}  // namespace person_cards_detail

using person_cards_detail::PersonCardFetch;
using person_cards_detail::PersonCardsState;

namespace {

QCoro::Task<void> runPersonCardFetch(std::shared_ptr<PersonCardsState> d, std::shared_ptr<PersonCardFetch> fetch,
                                     qint64 userId) {
  std::optional<QCborMap> result;
  try {
    // (No QStringLiteral inside coroutines: GCC 12 cannot compile it.)
    const QCborMap reply =
        co_await d->client->request(QString::fromLatin1("/api/v1/people/%1/card").arg(userId));
    const QCborMap person = JsonValues::obj(reply, QString::fromLatin1("person"));
    if (!d->closed && !person.isEmpty() && JsonValues::number(person, QString::fromLatin1("id")) == userId) {
      d->store(userId, person);
      result = person;
    }
  } catch (...) {
    // Any failure is no card.
  }
  if (d->inFlight.value(userId) == fetch) d->inFlight.remove(userId);
  fetch->finish(std::move(result));
}

}  // namespace

PersonCards::PersonCards(ApiClient* client, Clock* clock) : d_(std::make_shared<PersonCardsState>()) {
  d_->client = client;
  d_->clock = clock ? clock : Clock::instance();
}

PersonCards::~PersonCards() { close(); }

std::optional<QCborMap> PersonCards::peek(qint64 userId) { return d_->fresh(userId); }

QCoro::Task<std::optional<QCborMap>> PersonCards::load(qint64 userId) {
  std::shared_ptr<PersonCardsState> d = d_;
  if (d->closed || userId < 1) co_return std::nullopt;
  if (auto card = d->fresh(userId)) co_return card;
  std::shared_ptr<PersonCardFetch> fetch = d->inFlight.value(userId);
  if (!fetch) {
    fetch = std::make_shared<PersonCardFetch>();
    d->inFlight.insert(userId, fetch);
    runPersonCardFetch(d, fetch, userId);
  }
  if (!fetch->done) co_await qCoro(fetch.get(), &PersonCardFetch::finished);
  if (d->closed) co_return std::nullopt;
  co_return fetch->result;
}

void PersonCards::close() {
  d_->closed = true;
  d_->cards.clear();
  d_->inFlight.clear();
}

bool PersonCards::isClosed() const { return d_->closed; }

int PersonCards::size() const { return int(d_->cards.size()); }

}  // namespace kivo
