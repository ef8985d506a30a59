// Demo people: the person cards of the demo users and opening a direct
// conversation with one of them.
//   GET  /api/v1/people/{id}/card           {"person": card record}; 404 for an
//                                            unknown id
//   POST /api/v1/chat/conversations/direct  {"user_id"} → {"conversation"};
//                                            422 for an unknown user or oneself
#include <QJsonArray>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace {

QJsonObject demoPersonCard(const WorkspaceServer& server, const DemoUser& user, qint64 viewer) {
  QJsonObject card{{QStringLiteral("id"), user.id},
                   {QStringLiteral("name"), user.name},
                   {QStringLiteral("position"), user.title},
                   {QStringLiteral("is_self"), user.id == viewer}};
  if (user.id == 1) {
    card.insert(QStringLiteral("rank"), QString());
    card.insert(QStringLiteral("headline"), QString());
    card.insert(QStringLiteral("reporting_unit"), QStringLiteral("Operations"));
    card.insert(QStringLiteral("business_unit"), QStringLiteral("Head office"));
    card.insert(QStringLiteral("manager"), QJsonObject());
    card.insert(QStringLiteral("skills"), QJsonArray{QStringLiteral("Planning")});
    card.insert(QStringLiteral("presence"), QStringLiteral("away"));
    card.insert(QStringLiteral("is_birthday"), false);
    card.insert(QStringLiteral("avatar"), QJsonObject{{QStringLiteral("avatar_url"), QJsonValue::Null}});
  } else {
    card.insert(QStringLiteral("rank"), QStringLiteral("Senior"));
    card.insert(QStringLiteral("headline"), QStringLiteral("Keeps the books balanced"));
    card.insert(QStringLiteral("reporting_unit"), QStringLiteral("Finance"));
    card.insert(QStringLiteral("business_unit"), QStringLiteral("Head office"));
    card.insert(QStringLiteral("manager"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Dana Demo")}});
    card.insert(QStringLiteral("skills"),
                QJsonArray{QStringLiteral("Budgeting"), QStringLiteral("Forecasting"), QStringLiteral("Audit"),
                           QStringLiteral("Payroll"), QStringLiteral("Tax"), QStringLiteral("Treasury"),
                           QStringLiteral("Excel")});
    card.insert(QStringLiteral("presence"), QStringLiteral("online"));
    card.insert(QStringLiteral("is_birthday"), true);
    card.insert(QStringLiteral("avatar"),
                QJsonObject{{QStringLiteral("avatar_url"),
                             server.baseUrl().toString() + QStringLiteral("/storage/avatars/user-%1.png?w=256&h=256").arg(user.id)}});
  }
  return card;
}

}  // namespace

void installDemoPeople(WorkspaceServer& server) {
  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/people/{id}/card"), [s](const Request& request) {
    const DemoUser* user = s->demo().user(request.paramInt(QStringLiteral("id")));
    if (!user) return Reply::error(404, QStringLiteral("Not found."));
    return Reply::json(QJsonObject{{QStringLiteral("person"), demoPersonCard(*s, *user, request.userId)}});
  });
  server.route("POST", QStringLiteral("/api/v1/chat/conversations/direct"), [s](const Request& request) {
    const qint64 id = request.json().value(QStringLiteral("user_id")).toInteger();
    const DemoUser* user = s->demo().user(id);
    if (!user || id == request.userId)
      return Reply::error(422, QStringLiteral("The selected user id is invalid."), {},
                          {{QStringLiteral("user_id"), QJsonArray{QStringLiteral("The selected user id is invalid.")}}});
    return Reply::json(QJsonObject{{QStringLiteral("conversation"),
                                    QJsonObject{{QStringLiteral("id"), 1000 + id},
                                                {QStringLiteral("type"), QStringLiteral("direct")},
                                                {QStringLiteral("title"), user->name}}}});
  });
}

}  // namespace kivo::workspace
