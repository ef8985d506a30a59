// The demo employee relations: disciplinary warnings and whistleblowing
// reports (demo_relations.h).
#include "workspace/demo_relations.h"

#include <QDate>
#include <QJsonArray>
#include <QPointer>

#include "workspace/demo_data.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_relations_detail {

constexpr char kRelationsObjectName[] = "demo-relations";
constexpr qint64 kBen = 12;
constexpr qint64 kAva = 11;
constexpr qint64 kLimitedUser = 4;

QJsonObject option(qint64 id, const char* member, const QString& text) {
  return {{QStringLiteral("id"), id}, {QString::fromLatin1(member), text}};
}

QJsonArray warningTypes() {
  return {option(1, "name", QStringLiteral("Verbal warning")), option(2, "name", QStringLiteral("Written warning")),
          option(3, "name", QStringLiteral("Final warning"))};
}

QString typeName(qint64 id) {
  for (const QJsonValue& v : warningTypes())
    if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
      return v.toObject().value(QStringLiteral("name")).toString();
  return {};
}

QJsonArray warningCategories() {
  return {option(1, "name", QStringLiteral("Attendance")), option(2, "name", QStringLiteral("Conduct")),
          option(3, "label", QStringLiteral("Performance"))};
}

QString categoryName(qint64 id) {
  for (const QJsonValue& v : warningCategories()) {
    const QJsonObject o = v.toObject();
    if (o.value(QStringLiteral("id")).toInteger() != id) continue;
    return o.contains(QStringLiteral("name")) ? o.value(QStringLiteral("name")).toString()
                                              : o.value(QStringLiteral("label")).toString();
  }
  return {};
}

// A whole number from a JSON number or a text of digits; 0 otherwise.
qint64 wholeOf(const QJsonValue& value) {
  if (value.isDouble()) return value.toInteger();
  if (value.isString()) return value.toString().toLongLong();
  return 0;
}

QString textOf(const QJsonValue& value) {
  return value.isString() ? value.toString().trimmed() : QString();
}

QJsonArray messages(const QString& text) {
  return {text};
}

}  // namespace demo_relations_detail

using namespace demo_relations_detail;

