// Demo preferences: the user's desktop sidebar arrangement, kept in the me
// record under "preferences" → "desktop".
#include <QJsonArray>
#include <algorithm>
#include <memory>

#include "workspace/demo_idempotency.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_preferences_detail {

bool textList(const QJsonValue& value) {
  if (!value.isArray()) return false;
  const QJsonArray list = value.toArray();
  return std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); });
}

Reply preferencesInvalid(const QString& field, const QString& message) {
  return Reply::error(422, message, {}, {{field, QJsonArray{message}}});
}

Reply putDesktopPreferences(WorkspaceServer& server, const Request& request) {
  DemoUser* user = server.demo().user(request.userId);
  if (!user) return Reply::error(401, QStringLiteral("Unauthenticated."));
  const QJsonObject body = request.json();
  QJsonObject desktop;
  for (const QString& field : {QStringLiteral("nav_order"), QStringLiteral("nav_hidden")}) {
    const QJsonValue value = body.value(field);
    if (value.isUndefined() || value.isNull()) {
      desktop.insert(field, QJsonArray());
    } else if (textList(value)) {
      desktop.insert(field, value);
    } else {
      return preferencesInvalid(field, QStringLiteral("The %1 field must be a list of texts.").arg(field));
    }
  }
  const QJsonValue start = body.value(QStringLiteral("start_page"));
  if (!start.isUndefined() && !start.isNull() && !start.isString())
    return preferencesInvalid(QStringLiteral("start_page"), QStringLiteral("The start page field must be a text."));
  desktop.insert(QStringLiteral("start_page"), start.isString() ? start : QJsonValue(QJsonValue::Null));
  user->desktopPreferences = desktop;
  return Reply::json(200, QJsonObject{{QStringLiteral("preferences"),
                                       QJsonObject{{QStringLiteral("desktop"), desktop}}}});
}

}  // namespace demo_preferences_detail

void installDemoPreferences(WorkspaceServer& server) {
  using namespace demo_preferences_detail;
  WorkspaceServer* s = &server;
  const auto replies = std::make_shared<IdempotentReplies>();
  server.route("PUT", QStringLiteral("/api/v1/me/preferences/desktop"), [s, replies](const Request& request) {
    return replies->answer(request, [&] { return putDesktopPreferences(*s, request); });
  });
}

}  // namespace kivo::workspace
