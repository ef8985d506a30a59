// Demo files: protected downloads (chat and mail attachments, library files
// through presigned storage links) and multipart uploads that answer with
// what they received.
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <memory>

#include "workspace/demo_idempotency.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_files_detail {

// Signs presigned storage links (a test value of a local test server).
const QByteArray kStorageKey = "kivo-demo-storage-key";

QByteArray patterned(qsizetype size, int seed) {
  QByteArray out(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) out[i] = char((i * 31 + seed) % 251);
  return out;
}

QString signature(qint64 fileId, qint64 expires) {
  return QString::fromLatin1(
      QMessageAuthenticationCode::hash(QByteArray::number(fileId) + ':' + QByteArray::number(expires),
                                       kStorageKey, QCryptographicHash::Sha256)
          .toHex());
}

Reply bytesReply(const QByteArray& bytes) {
  return Reply::raw(200, bytes, "application/octet-stream");
}

// One part of a multipart/form-data body.
struct FormPart {
  QString name;
  QString filename;
  bool isFile = false;
  QByteArray contentType;
  QByteArray declaredLength;  // the part's Content-Length header, when sent
  QByteArray content;
};

QByteArray headerParameter(const QByteArray& header, const QByteArray& parameter) {
  for (QByteArray piece : header.split(';')) {
    piece = piece.trimmed();
    const qsizetype eq = piece.indexOf('=');
    if (eq < 0 || piece.left(eq).trimmed().toLower() != parameter) continue;
    QByteArray value = piece.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
      value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

bool hasParameter(const QByteArray& header, const QByteArray& parameter) {
  for (const QByteArray& piece : header.split(';')) {
    const QByteArray p = piece.trimmed();
    const qsizetype eq = p.indexOf('=');
    if (eq > 0 && p.left(eq).trimmed().toLower() == parameter) return true;
  }
  return false;
}

// Parses the body strictly (RFC 7578 framing); nothing on any fault.
std::optional<QList<FormPart>> parseForm(const Request& request) {
  const QByteArray contentType = request.header("Content-Type");
  if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) return std::nullopt;
  const QByteArray boundary = headerParameter(contentType, "boundary");
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray& body = request.body;
  const QByteArray first = "--" + boundary + "\r\n";
  const QByteArray delimiter = "\r\n--" + boundary;
  if (!body.startsWith(first)) return std::nullopt;
  QList<FormPart> parts;
  qsizetype at = first.size();
  while (true) {
    const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
    if (headEnd < 0) return std::nullopt;
    FormPart part;
    for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
      const QByteArray l = line.trimmed();
      const qsizetype colon = l.indexOf(':');
      if (colon <= 0) return std::nullopt;
      const QByteArray name = l.left(colon).trimmed().toLower();
      const QByteArray value = l.mid(colon + 1).trimmed();
      if (name == "content-disposition") {
        if (!value.toLower().startsWith("form-data")) return std::nullopt;
        part.name = QString::fromUtf8(headerParameter(value, "name"));
        part.isFile = hasParameter(value, "filename");
        part.filename = QString::fromUtf8(headerParameter(value, "filename"));
      } else if (name == "content-type") {
        part.contentType = value;
      } else if (name == "content-length") {
        part.declaredLength = value;
      }
    }
    const qsizetype contentStart = headEnd + 4;
    const qsizetype end = body.indexOf(delimiter, contentStart);
    if (end < 0) return std::nullopt;
    part.content = body.mid(contentStart, end - contentStart);
    if (!part.declaredLength.isEmpty() && part.declaredLength != QByteArray::number(part.content.size()))
      return std::nullopt;
    parts.append(part);
    at = end + delimiter.size();
    if (body.mid(at, 4) == "--\r\n" && at + 4 == body.size()) return parts;
    if (body.mid(at, 2) != "\r\n") return std::nullopt;
    at += 2;
  }
}

// {"parts": [...], "idempotency_key": ...}: for each part its "name", and
// for a file "filename", "content_type", "declared_length" (the part's
// Content-Length, null when absent), "size" and "sha256"; for a text field
// its "value".
QJsonObject describeForm(const Request& request, const QList<FormPart>& parts) {
  QJsonArray list;
  for (const FormPart& part : parts) {
    QJsonObject o{{QStringLiteral("name"), part.name}};
    if (part.isFile) {
      o.insert(QStringLiteral("filename"), part.filename);
      o.insert(QStringLiteral("content_type"), QString::fromLatin1(part.contentType));
      o.insert(QStringLiteral("declared_length"),
               part.declaredLength.isEmpty() ? QJsonValue() : QJsonValue(part.declaredLength.toLongLong()));
      o.insert(QStringLiteral("size"), part.content.size());
      o.insert(
          QStringLiteral("sha256"),
          QString::fromLatin1(QCryptographicHash::hash(part.content, QCryptographicHash::Sha256).toHex()));
    } else {
      o.insert(QStringLiteral("value"), QString::fromUtf8(part.content));
    }
    list.append(o);
  }
  const QByteArray key = request.header("Idempotency-Key");
  return {
      {QStringLiteral("parts"), list},
      {QStringLiteral("idempotency_key"), key.isEmpty() ? QJsonValue() : QJsonValue(QString::fromUtf8(key))}};
}