DemoRelations::DemoRelations(WorkspaceServer* server)
    : QObject(server), today(QDate::currentDate().toString(Qt::ISODate)), m_server(server) {
  setObjectName(QString::fromLatin1(kRelationsObjectName));
  warnings.insert(501, QJsonObject{{QStringLiteral("id"), 501},
                                   {QStringLiteral("number"), QStringLiteral("WRN-2026-0007")},
                                   {QStringLiteral("status"), QStringLiteral("draft")},
                                   {QStringLiteral("employee"), QJsonObject{{QStringLiteral("id"), kBen},
                                                                            {QStringLiteral("label"), QStringLiteral("Ben Builder")}}},
                                   {QStringLiteral("type_id"), 2},
                                   {QStringLiteral("type"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Written warning")}}},
                                   {QStringLiteral("category_id"), 9},
                                   {QStringLiteral("category"), QStringLiteral("Safety")},
                                   {QStringLiteral("incident_date"), QStringLiteral("2026-02-10")},
                                   {QStringLiteral("issued_date"), QStringLiteral("2026-02-12")},
                                   {QStringLiteral("valid_until"), QStringLiteral("2026-09-30")},
                                   {QStringLiteral("subject"), QStringLiteral("Late arrivals")},
                                   {QStringLiteral("description"), QStringLiteral("Arrived late on five days in January.")},
                                   {QStringLiteral("corrective_actions"), QStringLiteral("Arrive by 9:00.")},
                                   {QStringLiteral("consequences"), QJsonValue::Null},
                                   {QStringLiteral("requires_legal_signature"), false}});
  warnings.insert(502, QJsonObject{{QStringLiteral("id"), 502},
                                   {QStringLiteral("number"), QStringLiteral("WRN-2026-0003")},
                                   {QStringLiteral("status"), QStringLiteral("issued")},
                                   {QStringLiteral("employee"), QJsonObject{{QStringLiteral("id"), kAva},
                                                                            {QStringLiteral("label"), QStringLiteral("Ava Analyst")}}},
                                   {QStringLiteral("type_id"), 1},
                                   {QStringLiteral("type"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Verbal warning")}}},
                                   {QStringLiteral("category_id"), 2},
                                   {QStringLiteral("category"), QStringLiteral("Conduct")},
                                   {QStringLiteral("incident_date"), QStringLiteral("2026-01-05")},
                                   {QStringLiteral("issued_date"), QStringLiteral("2026-01-06")},
                                   {QStringLiteral("valid_until"), QJsonValue::Null},
                                   {QStringLiteral("subject"), QStringLiteral("Rude email")},
                                   {QStringLiteral("description"), QStringLiteral("Sent a rude email to a customer.")},
                                   {QStringLiteral("requires_legal_signature"), true}});
}

DemoRelations* DemoRelations::of(WorkspaceServer& server) {
  return server.findChild<DemoRelations*>(QString::fromLatin1(kRelationsObjectName), Qt::FindDirectChildrenOnly);
}

QList<std::pair<qint64, QString>> DemoRelations::employeeList() const {
  QList<std::pair<qint64, QString>> out;
  for (const DemoUser& u : m_server->demo().users) out.append({u.id, u.name});
  out.append({kAva, QStringLiteral("Ava Analyst")});
  out.append({kBen, QStringLiteral("Ben Builder")});
  out.append({13, QStringLiteral("Cara Clerk")});
  return out;
}

QString DemoRelations::employeeLabel(qint64 id) const {
  for (const auto& [employee, label] : employeeList())
    if (employee == id) return label;
  return {};
}

Reply DemoRelations::warningReferences(const Request& request) const {
  QJsonObject reply{{QStringLiteral("today"), today},
                    {QStringLiteral("can"), QJsonObject{{QStringLiteral("create"), request.userId != kLimitedUser}}},
                    {QStringLiteral("types"), warningTypes()},
                    {QStringLiteral("categories"), warningCategories()}};
  const qint64 userId = request.query(QStringLiteral("user_id")).toLongLong();
  if (userId > 0) {
    reply.insert(QStringLiteral("employee"), QJsonObject{{QStringLiteral("label"), employeeLabel(userId)}});
    QJsonArray live;
    for (const QJsonObject& w : warnings) {
      if (w.value(QStringLiteral("employee")).toObject().value(QStringLiteral("id")).toInteger() != userId) continue;
      if (w.value(QStringLiteral("valid_until")).isNull()) continue;
      live.append(QJsonObject{{QStringLiteral("number"), w.value(QStringLiteral("number"))},
                              {QStringLiteral("subject"), w.value(QStringLiteral("subject"))},
                              {QStringLiteral("valid_until"), w.value(QStringLiteral("valid_until"))}});
    }
    reply.insert(QStringLiteral("live"), live);
    reply.insert(QStringLiteral("suggested_type_id"), live.isEmpty() ? 1 : 3);
  }
  return Reply::json(reply);
}

Reply DemoRelations::employees(const Request& request) const {
  const QString q = request.query(QStringLiteral("q")).trimmed();
  QJsonArray options;
  for (const auto& [id, label] : employeeList())
    if (q.isEmpty() || label.contains(q, Qt::CaseInsensitive))
      options.append(QJsonObject{{QStringLiteral("value"), id}, {QStringLiteral("label"), label}});
  return Reply::json(QJsonObject{{QStringLiteral("options"), options}});
}

Reply DemoRelations::showWarning(const Request& request) const {
  const auto it = warnings.constFind(request.paramInt(QStringLiteral("id")));
  if (it == warnings.constEnd()) return Reply::error(404, QStringLiteral("Warning not found."));
  const bool editable = it->value(QStringLiteral("status")).toString() == QLatin1String("draft");
  return Reply::json(QJsonObject{{QStringLiteral("warning"), *it},
                                 {QStringLiteral("can"), QJsonObject{{QStringLiteral("edit"), editable}}}});
}

QJsonObject DemoRelations::applyWarning(const QJsonObject& body, QJsonObject base, QJsonObject* errors) const {
  const qint64 userId = wholeOf(body.value(QStringLiteral("user_id")));
  const qint64 typeId = wholeOf(body.value(QStringLiteral("warning_type_id")));
  const qint64 categoryId = wholeOf(body.value(QStringLiteral("warning_category_id")));
  if (employeeLabel(userId).isEmpty()) errors->insert(QStringLiteral("user_id"), messages(QStringLiteral("Choose an employee.")));
  if (typeName(typeId).isEmpty() && typeId != base.value(QStringLiteral("type_id")).toInteger())
    errors->insert(QStringLiteral("warning_type_id"), messages(QStringLiteral("Choose a warning type.")));
  for (const char* member : {"subject", "description", "incident_date", "issued_date"})
    if (textOf(body.value(QString::fromLatin1(member))).isEmpty())
      errors->insert(QString::fromLatin1(member), messages(QStringLiteral("This field is required.")));
  if (!errors->isEmpty()) return {};
  base.insert(QStringLiteral("employee"),
              QJsonObject{{QStringLiteral("id"), userId}, {QStringLiteral("label"), employeeLabel(userId)}});
  if (typeId != base.value(QStringLiteral("type_id")).toInteger()) {
    base.insert(QStringLiteral("type_id"), typeId);
    base.insert(QStringLiteral("type"), QJsonObject{{QStringLiteral("name"), typeName(typeId)}});
  }
  if (categoryId > 0 && categoryId != base.value(QStringLiteral("category_id")).toInteger()) {
    base.insert(QStringLiteral("category_id"), categoryId);
    base.insert(QStringLiteral("category"), categoryName(categoryId));
  } else if (categoryId <= 0) {
    base.insert(QStringLiteral("category_id"), QJsonValue::Null);
    base.insert(QStringLiteral("category"), QJsonValue::Null);
  }
  for (const char* member :
       {"incident_date", "issued_date", "valid_until", "subject", "description", "corrective_actions", "consequences"})
    base.insert(QString::fromLatin1(member), body.value(QString::fromLatin1(member)));
  base.insert(QStringLiteral("requires_legal_signature"),
              body.value(QStringLiteral("requires_legal_signature")).toBool());
  return base;
}

Reply DemoRelations::createWarning(const Request& request) {
  if (request.userId == kLimitedUser) return Reply::error(403, QStringLiteral("You may not issue warnings."));
  QJsonObject errors;
  const qint64 id = m_nextWarning + 1;
  QJsonObject warning = applyWarning(request.json(),
                                     QJsonObject{{QStringLiteral("id"), id},
                                                 {QStringLiteral("number"), QStringLiteral("WRN-2026-%1").arg(id)},
                                                 {QStringLiteral("status"), QStringLiteral("draft")}},
                                     &errors);
  if (!errors.isEmpty()) return Reply::error(422, QStringLiteral("The given data was invalid."), {}, errors);
  m_nextWarning = id;
  warnings.insert(id, warning);
  return Reply::json(201, QJsonObject{{QStringLiteral("warning"), warning}});
}

Reply DemoRelations::updateWarning(const Request& request) {
  const qint64 id = request.paramInt(QStringLiteral("id"));
  const auto it = warnings.find(id);
  if (it == warnings.end()) return Reply::error(404, QStringLiteral("Warning not found."));
  if (it->value(QStringLiteral("status")).toString() != QLatin1String("draft"))
    return Reply::error(403, QStringLiteral("An issued warning cannot be edited."));
  QJsonObject errors;
  QJsonObject warning = applyWarning(request.json(), *it, &errors);
  if (!errors.isEmpty()) return Reply::error(422, QStringLiteral("The given data was invalid."), {}, errors);
  *it = warning;
  return Reply::json(QJsonObject{{QStringLiteral("warning"), warning}});
}

Reply DemoRelations::reportReferences(const Request& request) const {
  return Reply::json(QJsonObject{
      {QStringLiteral("can"), QJsonObject{{QStringLiteral("create"), true},
                                          {QStringLiteral("anonymous"), request.userId != kLimitedUser}}},
      {QStringLiteral("categories"), QJsonArray{option(1, "name", QStringLiteral("Fraud")),
                                                option(2, "name", QStringLiteral("Harassment")),
                                                option(3, "name", QStringLiteral("Health and safety"))}},
      {QStringLiteral("subject_kinds"), QJsonArray{QStringLiteral("general"), QStringLiteral("person"), QStringLiteral("team")}},
      {QStringLiteral("severities"),
       QJsonArray{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("critical")}}});
}

Reply DemoRelations::createReport(const Request& request) {
  const QJsonObject body = request.json();
  QJsonObject errors;
  for (const char* member : {"title", "description", "severity"})
    if (textOf(body.value(QString::fromLatin1(member))).isEmpty())
      errors.insert(QString::fromLatin1(member), messages(QStringLiteral("This field is required.")));
  if (body.value(QStringLiteral("subject_kind")).toString() != QLatin1String("general") &&
      textOf(body.value(QStringLiteral("subject_description"))).isEmpty())
    errors.insert(QStringLiteral("subject_description"), messages(QStringLiteral("Say who or what this is about.")));
  if (body.contains(QStringLiteral("is_anonymous")) && request.userId == kLimitedUser)
    errors.insert(QStringLiteral("is_anonymous"), messages(QStringLiteral("Anonymous reports are not enabled.")));
  if (!errors.isEmpty()) return Reply::error(422, QStringLiteral("The given data was invalid."), {}, errors);
  QJsonObject report = body;
  report.insert(QStringLiteral("id"), ++m_nextReport);
  report.insert(QStringLiteral("reporter_id"), request.userId);
  report.insert(QStringLiteral("status"), QStringLiteral("received"));
  reports.append(report);
  return Reply::json(201, QJsonObject{{QStringLiteral("report"), report}});
}

void installDemoRelations(WorkspaceServer& server) {
  DemoRelations* existing = DemoRelations::of(server);
  const QPointer<DemoRelations> relations(existing ? existing : new DemoRelations(&server));
  auto gone = [] { return Reply::error(503, QStringLiteral("Employee relations are not available.")); };
  server.route("GET", QStringLiteral("/api/v1/hr/warnings/references"),
               [relations, gone](const Request& r) { return relations ? relations->warningReferences(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/hr/warnings/employees"),
               [relations, gone](const Request& r) { return relations ? relations->employees(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/hr/warnings/{id}"),
               [relations, gone](const Request& r) { return relations ? relations->showWarning(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/hr/warnings"), [relations, gone](const Request& r) {
    if (!relations) return gone();
    return relations->m_replies.answer(r, [&] { return relations->createWarning(r); });
  });
  server.route("PUT", QStringLiteral("/api/v1/hr/warnings/{id}"), [relations, gone](const Request& r) {
    if (!relations) return gone();
    return relations->m_replies.answer(r, [&] { return relations->updateWarning(r); });
  });
  server.route("GET", QStringLiteral("/api/v1/me/whistleblowing/references"),
               [relations, gone](const Request& r) { return relations ? relations->reportReferences(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/me/whistleblowing"), [relations, gone](const Request& r) {
    if (!relations) return gone();
    return relations->m_replies.answer(r, [&] { return relations->createReport(r); });
  });
}

}  // namespace kivo::workspace
