#include "core/calendar/calendar_settings_state.h"

#include <QCborArray>
#include <QCborValue>
#include <QPointer>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/calendar/calendar_api.h"
#include "core/i18n/translations.h"

namespace kivo {

namespace calendar_settings_state_detail {

std::optional<QRgb> hexColor(const QString& digits) {
  if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return QRgb(value);
}

}  // namespace calendar_settings_state_detail

CalendarSettingsState::CalendarSettingsState(ApiClient* client, QObject* parent)
    : QObject(parent), client_(client), write_(std::make_unique<BusinessWrite>()) {}

CalendarSettingsState::~CalendarSettingsState() = default;

QList<QCborMap> CalendarSettingsState::calendars() const { return JsonValues::list(data_, QStringLiteral("calendars")); }

bool CalendarSettingsState::canCreate() const { return JsonValues::flag(data_, QStringLiteral("can_create")); }

bool CalendarSettingsState::uncertain() const { return write_->uncertain(); }

void CalendarSettingsState::setBusy(bool busy) {
  busy_ = busy;
  Q_EMIT changed();
}

QCoro::Task<> CalendarSettingsState::load() {
  const QPointer<CalendarSettingsState> self(this);
  const quint64 ticket = ++loadTicket_;
  try {
    const CalendarApi api(client_);
    auto reading = api.calendars();
    const QCborMap reply = co_await std::move(reading);
    if (!self || ticket != self->loadTicket_) co_return;
    self->data_ = reply;
  } catch (const std::exception& e) {
    if (!self || ticket != self->loadTicket_) co_return;
    self->error_ = api::errorText(e);
  }
  self->loading_ = false;
  Q_EMIT self->changed();
}

QCoro::Task<bool> CalendarSettingsState::change(QString path, QCborMap body, QString method) {
  if (busy_) co_return false;
  const QPointer<CalendarSettingsState> self(this);
  error_.clear();
  setBusy(true);
  bool done = false;
  try {
    auto writing = write_->run(*client_, path, BusinessWriteOptions(method, body));
    co_await std::move(writing);
    done = true;
  } catch (const std::exception& e) {
    if (!self) co_return false;
    self->error_ = api::errorText(e);
  }
  if (!self) co_return done;
  if (done) {
    auto reloading = self->load();
    co_await std::move(reloading);
    if (!self) co_return true;
  }
  self->setBusy(false);
  co_return done;
}

QString CalendarSettingsState::calendarPath(const QCborMap& calendar) {
  return kCalendarsPath + QLatin1Char('/') + QString::number(JsonValues::number(calendar, QStringLiteral("id")));
}

QCoro::Task<bool> CalendarSettingsState::toggleVisibility(QCborMap calendar) {
  QCborMap body{{QStringLiteral("hidden"), !JsonValues::flag(calendar, QStringLiteral("is_hidden"))}};
  auto writing = change(calendarPath(calendar) + QStringLiteral("/visibility"), body);
  co_return co_await std::move(writing);
}

QCoro::Task<bool> CalendarSettingsState::toggleArchived(QCborMap calendar) {
  QCborMap body{{QStringLiteral("is_active"), !JsonValues::flag(calendar, QStringLiteral("is_active"))}};
  auto writing = change(calendarPath(calendar), body, QStringLiteral("PUT"));
  co_return co_await std::move(writing);
}

QCoro::Task<bool> CalendarSettingsState::remove(QCborMap calendar) {
  auto writing = change(calendarPath(calendar), QCborMap(), QStringLiteral("DELETE"));
  co_return co_await std::move(writing);
}

QCoro::Task<bool> CalendarSettingsState::save(std::optional<QCborMap> calendar, QCborMap body) {
  const QString path = calendar ? calendarPath(*calendar) : kCalendarsPath;
  auto writing = change(path, body, calendar ? QStringLiteral("PUT") : QStringLiteral("POST"));
  co_return co_await std::move(writing);
}

QCoro::Task<> CalendarSettingsState::subscription(QString method) {
  if (busy_) co_return;
  const QPointer<CalendarSettingsState> self(this);
  error_.clear();
  setBusy(true);
  try {
    QCborMap reply;
    if (method == QLatin1String("GET")) {
      auto reading = client_->request(kFeedPath);
      reply = co_await std::move(reading);
    } else {
      auto writing = write_->run(*client_, kFeedPath, BusinessWriteOptions(method, QCborMap()));
      reply = co_await std::move(writing);
    }
    if (!self) co_return;
    if (method == QLatin1String("DELETE")) {
      self->feedUrl_.clear();
    } else if (reply.contains(QStringLiteral("webcal_url"))) {
      self->feedUrl_ = JsonValues::text(reply, QStringLiteral("webcal_url"));
    } else {
      self->feedUrl_ = JsonValues::text(reply, QStringLiteral("url"));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->error_ = api::errorText(e);
  }
  self->setBusy(false);
}

QRgb CalendarSettingsState::listColor(const QString& color) {
  QString digits = color;
  const qsizetype hash = digits.indexOf(QLatin1Char('#'));
  if (hash >= 0) digits.replace(hash, 1, QStringLiteral("ff"));
  return calendar_settings_state_detail::hexColor(digits).value_or(kFallbackColor);
}

QRgb CalendarSettingsState::swatchColor(const QString& color) {
  QString digits = color;
  const qsizetype hash = digits.indexOf(QLatin1Char('#'));
  if (hash >= 0) digits.remove(hash, 1);
  const auto rgb = calendar_settings_state_detail::hexColor(digits);
  return rgb ? (*rgb | 0xFF000000u) : kFallbackColor;
}

QString CalendarSettingsState::roleLabel(const QString& role, const Translations& t) {
  const QString key = QStringLiteral("calendar.settings.role.") + role;
  return !role.isEmpty() && t.has(key) ? t(key) : role;
}

QString CalendarSettingsState::roleLine(const QCborMap& calendar, const Translations& t) {
  if (!JsonValues::flag(calendar, QStringLiteral("is_active"))) return t(QStringLiteral("calendar.settings.archived"));
  return roleLabel(JsonValues::text(calendar, QStringLiteral("role")), t);
}

CalendarEditorStart CalendarSettingsState::editorStart(const QCborMap& data, const std::optional<QCborMap>& calendar) {
  CalendarEditorStart start;
  for (const QCborValue& value : data.value(QStringLiteral("colors")).toArray()) {
    if (!value.isUndefined() && !value.isNull()) start.colors.append(JsonValues::textOf(value));
  }
  QString color;
  if (calendar) {
    start.name = JsonValues::text(*calendar, QStringLiteral("name"));
    color = JsonValues::text(*calendar, QStringLiteral("color"));
    start.shared = JsonValues::flag(*calendar, QStringLiteral("is_shared"));
    start.showShared = !JsonValues::flag(*calendar, QStringLiteral("is_personal"));
  }
  if (start.colors.contains(color)) start.color = color;
  else if (!start.colors.isEmpty()) start.color = start.colors.first();
  return start;
}

std::optional<QCborMap> CalendarSettingsState::editBody(const QString& name, const std::optional<QString>& color,
                                                        bool showShared, bool shared) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QCborMap body{{QStringLiteral("name"), trimmed},
                {QStringLiteral("color"), color ? QCborValue(*color) : QCborValue(nullptr)}};
  if (showShared) body.insert(QStringLiteral("is_shared"), shared);
  return body;
}

}  // namespace kivo
