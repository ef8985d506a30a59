#pragma once
// The chunked upload protocols of the demo workspace: library uploads
// ("/api/v1/files/upload/...": preflight, status, chunk, finish) and chat
// attachments ("/api/v1/chat/upload/...": status, chunk, finish). Parts are
// kept per user and upload id; a finish assembles them into a library
// document or a chat attachment. A finish is answered once per upload id:
// sent again (with or without the same "Idempotency-Key") it gets the first
// answer, marked "Idempotent-Replayed: true", and makes nothing new.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoUploads : public QObject {
  Q_OBJECT
 public:
  explicit DemoUploads(WorkspaceServer* server);

  // The uploads state of `server`, made on first use.
  static DemoUploads& of(WorkspaceServer& server);

  // One upload id's parts as received (index -> bytes, or only the length
  // when `keepBytes` is off).
  struct Parts {
    QMap<qint64, QByteArray> bytes;
    QMap<qint64, qint64> lengths;
  };

  // Whole bodies are kept for tests; benchmarks switch it off so the server
  // holds no file in memory.
  bool keepBytes = true;
  // Preflights of these file names are refused with 422 {"message": ...}.
  QSet<QString> refusedNames;
  // The library documents and chat attachments made by finish requests, in
  // order; each document has "id", "name", "size", "folder_id" and
  // "bytes_sha1" (hex, when the bytes were kept).
  QList<QJsonObject> documents;
  QList<QJsonObject> attachments;
  // Parts received per "files:"/"chat:" + upload id.
  const Parts* parts(const QString& area, const QString& uploadId) const;
  // Chunk requests received (all areas), the re-sent ones included.
  int chunkRequests = 0;
  // Finish requests that made something (not replays).
  int finishes = 0;

 private:
  friend void installDemoLibraryUploads(WorkspaceServer& server);
  friend void installDemoChatUploads(WorkspaceServer& server);

  Reply status(const QString& area, const Request& request) const;
  Reply chunk(const QString& area, const Request& request);
  // The assembled bytes of an upload (empty unless kept), or an error reply
  // when a part is missing.
  bool assemble(const QString& key, qint64 total, QByteArray* bytes, qint64* size, Reply* refusal) const;
  Reply finishLibrary(const Request& request);
  Reply finishChat(const Request& request);

  WorkspaceServer* m_server;
  QHash<QString, Parts> m_parts;  // area + ":" + user + ":" + upload id
  QHash<QString, Reply> m_finished;  // area + ":" + user + ":" + upload id -> first answer
  qint64 m_nextDocument = 9000;
  qint64 m_nextAttachment = 7000;
};

}  // namespace kivo::workspace
