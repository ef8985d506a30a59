#pragma once
// Opening a media file descriptor (core/library/media_sources.h): in a
// docked document window of the shell when the file is an office document
// (or a library PDF) and the window is wide enough, else in the media
// viewer, a dialog over the window ("media-viewer").
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace kivo {

class Session;

namespace media_viewer {

struct OpenOptions {
  QList<QCborMap> gallery;              // pictures to page through
  std::optional<qint64> conversation;   // where an annotated picture is posted
  std::optional<qint64> parent;
  bool canPost = false;
  bool editCopyOnOpen = false;
};

// Shows the file; completes when the viewer is closed.
KIVO_APP_EXPORT QCoro::Task<> openMedia(QWidget* context, Session* session, QCborMap file, OpenOptions options = {});
// Opens directMediaFile(url, name, isImage, mime) with an empty gallery.
KIVO_APP_EXPORT QCoro::Task<> openFileUrl(QWidget* context, Session* session, QString url, QString name,
                                          bool isImage = false, QString mime = QString());

struct DockOptions {
  bool editCopyOnOpen = false;
  bool inDock = false;
  std::optional<QCborMap> initialEditor;
  QString notice;
};
// Shows an office document (or a library PDF) in a docked document window;
// true when it did.
KIVO_APP_EXPORT bool dockMedia(QWidget* context, Session* session, const QCborMap& file, DockOptions options = {});

}  // namespace media_viewer
}  // namespace kivo
