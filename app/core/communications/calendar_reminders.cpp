#include "core/communications/calendar_reminders.h"

#include <algorithm>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"

namespace kivo {

CalendarReminders::CalendarReminders(ApiClient* client, std::function<bool()> hidden, Clock* clock, QObject* parent)
    : AccountService(AccountServiceKind::CalendarReminders, parent),
      client_(client),
      hidden_(std::move(hidden)),
      clock_(clock ? clock : Clock::instance()) {}

CalendarReminders::~CalendarReminders() = default;

void CalendarReminders::start() {
  if (disposed_ || timer_) return;
  timer_ = clock_->createTimer(this);
  timer_->setSingleShot(false);
  connect(timer_, &Timer::timeout, this, [this] {
    if (resumed_) refresh();
  });
  timer_->start(kPollInterval);
  refresh();
}

void CalendarReminders::setResumed(bool resumed) {
  resumed_ = resumed;
  if (resumed_) refresh();
}

QCoro::Task<> CalendarReminders::refresh() {
  if (disposed_ || hidden() || loading_ || !client_) co_return;
  loading_ = true;
  QPointer<CalendarReminders> self(this);
  try {
    const QCborMap reply = co_await client_->request(kDuePath);
    if (!self) co_return;
    self->loading_ = false;
    if (self->disposed_ || self->hidden()) co_return;
    QList<QCborMap> due = JsonValues::list(reply, QStringLiteral("alerts"));
    // Soonest first; the same start by id.
    std::stable_sort(due.begin(), due.end(), [](const QCborMap& a, const QCborMap& b) {
      const qint64 startA = JsonValues::number(a, QStringLiteral("minutes_until_start"));
      const qint64 startB = JsonValues::number(b, QStringLiteral("minutes_until_start"));
      if (startA != startB) return startA < startB;
      return JsonValues::number(a, QStringLiteral("id")) < JsonValues::number(b, QStringLiteral("id"));
    });
    self->due_ = due;
    self->error_.clear();
    Q_EMIT self->changed();
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->loading_ = false;
    if (self->disposed_) co_return;
    self->error_ = api::errorText(e);
    Q_EMIT self->changed();
  }
}

void CalendarReminders::dispose() {
  disposed_ = true;
  if (timer_) timer_->stop();
  disconnect(this, &CalendarReminders::changed, nullptr, nullptr);
}

QCoro::Task<> CalendarReminders::close() {
  dispose();
  co_return;
}

}  // namespace kivo
