#include "features/library/library_modules.h"

#include <QPointer>
#include <memory>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/library/files_controller.h"
#include "core/library/library_item.h"
#include "core/session/session.h"
#include "core/library/local_edit_files.h"
#include "core/library/local_edit_service.h"
#include "core/transfers/library_uploads.h"
#include "features/library/files_screen.h"
#include "features/library/library_upload_panel.h"
#include "features/library/local_edits_panel.h"
#include "features/library/media_viewer.h"
#include "features/library/media_viewer_open.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

namespace library_modules_detail {

// The viewer's descriptor of a library document: its record, marked as a
// library document, with the kind the library gives it.
QCoro::Task<> openDocument(QPointer<QWidget> context, QPointer<Session> session, LibraryItem item) {
  if (!context || !session) co_return;
  QCborMap file = item.record();
  const QString kind = JsonValues::text(file, QStringLiteral("preview_kind"));
  file.insert(QStringLiteral("library_document"), true);
  file.insert(QStringLiteral("viewer_kind"), kind);
  file.insert(QStringLiteral("can_open_in_editor"), kind == QLatin1String("office"));
  co_await media_viewer::openMedia(context, session, std::move(file), {});
}

}  // namespace library_modules_detail

void registerLibraryModules(ui::ModuleRegistry& registry) {
  // Files handed out by address (signed links of office records) open in
  // the media viewer; the record is the file's descriptor.
  registry.registerFactory(QStringLiteral("media_viewer.openFileUrl"), [](const ui::ModuleContext& context) -> QWidget* {
    ui::MediaViewerBody::Params params;
    params.session = context.session;
    params.file = context.record;
    return new ui::MediaViewer(std::move(params));
  });
  registry.registerDialog(QStringLiteral("media_viewer.openFileUrl"),
                          [](QWidget* context, ui::ModuleContext arguments) -> QCoro::Task<QVariant> {
                            co_await media_viewer::openMedia(context, arguments.session, arguments.record, {});
                            co_return QVariant();
                          });
  registry.registerFactory(QStringLiteral("FilesScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    library::FilesScreen::Params params;
    params.session = context.session;
    // The session's upload queue, made on first use: the screen reloads when
    // one of its uploads has finished with a document, and the upload panel
    // floats over the screen's lower right corner.
    QPointer<LibraryUploads> uploads = LibraryUploads::of(context.session);
    params.finishedUploads = [uploads]() {
      QStringList ids;
      if (!uploads) return ids;
      for (const LibraryUploads::Upload& upload : uploads->uploads()) {
        if (upload->done()) ids.append(upload->id);
      }
      return ids;
    };
    // A document opens in the viewer (or a docked window); its descriptor
    // is the item's record marked as a library document.
    QPointer<Session> session(context.session);
    auto viewerContext = std::make_shared<QPointer<QWidget>>();
    params.actions.openDocument = [session, viewerContext](LibraryItem item) -> QCoro::Task<> {
      return library_modules_detail::openDocument(*viewerContext, session, std::move(item));
    };
    auto* screen = new library::FilesScreen(std::move(params));
    *viewerContext = screen;
    if (uploads) new ui::LibraryUploadPanel(uploads, screen);
    // Every local edit of the session above the listing; no room without one.
    if (context.session && local_edit::localEditingAvailable()) {
      if (LocalEditService* edits = localEditsOf(*context.session)) {
        screen->localEditsSlot()->setContentsMargins(16, 8, 16, 0);
        screen->localEditsSlot()->addWidget(new ui::LocalEditsPanel(edits));
      }
    }
    return screen;
  });
}

}  // namespace kivo::features
