// Demo global search: records, people and links found for a query, and the
// user's pinned pages.
//   GET /api/v1/search?q=   {"records": [{"group", "key", "items": [{"id",
//                           "label", "sub", "href"[, "avatar", "can_message"]}]}],
//                           "links": [{"label", "module", "href"}]}; a
//                           case-insensitive match of the query in a label or
//                           a secondary line; 422 without "q". A query that
//                           contains "slow" is answered after 5 s (to abort).
//   GET /api/v1/me/nav-pins {"keys": the user's pinned page keys} ([] at first)
//   PUT /api/v1/me/nav-pins {"keys": [texts]} (at most 24) → {"keys"}; 422 for
//                           any other shape. A repeated Idempotency-Key gets
//                           the first answer again.
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <memory>

#include "workspace/demo_idempotency.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_search_detail {

struct DemoRecord {
  const char* group;
  const char* key;
  qint64 id;
  const char* label;
  const char* sub;
  const char* href;
};

// Records of the demo organisation that the search finds besides people.
const DemoRecord kRecords[] = {
    {"Projects", "projects", 5, "Website relaunch", "Project · Active", "/projects/5"},
    {"Projects", "projects", 9, "Warehouse move", "Project · Planning", "/projects/9"},
    {"Tasks", "tasks", 41, "Draft the relaunch checklist", "Task · Website relaunch", "/projects/5?task=41"},
    {"Tasks", "tasks", 42, "Book the movers", "Task · Warehouse move", "/projects/9?task=42"},
    {"Documents", "documents", 7, "Travel policy 2026", "Document · Policies", "/documents"},
    {"Payslips", "payslips", 3, "Payslip March", "Payroll", "/me/payslips"},
};

struct DemoLink {
  const char* label;
  const char* module;
  const char* href;
};

// Link hits: pages outside the app's own screens, and one that repeats a record.
const DemoLink kLinks[] = {
    {"Expense policy", "Help centre", "https://help.kivo.test/expense-policy"},
    {"Website relaunch board", "Projects", "/projects/5"},
    {"Travel booking", "Extensions", "https://travel.kivo.test/book"},
    {"Relaunch press kit", "Marketing site", "/marketing/relaunch"},
};

bool matches(const QString& text, const QString& query) { return text.contains(query, Qt::CaseInsensitive); }

QString initialsOf(const QString& name) {
  QString out;
  for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    out.append(word.front().toUpper());
    if (out.size() == 2) break;
  }
  return out;
}

QJsonObject searchReply(const WorkspaceServer& server, const QString& query, qint64 viewer) {
  QJsonArray people;
  for (const DemoUser& user : server.demo().users) {
    if (!matches(user.name, query) && !matches(user.title, query)) continue;
    people.append(QJsonObject{
        {QStringLiteral("id"), user.id},
        {QStringLiteral("label"), user.name},
        {QStringLiteral("sub"), user.title},
        {QStringLiteral("href"), QStringLiteral("/people/%1").arg(user.id)},
        {QStringLiteral("avatar"),
         QJsonObject{{QStringLiteral("src"), QStringLiteral("/storage/avatars/user-%1.png").arg(user.id)},
                     {QStringLiteral("initials"), initialsOf(user.name)}}},
        {QStringLiteral("can_message"), user.id != viewer},
    });
  }
  QJsonArray records;
  if (!people.isEmpty())
    records.append(QJsonObject{{QStringLiteral("group"), QStringLiteral("People")},
                               {QStringLiteral("key"), QStringLiteral("people")},
                               {QStringLiteral("items"), people}});
  QString openGroup;
  QJsonArray items;
  const auto flush = [&](const DemoRecord* record) {
    if (!items.isEmpty())
      records.append(QJsonObject{{QStringLiteral("group"), openGroup},
                                 {QStringLiteral("key"), QString::fromUtf8(record->key)},
                                 {QStringLiteral("items"), items}});
    items = QJsonArray();
  };
  const DemoRecord* previous = nullptr;
  for (const DemoRecord& record : kRecords) {
    if (previous && QString::fromUtf8(record.group) != openGroup) flush(previous);
    openGroup = QString::fromUtf8(record.group);
    previous = &record;
    if (!matches(QString::fromUtf8(record.label), query) && !matches(QString::fromUtf8(record.sub), query)) continue;
    items.append(QJsonObject{{QStringLiteral("id"), record.id},
                             {QStringLiteral("label"), QString::fromUtf8(record.label)},
                             {QStringLiteral("sub"), QString::fromUtf8(record.sub)},
                             {QStringLiteral("href"), QString::fromUtf8(record.href)}});
  }
  if (previous) flush(previous);
  QJsonArray links;
  for (const DemoLink& link : kLinks) {
    if (!matches(QString::fromUtf8(link.label), query) && !matches(QString::fromUtf8(link.module), query)) continue;
    links.append(QJsonObject{{QStringLiteral("label"), QString::fromUtf8(link.label)},
                             {QStringLiteral("module"), QString::fromUtf8(link.module)},
                             {QStringLiteral("href"), QString::fromUtf8(link.href)}});
  }
  return {{QStringLiteral("records"), records}, {QStringLiteral("links"), links}};
}

bool textList(const QJsonValue& value) {
  if (!value.isArray()) return false;
  const QJsonArray list = value.toArray();
  return std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); });
}

}  // namespace demo_search_detail

void installDemoSearch(WorkspaceServer& server) {
  using namespace demo_search_detail;
  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/search"), [s](const Request& request) {
    if (!request.hasQuery(QStringLiteral("q")))
      return Reply::error(422, QStringLiteral("The q field is required."), {},
                          {{QStringLiteral("q"), QJsonArray{QStringLiteral("The q field is required.")}}});
    const QString query = request.query(QStringLiteral("q")).trimmed();
    const Reply reply = Reply::json(searchReply(*s, query, request.userId));
    return query.contains(QStringLiteral("slow"), Qt::CaseInsensitive) ? reply.withDelay(5000) : reply;
  });

  const auto pins = std::make_shared<QHash<qint64, QJsonArray>>();
  server.route("GET", QStringLiteral("/api/v1/me/nav-pins"), [pins](const Request& request) {
    return Reply::json(QJsonObject{{QStringLiteral("keys"), pins->value(request.userId)}});
  });
  const auto replies = std::make_shared<IdempotentReplies>();
  server.route("PUT", QStringLiteral("/api/v1/me/nav-pins"), [pins, replies](const Request& request) {
    return replies->answer(request, [&] {
      const QJsonValue keys = request.json().value(QStringLiteral("keys"));
      if (!textList(keys) || keys.toArray().size() > 24)
        return Reply::error(422, QStringLiteral("The keys field must be a list of at most 24 texts."), {},
                            {{QStringLiteral("keys"), QJsonArray{QStringLiteral("The keys field is invalid.")}}});
      pins->insert(request.userId, keys.toArray());
      return Reply::json(QJsonObject{{QStringLiteral("keys"), keys}});
    });
  });
}

}  // namespace kivo::workspace
