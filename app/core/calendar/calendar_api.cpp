#include "core/calendar/calendar_api.h"

#include <QStringList>
#include <QUrl>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/calendar/calendar_functions.h"

namespace kivo {

namespace calendar_api_detail {

QString idText(qint64 id) { return QString::number(id); }

}  // namespace calendar_api_detail

QString CalendarApi::query(const QString& path, const CalendarQuery& parameters) {
  QString result = kBase + path;
  if (parameters.isEmpty()) return result;
  // Everything but the unreserved characters is percent-encoded, so a "+"
  // in an offset or a "&" in a search never reads as something else.
  QStringList pairs;
  for (const auto& [key, value] : parameters) {
    pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  return result + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

QCoro::Task<QCborMap> CalendarApi::list(QDateTime from, QDateTime to) const {
  CalendarQuery parameters;
  parameters.append({QStringLiteral("from"), calendar::utcText(from)});
  parameters.append({QStringLiteral("to"), calendar::utcText(to)});
  const QString path = query(QString(), parameters);
  co_return co_await client_->request(path);
}

QCoro::Task<QCborMap> CalendarApi::detail(qint64 id) const {
  const QCborMap reply = co_await client_->request(query(QLatin1Char('/') + calendar_api_detail::idText(id)));
  co_return JsonValues::obj(reply, QStringLiteral("event"));
}

QCoro::Task<QCborMap> CalendarApi::calendars() const {
  co_return co_await client_->request(query(QStringLiteral("/calendars/manage")));
}

QCoro::Task<QCborMap> CalendarApi::writableChoices() const {
  co_return co_await client_->request(query(QStringLiteral("/calendars")));
}

QCoro::Task<QList<QCborMap>> CalendarApi::users(QString q) const {
  // Built before the co_await: GCC 12 mishandles braced lists inside one.
  CalendarQuery parameters;
  parameters.append({QStringLiteral("q"), q});
  const QString path = query(QStringLiteral("/users"), parameters);
  const QCborMap reply = co_await client_->request(path);
  co_return JsonValues::list(reply, QStringLiteral("users"));
}

QCoro::Task<QCborMap> CalendarApi::rooms(QDateTime from, QDateTime to, std::optional<int> capacity,
                                         std::optional<qint64> ignoreEventId) const {
  CalendarQuery parameters;
  parameters.append({QStringLiteral("from"), calendar::utcText(from)});
  parameters.append({QStringLiteral("to"), calendar::utcText(to)});
  if (ignoreEventId) parameters.append({QStringLiteral("ignore_event_id"), calendar_api_detail::idText(*ignoreEventId)});
  if (capacity) parameters.append({QStringLiteral("capacity"), QString::number(*capacity)});
  co_return co_await client_->request(query(QStringLiteral("/rooms/availability"), parameters));
}

QCoro::Task<QCborMap> CalendarApi::save(BusinessWrite& write, QCborMap body, std::optional<QCborMap> existing,
                                        QString scope) const {
  if (!existing) {
    co_return co_await write.run(*client_, query(QString()), BusinessWriteOptions(QStringLiteral("POST"), body));
  }
  // The scope is checked before anything is sent; the caller's body stays
  // as it was (this is a copy).
  const QCborMap scopeMap = calendar::eventScope(*existing, scope);
  for (auto it = scopeMap.begin(); it != scopeMap.end(); ++it) body.insert(it.key(), it.value());
  const QString path = query(QLatin1Char('/') + calendar_api_detail::idText(JsonValues::number(*existing, QStringLiteral("id"))));
  co_return co_await write.run(*client_, path, BusinessWriteOptions(QStringLiteral("PUT"), body));
}

QCoro::Task<QCborMap> CalendarApi::remove(BusinessWrite& write, QCborMap event, QString scope, bool cancel) const {
  const QCborMap scopeMap = calendar::eventScope(event, scope);
  const QString eventPath = QLatin1Char('/') + calendar_api_detail::idText(JsonValues::number(event, QStringLiteral("id")));
  if (cancel) {
    co_return co_await write.run(*client_, query(eventPath + QStringLiteral("/cancel")),
                                 BusinessWriteOptions(QStringLiteral("POST"), scopeMap));
  }
  CalendarQuery parameters;
  for (auto it = scopeMap.begin(); it != scopeMap.end(); ++it)
    parameters.append({it.key().toString(), JsonValues::textOf(it.value())});
  co_return co_await write.run(*client_, query(eventPath, parameters), BusinessWriteOptions(QStringLiteral("DELETE")));
}

QCoro::Task<QCborMap> CalendarApi::respond(BusinessWrite& write, qint64 id, QString response) const {
  if (response != QLatin1String("accepted") && response != QLatin1String("tentative") &&
      response != QLatin1String("declined"))
    throw FormatError(QStringLiteral("calendar.error.response"));
  QCborMap body;
  body.insert(QStringLiteral("response"), response);
  co_return co_await write.run(*client_, query(QLatin1Char('/') + calendar_api_detail::idText(id) + QStringLiteral("/respond")),
                               BusinessWriteOptions(QStringLiteral("POST"), body));
}

QCoro::Task<QCborMap> CalendarApi::join(BusinessWrite& write, qint64 id) const {
  const QCborMap reply = co_await write.run(
      *client_, query(QLatin1Char('/') + calendar_api_detail::idText(id) + QStringLiteral("/join")));
  co_return JsonValues::obj(reply, QStringLiteral("join"));
}

QCoro::Task<QCborMap> CalendarApi::meetNow(BusinessWrite& write, QString title) const {
  QCborMap body;
  body.insert(QStringLiteral("title"), title);
  co_return co_await write.run(*client_, query(QStringLiteral("/meet-now")),
                               BusinessWriteOptions(QStringLiteral("POST"), body));
}

}  // namespace kivo
