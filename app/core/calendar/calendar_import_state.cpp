#include "core/calendar/calendar_import_state.h"

#include <QCborArray>
#include <QCborValue>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"

namespace kivo {

namespace calendar_import_state_detail {

const QString kDash = QStringLiteral(" – ");

QString mediumDate(QDate date) {
  // Noon: midnight does not exist on every day in every zone.
  return date_patterns::formatSkeleton(QDateTime(date, QTime(12, 0)), QStringLiteral("yMMMd"));
}

}  // namespace calendar_import_state_detail

CalendarImportState::CalendarImportState(ApiClient* client, QDate today, QObject* parent)
    : QObject(parent),
      client_(client),
      write_(std::make_unique<BusinessWrite>()),
      from_(today),
      through_(today.addDays(365)) {}

CalendarImportState::~CalendarImportState() = default;

bool CalendarImportState::uncertain() const { return write_->uncertain(); }

void CalendarImportState::setReview(QCborMap review) {
  review_ = std::move(review);
  events_ = JsonValues::list(review_, QStringLiteral("events"));
  tickable_.clear();
  for (const QCborMap& event : std::as_const(events_)) {
    if (!isDuplicate(event)) tickable_.insert(JsonValues::text(event, QStringLiteral("key")));
  }
}

QStringList CalendarImportState::warnings() const {
  QStringList out;
  for (const QCborValue& warning : review_.value(QStringLiteral("warnings")).toArray()) {
    if (!warning.isNull() && !warning.isUndefined()) out.append(JsonValues::textOf(warning));
  }
  return out;
}

QString CalendarImportState::calendarName() const {
  for (const QCborMap& calendar : calendars_) {
    if (calendarId_ && JsonValues::number(calendar, QStringLiteral("id")) == *calendarId_)
      return JsonValues::text(calendar, QStringLiteral("name"));
  }
  return QString();
}

bool CalendarImportState::canPreview() const { return !locked() && calendarId_.has_value() && !content_.isEmpty(); }

bool CalendarImportState::canImport() const { return !busy_ && hasReview() && !selected_.isEmpty(); }

bool CalendarImportState::isDuplicate(const QCborMap& event) { return JsonValues::flag(event, QStringLiteral("duplicate")); }

QCborMap CalendarImportState::input() const {
  return QCborMap{{QStringLiteral("calendar_id"), calendarId_ ? QCborValue(*calendarId_) : QCborValue(nullptr)},
                  {QStringLiteral("content"), content_},
                  {QStringLiteral("from"), from_.toString(Qt::ISODate)},
                  {QStringLiteral("through"), through_.toString(Qt::ISODate)},
                  {QStringLiteral("timezone"), timezone_.trimmed()}};
}

QCborMap CalendarImportState::importBody() const {
  QCborMap body = input();
  QStringList keys(selected_.begin(), selected_.end());
  std::sort(keys.begin(), keys.end());
  QCborArray chosen;
  for (const QString& key : keys) chosen.append(key);
  body.insert(QStringLiteral("selected"), chosen);
  body.insert(QStringLiteral("review_token"), JsonValues::text(review_, QStringLiteral("review_token")));
  const QCborValue expires = review_.value(QStringLiteral("expires"));
  body.insert(QStringLiteral("expires"), expires.isUndefined() ? QCborValue(nullptr) : expires);
  return body;
}

QCoro::Task<> CalendarImportState::load() {
  const QPointer<CalendarImportState> self(this);
  loading_ = true;
  notify();
  try {
    auto reading = client_->request(kCalendarsPath);
    const QCborMap reply = co_await std::move(reading);
    if (!self) co_return;
    self->calendars_ = JsonValues::list(reply, QStringLiteral("calendars"));
    self->calendarId_.reset();
    if (!self->calendars_.isEmpty())
      self->calendarId_ = JsonValues::number(self->calendars_.first(), QStringLiteral("id"));
    self->timezone_ = JsonValues::text(reply, QStringLiteral("timezone"), QStringLiteral("UTC"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->error_ = api::errorText(e);
  }
  self->loading_ = false;
  self->notify();
}

CalendarImportFile CalendarImportState::readFile(const QString& path) {
  CalendarImportFile file;
  const QFileInfo info(path);
  file.name = info.fileName();
  QFile source(path);
  if (!source.open(QIODevice::ReadOnly)) {
    file.error = QStringLiteral("calendar.import.unreadable");
    return file;
  }
  // Read one byte past the limit rather than trusting the size alone: the
  // file may grow while it is read.
  const QByteArray bytes = source.read(kMaxBytes + 1);
  if (bytes.size() > kMaxBytes || source.size() > kMaxBytes) {
    file.error = QStringLiteral("calendar.import.tooLarge");
    return file;
  }
  if (source.error() != QFileDevice::NoError) {
    file.error = QStringLiteral("calendar.import.unreadable");
    return file;
  }
  // Stateless: a sequence cut off at the end of the file is an error too,
  // not state kept for bytes that never come.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    file.error = QStringLiteral("calendar.import.notUtf8");
    return file;
  }
  file.text = std::move(text);
  return file;
}

QCoro::Task<> CalendarImportState::pick(std::optional<QString> path) {
  if (!path || path->isEmpty() || locked() || picking_) co_return;
  const QPointer<CalendarImportState> self(this);
  picking_ = true;
  QFuture<CalendarImportFile> reading = QtConcurrent::run(&CalendarImportState::readFile, *path);
  const CalendarImportFile file = co_await reading;
  if (!self) co_return;
  self->picking_ = false;
  if (!file.error.isEmpty()) {
    self->error_ = file.error;
  } else {
    self->content_ = file.text;
    self->fileName_ = file.name;
    self->error_.clear();
    self->setReview(QCborMap());
    self->selected_.clear();
  }
  self->notify();
}

void CalendarImportState::setCalendar(qint64 id) {
  if (locked()) return;
  calendarId_ = id;
  resetReview();
}

void CalendarImportState::setFrom(QDate date) {
  if (locked() || !date.isValid()) return;
  from_ = date;
  if (through_ < from_) through_ = from_;
  resetReview();
}

void CalendarImportState::setThrough(QDate date) {
  if (locked() || !date.isValid()) return;
  through_ = date;
  resetReview();
}

void CalendarImportState::setTimezone(const QString& text) {
  if (locked() || text == timezone_) return;
  timezone_ = text;
  resetReview();
}

void CalendarImportState::resetReview() {
  setReview(QCborMap());
  selected_.clear();
  notify();
}

QCoro::Task<> CalendarImportState::preview() {
  if (!canPreview()) co_return;
  const QPointer<CalendarImportState> self(this);
  busy_ = true;
  error_.clear();
  resetReview();
  try {
    auto asking = client_->request(kPreviewPath, QStringLiteral("POST"), input());
    const QCborMap reply = co_await std::move(asking);
    if (!self) co_return;
    if (JsonValues::text(reply, QStringLiteral("review_token")).isEmpty()) {
      self->error_ = QStringLiteral("calendar.import.previewUnconfirmed");
    } else {
      self->setReview(reply);
      self->selected_ = self->tickable_;
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->error_ = api::errorText(e);
  }
  self->busy_ = false;
  self->notify();
}

void CalendarImportState::toggle(const QString& key, bool on) {
  if (locked() || !hasReview()) return;
  if (on) {
    if (!tickable_.contains(key)) return;
    selected_.insert(key);
  } else {
    selected_.remove(key);
  }
  notify();
}

void CalendarImportState::selectAll() {
  if (locked() || !hasReview()) return;
  if (selected_.contains(tickable_)) selected_.clear();
  else selected_.unite(tickable_);
  notify();
}

QCoro::Task<std::optional<QCborMap>> CalendarImportState::import() {
  if (!canImport()) co_return std::nullopt;
  const QPointer<CalendarImportState> self(this);
  busy_ = true;
  error_.clear();
  notify();
  std::optional<QCborMap> result;
  try {
    auto writing = write_->run(*client_, kImportPath, BusinessWriteOptions(QStringLiteral("POST"), importBody()));
    const QCborMap reply = co_await std::move(writing);
    if (!self) co_return std::nullopt;
    if (!reply.contains(QStringLiteral("imported"))) self->error_ = QStringLiteral("calendar.import.resultUnconfirmed");
    else result = reply;
  } catch (const std::exception& e) {
    if (!self) co_return std::nullopt;
    self->error_ = api::errorText(e);
  }
  self->busy_ = false;
  self->notify();
  co_return result;
}

QString CalendarImportState::importDateLabel(const QCborMap& event, const Translations& t) {
  using namespace calendar_import_state_detail;
  const QString startText = JsonValues::text(event, QStringLiteral("starts_at"));
  const QString endText = JsonValues::text(event, QStringLiteral("ends_at"));
  const std::optional<QDateTime> start = date_patterns::parseIso(startText);
  const std::optional<QDateTime> end = date_patterns::parseIso(endText);
  if (!start || !end) return t(QStringLiteral("calendar.import.dateUnavailable"));
  if (JsonValues::flag(event, QStringLiteral("all_day"))) {
    const QDate first = QDate::fromString(startText.left(10), Qt::ISODate);
    // The end date is exclusive.
    const QDate last = QDate::fromString(endText.left(10), Qt::ISODate).addDays(-1);
    if (!first.isValid() || !last.isValid()) return t(QStringLiteral("calendar.import.dateUnavailable"));
    if (last <= first) return mediumDate(first);
    return mediumDate(first) + kDash + mediumDate(last);
  }
  const QDateTime localStart = start->toLocalTime();
  return date_patterns::formatPattern(localStart, QStringLiteral("d MMM yyyy, h:mm a")) + kDash +
         date_patterns::formatPattern(end->toLocalTime(), QStringLiteral("d MMM, h:mm a")) + QStringLiteral(" (") +
         localStart.timeZoneAbbreviation() + QLatin1Char(')');
}

}  // namespace kivo
