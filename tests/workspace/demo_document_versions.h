#pragma once
// Versions of the demo library's documents, kept per server (a child object
// of the WorkspaceServer). A document's history starts, on first use, with
// version 1 holding its demo bytes.
//
// Routes (token required unless noted):
//   GET  /api/v1/files/{id}/versions    {"current_version", "versions"
//        [{"version_no", "download_url", "size", "author_id"}] newest
//        first}; 404 for a folder or an unknown document
//   POST /api/v1/files/{id}/versions    multipart: file "file", field
//        "base_version" → 201 {"version", "version_no"}; 409 "version_conflict"
//        when the base is not the current version; 422 without the file or a
//        readable base. A repeated Idempotency-Key gets the first answer again
//        and stores nothing.
//   GET  /storage/versions/{id}/{no}    the version's bytes (public, like a
//        presigned link)
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoDocumentVersions : public QObject {
  Q_OBJECT
 public:
  struct Version {
    qint64 number = 0;
    QByteArray bytes;
    qint64 author = 0;
    QString fileName;
    QString idempotencyKey;
  };

  explicit DemoDocumentVersions(WorkspaceServer* server);
  static DemoDocumentVersions* of(WorkspaceServer& server);

  // The history of a document, oldest first (seeded on first use); empty
  // for a document the library does not have.
  QList<Version>& history(qint64 document);
  // Another user saves a version (what a second editor does meanwhile).
  qint64 addVersion(qint64 document, const QByteArray& bytes, qint64 author = 2);
  // Uploads that stored a version (repeats of a key not counted).
  int storedUploads() const { return m_stored; }
  // What the routes answer (tests wrap them to act out failures).
  Reply answerList(const Request& request);
  Reply answerUpload(const Request& request);

 private:

  WorkspaceServer* m_server;
  QHash<qint64, QList<Version>> m_history;
  QHash<QString, QJsonObject> m_answered;  // document + key → the first answer
  int m_stored = 0;
};

void installDemoDocumentVersions(WorkspaceServer& server);

}  // namespace kivo::workspace
