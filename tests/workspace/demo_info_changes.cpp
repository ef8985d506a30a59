// The demo profile-change requests: what each demo user has asked HR to
// change on their profile, newest first. The shell opens one of them from a
// profile-change notification by finding its row in this list.
#include <QJsonArray>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_info_changes_detail {

QJsonObject infoChangeItem(const QString& field, const QString& status, const QString& current,
                           const QString& proposed, const QString& rejection = {}) {
  QJsonObject item{{QStringLiteral("field"), field},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("current"), current},
                   {QStringLiteral("proposed"), proposed}};
  if (!rejection.isEmpty()) item.insert(QStringLiteral("rejection_reason"), rejection);
  return item;
}

QJsonObject infoChangeRequest(qint64 id, const QString& status, const QString& submittedAt, bool canWithdraw,
                              const QJsonArray& items) {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("number"), QStringLiteral("ICR-2026-%1").arg(id, 4, 10, QLatin1Char('0'))},
          {QStringLiteral("status"), status},
          {QStringLiteral("submitted_at"), submittedAt},
          {QStringLiteral("created_at"), submittedAt},
          {QStringLiteral("can_withdraw"), canWithdraw},
          {QStringLiteral("items"), items}};
}

}  // namespace demo_info_changes_detail

QJsonArray demoInfoChanges(qint64 userId) {
  using namespace demo_info_changes_detail;
  if (userId <= 0) return {};
  const qint64 first = userId * 10 + 1;
  return {
      infoChangeRequest(first + 2, QStringLiteral("pending"), QStringLiteral("2026-01-04T10:15:00.000Z"), true,
                        {infoChangeItem(QStringLiteral("Phone number"), QStringLiteral("pending"),
                                        QStringLiteral("+44 20 7946 0100"), QStringLiteral("+44 20 7946 0199"))}),
      infoChangeRequest(first + 1, QStringLiteral("reviewed"), QStringLiteral("2025-12-12T14:40:00.000Z"), false,
                        {infoChangeItem(QStringLiteral("Home address"), QStringLiteral("approved"),
                                        QStringLiteral("12 Old Road, Leeds"), QStringLiteral("4 New Street, York")),
                         infoChangeItem(QStringLiteral("Emergency contact"), QStringLiteral("rejected"),
                                        QStringLiteral("Sam Demo"), QStringLiteral("Alex Demo"),
                                        QStringLiteral("Please attach proof of the relationship."))}),
      infoChangeRequest(first, QStringLiteral("withdrawn"), QStringLiteral("2025-11-03T09:05:00.000Z"), false,
                        {infoChangeItem(QStringLiteral("Marital status"), QStringLiteral("withdrawn"),
                                        QStringLiteral("Single"), QStringLiteral("Married"))}),
  };
}

void installDemoInfoChanges(WorkspaceServer& server) {
  const WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/me/info-changes"), [s](const Request& request) {
    // A token of a user the demo does not know has no requests.
    const QJsonArray requests = s->demo().user(request.userId) ? demoInfoChanges(request.userId) : QJsonArray();
    return Reply::json(QJsonObject{{QStringLiteral("requests"), requests}});
  });
}

}  // namespace kivo::workspace
