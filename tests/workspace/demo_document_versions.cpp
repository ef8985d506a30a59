// Document versions of the demo library: listing, multipart uploads on a
// base version with idempotency keys, and the version bytes.
#include "workspace/demo_document_versions.h"

#include <QJsonArray>
#include <QPointer>

#include "workspace/demo_files.h"
#include "workspace/demo_library.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_document_versions_detail {
const char kObjectName[] = "kivo-demo-document-versions";
}

DemoDocumentVersions::DemoDocumentVersions(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(demo_document_versions_detail::kObjectName));
}

DemoDocumentVersions* DemoDocumentVersions::of(WorkspaceServer& server) {
  return server.findChild<DemoDocumentVersions*>(QString::fromLatin1(demo_document_versions_detail::kObjectName),
                                                 Qt::FindDirectChildrenOnly);
}

QList<DemoDocumentVersions::Version>& DemoDocumentVersions::history(qint64 document) {
  QList<Version>& versions = m_history[document];
  if (versions.isEmpty()) {
    DemoLibrary* library = DemoLibrary::of(*m_server);
    const DemoLibrary::Node* node = library ? library->find(false, document) : nullptr;
    if (node) {
      QByteArray bytes = demoLibraryFileBytes(document);
      if (bytes.isEmpty()) bytes = QStringLiteral("%1\nVersion 1.\n").arg(node->name).toUtf8();
      versions.append(Version{1, bytes, node->owner, node->name, {}});
    }
  }
  return versions;
}

qint64 DemoDocumentVersions::addVersion(qint64 document, const QByteArray& bytes, qint64 author) {
  QList<Version>& versions = history(document);
  const qint64 number = versions.isEmpty() ? 1 : versions.last().number + 1;
  versions.append(Version{number, bytes, author, {}, {}});
  return number;
}

Reply DemoDocumentVersions::answerList(const Request& request) {
  const qint64 document = request.paramInt(QStringLiteral("id"));
  const QList<Version>& versions = history(document);
  if (versions.isEmpty()) return Reply::error(404, QStringLiteral("Not found."));
  QJsonArray items;
  for (auto it = versions.crbegin(); it != versions.crend(); ++it)
    items.append(QJsonObject{{QStringLiteral("version_no"), it->number},
                             {QStringLiteral("download_url"),
                              QStringLiteral("/storage/versions/%1/%2").arg(document).arg(it->number)},
                             {QStringLiteral("size"), qint64(it->bytes.size())},
                             {QStringLiteral("author_id"), it->author}});
  return Reply::json(QJsonObject{{QStringLiteral("current_version"), versions.last().number},
                                 {QStringLiteral("versions"), items}});
}

Reply DemoDocumentVersions::answerUpload(const Request& request) {
  const qint64 document = request.paramInt(QStringLiteral("id"));
  QList<Version>& versions = history(document);
  if (versions.isEmpty()) return Reply::error(404, QStringLiteral("Not found."));
  const QString key = QString::fromUtf8(request.header("Idempotency-Key"));
  const QString answeredKey = QStringLiteral("%1:%2").arg(document).arg(key);
  if (!key.isEmpty() && m_answered.contains(answeredKey)) return Reply::json(201, m_answered.value(answeredKey));
  const std::optional<QList<DemoFormPart>> parts = parseDemoForm(request);
  if (!parts) return Reply::error(400, QStringLiteral("The request is not a valid multipart form."));
  const DemoFormPart* file = nullptr;
  QString base;
  for (const DemoFormPart& part : *parts) {
    if (part.name == QStringLiteral("file") && part.isFile) file = &part;
    if (part.name == QStringLiteral("base_version") && !part.isFile) base = QString::fromUtf8(part.content);
  }
  bool readable = false;
  const qint64 baseVersion = base.toLongLong(&readable);
  if (!file || !readable) return Reply::error(422, QStringLiteral("A file and its base version are required."));
  if (baseVersion != versions.last().number)
    return Reply::error(409, QStringLiteral("The document has a newer version."), QStringLiteral("version_conflict"));
  const qint64 number = versions.last().number + 1;
  versions.append(Version{number, file->content, request.userId, file->filename, key});
  ++m_stored;
  const QJsonObject answer{{QStringLiteral("version"), number}, {QStringLiteral("version_no"), number}};
  if (!key.isEmpty()) m_answered.insert(answeredKey, answer);
  return Reply::json(201, answer);
}

void installDemoDocumentVersions(WorkspaceServer& server) {
  DemoDocumentVersions* existing = DemoDocumentVersions::of(server);
  const QPointer<DemoDocumentVersions> state(existing ? existing : new DemoDocumentVersions(&server));
  auto gone = [] { return Reply::error(503, QStringLiteral("Not available.")); };
  server.route("GET", QStringLiteral("/api/v1/files/{id}/versions"),
               [state, gone](const Request& r) { return state ? state->answerList(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/files/{id}/versions"),
               [state, gone](const Request& r) { return state ? state->answerUpload(r) : gone(); });
  server.route(
      "GET", QStringLiteral("/storage/versions/{id}/{no}"),
      [state, gone](const Request& r) {
        if (!state) return gone();
        for (const DemoDocumentVersions::Version& v : state->history(r.paramInt(QStringLiteral("id"))))
          if (v.number == r.paramInt(QStringLiteral("no")))
            return Reply::raw(200, v.bytes, QByteArrayLiteral("application/octet-stream"));
        return Reply::error(404, QStringLiteral("Not found."));
      },
      Access::Public);
}

}  // namespace kivo::workspace
