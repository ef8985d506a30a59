// Demo record links: chat messages, conversations and mail messages tied to
// business records, one list shared by every route.
//   GET    /api/v1/links?source_type=&source_id=   {"links": the source's links}
//   GET    /api/v1/links/search?q=                  {"results": records whose
//                                                    title or number holds q}
//   POST   /api/v1/links {source_type, source_id, target_type, target_id}
//                                                   201 {"link"}; 422 for an
//                                                   unknown source type or record
//   DELETE /api/v1/links (the same body)            {}; 404 when not linked
//   GET    /api/v1/links/timeline?target_type=&target_id=
//                                                   {"total", "limit": 50, "entries"}
//   DELETE /api/v1/links/timeline?target_type=&target_id=&source_type=&source_id=
//                                                   {}; 404 when not linked
//   GET    /api/v1/file-links?url=                  {"link": the address, signed}
// Supplier 3 starts linked to chat message 11 (conversation 1), chat
// conversation 2, mail message 7 and mail message 99, which the demo user
// may not see. Target 404 ("supplier" 404) answers 404 and "supplier" 500
// answers 500, for the panel's failure paths.
#include <QJsonArray>
#include <QUrl>
#include <memory>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_links_detail {

struct LinkRecord {
  QString sourceType;
  qint64 sourceId = 0;
  QString targetType;
  QString targetId;  // compared by its text form
  QString occurredAt;
};

struct TargetRecord {
  QString type;
  QJsonValue id;
  QString title;
  QString typeLabel;
  QString subtitle;
};

const QList<TargetRecord>& targets() {
  static const QList<TargetRecord> list{
      {QStringLiteral("supplier"), 3, QStringLiteral("Nordwind Supplies"), QStringLiteral("Supplier"), QStringLiteral("SUP-0003")},
      {QStringLiteral("supplier"), 4, QStringLiteral("Atlas Components"), QStringLiteral("Supplier"), QStringLiteral("SUP-0004")},
      {QStringLiteral("client"), 5, QStringLiteral("Harbour Foods"), QStringLiteral("Client"), QStringLiteral("CLI-0005")},
      {QStringLiteral("client-invoice"), QStringLiteral("42"), QStringLiteral("Invoice INV-2026-0042"),
       QStringLiteral("Client invoice"), QStringLiteral("Harbour Foods · 1,250.00 EUR")},
  };
  return list;
}

QString idText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger());
  return {};
}

const TargetRecord* findTarget(const QString& type, const QString& id) {
  for (const TargetRecord& t : targets())
    if (t.type == type && idText(t.id) == id) return &t;
  return nullptr;
}

bool knownSource(const QString& type) {
  return type == QLatin1String("chat_message") || type == QLatin1String("chat_conversation") ||
         type == QLatin1String("mail_message");
}

QJsonObject linkOf(const TargetRecord& t) {
  return {{QStringLiteral("target_type"), t.type},
          {QStringLiteral("target_id"), t.id},
          {QStringLiteral("title"), t.title},
          {QStringLiteral("subtitle"), t.subtitle},
          {QStringLiteral("url"), QStringLiteral("/%1s/%2").arg(t.type, idText(t.id))},
          {QStringLiteral("can_unlink"), true}};
}

QJsonObject entryOf(const LinkRecord& l) {
  const bool visible = l.sourceId != 99;
  QJsonObject e{{QStringLiteral("kind"), QStringLiteral("link")},
                {QStringLiteral("source_type"), l.sourceType},
                {QStringLiteral("source_id"), l.sourceId},
                {QStringLiteral("visible"), visible},
                {QStringLiteral("occurred_at"), l.occurredAt},
                {QStringLiteral("can_unlink"), visible}};
  if (!visible) return e;
  if (l.sourceType == QLatin1String("mail_message")) {
    e.insert(QStringLiteral("title"), QStringLiteral("Delivery schedule for March"));
    e.insert(QStringLiteral("type_label"), QStringLiteral("Mail"));
    e.insert(QStringLiteral("subtitle"), QStringLiteral("From orders@nordwind.example"));
    e.insert(QStringLiteral("snippet"), QStringLiteral("Please find the updated schedule attached."));
    e.insert(QStringLiteral("context_label"), QStringLiteral("Inbox"));
    e.insert(QStringLiteral("url"), QStringLiteral("/mail/messages/%1").arg(l.sourceId));
  } else if (l.sourceType == QLatin1String("chat_conversation")) {
    e.insert(QStringLiteral("title"), QStringLiteral("Purchasing"));
    e.insert(QStringLiteral("type_label"), QStringLiteral("Conversation"));
    e.insert(QStringLiteral("context_label"), QStringLiteral("Chat"));
    e.insert(QStringLiteral("url"), QStringLiteral("/chat?c=%1").arg(l.sourceId));
  } else {
    e.insert(QStringLiteral("title"), QStringLiteral("Dana Demo"));
    e.insert(QStringLiteral("type_label"), QStringLiteral("Chat message"));
    e.insert(QStringLiteral("snippet"), QStringLiteral("The pallets arrive on Tuesday."));
    e.insert(QStringLiteral("context_label"), QStringLiteral("General"));
    e.insert(QStringLiteral("url"), QStringLiteral("/chat?c=1&m=%1").arg(l.sourceId));
  }
  return e;
}

}  // namespace demo_links_detail

