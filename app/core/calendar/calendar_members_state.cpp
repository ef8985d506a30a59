#include "core/calendar/calendar_members_state.h"

#include <QPointer>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/calendar/calendar_api.h"

namespace kivo {

CalendarMembersState::CalendarMembersState(ApiClient* client, QCborMap calendar, QObject* parent)
    : QObject(parent), client_(client), calendar_(std::move(calendar)), write_(std::make_unique<BusinessWrite>()) {}

CalendarMembersState::~CalendarMembersState() = default;

QString CalendarMembersState::base() const {
  return CalendarApi::kBase + QStringLiteral("/calendars/") +
         QString::number(JsonValues::number(calendar_, QStringLiteral("id"))) + QStringLiteral("/members");
}

QList<QCborMap> CalendarMembersState::members() const { return JsonValues::list(data_, QStringLiteral("members")); }

bool CalendarMembersState::canManage() const { return JsonValues::flag(data_, QStringLiteral("can_manage")); }

bool CalendarMembersState::uncertain() const { return write_->uncertain(); }

void CalendarMembersState::setSearch(const QString& text) { search_ = text; }

void CalendarMembersState::setRole(const QString& role) {
  if (role_ == role) return;
  role_ = role;
  Q_EMIT changed();
}

QCoro::Task<> CalendarMembersState::load() {
  const QPointer<CalendarMembersState> self(this);
  const quint64 ticket = ++loadTicket_;
  try {
    auto reading = client_->request(base());
    const QCborMap reply = co_await std::move(reading);
    if (!self || ticket != self->loadTicket_) co_return;
    self->data_ = reply;
  } catch (const std::exception& e) {
    if (!self || ticket != self->loadTicket_) co_return;
    self->error_ = api::errorText(e);
  }
  Q_EMIT self->changed();
}

QCoro::Task<> CalendarMembersState::find() {
  const QString text = search_.trimmed();
  if (text.size() < kMinimumSearch) co_return;
  const QPointer<CalendarMembersState> self(this);
  const quint64 ticket = ++findTicket_;
  try {
    const CalendarApi api(client_);
    auto finding = api.users(text);
    const QList<QCborMap> found = co_await std::move(finding);
    if (!self || ticket != self->findTicket_) co_return;
    self->results_ = found;
  } catch (const std::exception& e) {
    if (!self || ticket != self->findTicket_) co_return;
    self->error_ = api::errorText(e);
  }
  Q_EMIT self->changed();
}

QCoro::Task<bool> CalendarMembersState::share(qint64 userId, std::optional<QString> role, std::optional<qint64> remove) {
  const QPointer<CalendarMembersState> self(this);
  ++busyCount_;
  error_.clear();
  Q_EMIT changed();
  bool done = false;
  try {
    if (remove) {
      auto writing = write_->run(*client_, base() + QLatin1Char('/') + QString::number(*remove),
                                 BusinessWriteOptions(QStringLiteral("DELETE"), QCborMap()));
      co_await std::move(writing);
    } else {
      const QCborMap body{{QStringLiteral("user_id"), userId}, {QStringLiteral("role"), role.value_or(role_)}};
      auto writing = write_->run(*client_, base(), BusinessWriteOptions(QStringLiteral("POST"), body));
      co_await std::move(writing);
    }
    done = true;
  } catch (const std::exception& e) {
    if (!self) co_return false;
    self->error_ = api::errorText(e);
  }
  if (!self) co_return done;
  if (done) {
    self->results_.clear();
    self->search_.clear();
    ++self->findTicket_;  // a search still running would bring the results back
    Q_EMIT self->searchCleared();
    auto reloading = self->load();
    co_await std::move(reloading);
    if (!self) co_return true;
  }
  --self->busyCount_;
  Q_EMIT self->changed();
  co_return done;
}

}  // namespace kivo
