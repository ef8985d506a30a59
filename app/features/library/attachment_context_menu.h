#pragma once
// The right-click menu of an attachment in chat and mail (desktop only):
// open, download and, for a chat office attachment the server lets the user
// only view, an explanation and "edit a copy".
#include "app_export.h"

#include <QCborMap>
#include <QPoint>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

namespace kivo {

class Session;

namespace media_viewer {

// The editor description the menu goes by: the one an open docked window
// of this file holds, else the server's "/editor" reply; none for files
// other than chat office attachments and on any failure.
KIVO_APP_EXPORT QCoro::Task<std::optional<QCborMap>> attachmentEditor(QWidget* context, Session* session,
                                                                      QCborMap file);

// Shows the menu at `globalPos`. `onOpen` replaces the plain viewer for
// "files.open" when the file is not docked.
KIVO_APP_EXPORT QCoro::Task<> showAttachmentContextMenu(QWidget* context, Session* session, QCborMap file,
                                                        QPoint globalPos, std::function<void()> onOpen = {});

// A mail attachment as a media descriptor: the entry's keys plus
// "mail_message_id" and "mailbox_id" (0 when absent) of the message.
KIVO_APP_EXPORT QCborMap mailPreviewFile(const QCborMap& message, const QCborMap& attachment);

}  // namespace media_viewer
}  // namespace kivo
