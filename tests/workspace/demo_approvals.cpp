// The demo approvals waiting for the signed-in user.
#include <QJsonArray>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

void installDemoApprovals(WorkspaceServer& server) {
  server.route("GET", QStringLiteral("/api/v1/approvals"), [](const Request&) {
    const QJsonArray items{
        QJsonObject{{QStringLiteral("id"), 31}, {QStringLiteral("title"), QStringLiteral("Leave request: Tariq")},
                    {QStringLiteral("kind"), QStringLiteral("leave")}},
        QJsonObject{{QStringLiteral("id"), 32}, {QStringLiteral("title"), QStringLiteral("Expense claim 2026-004")},
                    {QStringLiteral("kind"), QStringLiteral("expense")}},
    };
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
  });
}

}  // namespace kivo::workspace
