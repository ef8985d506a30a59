#include "core/calendar/calendar_guests_state.h"

#include <QCborValue>
#include <exception>
#include <utility>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/calendar/calendar_api.h"
#include "core/session/session.h"

namespace kivo {

CalendarGuestsState::CalendarGuestsState(Session* session, QCborMap event, QObject* parent)
    : QObject(parent),
      session_(session),
      eventId_(JsonValues::number(event, QStringLiteral("id"))),
      write_(std::make_shared<BusinessWrite>()) {}

CalendarGuestsState::~CalendarGuestsState() = default;

Session* CalendarGuestsState::session() const { return session_.data(); }

QString CalendarGuestsState::path() const {
  return CalendarApi::kBase + QStringLiteral("/") + QString::number(eventId_) + QStringLiteral("/guests");
}

bool CalendarGuestsState::writeUncertain() const { return write_->uncertain(); }

QCoro::Task<> CalendarGuestsState::load() {
  if (!session_ || session_->isClosed()) co_return;
  QPointer<CalendarGuestsState> self(this);
  // Only the newest read applies: one started at opening may end after the
  // one that follows a write.
  const quint64 ticket = ++loads_;
  std::exception_ptr failure;
  QCborMap reply;
  try {
    auto request = session_->client()->request(path());
    reply = co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || ticket != self->loads_) co_return;
  if (failure)
    self->error_ = api::errorText(failure);
  else
    self->guests_ = JsonValues::list(reply, QStringLiteral("guests"));
  emit self->changed();
}

QCoro::Task<bool> CalendarGuestsState::invite(QString name, QString email) {
  const QString trimmedName = name.trimmed();
  if (busy_ || trimmedName.isEmpty()) co_return false;
  const QString trimmedEmail = email.trimmed();
  QCborMap body;
  body.insert(QStringLiteral("name"), trimmedName);
  body.insert(QStringLiteral("email"), trimmedEmail.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(trimmedEmail));
  co_return co_await act(path(), QStringLiteral("POST"), body, true);
}

QCoro::Task<bool> CalendarGuestsState::revoke(qint64 guestId) {
  if (busy_) co_return false;
  co_return co_await act(path() + u'/' + QString::number(guestId), QStringLiteral("DELETE"), QCborMap(), false);
}

QCoro::Task<bool> CalendarGuestsState::act(QString path, QString method, QCborMap body, bool invitation) {
  if (busy_ || !session_ || session_->isClosed()) co_return false;
  QPointer<CalendarGuestsState> self(this);
  // Kept alive by this frame when the state goes away while it runs.
  std::shared_ptr<BusinessWrite> write = write_;
  ApiClient* client = session_->client();
  busy_ = true;
  error_.clear();
  emit changed();
  std::exception_ptr failure;
  try {
    auto request = write->run(*client, path, BusinessWriteOptions(method, body));
    co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (failure) {
    self->error_ = api::errorText(failure);
  } else {
    if (invitation) emit self->invited();
    // Busy lasts until the list has been read again.
    auto reload = self->load();
    co_await std::move(reload);
    if (!self) co_return true;
  }
  self->busy_ = false;
  emit self->changed();
  co_return !failure;
}

}  // namespace kivo
