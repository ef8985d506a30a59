// The demo mail rail: two mailboxes and the unified counts read by the
// session's mail badge.
#include <QJsonArray>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

void installDemoMail(WorkspaceServer& server) {
  server.route("GET", QStringLiteral("/api/v1/mail/rail"), [](const Request&) {
    const QJsonArray mailboxes{
        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("address"), QStringLiteral("dana@kivo.test")},
                    {QStringLiteral("can_send"), true}, {QStringLiteral("unread"), 3}},
        QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("address"), QStringLiteral("team@kivo.test")},
                    {QStringLiteral("can_send"), false}, {QStringLiteral("unread"), 1}},
    };
    return Reply::json(QJsonObject{
        {QStringLiteral("mailboxes"), mailboxes},
        {QStringLiteral("unified"), QJsonObject{{QStringLiteral("unread"), 4}, {QStringLiteral("focused_unread"), 3}}},
    });
  });
}

}  // namespace kivo::workspace
