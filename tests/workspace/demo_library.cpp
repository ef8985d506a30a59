// The demo documents library (demo_library.h).
#include "workspace/demo_library.h"

#include <QDateTime>
#include <QTimeZone>
#include <QPointer>
#include <algorithm>

#include "workspace/demo_data.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_library_detail {

constexpr char kLibraryObjectName[] = "kivo-demo-library";

QString mimeOf(const QString& name) {
  const QString ext = name.section(QLatin1Char('.'), -1).toLower();
  static const QHash<QString, QString> table{
      {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
      {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
      {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
      {QStringLiteral("pptx"), QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
      {QStringLiteral("txt"), QStringLiteral("text/plain")},
      {QStringLiteral("zip"), QStringLiteral("application/zip")},
      {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
      {QStringLiteral("png"), QStringLiteral("image/png")},
      {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
  };
  return table.value(ext, QStringLiteral("application/octet-stream"));
}

QString previewKind(const QString& mime) {
  if (mime.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
  if (mime.startsWith(QLatin1String("video/"))) return QStringLiteral("video");
  if (mime == QLatin1String("application/pdf")) return QStringLiteral("pdf");
  if (mime.contains(QLatin1String("officedocument"))) return QStringLiteral("office");
  if (mime.startsWith(QLatin1String("text/"))) return QStringLiteral("text");
  return QStringLiteral("none");
}

QString stamp(int daysAgo, int hour) {
  return QDateTime(QDate(2026, 12, 1).addDays(-daysAgo), QTime(hour, 15), Qt::UTC).toString(Qt::ISODate);
}

QString kindOf(const DemoLibrary::Node& n) { return n.folder ? QStringLiteral("folders") : QStringLiteral("files"); }

}  // namespace demo_library_detail

using namespace demo_library_detail;

DemoLibrary::DemoLibrary(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(kLibraryObjectName));
  const auto folder = [&](qint64 id, const QString& name, qint64 parent, int age, qint64 owner = 1) {
    Node n;
    n.folder = true;
    n.id = id;
    n.name = name;
    n.parent = parent;
    n.owner = owner;
    n.updatedAt = stamp(age, 9);
    m_nodes.append(n);
    return &m_nodes.last();
  };
  const auto doc = [&](qint64 id, const QString& name, qint64 parent, qint64 size, int age, qint64 owner = 1) {
    Node n;
    n.id = id;
    n.name = name;
    n.parent = parent;
    n.owner = owner;
    // A document with real bytes lists their size.
    const QByteArray sample = demoLibrarySample(id);
    n.size = sample.isEmpty() ? size : sample.size();
    n.mime = mimeOf(name);
    n.updatedAt = stamp(age, 8 + int(id % 9));
    m_nodes.append(n);
    return &m_nodes.last();
  };
  folder(1, QStringLiteral("Projects"), 0, 2)->starredBy = {1};
  folder(2, QStringLiteral("Finance"), 0, 5);
  folder(3, QStringLiteral("Team photos"), 0, 30);
  folder(4, QStringLiteral("Harbour Foods rollout"), 1, 3);
  folder(5, QStringLiteral("Internal tools"), 1, 12);
  folder(6, QStringLiteral("Policies"), 0, 40, 3)->sharedWith = {1, 2};
  folder(7, QStringLiteral("Design reviews"), 4, 4);
  folder(8, QStringLiteral("Archive 2024"), 0, 90)->deletedAt = stamp(1, 16);
  doc(1, QStringLiteral("Welcome to the library.pdf"), 0, 90'001, 60);
  doc(2, QStringLiteral("Quarterly report.docx"), 0, 90'002, 1)->starredBy = {1};
  doc(3, QStringLiteral("Meeting notes.txt"), 0, 4'210, 0);
  doc(4, QStringLiteral("Product demo.mp4"), 0, 48'234'112, 14);
  doc(8, QStringLiteral("Rollout plan.xlsx"), 4, 182'400, 3);
  doc(9, QStringLiteral("Kick-off deck.pptx"), 4, 5'734'019, 6);
  doc(10, QStringLiteral("Review notes 2026-03.docx"), 7, 61'440, 4);
  doc(11, QStringLiteral("Architecture overview.pdf"), 5, 2'306'867, 12);
  doc(12, QStringLiteral("Budget 2026.xlsx"), 2, 96'256, 5)->restricted = true;
  doc(13, QStringLiteral("Invoices Q1.zip"), 2, 12'845'056, 20);
  doc(14, QStringLiteral("Offsite group.jpg"), 3, 3'145'728, 30);
  doc(15, QStringLiteral("Office opening.jpg"), 3, 2'621'440, 31);
  doc(16, QStringLiteral("Team logo.png"), 3, 48'128, 45);
  doc(17, QStringLiteral("Travel policy.pdf"), 6, 311'296, 40, 3);
  doc(18, QStringLiteral("Brand guidelines.pdf"), 0, 7'340'032, 25, 3)->sharedWith = {1};
  doc(19, QStringLiteral("Old draft.docx"), 0, 20'480, 70)->deletedAt = stamp(2, 11);
}

DemoLibrary* DemoLibrary::of(WorkspaceServer& server) {
  return server.findChild<DemoLibrary*>(QString::fromLatin1(kLibraryObjectName), Qt::FindDirectChildrenOnly);
}

qint64 DemoLibrary::addFolder(const QString& name, qint64 parent, qint64 owner) {
  Node n;
  n.folder = true;
  n.id = m_nextFolder++;
  n.name = name;
  n.parent = parent;
  n.owner = owner;
  n.updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  m_nodes.append(n);
  return n.id;
}

qint64 DemoLibrary::addDocument(const QString& name, qint64 parent, qint64 owner, qint64 size, const QString& mime) {
  Node n;
  n.id = m_nextDocument++;
  n.name = name;
  n.parent = parent;
  n.owner = owner;
  n.size = size;
  n.mime = mime;
  n.updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  m_nodes.append(n);
  return n.id;
}

DemoLibrary::Node* DemoLibrary::find(bool folder, qint64 id) {
  for (Node& n : m_nodes)
    if (n.folder == folder && n.id == id) return &n;
  return nullptr;
}

bool DemoLibrary::canSeeAll(qint64 user) const {
  const DemoUser* u = m_server->demo().user(user);
  return u && (u->gates.contains(QStringLiteral("view-all-documents")) ||
               u->gates.contains(QStringLiteral("manage-documents")));
}

bool DemoLibrary::visible(const Node& node, qint64 user) const {
  if (node.owner == user || node.sharedWith.contains(user) || canSeeAll(user)) return true;
  for (const Node& n : m_nodes)
    if (n.folder && n.id == node.parent) return visible(n, user);
  return false;
}

bool DemoLibrary::canManage(const Node& node, qint64 user) const {
  const DemoUser* u = m_server->demo().user(user);
  return node.owner == user || (u && u->gates.contains(QStringLiteral("manage-documents")));
}

bool DemoLibrary::inBin(const Node& node) const {
  if (!node.deletedAt.isEmpty()) return true;
  for (const Node& n : m_nodes)
    if (n.folder && n.id == node.parent) return inBin(n);
  return false;
}

QJsonObject DemoLibrary::record(const Node& n, qint64 user) const {
  const DemoUser* owner = m_server->demo().user(n.owner);
  QJsonObject r{{QStringLiteral("id"), n.id},
                {QStringLiteral("name"), n.name},
                {QStringLiteral("owner"), owner ? owner->name : QString()},
                {QStringLiteral("owner_id"), n.owner},
                {QStringLiteral("folder_id"), n.parent ? QJsonValue(n.parent) : QJsonValue()},
                {QStringLiteral("updated_at"), n.updatedAt},
                {QStringLiteral("starred"), n.starredBy.contains(user)},
                {QStringLiteral("is_restricted"), n.restricted},
                {QStringLiteral("can_manage"), canManage(n, user)},
                {QStringLiteral("can_download"), !n.folder}};
  if (!n.folder) {
    r.insert(QStringLiteral("size"), n.size);
    r.insert(QStringLiteral("mime_type"), n.mime);
    r.insert(QStringLiteral("preview_kind"), previewKind(n.mime));
  }
  if (!n.deletedAt.isEmpty()) r.insert(QStringLiteral("deleted_at"), n.deletedAt);
  return r;
}

QJsonArray DemoLibrary::pathOf(qint64 folder) const {
  QJsonArray path;
  qint64 id = folder;
  for (int guard = 0; id != 0 && guard < 64; ++guard) {
    const auto it = std::find_if(m_nodes.cbegin(), m_nodes.cend(), [id](const Node& n) { return n.folder && n.id == id; });
    if (it == m_nodes.cend()) break;
    path.prepend(QJsonObject{{QStringLiteral("id"), it->id}, {QStringLiteral("name"), it->name}});
    id = it->parent;
  }
  return path;
}

bool DemoLibrary::nameTaken(const Node& node, const QString& name) const {
  for (const Node& n : m_nodes)
    if (&n != &node && n.parent == node.parent && n.folder == node.folder && n.deletedAt.isEmpty() &&
        !inBin(n) && n.name.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

namespace demo_library_detail {

// The page of `all` (folders first) after the cursor (an offset).
struct Page {
  QJsonArray folders;
  QJsonArray documents;
  QJsonValue next;
};

bool sortLess(const DemoLibrary::Node& a, const DemoLibrary::Node& b, const QString& sort) {
  if (sort == QLatin1String("modified")) return a.updatedAt < b.updatedAt;
  if (sort == QLatin1String("size")) return a.size < b.size;
  return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
}

}  // namespace demo_library_detail

Reply DemoLibrary::listing(const Request& request, const QString& scope) {
  const qint64 user = request.userId;
  const bool global = request.query(QStringLiteral("global")) == QLatin1String("1");
  if (global && !canSeeAll(user)) return Reply::error(403, QStringLiteral("You may not see every document."));
  const qint64 folderId = request.query(QStringLiteral("folder_id")).toLongLong();
  const Node* folder = nullptr;
  if (folderId) {
    folder = find(true, folderId);
    if (!folder || !visible(*folder, user) || inBin(*folder)) return Reply::error(404, QStringLiteral("Folder not found."));
  }
  const QString q = request.query(QStringLiteral("q")).trimmed();
  const auto below = [&](const Node& n) {
    for (qint64 p = n.parent; p != 0;) {
      if (p == folderId) return true;
      const Node* up = find(true, p);
      p = up ? up->parent : 0;
    }
    return false;
  };

  QList<const Node*> picked;
  for (const Node& n : m_nodes) {
    const bool binned = inBin(n);
    if (scope == QLatin1String("recycle")) {
      if (n.deletedAt.isEmpty() || !canManage(n, user)) continue;
    } else {
      if (binned || !visible(n, user)) continue;
      if (!q.isEmpty()) {
        if (!n.name.contains(q, Qt::CaseInsensitive)) continue;
        if (folderId && !below(n)) continue;
      } else if (folderId) {
        if (n.parent != folderId) continue;
      } else if (scope == QLatin1String("mine")) {
        if (n.parent != 0 || (!global && n.owner != user)) continue;
      } else if (scope == QLatin1String("shared")) {
        if (n.owner == user || !n.sharedWith.contains(user)) continue;
      } else if (scope == QLatin1String("starred")) {
        if (!n.starredBy.contains(user)) continue;
      } else if (scope == QLatin1String("recent")) {
        if (n.folder) continue;
      }
    }
    picked.append(&n);
  }

  QString sort = request.query(QStringLiteral("sort"));
  bool descending = request.query(QStringLiteral("dir")) == QLatin1String("desc");
  if (sort.isEmpty() && scope == QLatin1String("recent")) {
    sort = QStringLiteral("modified");
    descending = true;
  }
  std::stable_sort(picked.begin(), picked.end(), [&](const Node* a, const Node* b) {
    if (a->folder != b->folder) return a->folder;
    if (scope == QLatin1String("recycle") && sort.isEmpty()) return a->deletedAt > b->deletedAt;
    return descending ? sortLess(*b, *a, sort) : sortLess(*a, *b, sort);
  });

  bool limitOk = true;
  const QString limitText = request.query(QStringLiteral("limit"));
  int limit = limitText.isEmpty() ? 200 : limitText.toInt(&limitOk);
  if (!limitOk || limit < 1) return Reply::error(422, QStringLiteral("The limit is not valid."), QStringLiteral("invalid_limit"));
  const int offset = request.query(QStringLiteral("cursor")).toInt();
  int folders = 0;
  for (const Node* n : picked) folders += n->folder ? 1 : 0;

  QJsonArray folderList;
  QJsonArray documentList;
  const int end = std::min<int>(int(picked.size()), offset + limit);
  for (int i = std::max(0, offset); i < end; ++i)
    (picked[i]->folder ? folderList : documentList).append(record(*picked[i], user));
  QJsonObject reply{{QStringLiteral("folders"), folderList},
                    {QStringLiteral("documents"), documentList},
                    {QStringLiteral("total_folders"), folders},
                    {QStringLiteral("total_documents"), int(picked.size()) - folders},
                    {QStringLiteral("next_cursor"), end < picked.size() ? QJsonValue(QString::number(end)) : QJsonValue()},
                    {QStringLiteral("breadcrumb"), pathOf(folderId)},
                    {QStringLiteral("cloud_import"), false}};
  if (folder)
    reply.insert(QStringLiteral("folder"), QJsonObject{{QStringLiteral("id"), folder->id},
                                                       {QStringLiteral("name"), folder->name},
                                                       {QStringLiteral("can_edit"), canManage(*folder, user)}});
  return Reply::json(reply);
}

Reply DemoLibrary::findItems(const Request& request) {
  const qint64 user = request.userId;
  const bool global = request.query(QStringLiteral("global")) == QLatin1String("1");
  if (global && !canSeeAll(user)) return Reply::error(403, QStringLiteral("You may not see every document."));
  const QString q = request.query(QStringLiteral("q")).trimmed();
  const int limit = std::clamp(request.hasQuery(QStringLiteral("limit")) ? request.query(QStringLiteral("limit")).toInt() : 50, 1, 100);
  const int offset = request.query(QStringLiteral("cursor")).toInt();
  QList<const Node*> hits;
  for (const Node& n : m_nodes)
    if (!q.isEmpty() && n.name.contains(q, Qt::CaseInsensitive) && !inBin(n) && visible(n, user)) hits.append(&n);
  QJsonArray results;
  const int end = std::min<int>(int(hits.size()), offset + limit);
  for (int i = std::max(0, offset); i < end; ++i)
    results.append(QJsonObject{{QStringLiteral("kind"), hits[i]->folder ? QStringLiteral("folder") : QStringLiteral("file")},
                               {QStringLiteral("item"), record(*hits[i], user)},
                               {QStringLiteral("path"), pathOf(hits[i]->parent)}});
  return Reply::json(QJsonObject{{QStringLiteral("results"), results},
                                 {QStringLiteral("total"), int(hits.size())},
                                 {QStringLiteral("next_cursor"),
                                  end < hits.size() ? QJsonValue(QString::number(end)) : QJsonValue()}});
}

Reply DemoLibrary::bulk(const Request& request) {
  const qint64 user = request.userId;
  const QJsonObject body = request.json();
  const QString action = body.value(QStringLiteral("action")).toString();
  static const QStringList actions{QStringLiteral("star"),    QStringLiteral("unstar"),  QStringLiteral("delete"),
                                   QStringLiteral("move"),    QStringLiteral("restore"), QStringLiteral("purge")};
  if (!actions.contains(action)) return Reply::error(422, QStringLiteral("Unknown action."), QStringLiteral("invalid_action"));
  const QJsonArray items = body.value(QStringLiteral("items")).toArray();
  if (items.size() > 100) return Reply::error(422, QStringLiteral("At most 100 items at once."), QStringLiteral("too_many"));
  const qint64 target = body.value(QStringLiteral("folder_id")).toInteger();
  QJsonArray results;
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  for (const QJsonValue& v : items) {
    const QJsonObject entry = v.toObject();
    const QString kind = entry.value(QStringLiteral("kind")).toString();
    const qint64 id = entry.value(QStringLiteral("id")).toInteger();
    QJsonObject result{{QStringLiteral("kind"), kind}, {QStringLiteral("id"), id}};
    Node* n = find(kind == QLatin1String("folders"), id);
    const auto fail = [&](const QString& message) {
      result.insert(QStringLiteral("ok"), false);
      result.insert(QStringLiteral("message"), message);
    };
    if (!n || !visible(*n, user)) {
      fail(QStringLiteral("Not found."));
    } else if (action == QLatin1String("star") || action == QLatin1String("unstar")) {
      if (action == QLatin1String("star"))
        n->starredBy.insert(user);
      else
        n->starredBy.remove(user);
      result.insert(QStringLiteral("ok"), true);
    } else if (!canManage(*n, user)) {
      fail(QStringLiteral("You may not change \"%1\".").arg(n->name));
    } else if (action == QLatin1String("delete")) {
      n->deletedAt = now;
      result.insert(QStringLiteral("ok"), true);
    } else if (action == QLatin1String("restore")) {
      if (nameTaken(*n, n->name)) {
        fail(QStringLiteral("\"%1\" already exists there.").arg(n->name));
      } else {
        n->deletedAt.clear();
        result.insert(QStringLiteral("ok"), true);
      }
    } else if (action == QLatin1String("purge")) {
      const qint64 nid = n->id;
      const bool folder = n->folder;
      m_nodes.removeIf([&](const Node& x) { return x.folder == folder && x.id == nid; });
      result.insert(QStringLiteral("ok"), true);
    } else {  // move
      if (target && !find(true, target)) {
        fail(QStringLiteral("Folder not found."));
      } else if (n->folder && (n->id == target || pathOf(target).contains(QJsonObject{{QStringLiteral("id"), n->id}, {QStringLiteral("name"), n->name}}))) {
        fail(QStringLiteral("A folder cannot move into itself."));
      } else {
        n->parent = target;
        result.insert(QStringLiteral("ok"), true);
      }
    }
    results.append(result);
  }
  return Reply::json(QJsonObject{{QStringLiteral("results"), results}});
}

Reply DemoLibrary::toggleStar(const Request& request) {
  Node* n = find(request.param(QStringLiteral("kind")) == QLatin1String("folders"), request.paramInt(QStringLiteral("id")));
  if (!n || !visible(*n, request.userId)) return Reply::error(404, QStringLiteral("Not found."));
  if (n->starredBy.contains(request.userId))
    n->starredBy.remove(request.userId);
  else
    n->starredBy.insert(request.userId);
  return Reply::json(QJsonObject{{QStringLiteral("starred"), n->starredBy.contains(request.userId)}});
}

Reply DemoLibrary::trash(const Request& request, bool folder) {
  Node* n = find(folder, request.paramInt(QStringLiteral("id")));
  if (!n || !visible(*n, request.userId) || inBin(*n)) return Reply::error(404, QStringLiteral("Not found."));
  if (!canManage(*n, request.userId)) return Reply::error(403, QStringLiteral("You may not delete this item."));
  n->deletedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  return Reply::json(QJsonObject{{QStringLiteral("deleted"), true}});
}

Reply DemoLibrary::rename(const Request& request, bool folder) {
  Node* n = find(folder, request.paramInt(QStringLiteral("id")));
  if (!n || !visible(*n, request.userId) || inBin(*n)) return Reply::error(404, QStringLiteral("Not found."));
  if (!canManage(*n, request.userId)) return Reply::error(403, QStringLiteral("You may not rename this item."));
  const QString name = request.json().value(QStringLiteral("name")).toString().trimmed();
  if (name.isEmpty())
    return Reply::error(422, QStringLiteral("The name is required."), QStringLiteral("validation_failed"),
                        QJsonObject{{QStringLiteral("name"), QJsonArray{QStringLiteral("The name is required.")}}});
  if (nameTaken(*n, name))
    return Reply::error(422, QStringLiteral("An item with this name already exists."), QStringLiteral("validation_failed"),
                        QJsonObject{{QStringLiteral("name"), QJsonArray{QStringLiteral("The name is taken.")}}});
  n->name = name;
  n->updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  return Reply::json(QJsonObject{{QStringLiteral("item"), record(*n, request.userId)}});
}

Reply DemoLibrary::restore(const Request& request) {
  Node* n = find(request.param(QStringLiteral("kind")) == QLatin1String("folders"), request.paramInt(QStringLiteral("id")));
  if (!n || n->deletedAt.isEmpty() || !canManage(*n, request.userId)) return Reply::error(404, QStringLiteral("Not found."));
  const QString name = request.json().value(QStringLiteral("name")).toString().trimmed();
  if (!name.isEmpty()) {
    if (nameTaken(*n, name)) return Reply::error(409, QStringLiteral("An item with this name already exists."), QStringLiteral("name_conflict"));
    n->name = name;
  } else if (nameTaken(*n, n->name)) {
    return Reply::error(409, QStringLiteral("An item with this name already exists."), QStringLiteral("name_conflict"));
  }
  n->deletedAt.clear();
  return Reply::json(QJsonObject{{QStringLiteral("item"), record(*n, request.userId)}});
}

void installDemoLibrary(WorkspaceServer& server) {
  DemoLibrary* existing = DemoLibrary::of(server);
  const QPointer<DemoLibrary> library(existing ? existing : new DemoLibrary(&server));
  const auto gone = [] { return Reply::error(503, QStringLiteral("The library is not available.")); };
  const auto list = [library, gone](const QString& scope) {
    return [library, gone, scope](const Request& r) { return library ? library->listing(r, scope) : gone(); };
  };
  server.route("GET", QStringLiteral("/api/v1/files"), list(QStringLiteral("mine")));
  server.route("GET", QStringLiteral("/api/v1/files/recycle"), list(QStringLiteral("recycle")));
  for (const QString& scope : {QStringLiteral("shared"), QStringLiteral("starred"), QStringLiteral("recent")})
    server.route("GET", QStringLiteral("/api/v1/files/scope/") + scope, list(scope));
  server.route("GET", QStringLiteral("/api/v1/files/find"),
               [library, gone](const Request& r) { return library ? library->findItems(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/files/bulk"),
               [library, gone](const Request& r) { return library ? library->bulk(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/files/stars/{kind}/{id}"),
               [library, gone](const Request& r) { return library ? library->toggleStar(r) : gone(); });
  server.route("DELETE", QStringLiteral("/api/v1/files/{id}"),
               [library, gone](const Request& r) { return library ? library->trash(r, false) : gone(); });
  server.route("DELETE", QStringLiteral("/api/v1/files/folders/{id}"),
               [library, gone](const Request& r) { return library ? library->trash(r, true) : gone(); });
  server.route("PATCH", QStringLiteral("/api/v1/files/{id}"),
               [library, gone](const Request& r) { return library ? library->rename(r, false) : gone(); });
  server.route("PATCH", QStringLiteral("/api/v1/files/folders/{id}"),
               [library, gone](const Request& r) { return library ? library->rename(r, true) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/files/recycle/{kind}/{id}/restore"),
               [library, gone](const Request& r) { return library ? library->restore(r) : gone(); });
}

}  // namespace kivo::workspace
