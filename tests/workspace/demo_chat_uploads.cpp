// The chat attachment upload protocol of the demo workspace: status, chunk
// and finish over the part store of demo_uploads.h.
#include <QCryptographicHash>
#include <QJsonObject>
#include <QPointer>
#include <memory>

#include "workspace/demo_idempotency.h"
#include "workspace/demo_routes.h"
#include "workspace/demo_uploads.h"

namespace kivo::workspace {

Reply DemoUploads::finishChat(const Request& request) {
  const QJsonObject body = request.json();
  const QString id = body.value(QStringLiteral("uploadId")).toString();
  const qint64 total = body.value(QStringLiteral("total")).toInteger();
  const QString name = body.value(QStringLiteral("filename")).toString();
  const qint64 conversation = body.value(QStringLiteral("conversationId")).toInteger();
  if (id.size() != 32 || total < 1 || name.trimmed().isEmpty() || conversation < 1)
    return Reply::error(422, QStringLiteral("The upload is not valid."), QStringLiteral("invalid"));
  const QString key = QStringLiteral("chat:") + QString::number(request.userId) + QLatin1Char(':') + id;
  if (const auto kept = m_finished.constFind(key); kept != m_finished.cend())
    return kept->withHeader("Idempotent-Replayed", "true");
  QByteArray bytes;
  qint64 size = 0;
  Reply refusal;
  if (!assemble(key, total, &bytes, &size, &refusal)) return refusal;
  QJsonObject attachment{{QStringLiteral("id"), ++m_nextAttachment},
                         {QStringLiteral("path"), QStringLiteral("chat-uploads/%1/%2").arg(id, name)},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("original_name"), name},
                         {QStringLiteral("size"), size},
                         {QStringLiteral("conversation_id"), conversation},
                         {QStringLiteral("is_voice"), body.value(QStringLiteral("is_voice")).toBool()}};
  if (body.contains(QStringLiteral("duration_ms")))
    attachment.insert(QStringLiteral("duration_ms"), body.value(QStringLiteral("duration_ms")));
  if (keepBytes)
    attachment.insert(QStringLiteral("bytes_sha1"),
                      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
  attachments.append(attachment);
  ++finishes;
  m_parts.remove(key);
  const Reply reply = Reply::json(201, QJsonObject{{QStringLiteral("attachment"), attachment}});
  m_finished.insert(key, reply);
  return reply;
}

void installDemoChatUploads(WorkspaceServer& server) {
  const QPointer<DemoUploads> uploads(&DemoUploads::of(server));
  const auto replies = std::make_shared<IdempotentReplies>();
  auto gone = [] { return Reply::error(503, QStringLiteral("Uploads are not available.")); };
  server.route("GET", QStringLiteral("/api/v1/chat/upload/status"), [uploads, gone](const Request& r) {
    return uploads ? uploads->status(QStringLiteral("chat"), r) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/chat/upload/chunk"), [uploads, gone](const Request& r) {
    return uploads ? uploads->chunk(QStringLiteral("chat"), r) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/chat/upload/finish"), [uploads, gone, replies](const Request& r) {
    if (!uploads) return gone();
    return replies->answer(r, [&] { return uploads->finishChat(r); });
  });
}

}  // namespace kivo::workspace
