#pragma once
// The demo employee relations, kept per server (a child object of the
// WorkspaceServer): HR disciplinary warnings and the signed-in user's own
// whistleblowing reports.
//
// Employees: the demo users plus 11 "Ava Analyst", 12 "Ben Builder" and 13
// "Cara Clerk". Warning types 1 "Verbal warning", 2 "Written warning", 3
// "Final warning"; categories 1 "Attendance", 2 "Conduct", 3 (a "label",
// no "name") "Performance". Ben Builder has one live warning (501,
// "WRN-2026-0007", written, category 9 "Safety", which the references no
// longer offer) and is suggested type 3; everyone else type 1. Warning 502
// (Ava, issued) may not be edited. Demo user 4 may not create warnings nor
// report anonymously.
//
// Routes (writes honour Idempotency-Key):
//   GET  /api/v1/hr/warnings/references[?user_id=]  {"today", "can", "types",
//        "categories"} and, for a user, "employee" {"label"}, "live",
//        "suggested_type_id"
//   GET  /api/v1/hr/warnings/employees[?q=]  {"options": [{"value", "label"}]},
//        labels containing q (case-insensitive)
//   GET  /api/v1/hr/warnings/{id}            {"warning", "can": {"edit"}}
//   POST /api/v1/hr/warnings                 201 {"warning"}; 422 with
//        "errors" for a missing employee, type, subject or description
//   PUT  /api/v1/hr/warnings/{id}            {"warning"}; 403 when not editable
//   GET  /api/v1/me/whistleblowing/references {"can", "categories",
//        "subject_kinds", "severities"}
//   POST /api/v1/me/whistleblowing           201 {"report"}; 422 for a
//        missing title, description or severity, a missing subject for a
//        subject kind other than "general", or "is_anonymous" when not allowed
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include "workspace/demo_idempotency.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoRelations : public QObject {
  Q_OBJECT
 public:
  explicit DemoRelations(WorkspaceServer* server);
  static DemoRelations* of(WorkspaceServer& server);

  // The references' "today" (the server's date unless a test sets one).
  QString today;
  // Warnings by id, as stored (members as the warning reply shows them).
  QHash<qint64, QJsonObject> warnings;
  // Reports as received, in order, each with its "id" and "reporter_id".
  QList<QJsonObject> reports;

 private:
  friend void installDemoRelations(WorkspaceServer& server);

  Reply warningReferences(const Request& request) const;
  Reply employees(const Request& request) const;
  Reply showWarning(const Request& request) const;
  Reply createWarning(const Request& request);
  Reply updateWarning(const Request& request);
  Reply reportReferences(const Request& request) const;
  Reply createReport(const Request& request);
  QString employeeLabel(qint64 id) const;
  QList<std::pair<qint64, QString>> employeeList() const;
  // The warning record built from a write's body over `base`; errors when invalid.
  QJsonObject applyWarning(const QJsonObject& body, QJsonObject base, QJsonObject* errors) const;

  WorkspaceServer* m_server;
  IdempotentReplies m_replies;
  qint64 m_nextWarning = 600;
  qint64 m_nextReport = 900;
};

}  // namespace kivo::workspace
