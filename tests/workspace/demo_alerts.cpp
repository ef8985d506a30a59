// The focused unified mail inbox of the alert feeds and a generated backlog
// of server notifications.
#include "workspace/demo_alerts.h"

#include <QJsonArray>
#include <QPointer>

#include "workspace/demo_mail.h"
#include "workspace/demo_notifications.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_alerts_detail {

const char kMailAlertsObjectName[] = "kivo-demo-mail-alerts";

QJsonObject focusedMail(qint64 id, bool seen, const char* from, const char* email, const char* subject,
                        const char* snippet) {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("is_seen"), seen},
          {QStringLiteral("mailbox_id"), 1},
          {QStringLiteral("folder_id"), 1},
          {QStringLiteral("from_name"), QString::fromUtf8(from)},
          {QStringLiteral("from_email"), QString::fromUtf8(email)},
          {QStringLiteral("subject"), QString::fromUtf8(subject)},
          {QStringLiteral("snippet"), QString::fromUtf8(snippet)}};
}

}  // namespace demo_alerts_detail

using namespace demo_alerts_detail;

DemoMailAlerts::DemoMailAlerts(WorkspaceServer* server) : QObject(server) {
  setObjectName(QString::fromLatin1(kMailAlertsObjectName));
}

DemoMailAlerts* DemoMailAlerts::of(WorkspaceServer& server) {
  return server.findChild<DemoMailAlerts*>(QString::fromLatin1(kMailAlertsObjectName), Qt::FindDirectChildrenOnly);
}

QList<QJsonObject>& DemoMailAlerts::focused(qint64 userId) {
  auto it = m_inboxes.find(userId);
  if (it != m_inboxes.end()) return *it;
  QList<QJsonObject> seeded;
  if (userId == 1 || userId == 2) {
    seeded = {focusedMail(9, false, "Tariq Aziz", "tariq@demo.test", "Quarterly figures", "The report for the first quarter."),
              focusedMail(7, true, "Mira Stone", "mira@demo.test", "Welcome", "Good to have you on board.")};
  }
  return *m_inboxes.insert(userId, seeded);
}

QJsonObject DemoMailAlerts::addMail(qint64 userId, QJsonObject message) {
  if (!message.contains(QStringLiteral("id"))) message.insert(QStringLiteral("id"), m_next++);
  focused(userId).prepend(message);
  return message;
}

qint64 addNotificationBacklog(WorkspaceServer& server, qint64 userId, int count) {
  DemoNotifications* notifications = DemoNotifications::of(server);
  if (!notifications) return 0;
  qint64 last = 0;
  for (int i = 0; i < count; ++i) {
    const QJsonObject added = notifications->add(
        userId, QJsonObject{{QStringLiteral("type"), QStringLiteral("approval_requested")},
                            {QStringLiteral("app"), QStringLiteral("approvals")},
                            {QStringLiteral("title"), QStringLiteral("Approval needed")},
                            {QStringLiteral("body"), QStringLiteral("An expense claim is waiting for your decision.")},
                            {QStringLiteral("tone"), QStringLiteral("warning")},
                            {QStringLiteral("url"), QStringLiteral("/expense-claims/%1").arg(i + 1)},
                            {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:00:00.000Z")}});
    last = added.value(QStringLiteral("id")).toInteger();
  }
  return last;
}

void installDemoAlerts(WorkspaceServer& server) {
  DemoMailAlerts* existing = DemoMailAlerts::of(server);
  const QPointer<DemoMailAlerts> mail(existing ? existing : new DemoMailAlerts(&server));
  const QPointer<WorkspaceServer> host(&server);
  auto gone = [] { return Reply::error(503, QStringLiteral("Not available.")); };
  server.route("GET", QStringLiteral("/api/v1/mail/unified/inbox/messages"), [mail, host, gone](const Request& r) {
    // A paged read is the mail screen's: the demo mail answers it.
    if (DemoMail* demoMail = host && r.hasQuery(QStringLiteral("page")) ? DemoMail::of(*host) : nullptr)
      return demoMail->unifiedList(r, QStringLiteral("inbox"));
    if (!mail) return gone();
    const QString bucket = r.query(QStringLiteral("bucket"));
    QJsonArray messages;
    if (bucket.isEmpty() || bucket == QLatin1String("focused"))
      for (const QJsonObject& m : mail->focused(r.userId)) messages.append(m);
    return Reply::json(QJsonObject{{QStringLiteral("messages"), messages}});
  });
}

}  // namespace kivo::workspace