void installDemoLinks(WorkspaceServer& server) {
  using namespace demo_links_detail;
  auto links = std::make_shared<QList<LinkRecord>>(QList<LinkRecord>{
      {QStringLiteral("chat_message"), 11, QStringLiteral("supplier"), QStringLiteral("3"), QStringLiteral("2026-03-02T09:15:00Z")},
      {QStringLiteral("chat_conversation"), 2, QStringLiteral("supplier"), QStringLiteral("3"), QStringLiteral("2026-03-01T16:40:00Z")},
      {QStringLiteral("mail_message"), 7, QStringLiteral("supplier"), QStringLiteral("3"), QStringLiteral("2026-02-27T08:05:00Z")},
      {QStringLiteral("mail_message"), 99, QStringLiteral("supplier"), QStringLiteral("3"), QStringLiteral("2026-02-20T12:00:00Z")},
  });

  server.route("GET", QStringLiteral("/api/v1/links"), [links](const Request& r) {
    QJsonArray out;
    const QString type = r.query(QStringLiteral("source_type"));
    const qint64 id = r.query(QStringLiteral("source_id")).toLongLong();
    for (const LinkRecord& l : *links)
      if (l.sourceType == type && l.sourceId == id)
        if (const TargetRecord* t = findTarget(l.targetType, l.targetId)) out.append(linkOf(*t));
    return Reply::json(QJsonObject{{QStringLiteral("links"), out}});
  });
  server.route("GET", QStringLiteral("/api/v1/links/search"), [](const Request& r) {
    const QString q = r.query(QStringLiteral("q")).trimmed();
    QJsonArray out;
    for (const TargetRecord& t : targets()) {
      if (q.isEmpty() || !(t.title.contains(q, Qt::CaseInsensitive) || t.subtitle.contains(q, Qt::CaseInsensitive)))
        continue;
      out.append(QJsonObject{{QStringLiteral("target_type"), t.type},
                             {QStringLiteral("target_id"), t.id},
                             {QStringLiteral("title"), t.title},
                             {QStringLiteral("type_label"), t.typeLabel},
                             {QStringLiteral("subtitle"), t.subtitle}});
    }
    return Reply::json(QJsonObject{{QStringLiteral("results"), out}});
  });
  const auto change = [links](const Request& r, bool add) {
    const QJsonObject body = r.json();
    const QString sourceType = body.value(QStringLiteral("source_type")).toString();
    const qint64 sourceId = body.value(QStringLiteral("source_id")).toInteger();
    const QString targetType = body.value(QStringLiteral("target_type")).toString();
    const QString targetId = idText(body.value(QStringLiteral("target_id")));
    const TargetRecord* target = findTarget(targetType, targetId);
    if (!knownSource(sourceType) || sourceId <= 0 || !target)
      return Reply::error(422, QStringLiteral("The link is not valid."), QStringLiteral("validation_failed"));
    for (qsizetype i = 0; i < links->size(); ++i) {
      const LinkRecord& l = links->at(i);
      if (l.sourceType == sourceType && l.sourceId == sourceId && l.targetType == targetType && l.targetId == targetId) {
        if (add) return Reply::json(201, QJsonObject{{QStringLiteral("link"), linkOf(*target)}});
        links->removeAt(i);
        return Reply::json(QJsonObject{});
      }
    }
    if (!add) return Reply::error(404, QStringLiteral("Not linked."));
    links->append({sourceType, sourceId, targetType, targetId, QStringLiteral("2026-03-03T10:00:00Z")});
    return Reply::json(201, QJsonObject{{QStringLiteral("link"), linkOf(*target)}});
  };
  server.route("POST", QStringLiteral("/api/v1/links"), [change](const Request& r) { return change(r, true); });
  server.route("DELETE", QStringLiteral("/api/v1/links"), [change](const Request& r) { return change(r, false); });

  server.route("GET", QStringLiteral("/api/v1/links/timeline"), [links](const Request& r) {
    const QString type = r.query(QStringLiteral("target_type"));
    const QString id = r.query(QStringLiteral("target_id"));
    if (id == QLatin1String("404")) return Reply::error(404, QStringLiteral("Not found."));
    if (id == QLatin1String("500")) return Reply::error(500, QStringLiteral("Server error."));
    QJsonArray entries;
    for (const LinkRecord& l : *links)
      if (l.targetType == type && l.targetId == id) entries.append(entryOf(l));
    return Reply::json(QJsonObject{{QStringLiteral("total"), entries.size()},
                                   {QStringLiteral("limit"), 50},
                                   {QStringLiteral("entries"), entries}});
  });
  server.route("DELETE", QStringLiteral("/api/v1/links/timeline"), [links](const Request& r) {
    const QString type = r.query(QStringLiteral("target_type"));
    const QString id = r.query(QStringLiteral("target_id"));
    const QString sourceType = r.query(QStringLiteral("source_type"));
    const qint64 sourceId = r.query(QStringLiteral("source_id")).toLongLong();
    for (qsizetype i = 0; i < links->size(); ++i) {
      const LinkRecord& l = links->at(i);
      if (l.targetType == type && l.targetId == id && l.sourceType == sourceType && l.sourceId == sourceId) {
        links->removeAt(i);
        return Reply::json(QJsonObject{});
      }
    }
    return Reply::error(404, QStringLiteral("Not linked."));
  });

  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/file-links"), [s](const Request& r) {
    const QString url = r.query(QStringLiteral("url"));
    if (url.isEmpty()) return Reply::error(422, QStringLiteral("The url is required."), QStringLiteral("validation_failed"));
    QUrl link = QUrl(url).isRelative() ? s->baseUrl().resolved(QUrl(url)) : QUrl(url);
    link.setQuery(QStringLiteral("signature=demo"));
    return Reply::json(QJsonObject{{QStringLiteral("link"), link.toString()}});
  });
}

}  // namespace kivo::workspace
