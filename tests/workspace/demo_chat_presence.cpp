// Demo chat presence: the statuses of the users a client asks for.
//   GET /api/v1/chat/presence?user_ids[]=2&user_ids[]=3  {"presence": {"2":
//       {"status": "away"}, ...}}: each listed user with a status
//       (DemoChat::presence), others left out; 400 above 200 ids
#include <QJsonObject>
#include <QSet>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_chat_presence_detail {
constexpr int kMostPresenceIds = 200;
}  // namespace demo_chat_presence_detail

void installDemoChatPresence(WorkspaceServer& server) {
  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/chat/presence"), [s](const Request& request) {
    DemoChat* chat = DemoChat::of(*s);
    if (!chat) return Reply::error(503, QStringLiteral("Chat is not available."));
    QList<qint64> ids;
    for (const auto& [name, value] : request.queryItems) {
      if (name != QLatin1String("user_ids[]")) continue;
      bool ok = false;
      const qint64 id = value.toLongLong(&ok);
      if (!ok || id < 1)
        return Reply::error(422, QStringLiteral("The user ids must be positive integers."));
      ids.append(id);
    }
    if (ids.size() > demo_chat_presence_detail::kMostPresenceIds)
      return Reply::error(400, QStringLiteral("At most 200 user ids may be asked for."));
    QJsonObject presence;
    for (qint64 id : ids) {
      const QString status = chat->presence(id);
      if (!status.isEmpty()) presence.insert(QString::number(id), QJsonObject{{QStringLiteral("status"), status}});
    }
    return Reply::json(QJsonObject{{QStringLiteral("presence"), presence}});
  });
}

}  // namespace kivo::workspace
