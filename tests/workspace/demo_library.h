#pragma once
// The demo documents library, kept per server (a child object of the
// WorkspaceServer): one tree of folders and documents shared by every demo
// user, each item with its owner, the users it is shared with, its stars per
// user and its place in the recycle bin.
//
// The seed (owner Dana, user 1, unless noted): folders "Projects" (1) with
// "Harbour Foods rollout" (4) and its "Design reviews" (7), and "Internal
// tools" (5); "Finance" (2); "Team photos" (3); Mira's (user 3) "Policies"
// (6), shared with users 1 and 2; the deleted folder "Archive 2024" (8).
// Documents 1 to 4 at the root (1 and 2 are the bytes of demo_files.cpp),
// more in the folders, Mira's "Brand guidelines.pdf" (18) shared with user 1
// and the deleted "Old draft.docx" (19). Dana has starred folder 1 and
// document 2; document 12 is restricted.
//
// Routes (token required; an item the user cannot see is 404):
//   GET    /api/v1/files                  "folder_id", "q" (name contains,
//          any case; searches below the folder), "global" ("1": every item,
//          with "view-all-documents" or "manage-documents", else 403),
//          "sort" ("name", "modified", "size"), "dir" ("asc", "desc"),
//          "limit" (default 200), "cursor" (the "next_cursor" of the page
//          before) → {"folders", "documents", "total_folders",
//          "total_documents", "next_cursor" (null on the last page),
//          "breadcrumb" [{"id", "name"}] root first, "folder" {"id", "name",
//          "can_edit"} (inside a folder), "cloud_import": false}; the user's
//          own items at the root
//   GET    /api/v1/files/scope/shared     the same; at the root, items of
//          others shared with the user
//   GET    /api/v1/files/scope/starred    the user's starred items
//   GET    /api/v1/files/scope/recent     documents, latest change first
//   GET    /api/v1/files/recycle          the user's deleted items with
//          "deleted_at", latest first
//   GET    /api/v1/files/find             "q", "global", "limit" (1 to 100,
//          default 50), "cursor" → {"results" [{"kind" "folder"/"file",
//          "item", "path" [{"id", "name"}] of its folder}], "total",
//          "next_cursor"}
//   POST   /api/v1/files/bulk             {"action" star, unstar, delete,
//          move (with "folder_id", null for the root), restore, purge;
//          "items" [{"kind", "id"}]} → {"results" [{"kind", "id", "ok",
//          "message"}]}; an item the user may not manage fails alone
//   POST   /api/v1/files/stars/{kind}/{id} toggles the user's star → {"starred"}
//   DELETE /api/v1/files/{id}, /api/v1/files/folders/{id}  to the recycle
//          bin; 403 without the right to manage
//   PATCH  the same paths {"name"}        rename; 422 for an empty name or
//          one a sibling has
//   POST   /api/v1/files/recycle/{kind}/{id}/restore {} or {"name"}; 409
//          "name_conflict" when a sibling has its name and none is given
// A record: "id", "name", "owner", "owner_id", "folder_id", "updated_at",
// "starred", "is_restricted", "can_manage", "can_download" and for documents
// "size", "mime_type", "preview_kind"; "deleted_at" in the recycle bin.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoLibrary : public QObject {
  Q_OBJECT
 public:
  struct Node {
    bool folder = false;
    qint64 id = 0;
    QString name;
    qint64 parent = 0;  // folder id; 0 for the root
    qint64 owner = 1;
    qint64 size = 0;
    QString mime;
    QString updatedAt;  // ISO 8601 UTC
    QString deletedAt;  // empty unless in the recycle bin
    bool restricted = false;
    QSet<qint64> sharedWith;
    QSet<qint64> starredBy;
  };

  explicit DemoLibrary(WorkspaceServer* server);

  // The library installed on `server`; null when it has none.
  static DemoLibrary* of(WorkspaceServer& server);

  // Adds an item under `parent` (0: the root) owned by `owner`; its id.
  qint64 addFolder(const QString& name, qint64 parent = 0, qint64 owner = 1);
  qint64 addDocument(const QString& name, qint64 parent = 0, qint64 owner = 1, qint64 size = 1024,
                     const QString& mime = QStringLiteral("application/pdf"));
  // The item, or null.
  Node* find(bool folder, qint64 id);
  const QList<Node>& nodes() const { return m_nodes; }

 private:
  friend void installDemoLibrary(WorkspaceServer& server);

  Reply listing(const Request& request, const QString& scope);
  Reply findItems(const Request& request);
  Reply bulk(const Request& request);
  Reply toggleStar(const Request& request);
  Reply trash(const Request& request, bool folder);
  Reply rename(const Request& request, bool folder);
  Reply restore(const Request& request);

  bool canSeeAll(qint64 user) const;
  bool visible(const Node& node, qint64 user) const;
  bool canManage(const Node& node, qint64 user) const;
  bool inBin(const Node& node) const;
  QJsonObject record(const Node& node, qint64 user) const;
  QJsonArray pathOf(qint64 folder) const;
  bool nameTaken(const Node& node, const QString& name) const;

  WorkspaceServer* m_server;
  QList<Node> m_nodes;
  qint64 m_nextFolder = 100;
  qint64 m_nextDocument = 100;
};

}  // namespace kivo::workspace
