#pragma once
// Showing a saved file in the system's file manager, through the host.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kivo::channel {
class Messenger;
}

namespace kivo::reveal_io {

// Asks the host (method "revealInFolder" of the "/native" channel, arguments
// {"path": path}) to show the file in its folder. Completes when the host
// answered true; any other answer fails with FormatError
// ("downloads.revealFailed"); a failure of the channel itself
// (ChannelError, MissingHandlerError) is passed on.
KIVO_APP_EXPORT QCoro::Task<void> revealInFolder(channel::Messenger* messenger, QString path);

}  // namespace kivo::reveal_io
