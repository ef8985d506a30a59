#include "features/library/attachment_context_menu.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "core/library/media_sources.h"
#include "core/session/session.h"
#include "features/library/media_viewer_open.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/environment.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QCborValue>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace kivo::media_viewer {

QCoro::Task<std::optional<QCborMap>> attachmentEditor(QWidget* context, Session* session, QCborMap file) {
  if (!isChatOfficeAttachment(file) || !session) co_return std::nullopt;
  const qint64 id = JsonValues::number(file, QStringLiteral("id"));
  if (auto* docked = ui::DockedWindowsScope::maybeOf(context)) {
    if (ui::DockedWindowRef window = docked->find(session, ui::DockedKind::document, id, QStringLiteral("chat"))) {
      if (!window->editorInfo) co_return std::nullopt;
      const QCborMap editor = window->editorInfo();
      if (editor.isEmpty()) co_return std::nullopt;
      co_return editor;
    }
  }
  const std::optional<QString> endpoint = attachmentEndpoint(file);
  if (!endpoint) co_return std::nullopt;
  QPointer<Session> guarded(session);
  try {
    QCborMap reply = co_await session->client()->request(*endpoint + QStringLiteral("/editor"));
    if (!guarded) co_return std::nullopt;
    co_return reply;
  } catch (...) {
    co_return std::nullopt;  // the copy entries are simply not offered
  }
}

namespace context_menu_detail {

bool stillThere(const QPointer<Session>& session, const QPointer<QWidget>& context) {
  return session && !session->isClosed() && context && context->isVisible();
}

// Runs the chosen entry, once the menu has closed.
void run(const QString& chosen, const QPointer<Session>& session, const QPointer<QWidget>& context,
         const QCborMap& file, const std::optional<QCborMap>& editor, const std::function<void()>& onOpen) {
  if (chosen.isEmpty() || !stillThere(session, context)) return;
  DockOptions dock;
  dock.initialEditor = editor;
  if (chosen == QLatin1String("open")) {
    if (dockMedia(context, session, file, dock)) return;
    if (onOpen)
      onOpen();
    else
      async::runDetached(openMedia(context, session, file, {}));
  } else if (chosen == QLatin1String("download")) {
    saveMedia(session, file);
  } else if (chosen == QLatin1String("copy")) {
    dock.editCopyOnOpen = true;
    if (dockMedia(context, session, file, dock)) return;
    OpenOptions options;
    options.editCopyOnOpen = true;
    async::runDetached(openMedia(context, session, file, options));
  }
}

}  // namespace context_menu_detail

QCoro::Task<> showAttachmentContextMenu(QWidget* context, Session* session, QCborMap file, QPoint globalPos,
                                        std::function<void()> onOpen) {
  using context_menu_detail::stillThere;
  if (!ui::LayoutEnvironment::instance()->isDesktopPlatform()) co_return;
  QPointer<QWidget> guardedContext(context);
  QPointer<Session> guardedSession(session);
  const std::optional<QCborMap> editor = co_await attachmentEditor(context, session, file);
  if (!stillThere(guardedSession, guardedContext)) co_return;

  const Translations& tr = Translations::current();
  QPointer<QMenu> menu = new QMenu(context);
  menu->setObjectName(QStringLiteral("attachment-context-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFont(ui::Theme::font(ui::Theme::of(context).text.bodyLarge));
  // Entries of 48 units.
  menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 24px 0 16px;}"));
  QAction* open = menu->addAction(tr(QStringLiteral("files.open")));
  open->setData(QStringLiteral("open"));
  QAction* download = menu->addAction(tr(QStringLiteral("files.download")));
  download->setData(QStringLiteral("download"));
  if (canEditAttachmentCopy(file, editor.value_or(QCborMap()))) {
    QAction* why = menu->addAction(tr(QStringLiteral("media.copyConsequence")));
    why->setEnabled(false);
    QAction* copy = menu->addAction(tr(QStringLiteral("media.editCopy")));
    copy->setData(QStringLiteral("copy"));
  }
  QObject::connect(menu, &QMenu::triggered, menu,
                   [guardedSession, guardedContext, file, editor, onOpen](QAction* action) {
                     context_menu_detail::run(action->data().toString(), guardedSession, guardedContext, file, editor,
                                              onOpen);
                   });
  menu->popup(globalPos);
}

QCborMap mailPreviewFile(const QCborMap& message, const QCborMap& attachment) {
  QCborMap file = attachment;
  file.insert(QStringLiteral("mail_message_id"), JsonValues::number(message, QStringLiteral("id")));
  file.insert(QStringLiteral("mailbox_id"), JsonValues::number(message, QStringLiteral("mailbox_id")));
  return file;
}

}  // namespace kivo::media_viewer
