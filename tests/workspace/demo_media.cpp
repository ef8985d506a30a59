#include "workspace/demo_media.h"

#include "workspace/demo_routes.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>

namespace kivo::workspace {

namespace demo_media_detail {

constexpr char kObjectName[] = "kivo.workspace.DemoMedia";

QByteArray makePdf() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Demo report"));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(QPointF(72, 120), QStringLiteral("Quarterly report"));
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(QPointF(72, 170), QStringLiteral("Page 1: revenue grew in every region."));
    writer.newPage();
    painter.drawText(QPointF(72, 120), QStringLiteral("Page 2: next steps."));
  }
  return buffer.data();
}

QByteArray makePicture() {
  QImage image(640, 400, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, QColor(0x3b, 0x82, 0xf6));
  sky.setColorAt(1, QColor(0xf9, 0xa8, 0xd4));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xfd, 0xe0, 0x47));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(480, 120), 60, 60);
  painter.setBrush(QColor(0x16, 0x65, 0x34));
  painter.drawPolygon(QPolygonF{QPointF(0, 400), QPointF(220, 200), QPointF(420, 400)});
  painter.end();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

Reply bytes(const QByteArray& body, const QString& mime) { return Reply::raw(200, body, mime.toUtf8()); }

}  // namespace demo_media_detail

DemoMedia::DemoMedia(WorkspaceServer* server) : QObject(server) {
  setObjectName(QString::fromLatin1(demo_media_detail::kObjectName));
}

DemoMedia::~DemoMedia() = default;

DemoMedia* DemoMedia::of(WorkspaceServer& server) {
  return server.findChild<DemoMedia*>(QString::fromLatin1(demo_media_detail::kObjectName),
                                      Qt::FindDirectChildrenOnly);
}

WorkspaceServer& DemoMedia::storage() {
  if (!storage_) {
    storage_ = std::make_unique<WorkspaceServer>(WorkspaceServer::Seed::Empty);
    storage_->route(
        "GET", QStringLiteral("/presigned/{id}"),
        [](const Request& request) {
          if (request.hasHeader("Authorization"))
            return Reply::error(400, QStringLiteral("Presigned links take no Authorization header."));
          const qint64 id = request.paramInt(QStringLiteral("id"));
          QByteArray body = sampleBytes(id);
          if (body.isEmpty()) body = demoAttachmentBytes(id);
          if (body.isEmpty()) return Reply::error(404, QStringLiteral("Not found."));
          return demo_media_detail::bytes(body, sampleMime(id));
        },
        Access::Public);
  }
  if (!storage_->isListening()) storage_->listen();
  return *storage_;
}

QByteArray DemoMedia::sampleBytes(qint64 id) {
  switch (id) {
    case kDemoPdfAttachment: {
      static const QByteArray pdf = demo_media_detail::makePdf();
      return pdf;
    }
    case kDemoPictureAttachment: {
      static const QByteArray picture = demo_media_detail::makePicture();
      return picture;
    }
    case kDemoOfficeAttachment:
      return QByteArrayLiteral(
          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs28 Quarterly plan\\par\\fs22 "
          "Goals, owners and dates for the next quarter.\\par}");
    case kDemoTextAttachment:
      return QByteArrayLiteral("# Meeting notes\n\n- Ship the viewer\n- Review the budget\n");
    default:
      return {};
  }
}

QString DemoMedia::sampleName(qint64 id) {
  switch (id) {
    case kDemoPdfAttachment: return QStringLiteral("Quarterly report.pdf");
    case kDemoPictureAttachment: return QStringLiteral("Landscape.png");
    case kDemoOfficeAttachment: return QStringLiteral("Quarterly plan.rtf");
    case kDemoTextAttachment: return QStringLiteral("notes.md");
    default: return {};
  }
}

QString DemoMedia::sampleMime(qint64 id) {
  switch (id) {
    case kDemoPdfAttachment: return QStringLiteral("application/pdf");
    case kDemoPictureAttachment: return QStringLiteral("image/png");
    case kDemoOfficeAttachment: return QStringLiteral("application/rtf");
    case kDemoTextAttachment: return QStringLiteral("text/markdown");
    default: return QStringLiteral("application/octet-stream");
  }
}

QByteArray DemoMedia::rawMessage() {
  return QByteArrayLiteral(
      "From: Ana <ana@example.test>\r\nTo: Ben <ben@example.test>\r\nSubject: Q1 report\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\nThe report is attached.\r\n");
}

