#include "features/library/media_viewer_open.h"

#include "core/session/session.h"

#include "core/api/json_values.h"
#include "core/library/media_sources.h"
#include "features/library/media_viewer.h"
#include "features/library/media_viewer_body.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/environment.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kivo::media_viewer {

namespace media_viewer_open_detail {

// A docked window narrower than this opens the viewer instead, unless the
// request comes from a docked window.
constexpr int kDockMinWidth = 1000;

}  // namespace media_viewer_open_detail

QCoro::Task<> openMedia(QWidget* context, Session* session, QCborMap file, OpenOptions options) {
  DockOptions dock;
  dock.editCopyOnOpen = options.editCopyOnOpen;
  if (dockMedia(context, session, file, dock)) co_return;
  ui::MediaViewerBody::Params params;
  params.session = session;
  params.file = std::move(file);
  params.gallery = std::move(options.gallery);
  params.conversation = options.conversation;
  params.parent = options.parent;
  params.canPost = options.canPost;
  params.editCopyOnOpen = options.editCopyOnOpen;
  co_await ui::MediaViewer::show(context, std::move(params));
}

QCoro::Task<> openFileUrl(QWidget* context, Session* session, QString url, QString name, bool isImage, QString mime) {
  co_await openMedia(context, session, directMediaFile(url, name, isImage, mime), {});
}

bool dockMedia(QWidget* context, Session* session, const QCborMap& file, DockOptions options) {
  using media_viewer_open_detail::kDockMinWidth;
  if (!context || !session) return false;
  if (!ui::LayoutEnvironment::instance()->isDesktopPlatform()) return false;
  const QString kind = fileKind(file);
  const bool library = JsonValues::flag(file, QStringLiteral("library_document"));
  if (kind != QLatin1String("office") && !(kind == QLatin1String("pdf") && library)) return false;
  if (!attachmentEndpoint(file)) return false;
  ui::DockedWindowsController* controller = ui::DockedWindowsScope::maybeOf(context);
  if (!controller) return false;

  const qint64 mailMessage = JsonValues::number(file, QStringLiteral("mail_message_id"));
  const bool mail = mailMessage > 0;
  const qint64 id = mail ? mailMessage : JsonValues::number(file, QStringLiteral("id"));
  const QString source = mail ? QStringLiteral("mail:") + JsonValues::text(file, QStringLiteral("part_id"))
                         : library ? QStringLiteral("files")
                                   : QStringLiteral("chat");
  const std::optional<QString> notice =
      options.notice.isEmpty() ? std::nullopt : std::optional<QString>(options.notice);

  if (ui::DockedWindowRef open = controller->find(session, ui::DockedKind::document, id, source)) {
    controller->focusDocument(session, id, notice, source);
    if (options.editCopyOnOpen && open->editCopy) open->editCopy();
    return true;
  }
  if (!options.inDock && context->window()->width() < kDockMinWidth) return false;

  // The window's hooks reach the body once it is built (once per panel).
  auto body = std::make_shared<QPointer<ui::MediaViewerBody>>();
  const QPointer<Session> guardedSession(session);
  const QCborMap shown = file;
  const bool editCopyOnOpen = options.editCopyOnOpen;
  const std::optional<QCborMap> initialEditor = options.initialEditor;
  ui::DockedWindowRef window = controller->openDocument(
      [body, guardedSession, shown, editCopyOnOpen, initialEditor]() -> QWidget* {
        ui::MediaViewerBody::Params params;
        params.session = guardedSession.data();
        params.file = shown;
        params.editCopyOnOpen = editCopyOnOpen;
        params.initialEditor = initialEditor;
        params.docked = true;
        auto* made = new ui::MediaViewerBody(std::move(params));
        // The window shows its notice above the body itself.
        // A copy made in a docked window opens in a docked window of its own.
        MediaViewerBodyState* state = made->state();
        const QPointer<ui::MediaViewerBody> guardedBody(made);
        state->setDockCopy([guardedBody, guardedSession](const QCborMap& copy, const QString& copyNotice) {
          if (!guardedBody || !guardedSession) return false;
          DockOptions again;
          again.inDock = true;
          again.notice = copyNotice;
          return dockMedia(guardedBody, guardedSession, copy, again);
        });
        *body = made;
        return made;
      },
      id, notice, session, source, fileName(file));
  if (!window) return false;
  window->editorInfo = [body]() -> QCborMap { return *body ? (*body)->state()->editor() : QCborMap(); };
  window->editCopy = [body] {
    // After the next frame, so that a window just opened has built its body.
    QTimer::singleShot(0, [body] {
      if (*body) (*body)->state()->requestEditCopy();
    });
  };
  return true;
}

}  // namespace kivo::media_viewer
