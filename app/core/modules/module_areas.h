#pragma once
// The areas and kinds the shell passes to module screens that serve several
// apps or views: the requester areas of the personal requests, the
// employee self-service areas, the employee-relations lists and the chat
// catch-up kinds. Screens receive an area by its name (`ModuleContext::area`).
#include "app_export.h"

#include <QList>
#include <QString>
#include <optional>

namespace kivo {

// The user's own requests of one kind.
enum class RequesterArea { increments, bonuses, manpower, profile };

namespace requester_area {
KIVO_APP_EXPORT const QList<RequesterArea>& all();
// "increments", "bonuses", "manpower", "profile".
KIVO_APP_EXPORT QString name(RequesterArea area);
// "myRequests.area." + the name.
KIVO_APP_EXPORT QString titleKey(RequesterArea area);
// The app that opens it: "increments", "bonuses", "manpower", "info-changes".
KIVO_APP_EXPORT QString appId(RequesterArea area);
// The right that shows it ("view-increment-requests-self", ...).
KIVO_APP_EXPORT QString right(RequesterArea area);
// Its list: "/api/v1/me/requests/" + "increment", "bonus" or "manpower";
// "/api/v1/me/info-changes" for the profile area.
KIVO_APP_EXPORT QString listPath(RequesterArea area);
KIVO_APP_EXPORT std::optional<RequesterArea> forApp(const QString& appId);
KIVO_APP_EXPORT std::optional<RequesterArea> named(const QString& name);
}  // namespace requester_area

// The employee's own records of one kind; each belongs to the workspace app
// of the same id.
enum class EmployeeArea { payslips, benefits, warnings, learning, shifts, contracts, appraisals };

namespace employee_area {
KIVO_APP_EXPORT const QList<EmployeeArea>& all();
// The name, which is also its app's id.
KIVO_APP_EXPORT QString name(EmployeeArea area);
KIVO_APP_EXPORT std::optional<EmployeeArea> forApp(const QString& appId);
}  // namespace employee_area

// The employee-relations lists: whistleblowing inspectors' and the user's own reports.
enum class RelationArea { inspection, reporting };

namespace relation_area {
KIVO_APP_EXPORT QString name(RelationArea area);
}  // namespace relation_area

// The chat catch-up views.
enum class ChatCatchUp { unreads, activity, threads };

namespace chat_catch_up {
KIVO_APP_EXPORT QString name(ChatCatchUp kind);
// "chat.catchup.allUnreads", "chat.catchup.activity", "chat.catchup.threads".
KIVO_APP_EXPORT QString titleKey(ChatCatchUp kind);
}  // namespace chat_catch_up

}  // namespace kivo
