// Demo pictures as the organisation's storage serves them: any
// "/storage/{bucket}/{file}" is a PNG drawn on request, so tests can count
// downloads in the journal and check decode sizes. No token is needed (the
// links stand for presigned storage links; their query is ignored).
//   ?w=N&h=N   picture size (default 1200 × 900, at most 4000 per side)
//   a file whose name starts with "broken" answers 200 with bytes that are
//   no picture; one starting with "missing" answers 404.
#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace {

QByteArray demoPicturePng(const QString& file, int width, int height) {
  const QByteArray digest = QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1);
  const QColor colour(int(quint8(digest.at(0))), int(quint8(digest.at(1))), int(quint8(digest.at(2))));
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  {
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width / 2, height / 2), colour.darker(140));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

int demoPictureSide(const Request& request, const QString& name, int fallback) {
  bool ok = false;
  const int v = request.query(name).toInt(&ok);
  return ok && v > 0 ? std::min(v, 4000) : fallback;
}

}  // namespace

void installDemoImages(WorkspaceServer& server) {
  server.route(
      "GET", QStringLiteral("/storage/{bucket}/{file}"),
      [](const Request& request) {
        const QString file = request.param(QStringLiteral("file"));
        if (file.startsWith(QLatin1String("missing"))) return Reply::error(404, QStringLiteral("Not found."));
        if (file.startsWith(QLatin1String("broken")))
          return Reply::raw(200, QByteArray("this is not a picture"), "image/png");
        const int w = demoPictureSide(request, QStringLiteral("w"), 1200);
        const int h = demoPictureSide(request, QStringLiteral("h"), 900);
        return Reply::raw(200, demoPicturePng(file, w, h), "image/png");
      },
      Access::Public);
}

}  // namespace kivo::workspace
