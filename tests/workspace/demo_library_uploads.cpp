// The library upload protocol of the demo workspace and the part store it
// shares with the chat upload protocol (demo_uploads.h).
#include <QCryptographicHash>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <memory>

#include "workspace/demo_idempotency.h"
#include "workspace/demo_routes.h"
#include "workspace/demo_uploads.h"

namespace kivo::workspace {

namespace {

constexpr char kUploadsObjectName[] = "kivo-demo-uploads";

bool isUploadId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
  return pattern.match(id).hasMatch();
}

QString partsKey(const QString& area, qint64 userId, const QString& uploadId) {
  return area + QLatin1Char(':') + QString::number(userId) + QLatin1Char(':') + uploadId;
}

std::optional<qint64> wholeQuery(const Request& request, const QString& name) {
  bool ok = false;
  const qint64 value = request.query(name).toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

DemoUploads::DemoUploads(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(kUploadsObjectName));
}

DemoUploads& DemoUploads::of(WorkspaceServer& server) {
  if (auto* existing =
          server.findChild<DemoUploads*>(QString::fromLatin1(kUploadsObjectName), Qt::FindDirectChildrenOnly))
    return *existing;
  return *new DemoUploads(&server);
}

const DemoUploads::Parts* DemoUploads::parts(const QString& area, const QString& uploadId) const {
  for (auto it = m_parts.cbegin(); it != m_parts.cend(); ++it)
    if (it.key().startsWith(area + QLatin1Char(':')) && it.key().endsWith(QLatin1Char(':') + uploadId)) return &*it;
  return nullptr;
}

Reply DemoUploads::status(const QString& area, const Request& request) const {
  const QString id = request.query(QStringLiteral("uploadId"));
  if (!isUploadId(id)) return Reply::error(422, QStringLiteral("The upload id is not valid."), QStringLiteral("invalid"));
  QJsonArray stored;
  const auto it = m_parts.constFind(partsKey(area, request.userId, id));
  if (it != m_parts.cend())
    for (auto p = it->lengths.cbegin(); p != it->lengths.cend(); ++p) stored.append(p.key());
  return Reply::json(QJsonObject{{QStringLiteral("parts"), stored}});
}

Reply DemoUploads::chunk(const QString& area, const Request& request) {
  ++chunkRequests;
  const QString id = request.query(QStringLiteral("uploadId"));
  const std::optional<qint64> index = wholeQuery(request, QStringLiteral("index"));
  const std::optional<qint64> total = wholeQuery(request, QStringLiteral("total"));
  const std::optional<qint64> partBytes = wholeQuery(request, QStringLiteral("partBytes"));
  if (!isUploadId(id) || !index || !total || !partBytes || *total < 1 || *index < 0 || *index >= *total ||
      *partBytes < 1)
    return Reply::error(422, QStringLiteral("The part is not valid."), QStringLiteral("invalid"));
  const qint64 length = request.body.size();
  // Every part but the last is exactly partBytes long; the last one is not
  // longer and not empty.
  if (length < 1 || length > *partBytes || (*index < *total - 1 && length != *partBytes))
    return Reply::error(422, QStringLiteral("The part has the wrong length."), QStringLiteral("invalid"));
  Parts& parts = m_parts[partsKey(area, request.userId, id)];
  parts.lengths.insert(*index, length);
  if (keepBytes) parts.bytes.insert(*index, request.body);
  return Reply::json(QJsonObject{{QStringLiteral("received"), *index}});
}

bool DemoUploads::assemble(const QString& key, qint64 total, QByteArray* bytes, qint64* size, Reply* refusal) const {
  *size = 0;
  bytes->clear();
  const auto it = m_parts.constFind(key);
  if (it == m_parts.cend() || it->lengths.size() != total || it->lengths.firstKey() != 0 ||
      it->lengths.lastKey() != total - 1) {
    *refusal = Reply::error(422, QStringLiteral("Some parts of the upload are missing."), QStringLiteral("missing_parts"));
    return false;
  }
  for (auto p = it->lengths.cbegin(); p != it->lengths.cend(); ++p) *size += p.value();
  if (keepBytes)
    for (auto p = it->bytes.cbegin(); p != it->bytes.cend(); ++p) bytes->append(p.value());
  return true;
}

Reply DemoUploads::finishLibrary(const Request& request) {
  const QJsonObject body = request.json();
  const QString id = body.value(QStringLiteral("uploadId")).toString();
  const qint64 total = body.value(QStringLiteral("total")).toInteger();
  const QString name = body.value(QStringLiteral("filename")).toString();
  if (!isUploadId(id) || total < 1 || name.trimmed().isEmpty())
    return Reply::error(422, QStringLiteral("The upload is not valid."), QStringLiteral("invalid"));
  const QString key = partsKey(QStringLiteral("files"), request.userId, id);
  if (const auto kept = m_finished.constFind(key); kept != m_finished.cend())
    return kept->withHeader("Idempotent-Replayed", "true");
  QByteArray bytes;
  qint64 size = 0;
  Reply refusal;
  if (!assemble(key, total, &bytes, &size, &refusal)) return refusal;
  QJsonObject document{{QStringLiteral("id"), ++m_nextDocument},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("folder_id"), body.value(QStringLiteral("folder_id"))},
                       {QStringLiteral("owner_id"), request.userId}};
  if (keepBytes)
    document.insert(QStringLiteral("bytes_sha1"),
                    QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
  documents.append(document);
  ++finishes;
  m_parts.remove(key);
  const Reply reply = Reply::json(201, document);
  m_finished.insert(key, reply);
  return reply;
}

void installDemoLibraryUploads(WorkspaceServer& server) {
  const QPointer<DemoUploads> uploads(&DemoUploads::of(server));
  const auto replies = std::make_shared<IdempotentReplies>();
  auto gone = [] { return Reply::error(503, QStringLiteral("Uploads are not available.")); };
  server.route("POST", QStringLiteral("/api/v1/files/upload/preflight"), [uploads, gone](const Request& r) {
    if (!uploads) return gone();
    const QJsonObject body = r.json();
    const QString name = body.value(QStringLiteral("filename")).toString();
    const qint64 size = body.value(QStringLiteral("size")).toInteger(-1);
    if (name.trimmed().isEmpty() || size < 1)
      return Reply::error(422, QStringLiteral("The file is not valid."), QStringLiteral("invalid"));
    if (uploads->refusedNames.contains(name))
      return Reply::error(422, QStringLiteral("A file of that name may not be uploaded here."),
                          QStringLiteral("refused"));
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
  server.route("GET", QStringLiteral("/api/v1/files/upload/status"), [uploads, gone](const Request& r) {
    return uploads ? uploads->status(QStringLiteral("files"), r) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/files/upload/chunk"), [uploads, gone](const Request& r) {
    return uploads ? uploads->chunk(QStringLiteral("files"), r) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/files/upload/finish"), [uploads, gone, replies](const Request& r) {
    if (!uploads) return gone();
    return replies->answer(r, [&] { return uploads->finishLibrary(r); });
  });
}

}  // namespace kivo::workspace
