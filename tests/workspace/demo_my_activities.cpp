// The demo sales user's CRM activities: each user's list, made on first
// use, grouped the way the server groups them (overdue, today, upcoming, no
// date; the recently completed ones apart), with complete and reopen.
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <algorithm>
#include <memory>

#include "workspace/demo_idempotency.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_my_activities_detail {

constexpr int kRecentlyDoneShown = 5;

struct MyActivitySeed {
  const char* type;
  const char* typeLabel;
  const char* title;
  int dueInDays;  // from today; kNoDue for none
  int dueHour;    // -1: a date without a time of day
  bool done;
  const char* outcome;
  const char* subjectKey;
  int subjectId;
  const char* subjectLabel;
  const char* contact;
};
constexpr int kNoDue = 9999;

constexpr MyActivitySeed kMyActivitySeeds[] = {
    {"call", "Call", "Call back about the renewal", -2, 10, false, "", "lead", 41, "Northwind Traders", "Ana Ruiz"},
    // Today without a time of day: it stays in "today" whatever the hour the
    // demo runs at (a time would turn it overdue once passed).
    {"meeting", "Meeting", "Quarterly review", 0, -1, false, "", "opportunity", 12, "Fleet upgrade 2026", "Jon Berg"},
    {"email", "E-mail", "Send the revised quote", 3, -1, false, "", "client", 7, "Bluebird Cafés", ""},
    {"deadline", "Deadline", "Tender submission", 10, 12, false, "", "tender", 3, "City harbour tender", ""},
    {"follow_up", "Follow-up", "Check in after the demo", kNoDue, -1, false, "", "lead", 44, "Kestrel Labs", "Mo Haddad"},
    {"call", "Call", "Introductory call", -1, 9, true, "Interested; wants a demo next week.", "client", 7,
     "Bluebird Cafés", "Lena Vogt"},
};

struct MyActivitiesState {
  QHash<qint64, QList<QJsonObject>> lists;  // user id -> activities, seed order
  IdempotentReplies replies;

  QList<QJsonObject>& listOf(qint64 userId) {
    auto it = lists.find(userId);
    if (it != lists.end()) return *it;
    QList<QJsonObject> made;
    const QDateTime now = QDateTime::currentDateTime();
    int index = 0;
    for (const MyActivitySeed& seed : kMyActivitySeeds) {
      ++index;
      QJsonObject a{{"id", userId * 100 + index},
                    {"type", seed.type},
                    {"type_label", seed.typeLabel},
                    {"title", seed.title},
                    {"subject_key", seed.subjectKey},
                    {"subject_id", seed.subjectId},
                    {"subject_label", QString::fromUtf8(seed.subjectLabel)},
                    {"contact", seed.contact},
                    {"outcome", seed.outcome}};
      if (seed.dueInDays == kNoDue) {
        a.insert("due_at", QJsonValue::Null);
        a.insert("has_due_time", false);
      } else {
        const QDate day = now.date().addDays(seed.dueInDays);
        const QDateTime due(day, QTime(seed.dueHour < 0 ? 0 : seed.dueHour, 0));
        a.insert("due_at", due.toUTC().toString(Qt::ISODate));
        a.insert("has_due_time", seed.dueHour >= 0);
      }
      if (seed.done) a.insert("done_at", now.addDays(-1).toUTC().toString(Qt::ISODate));
      made.append(a);
    }
    return *lists.insert(userId, made);
  }

  QJsonObject* find(qint64 userId, qint64 id) {
    for (QJsonObject& a : listOf(userId))
      if (a.value("id").toInteger() == id) return &a;
    return nullptr;
  }

  // The open ones in their buckets by due time, the done ones newest first.
  Reply list(const Request& request) {
    const QDateTime now = QDateTime::currentDateTime();
    QJsonArray overdue, today, upcoming, undated;
    QList<QJsonObject> done;
    int open = 0;
    for (QJsonObject a : listOf(request.userId)) {
      if (a.contains("done_at") && !a.value("done_at").isNull()) {
        done.append(a);
        continue;
      }
      ++open;
      const QJsonValue dueValue = a.value("due_at");
      if (dueValue.isNull()) {
        a.insert("is_overdue", false);
        undated.append(a);
        continue;
      }
      const QDateTime due = QDateTime::fromString(dueValue.toString(), Qt::ISODate).toLocalTime();
      const bool late = a.value("has_due_time").toBool() ? due < now : due.date() < now.date();
      a.insert("is_overdue", late);
      if (late) overdue.append(a);
      else if (due.date() == now.date()) today.append(a);
      else upcoming.append(a);
    }
    std::sort(done.begin(), done.end(), [](const QJsonObject& x, const QJsonObject& y) {
      return x.value("done_at").toString() > y.value("done_at").toString();
    });
    QJsonArray recent;
    for (int i = 0; i < done.size() && i < kRecentlyDoneShown; ++i) recent.append(done[i]);
    return Reply::json(QJsonObject{{"open_count", open},
                                   {"overdue", overdue},
                                   {"today", today},
                                   {"upcoming", upcoming},
                                   {"undated", undated},
                                   {"done", recent}});
  }

  Reply change(const Request& request, bool complete) {
    return replies.answer(request, [&] {
      QJsonObject* a = find(request.userId, request.paramInt(QStringLiteral("id")));
      if (!a) return Reply::error(404, QStringLiteral("Not found."));
      if (complete) a->insert("done_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
      else a->remove("done_at");
      return Reply::json(QJsonObject{{"activity", *a}});
    });
  }
};

}  // namespace demo_my_activities_detail

using namespace demo_my_activities_detail;

void installDemoMyActivities(WorkspaceServer& server) {
  auto state = std::make_shared<MyActivitiesState>();
  const QString path = QStringLiteral("/api/v1/sales/crm/my-activities");
  server.route("GET", path, [state](const Request& r) { return state->list(r); });
  server.route("POST", path + QStringLiteral("/{id}/complete"), [state](const Request& r) { return state->change(r, true); });
  server.route("POST", path + QStringLiteral("/{id}/reopen"), [state](const Request& r) { return state->change(r, false); });
}

}  // namespace kivo::workspace
