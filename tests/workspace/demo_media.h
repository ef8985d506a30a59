#pragma once
// What the media routines and the media viewer use on the demo server.
//
// Routes (installDemoMedia, token required unless marked public):
//   GET  /api/v1/chat/attachments/{id}          the demo samples below, then
//        the attachments of demo_files.h (demoAttachmentBytes)
//   GET  /api/v1/chat/attachments/{id}/content  302 to the storage host's
//        presigned address of the attachment (a second loopback server)
//   GET  /api/v1/chat/attachments/{id}/text     {"content", "language",
//        "truncated"} of a text sample; 404 for other files
//   GET  /api/v1/chat/attachments/{id}/editor   {"editor_url", "mode": "view"}
//        for the office sample; 404 otherwise
//   GET  /api/v1/files/{id}/editor              {"editor_url", "mode": "edit"}
//   GET  /editor/page/{id}                      (public) the fake editor page
//   POST /api/v1/chat/attachments/{id}/copy-to-documents   the copy reply;
//        "created" true the first time, false afterwards (an earlier copy is
//        found); 404 for an attachment that is not the office sample
//   GET  /api/v1/files/913/download             the copy's download description
//   GET  /api/v1/mail/messages/{id}/raw         the whole raw message 7
// The storage host (DemoMedia::storage) answers GET /presigned/{id}
// (public) with the attachment's bytes, and refuses with 400 any request
// that carries an Authorization header.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

// Chat attachment ids of the demo samples.
inline constexpr qint64 kDemoPdfAttachment = 11;
inline constexpr qint64 kDemoPictureAttachment = 12;
inline constexpr qint64 kDemoOfficeAttachment = 13;
inline constexpr qint64 kDemoTextAttachment = 14;
// The library document copy-to-documents makes of the office sample.
inline constexpr qint64 kDemoOfficeCopy = 913;

class DemoMedia : public QObject {
  Q_OBJECT
 public:
  explicit DemoMedia(WorkspaceServer* server);
  ~DemoMedia() override;
  static DemoMedia* of(WorkspaceServer& server);

  // The second loopback host of presigned addresses, listening from the
  // first use.
  WorkspaceServer& storage();

  // Sample bytes: a two-page PDF, a 640×400 PNG, an RTF office document, a
  // short text; empty for any other id.
  static QByteArray sampleBytes(qint64 id);
  static QString sampleName(qint64 id);
  static QString sampleMime(qint64 id);
  // The raw demo mail message 7.
  static QByteArray rawMessage();

  // Copies made per attachment (copy-to-documents).
  QHash<qint64, qint64> copies;

 private:
  std::unique_ptr<WorkspaceServer> storage_;
};

void installDemoMedia(WorkspaceServer& server);

}  // namespace kivo::workspace
