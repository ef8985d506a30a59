// Demo channel authorisation for the realtime socket: a user may
// subscribe to its own "private-chat.user.<id>" channel only.
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

void installDemoBroadcasting(WorkspaceServer& server) {
  WorkspaceServer* s = &server;
  server.route("POST", QStringLiteral("/api/v1/broadcasting/auth"), [s](const Request& request) {
    static const QRegularExpression socketIdPattern(QStringLiteral("^\\d+\\.\\d+$"));
    const QJsonObject body = request.fields();
    const QString socketId = body.value(QStringLiteral("socket_id")).toString();
    const QString channel = body.value(QStringLiteral("channel_name")).toString();
    if (!socketIdPattern.match(socketId).hasMatch())
      return Reply::error(422, QStringLiteral("The socket id is not valid."), {},
                          {{QStringLiteral("socket_id"), QJsonArray{QStringLiteral("The socket id is not valid.")}}});
    if (channel.isEmpty())
      return Reply::error(422, QStringLiteral("The channel name field is required."), {},
                          {{QStringLiteral("channel_name"), QJsonArray{QStringLiteral("The channel name field is required.")}}});
    if (channel != QStringLiteral("private-chat.user.%1").arg(request.userId))
      return Reply::error(403, QStringLiteral("This action is unauthorized."));
    return Reply::json(200, QJsonObject{{QStringLiteral("auth"), s->channelAuth(socketId, channel)}});
  });
}

}  // namespace kivo::workspace
