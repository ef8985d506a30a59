#include "ui/media/session_person_cards.h"

#include "core/api/api_client.h"
#include "core/people/person_cards.h"
#include "core/session/session.h"

namespace kivo::ui {

SessionPersonCards::SessionPersonCards(Session* session) : QObject(session), session_(session) {
  setObjectName(QStringLiteral("session-person-cards"));
}

SessionPersonCards* SessionPersonCards::of(Session* session) {
  if (!session) return nullptr;
  if (auto* existing = session->findChild<SessionPersonCards*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new SessionPersonCards(session);
}

ApiClient& SessionPersonCards::client() { return *session_->client(); }

PersonCards& SessionPersonCards::personCards() {
  if (PersonCards* cards = session_->isClosed() ? nullptr : session_->personCards()) return *cards;
  if (!closed_) {
    closed_ = std::make_unique<PersonCards>(session_->client(), session_->clock());
    closed_->close();
  }
  return *closed_;
}

qint64 SessionPersonCards::signedInUserId() const { return session_->userId(); }

bool SessionPersonCards::isClosed() const { return session_->isClosed(); }

}  // namespace kivo::ui
