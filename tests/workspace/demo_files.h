#pragma once
// Ranged downloads of the demo workspace: files served with Range and
// If-Range (RFC 9110) under "/storage/ranged/{name}" (no token; the name is
// the only key), each with its own validators, and scripted faults per file
// (a transfer cut after some bytes, a server that ignores ranges, a content
// that changes). Library documents behind presigned links are served the
// same way. Per-server state: DemoFiles::of(server).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

struct Request;

// One file of the ranged routes. Its bytes are either `bytes` or, when
// `size` > 0, `size` bytes of a pattern made on the fly (large files are
// never held in memory).
struct RangedFile {
  QByteArray bytes;
  qint64 size = 0;
  int seed = 0;
  QByteArray etag;          // sent as "ETag" when not empty ("\"v1\"" or "W/\"v1\"")
  QByteArray lastModified;  // sent as "Last-Modified" when not empty
  bool ignoreRanges = false;  // always answers 200 with the whole file

  qint64 length() const { return size > 0 ? size : bytes.size(); }
  // Bytes [offset, offset + count) of the content.
  QByteArray slice(qint64 offset, qint64 count) const;
};

class DemoFiles : public QObject {
  Q_OBJECT
 public:
  explicit DemoFiles(WorkspaceServer* server);
  static DemoFiles* of(WorkspaceServer& server);

  void setFile(const QString& name, const RangedFile& file);
  RangedFile file(const QString& name) const { return m_files.value(name); }
  bool hasFile(const QString& name) const { return m_files.contains(name); }
  // The next `times` replies for `name` are cut after `bytes` body bytes.
  void cutAfter(const QString& name, qint64 bytes, int times = 1);

  // The reply to a GET of `file` as `request` asks (Range, If-Range), with
  // any scripted cut of `name` applied.
  Reply answer(const QString& name, const RangedFile& file, const Request& request);

 private:
  QHash<QString, RangedFile> m_files;
  QHash<QString, QList<qint64>> m_cuts;
};

// One part of a multipart/form-data body.
struct DemoFormPart {
  QString name;
  QString filename;
  bool isFile = false;
  QByteArray contentType;
  QByteArray declaredLength;  // the part's Content-Length header, when sent
  QByteArray content;
};

// The request's multipart/form-data body parsed strictly (RFC 7578
// framing); nothing when it is not such a form or any part is broken.
std::optional<QList<DemoFormPart>> parseDemoForm(const Request& request);

// The bytes of the patterned content (seed, offset, count), also for tests.
QByteArray demoPatternSlice(int seed, qint64 offset, qint64 count);

}  // namespace kivo::workspace
