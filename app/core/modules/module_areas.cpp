#include "core/modules/module_areas.h"

namespace kivo {

namespace requester_area {

const QList<RequesterArea>& all() {
  static const QList<RequesterArea> areas{RequesterArea::increments, RequesterArea::bonuses, RequesterArea::manpower,
                                          RequesterArea::profile};
  return areas;
}

QString name(RequesterArea area) {
  switch (area) {
    case RequesterArea::increments: return QStringLiteral("increments");
    case RequesterArea::bonuses: return QStringLiteral("bonuses");
    case RequesterArea::manpower: return QStringLiteral("manpower");
    case RequesterArea::profile: return QStringLiteral("profile");
  }
  return {};
}

QString titleKey(RequesterArea area) { return QStringLiteral("myRequests.area.") + name(area); }

QString appId(RequesterArea area) {
  return area == RequesterArea::profile ? QStringLiteral("info-changes") : name(area);
}

QString right(RequesterArea area) {
  switch (area) {
    case RequesterArea::increments: return QStringLiteral("view-increment-requests-self");
    case RequesterArea::bonuses: return QStringLiteral("view-bonus-requests-self");
    case RequesterArea::manpower: return QStringLiteral("view-manpower-requests-self");
    case RequesterArea::profile: return QStringLiteral("view-info-change-requests-self");
  }
  return {};
}

QString listPath(RequesterArea area) {
  switch (area) {
    case RequesterArea::increments: return QStringLiteral("/api/v1/me/requests/increment");
    case RequesterArea::bonuses: return QStringLiteral("/api/v1/me/requests/bonus");
    case RequesterArea::manpower: return QStringLiteral("/api/v1/me/requests/manpower");
    case RequesterArea::profile: return QStringLiteral("/api/v1/me/info-changes");
  }
  return {};
}

std::optional<RequesterArea> forApp(const QString& id) {
  for (RequesterArea area : all())
    if (appId(area) == id) return area;
  return std::nullopt;
}

std::optional<RequesterArea> named(const QString& text) {
  for (RequesterArea area : all())
    if (name(area) == text) return area;
  return std::nullopt;
}

}  // namespace requester_area

namespace employee_area {

const QList<EmployeeArea>& all() {
  static const QList<EmployeeArea> areas{EmployeeArea::payslips, EmployeeArea::benefits,  EmployeeArea::warnings,
                                         EmployeeArea::learning, EmployeeArea::shifts,    EmployeeArea::contracts,
                                         EmployeeArea::appraisals};
  return areas;
}

QString name(EmployeeArea area) {
  switch (area) {
    case EmployeeArea::payslips: return QStringLiteral("payslips");
    case EmployeeArea::benefits: return QStringLiteral("benefits");
    case EmployeeArea::warnings: return QStringLiteral("warnings");
    case EmployeeArea::learning: return QStringLiteral("learning");
    case EmployeeArea::shifts: return QStringLiteral("shifts");
    case EmployeeArea::contracts: return QStringLiteral("contracts");
    case EmployeeArea::appraisals: return QStringLiteral("appraisals");
  }
  return {};
}

std::optional<EmployeeArea> forApp(const QString& appId) {
  for (EmployeeArea area : all())
    if (name(area) == appId) return area;
  return std::nullopt;
}

}  // namespace employee_area

namespace relation_area {

QString name(RelationArea area) {
  return area == RelationArea::inspection ? QStringLiteral("inspection") : QStringLiteral("reporting");
}

}  // namespace relation_area

namespace chat_catch_up {

QString name(ChatCatchUp kind) {
  switch (kind) {
    case ChatCatchUp::unreads: return QStringLiteral("unreads");
    case ChatCatchUp::activity: return QStringLiteral("activity");
    case ChatCatchUp::threads: return QStringLiteral("threads");
  }
  return {};
}

QString titleKey(ChatCatchUp kind) {
  switch (kind) {
    case ChatCatchUp::unreads: return QStringLiteral("chat.catchup.allUnreads");
    case ChatCatchUp::activity: return QStringLiteral("chat.catchup.activity");
    case ChatCatchUp::threads: return QStringLiteral("chat.catchup.threads");
  }
  return {};
}

}  // namespace chat_catch_up

}  // namespace kivo
