#pragma once
// A signed-in `Session` as the person cards see it: its client, its own
// person-card cache, the signed-in user and whether it closed. Every
// `PersonCardAnchor` of the app takes the adapter of its session, so they
// all share the session's cache.
#include "app_export.h"
#include "ui/media/person_card.h"

#include <QObject>
#include <QPointer>

namespace kivo {
class Session;
}

namespace kivo::ui {

class KIVO_APP_EXPORT SessionPersonCards : public QObject, public PersonCardSession {
  Q_OBJECT
 public:
  // A child of `session`: it lives exactly as long as the session.
  explicit SessionPersonCards(Session* session);

  // The adapter of `session`, made on first use (null for no session).
  static SessionPersonCards* of(Session* session);

  ApiClient& client() override;
  // The session's cache; once the session has closed (or when a test's
  // service factory handed in another service) a closed cache of its own.
  PersonCards& personCards() override;
  qint64 signedInUserId() const override;
  bool isClosed() const override;

 private:
  Session* session_;
  std::unique_ptr<PersonCards> closed_;
};

}  // namespace kivo::ui
