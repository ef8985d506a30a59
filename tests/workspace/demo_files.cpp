// Demo files: protected downloads (chat and mail attachments, library files
// through presigned storage links) and multipart uploads that answer with
// what they received.
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <memory>

#include "workspace/demo_files.h"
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

using FormPart = DemoFormPart;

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

// "bytes=FIRST-" or "bytes=FIRST-LAST" (one range); none for anything else.
std::optional<std::pair<qint64, std::optional<qint64>>> requestedRange(const QByteArray& header) {
  if (!header.startsWith("bytes=")) return std::nullopt;
  const QByteArray range = header.mid(6).trimmed();
  const qsizetype dash = range.indexOf('-');
  if (dash <= 0 || range.contains(',')) return std::nullopt;
  bool ok = false;
  const qint64 first = range.left(dash).toLongLong(&ok);
  if (!ok || first < 0) return std::nullopt;
  const QByteArray lastText = range.mid(dash + 1);
  if (lastText.isEmpty()) return std::pair<qint64, std::optional<qint64>>{first, std::nullopt};
  const qint64 last = lastText.toLongLong(&ok);
  if (!ok || last < first) return std::nullopt;
  return std::pair<qint64, std::optional<qint64>>{first, last};
}

// If-Range holds when it names the current strong ETag or Last-Modified.
bool ifRangeHolds(const QByteArray& value, const RangedFile& file) {
  if (value.isEmpty()) return true;
  if (value.startsWith('"') || value.startsWith("W/"))
    return !file.etag.isEmpty() && !file.etag.startsWith("W/") && value == file.etag;
  return !file.lastModified.isEmpty() && value == file.lastModified;
}

// Library documents behind presigned links: ranged, with a strong ETag and
// a Last-Modified date.
RangedFile libraryFile(qint64 id) {
  RangedFile file;
  file.bytes = demoLibraryFileBytes(id);
  file.etag = "\"lib-" + QByteArray::number(id) + '-' + QByteArray::number(file.bytes.size()) + '"';
  file.lastModified = "Mon, 05 Jan 2026 09:00:00 GMT";
  return file;
}

constexpr qint64 kLargestPattern = qint64(1) << 30;

}  // namespace demo_files_detail

QByteArray demoPatternSlice(int seed, qint64 offset, qint64 count) {
  QByteArray out(count, Qt::Uninitialized);
  char* data = out.data();
  qint64 value = (offset * 31 + seed) % 251;
  for (qint64 i = 0; i < count; ++i) {
    data[i] = char(value);
    value += 31;
    if (value >= 251) value -= 251;
  }
  return out;
}

QByteArray RangedFile::slice(qint64 offset, qint64 count) const {
  if (size > 0) return demoPatternSlice(seed, offset, count);
  return bytes.mid(offset, count);
}

DemoFiles::DemoFiles(WorkspaceServer* server) : QObject(server) {
  setObjectName(QStringLiteral("kivo-demo-files"));
}

DemoFiles* DemoFiles::of(WorkspaceServer& server) {
  auto* found = server.findChild<DemoFiles*>(QStringLiteral("kivo-demo-files"), Qt::FindDirectChildrenOnly);
  return found ? found : new DemoFiles(&server);
}

void DemoFiles::setFile(const QString& name, const RangedFile& file) { m_files.insert(name, file); }

void DemoFiles::cutAfter(const QString& name, qint64 bytes, int times) {
  for (int i = 0; i < times; ++i) m_cuts[name].append(bytes);
}

Reply DemoFiles::answer(const QString& name, const RangedFile& file, const Request& request) {
  using namespace demo_files_detail;
  const qint64 length = file.length();
  qint64 first = 0;
  qint64 last = length - 1;
  bool partial = false;
  const QByteArray rangeHeader = request.header("Range");
  if (!file.ignoreRanges && !rangeHeader.isEmpty() && ifRangeHolds(request.header("If-Range"), file)) {
    if (const auto range = requestedRange(rangeHeader)) {
      if (range->first >= length)
        return Reply::empty(416).withHeader("Content-Range", "bytes */" + QByteArray::number(length));
      first = range->first;
      last = qMin(length - 1, range->second.value_or(length - 1));
      partial = true;
    }
  }
  Reply reply;
  reply.status = partial ? 206 : 200;
  reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/octet-stream"));
  reply.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
  if (!file.etag.isEmpty()) reply.headers.append(std::pair<QByteArray, QByteArray>("ETag", file.etag));
  if (!file.lastModified.isEmpty()) reply.headers.append(std::pair<QByteArray, QByteArray>("Last-Modified", file.lastModified));
  if (partial)
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                                               '/' + QByteArray::number(length)));
  reply.bodyLength = last - first + 1;
  reply.bodySource = [file, first](qint64 offset, qint64 count) { return file.slice(first + offset, count); };
  QList<qint64>& cuts = m_cuts[name];
  if (!cuts.isEmpty()) reply.cutAfter = cuts.takeFirst();
  return reply;
}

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
  if (id == 2) return patterned(90'000 + id, int(id) + 10);
  return demoLibrarySample(id);
}

std::optional<QList<DemoFormPart>> parseDemoForm(const Request& request) {
  return demo_files_detail::parseForm(request);
}

void installDemoFiles(WorkspaceServer& server) {
  using namespace demo_files_detail;
  WorkspaceServer* s = &server;
  DemoFiles::of(server);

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
      [s](const Request& request) {
        if (request.hasHeader("Authorization"))
          return Reply::error(400, QStringLiteral("Presigned links take no Authorization header."));
        const qint64 id = request.paramInt(QStringLiteral("id"));
        const qint64 expires = request.query(QStringLiteral("expires")).toLongLong();
        if (request.query(QStringLiteral("signature")) != signature(id, expires) ||
            expires < QDateTime::currentSecsSinceEpoch())
          return Reply::error(403, QStringLiteral("Request has expired or the signature does not match."));
        const RangedFile file = libraryFile(id);
        if (file.bytes.isEmpty()) return Reply::error(404, QStringLiteral("Not found."));
        return DemoFiles::of(*s)->answer(QStringLiteral("library-%1").arg(id), file, request);
      },
      Access::Public);

  // Ranged files set by tests (DemoFiles::setFile), and "pattern-N": N
  // patterned bytes (at most 1 GiB) with a strong ETag, made on the fly.
  server.route(
      "GET", QStringLiteral("/storage/ranged/{name}"),
      [s](const Request& request) {
        const QString name = request.param(QStringLiteral("name"));
        DemoFiles* files = DemoFiles::of(*s);
        if (files->hasFile(name)) return files->answer(name, files->file(name), request);
        if (name.startsWith(QLatin1String("pattern-"))) {
          bool ok = false;
          const qint64 size = name.mid(8).toLongLong(&ok);
          if (ok && size > 0 && size <= kLargestPattern) {
            RangedFile file;
            file.size = size;
            file.seed = 5;
            file.etag = "\"pattern-" + QByteArray::number(size) + '"';
            return files->answer(name, file, request);
          }
        }
        return Reply::error(404, QStringLiteral("Not found."));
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