void installDemoMedia(WorkspaceServer& server) {
  using demo_media_detail::bytes;
  DemoMedia* existing = DemoMedia::of(server);
  const QPointer<DemoMedia> media(existing ? existing : new DemoMedia(&server));
  const QPointer<WorkspaceServer> host(&server);
  const auto gone = [] { return Reply::error(503, QStringLiteral("Not available.")); };
  const auto missing = [] { return Reply::error(404, QStringLiteral("Not found.")); };

  // Replaces the attachment route of the files area, keeping its files.
  server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}"), [missing](const Request& request) {
    const qint64 id = request.paramInt(QStringLiteral("id"));
    const QByteArray sample = DemoMedia::sampleBytes(id);
    if (!sample.isEmpty()) return bytes(sample, DemoMedia::sampleMime(id));
    const QByteArray other = demoAttachmentBytes(id);
    return other.isEmpty() ? missing() : bytes(other, QStringLiteral("application/octet-stream"));
  });

  server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}/content"),
               [media, gone, missing](const Request& request) {
                 if (!media) return gone();
                 const qint64 id = request.paramInt(QStringLiteral("id"));
                 if (DemoMedia::sampleBytes(id).isEmpty() && demoAttachmentBytes(id).isEmpty()) return missing();
                 const QString location =
                     media->storage().baseUrl().toString() + QStringLiteral("/presigned/%1?signature=demo").arg(id);
                 return Reply::empty(302).withHeader("Location", location.toUtf8());
               });

  server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}/text"), [missing](const Request& request) {
    const qint64 id = request.paramInt(QStringLiteral("id"));
    QByteArray body = id == kDemoTextAttachment ? DemoMedia::sampleBytes(id) : QByteArray();
    if (id == 1) body = demoAttachmentBytes(id);
    if (body.isEmpty()) return missing();
    return Reply::json(QJsonObject{{QStringLiteral("content"), QString::fromUtf8(body)},
                                   {QStringLiteral("language"), id == 1 ? QStringLiteral("text") : QStringLiteral("markdown")},
                                   {QStringLiteral("truncated"), false}});
  });

  server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}/editor"),
               [host, gone, missing](const Request& request) {
                 if (!host) return gone();
                 const qint64 id = request.paramInt(QStringLiteral("id"));
                 if (id != kDemoOfficeAttachment) return missing();
                 return Reply::json(QJsonObject{
                     {QStringLiteral("editor_url"), host->baseUrl().toString() + QStringLiteral("/editor/page/%1").arg(id)},
                     {QStringLiteral("mode"), QStringLiteral("view")}});
               });

  server.route("GET", QStringLiteral("/api/v1/files/{id}/editor"), [host, gone](const Request& request) {
    if (!host) return gone();
    const qint64 id = request.paramInt(QStringLiteral("id"));
    return Reply::json(QJsonObject{
        {QStringLiteral("editor_url"), host->baseUrl().toString() + QStringLiteral("/editor/page/%1").arg(id)},
        {QStringLiteral("mode"), QStringLiteral("edit")}});
  });

  server.route(
      "GET", QStringLiteral("/editor/page/{id}"),
      [](const Request& request) {
        const QByteArray id = QByteArray::number(request.paramInt(QStringLiteral("id")));
        return Reply::html(200, "<!doctype html><html><head><meta charset=\"utf-8\"><title>Demo editor</title></head>"
                                "<body style=\"font-family:sans-serif;margin:32px\"><h1>Demo editor</h1>"
                                "<p>Document " + id + " would be edited here.</p></body></html>");
      },
      Access::Public);

  server.route("POST", QStringLiteral("/api/v1/chat/attachments/{id}/copy-to-documents"),
               [media, gone, missing](const Request& request) {
                 if (!media) return gone();
                 const qint64 id = request.paramInt(QStringLiteral("id"));
                 if (id != kDemoOfficeAttachment) return missing();
                 const bool created = !media->copies.contains(id);
                 if (created) media->copies.insert(id, kDemoOfficeCopy);
                 return Reply::json(QJsonObject{{QStringLiteral("document_id"), media->copies.value(id)},
                                                {QStringLiteral("name"), DemoMedia::sampleName(id)},
                                                {QStringLiteral("mime"), DemoMedia::sampleMime(id)},
                                                {QStringLiteral("extension"), QStringLiteral("rtf")},
                                                {QStringLiteral("size"), DemoMedia::sampleBytes(id).size()},
                                                {QStringLiteral("created"), created},
                                                {QStringLiteral("folder_name"), QStringLiteral("Chat copies")}});
               });

  // The library copy of the office sample: its download description names
  // the sample's presigned address on the storage host.
  server.route("GET", QStringLiteral("/api/v1/files/%1/download").arg(kDemoOfficeCopy),
               [media, gone](const Request&) {
                 if (!media) return gone();
                 const QString url = media->storage().baseUrl().toString() +
                                     QStringLiteral("/presigned/%1?signature=demo").arg(kDemoOfficeAttachment);
                 return Reply::json(QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("expires_in"), 3600}});
               });

  server.route("GET", QStringLiteral("/api/v1/mail/messages/{id}/raw"), [missing](const Request& request) {
    if (request.paramInt(QStringLiteral("id")) != 7) return missing();
    return Reply::raw(200, DemoMedia::rawMessage(), "message/rfc822");
  });
}

}  // namespace kivo::workspace