// An upload: the form must hold a file under `field` (any field when empty);
// answers 201 with the form's description under "upload".
Reply describeUpload(const Request& request, const QString& field, const QString& resultKey) {
  const std::optional<QList<FormPart>> parts = parseForm(request);
  if (!parts) return Reply::error(400, QStringLiteral("The request is not a valid multipart form."));
  if (!field.isEmpty()) {
    const bool present = std::any_of(parts->cbegin(), parts->cend(),
                                     [&](const FormPart& p) { return p.isFile && p.name == field; });
    if (!present) {
      const QString message = QStringLiteral("The %1 field is required.").arg(field);
      return Reply::error(422, message, {}, {{field, QJsonArray{message}}});
    }
  }
  QJsonObject result{{QStringLiteral("upload"), describeForm(request, *parts)}};
  if (!resultKey.isEmpty()) {
    QJsonObject ids;
    for (auto it = request.params.cbegin(); it != request.params.cend(); ++it)
      ids.insert(it.key(), it.value().toLongLong());
    result.insert(resultKey, ids);
  }
  return Reply::json(201, result);
}

// An upload route; a repeated Idempotency-Key gets the first upload's answer
// again.
Handler formEcho(const QString& field, const QString& resultKey, std::shared_ptr<IdempotentReplies> replies) {
  return [field, resultKey, replies](const Request& request) {
    return replies->answer(request, [&] { return describeUpload(request, field, resultKey); });
  };
}

}  // namespace demo_files_detail

QByteArray demoAttachmentBytes(qint64 id) {
  using namespace demo_files_detail;
  if (id == 1) return QByteArrayLiteral("Hello from the demo workspace.\n");
  if (id == 2) return patterned(150'000, 2);
  return {};
}

QByteArray demoMailAttachmentBytes(qint64 messageId, const QString& name) {
  using namespace demo_files_detail;
  if (messageId != 7) return {};
  if (name == u"report 2026/Q1.pdf") return "%PDF-1.7\n" + patterned(20'000, 7);
  if (name == u"notes.txt") return QByteArrayLiteral("Bring the slides.\n");
  return {};
}

QByteArray demoLibraryFileBytes(qint64 id) {
  using namespace demo_files_detail;
  if (id == 1 || id == 2) return patterned(90'000 + id, int(id) + 10);
  return {};
}

void installDemoFiles(WorkspaceServer& server) {
  using namespace demo_files_detail;
  WorkspaceServer* s = &server;

  server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}"), [](const Request& request) {
    const QByteArray bytes = demoAttachmentBytes(request.paramInt(QStringLiteral("id")));
    return bytes.isEmpty() ? Reply::error(404, QStringLiteral("Not found.")) : bytesReply(bytes);
  });

  server.route("GET", QStringLiteral("/api/v1/mail/messages/{id}/attachments/{name}"),
               [](const Request& request) {
                 const QByteArray bytes = demoMailAttachmentBytes(request.paramInt(QStringLiteral("id")),
                                                                  request.param(QStringLiteral("name")));
                 return bytes.isEmpty() ? Reply::error(404, QStringLiteral("Not found.")) : bytesReply(bytes);
               });

  // Library file 1 answers with an absolute link, file 2 with a path on the
  // server's own origin.
  server.route("GET", QStringLiteral("/api/v1/files/{id}/download"), [s](const Request& request) {
    const qint64 id = request.paramInt(QStringLiteral("id"));
    if (demoLibraryFileBytes(id).isEmpty()) return Reply::error(404, QStringLiteral("Not found."));
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + 3600;
    const QString path = QStringLiteral("/storage/presigned/%1?expires=%2&signature=%3")
                             .arg(id)
                             .arg(expires)
                             .arg(signature(id, expires));
    const QString url = id == 1 ? s->baseUrl().toString() + path : path;
    return Reply::json(200, QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("expires_in"), 3600}});
  });

  // The storage service of presigned links: the signature is the only
  // credential, and a request carrying an Authorization header is refused.
  server.route(
      "GET", QStringLiteral("/storage/presigned/{id}"),
      [](const Request& request) {
        if (request.hasHeader("Authorization"))
          return Reply::error(400, QStringLiteral("Presigned links take no Authorization header."));
        const qint64 id = request.paramInt(QStringLiteral("id"));
        const qint64 expires = request.query(QStringLiteral("expires")).toLongLong();
        if (request.query(QStringLiteral("signature")) != signature(id, expires) ||
            expires < QDateTime::currentSecsSinceEpoch())
          return Reply::error(403, QStringLiteral("Request has expired or the signature does not match."));
        const QByteArray bytes = demoLibraryFileBytes(id);
        return bytes.isEmpty() ? Reply::error(404, QStringLiteral("Not found.")) : bytesReply(bytes);
      },
      Access::Public);

  const auto uploads = std::make_shared<IdempotentReplies>();
  server.route("POST", QStringLiteral("/api/v1/chat/conversations/{id}/image"),
               formEcho(QStringLiteral("image"), QStringLiteral("conversation"), uploads));
  server.route("POST", QStringLiteral("/api/v1/me/expense-claims/{claim}/lines/{line}/receipt"),
               formEcho(QStringLiteral("receipt"), QStringLiteral("line"), uploads));
  server.route("POST", QStringLiteral("/api/v1/projects/tasks/{id}/comment"),
               formEcho(QString(), QStringLiteral("task"), uploads));
}

}  // namespace kivo::workspace
