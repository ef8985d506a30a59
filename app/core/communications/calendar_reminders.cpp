#include "core/communications/calendar_reminders.h"

#include <algorithm>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/communications/communications.h"

#include <QCborArray>
#include <QGuiApplication>

namespace kivo {

CalendarReminders::CalendarReminders(ApiClient* client, std::function<bool()> hidden, Clock* clock, QObject* parent)
    : AccountService(AccountServiceKind::CalendarReminders, parent),
      client_(client),
      hidden_(std::move(hidden)),
      clock_(clock ? clock : Clock::instance()) {}

CalendarReminders::~CalendarReminders() = default;

void CalendarReminders::start() {
  if (disposed_ || timer_) return;
  // Until the application reports a change it counts as active.
  if (qGuiApp) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      didChangeAppLifecycleState(Communications::lifecycleName(state));
    });
  }
  timer_ = clock_->createTimer(this);
  timer_->setSingleShot(false);
  connect(timer_, &Timer::timeout, this, [this] {
    if (resumed_) refresh();
  });
  timer_->start(kPollInterval);
  refresh();
}

void CalendarReminders::didChangeAppLifecycleState(const QString& state) {
  if (disposed_) return;
  resumed_ = state == QLatin1String("resumed");
  if (resumed_) refresh();
}

QList<int> CalendarReminders::snoozes(const QCborMap& reminder) {
  QList<int> minutes{5, 10, 15, 30, 60};
  if (JsonValues::number(reminder, QStringLiteral("minutes_until_start")) > 0) minutes.append(-1);
  return minutes;
}

QCoro::Task<bool> CalendarReminders::act(QCborMap reminder, std::optional<int> minutes) {
  const qint64 id = JsonValues::number(reminder, QStringLiteral("id"));
  if (disposed_ || acting_.contains(id) || hidden() || !client_) co_return false;
  if (minutes && !snoozes(reminder).contains(*minutes)) {
    error_ = QStringLiteral("calendar.error.snooze");
    Q_EMIT changed();
    co_return false;
  }
  QPointer<CalendarReminders> self(this);
  acting_.insert(id);
  error_.clear();
  Q_EMIT changed();
  // Held out of `due` while the request runs, so a refresh meanwhile
  // does not bring it back.
  handled_.insert(id);
  const QString path = QStringLiteral("/api/v1/meetings/reminders/%1/%2")
                           .arg(id)
                           .arg(minutes ? QStringLiteral("snooze") : QStringLiteral("dismiss"));
  QCborMap body;
  if (minutes) body.insert(QStringLiteral("minutes"), *minutes);
  try {
    co_await client_->request(path, QStringLiteral("POST"), body);
  } catch (const std::exception& e) {
    if (!self) co_return false;
    self->handled_.remove(id);
    if (!self->disposed_) {
      self->error_ = api::errorText(e);
      self->refresh();
    }
    self->acting_.remove(id);
    if (!self->disposed_) Q_EMIT self->changed();
    co_return false;
  }
  if (!self || self->disposed_) co_return false;
  self->due_.removeIf([id](const QCborMap& r) { return JsonValues::number(r, QStringLiteral("id")) == id; });
  self->acting_.remove(id);
  Q_EMIT self->changed();
  co_return true;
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
    const QList<QCborMap> listed = JsonValues::list(reply, QStringLiteral("alerts"));
    QSet<qint64> listedIds;
    QList<QCborMap> due;
    for (const QCborMap& reminder : listed) {
      const qint64 id = JsonValues::number(reminder, QStringLiteral("id"));
      listedIds.insert(id);
      if (!self->handled_.contains(id)) due.append(reminder);
    }
    // Soonest first; the same start by id.
    std::stable_sort(due.begin(), due.end(), [](const QCborMap& a, const QCborMap& b) {
      const qint64 startA = JsonValues::number(a, QStringLiteral("minutes_until_start"));
      const qint64 startB = JsonValues::number(b, QStringLiteral("minutes_until_start"));
      if (startA != startB) return startA < startB;
      return JsonValues::number(a, QStringLiteral("id")) < JsonValues::number(b, QStringLiteral("id"));
    });
    self->due_ = due;
    // An acted-on reminder the server no longer lists may come back later.
    for (auto it = self->handled_.begin(); it != self->handled_.end();) {
      if (!self->acting_.contains(*it) && !listedIds.contains(*it)) it = self->handled_.erase(it);
      else ++it;
    }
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
  if (qGuiApp) disconnect(qGuiApp, nullptr, this, nullptr);
  disconnect(this, &CalendarReminders::changed, nullptr, nullptr);
}

QCoro::Task<> CalendarReminders::close() {
  dispose();
  co_return;
}

}  // namespace kivo
