// The signed-in user's own profile, as the profile screen reads it.
//   GET /api/v1/me/profile   {"profile": {"name", "avatar_url", "employee_number",
//                              "email", "phone", "org": {...}, "personal": {...},
//                              "custom_fields": [{"label", "value"}]}}
// Every demo user gets one; user 1's is the full example (numbers,
// flags and a field without a label among the custom fields).
#include <QJsonArray>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_profile_detail {

QJsonObject demoProfile(const DemoUser& user) {
  QJsonObject profile{{QStringLiteral("name"), user.name},
                      {QStringLiteral("avatar_url"), QJsonValue::Null},
                      {QStringLiteral("employee_number"), QStringLiteral("E-%1").arg(1000 + user.id)},
                      {QStringLiteral("email"), user.email},
                      {QStringLiteral("phone"), QStringLiteral("+1 555 01%1").arg(user.id, 2, 10, QLatin1Char('0'))}};
  profile.insert(QStringLiteral("org"), QJsonObject{{QStringLiteral("position"), user.title},
                                                    {QStringLiteral("rank"), QStringLiteral("Senior")},
                                                    {QStringLiteral("reporting_unit"), QStringLiteral("Operations")},
                                                    {QStringLiteral("business_unit"), QStringLiteral("Head office")},
                                                    {QStringLiteral("paying_entity"), QStringLiteral("Kivo Demo Ltd")},
                                                    {QStringLiteral("employment_type"), QStringLiteral("Full time")},
                                                    {QStringLiteral("manager"), QStringLiteral("Dana Demo")}});
  profile.insert(QStringLiteral("personal"),
                 QJsonObject{{QStringLiteral("personal_email"), QString()},
                             {QStringLiteral("home_address"), QStringLiteral("12 Harbour Road, Springfield")},
                             {QStringLiteral("date_of_birth"), QStringLiteral("1990-03-05")},
                             {QStringLiteral("timezone"), QStringLiteral("Europe/London")}});
  QJsonArray custom{QJsonObject{{QStringLiteral("label"), QStringLiteral("Desk")}, {QStringLiteral("value"), 42}},
                    QJsonObject{{QStringLiteral("label"), QStringLiteral("First aider")}, {QStringLiteral("value"), false}},
                    QJsonObject{{QStringLiteral("value"), QStringLiteral("Unlabelled")}},
                    QJsonObject{{QStringLiteral("label"), QStringLiteral("Parking")}, {QStringLiteral("value"), QJsonValue::Null}}};
  if (user.id == 1) profile.insert(QStringLiteral("custom_fields"), custom);
  return profile;
}

}  // namespace demo_profile_detail

void installDemoProfile(WorkspaceServer& server) {
  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/me/profile"), [s](const Request& request) {
    const DemoUser* user = s->demo().user(request.userId);
    if (!user) return Reply::error(404, QStringLiteral("Not found."));
    return Reply::json(QJsonObject{{QStringLiteral("profile"), demo_profile_detail::demoProfile(*user)}});
  });
}

}  // namespace kivo::workspace
