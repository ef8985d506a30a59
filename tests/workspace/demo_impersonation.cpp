// Demo impersonation: borrowed tokens with an expiry, refresh and leave.
#include "workspace/demo_impersonation.h"

#include <QJsonObject>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

std::shared_ptr<DemoImpersonation> installDemoImpersonation(WorkspaceServer& server,
                                                            std::shared_ptr<DemoImpersonation> state) {
  if (!state) state = std::make_shared<DemoImpersonation>();
  WorkspaceServer* s = &server;
  const auto withExpiry = [state](QJsonObject reply) {
    if (state->lifetimeSeconds > 0)
      reply.insert(QStringLiteral("expires_at"),
                   state->now().addSecs(state->lifetimeSeconds).toUTC().toString(Qt::ISODate));
    return reply;
  };

  server.route("POST", QStringLiteral("/api/v1/auth/device/impersonate/{id}"), [s, state, withExpiry](const Request& request) {
    const DemoUser* admin = s->demo().user(request.userId);
    if (!admin || state->tokens.contains(request.bearerToken()) ||
        !admin->gates.contains(QStringLiteral("impersonate-users")))
      return Reply::error(403, QStringLiteral("You may not impersonate users."));
    const qint64 target = request.paramInt(QStringLiteral("id"));
    if (target == admin->id || !s->demo().user(target)) return Reply::error(404, QStringLiteral("Not found."));
    const QString token = s->issueToken(target, QStringLiteral("impersonation"));
    state->tokens.insert(token);
    QJsonObject reply{{QStringLiteral("token"), token}};
    if (state->sendImpersonator)
      reply.insert(QStringLiteral("impersonator"),
                   QJsonObject{{QStringLiteral("id"), admin->id}, {QStringLiteral("name"), admin->name}});
    return Reply::json(200, withExpiry(reply));
  });

  server.route("POST", QStringLiteral("/api/v1/auth/device/impersonate/refresh"), [s, state, withExpiry](const Request& request) {
    const QString old = request.bearerToken();
    if (!state->tokens.contains(old)) return Reply::error(403, QStringLiteral("Not an impersonation."));
    ++state->refreshes;
    const QString token = s->issueToken(request.userId, QStringLiteral("impersonation"));
    state->tokens.remove(old);
    s->revokeToken(old);
    state->tokens.insert(token);
    return Reply::json(200, withExpiry(QJsonObject{{QStringLiteral("token"), token}}));
  });

  server.route("POST", QStringLiteral("/api/v1/auth/device/impersonate/leave"), [s, state](const Request& request) {
    const QString token = request.bearerToken();
    if (!state->tokens.contains(token)) return Reply::error(403, QStringLiteral("Not an impersonation."));
    ++state->leaves;
    state->tokens.remove(token);
    s->revokeToken(token);
    return Reply::empty(204);
  });
  return state;
}

}  // namespace kivo::workspace
