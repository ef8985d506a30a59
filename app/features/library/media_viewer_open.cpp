#include "features/library/media_viewer_open.h"

#include "core/library/media_sources.h"

#include <QWidget>

namespace kivo::media_viewer {

// Placeholders until the viewer is assembled.
QCoro::Task<> openMedia(QWidget*, Session*, QCborMap, OpenOptions) { co_return; }

QCoro::Task<> openFileUrl(QWidget* context, Session* session, QString url, QString name, bool isImage, QString mime) {
  co_await openMedia(context, session, directMediaFile(url, name, isImage, mime), {});
}

bool dockMedia(QWidget*, Session*, const QCborMap&, DockOptions) { return false; }

}  // namespace kivo::media_viewer
