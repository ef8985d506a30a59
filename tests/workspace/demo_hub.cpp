// The chat ping, presence heartbeat, push-token withdrawal and the due
// calendar reminders.
#include "workspace/demo_hub.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <algorithm>

#include "workspace/demo_calendar.h"
#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_hub_detail {
const char kObjectName[] = "kivo-demo-hub";
}

DemoHub::DemoHub(WorkspaceServer* server) : QObject(server) {
  setObjectName(QString::fromLatin1(demo_hub_detail::kObjectName));
}

DemoHub* DemoHub::of(WorkspaceServer& server) {
  return server.findChild<DemoHub*>(QString::fromLatin1(demo_hub_detail::kObjectName), Qt::FindDirectChildrenOnly);
}

QJsonObject DemoHub::addReminder(qint64 userId, QJsonObject reminder) {
  if (!reminder.contains(QStringLiteral("id"))) reminder.insert(QStringLiteral("id"), m_next++);
  m_reminders[userId].append(reminder);
  return reminder;
}

void installDemoHub(WorkspaceServer& server) {
  DemoHub* existing = DemoHub::of(server);
  const QPointer<DemoHub> hub(existing ? existing : new DemoHub(&server));
  const QPointer<WorkspaceServer> host(&server);
  auto gone = [] { return Reply::error(503, QStringLiteral("Not available.")); };
  server.route("GET", QStringLiteral("/api/v1/chat/ping"), [host, gone](const Request& r) {
    DemoChat* chat = host ? DemoChat::of(*host) : nullptr;
    if (!chat) return gone();
    const qint64 since = r.query(QStringLiteral("since")).toLongLong();
    QList<qint64> mine;
    QHash<qint64, QString> titles;
    for (const DemoConversation& c : chat->conversations())
      if (c.members.contains(r.userId)) mine.append(c.id);
    QList<QJsonObject> messages = chat->allMessages();
    std::sort(messages.begin(), messages.end(), [](const QJsonObject& a, const QJsonObject& b) {
      return a.value(QStringLiteral("id")).toInteger() < b.value(QStringLiteral("id")).toInteger();
    });
    qint64 latest = 0;
    QJsonArray items;
    for (const QJsonObject& m : messages) {
      if (!mine.contains(m.value(QStringLiteral("conversation_id")).toInteger())) continue;
      const qint64 id = m.value(QStringLiteral("id")).toInteger();
      latest = std::max(latest, id);
      const QJsonObject author = m.value(QStringLiteral("author")).toObject();
      if (id <= since || author.value(QStringLiteral("id")).toInteger() == r.userId || items.size() >= 50) continue;
      QJsonObject item{{QStringLiteral("id"), id},
                       {QStringLiteral("message_id"), id},
                       {QStringLiteral("conversation_id"), m.value(QStringLiteral("conversation_id"))},
                       {QStringLiteral("title"), author.value(QStringLiteral("name")).toString(QStringLiteral("Kivo"))},
                       {QStringLiteral("body"), m.value(QStringLiteral("body"))},
                       {QStringLiteral("tag"), QStringLiteral("message-%1").arg(id)}};
      const QJsonValue parent = m.value(QStringLiteral("parent_message_id"));
      if (!parent.isNull() && !parent.isUndefined()) item.insert(QStringLiteral("parent_message_id"), parent);
      items.append(item);
    }
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("latest_id"), std::max(latest, since)}});
  });
  server.route("POST", QStringLiteral("/api/v1/chat/presence/heartbeat"),
               [](const Request&) { return Reply::json(QJsonObject{{QStringLiteral("ok"), true}}); });
  for (const QByteArray& method : {QByteArrayLiteral("POST"), QByteArrayLiteral("DELETE")})
    server.route(method, QStringLiteral("/api/v1/devices/push-token"),
                 [](const Request&) { return Reply::json(QJsonObject{{QStringLiteral("ok"), true}}); });
  server.route("GET", QStringLiteral("/api/v1/meetings/reminders/due"), [hub, host, gone](const Request& r) {
    if (!hub) return gone();
    // A reminder kept with "starts_at" and no minutes counts them at each
    // poll, on the calendar's clock, as the real server does.
    DemoCalendar* calendar = host ? DemoCalendar::of(*host) : nullptr;
    const QDateTime now = calendar ? calendar->now() : QDateTime::currentDateTime();
    QJsonArray alerts;
    for (QJsonObject reminder : hub->reminders(r.userId)) {
      const QDateTime start = QDateTime::fromString(reminder.value(QStringLiteral("starts_at")).toString(), Qt::ISODateWithMs);
      if (!reminder.contains(QStringLiteral("minutes_until_start")) && start.isValid())
        reminder.insert(QStringLiteral("minutes_until_start"), now.secsTo(start) / 60);
      alerts.append(reminder);
    }
    return Reply::json(QJsonObject{{QStringLiteral("alerts"), alerts}});
  });
  for (const QString& action : {QStringLiteral("dismiss"), QStringLiteral("snooze")}) {
    server.route("POST", QStringLiteral("/api/v1/meetings/reminders/{id}/") + action, [hub, gone, action](const Request& r) {
      if (!hub) return gone();
      if (action == QLatin1String("snooze")) {
        const int minutes = r.json().value(QStringLiteral("minutes")).toInt(0);
        if (!QList<int>{5, 10, 15, 30, 60, -1}.contains(minutes))
          return Reply::error(422, QStringLiteral("The minutes are not offered."));
      }
      QList<QJsonObject>& list = hub->reminders(r.userId);
      const qint64 id = r.paramInt(QStringLiteral("id"));
      const auto removed = list.removeIf([id](const QJsonObject& o) { return o.value(QStringLiteral("id")).toInteger() == id; });
      if (removed == 0) return Reply::error(404, QStringLiteral("Not found."));
      return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
  }
}

}  // namespace kivo::workspace
