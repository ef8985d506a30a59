#pragma once
// One person-card fetch that every concurrent load of the same user waits
// for (private to PersonCards).
#include <QCborMap>
#include <QObject>
#include <optional>

namespace kivo::person_cards_detail {

class PersonCardFetch final : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  std::optional<QCborMap> result;
  void finish(std::optional<QCborMap> r) {
    result = std::move(r);
    done = true;
    Q_EMIT finished();
  }

 Q_SIGNALS:
  void finished();
};

}  // namespace kivo::person_cards_detail
