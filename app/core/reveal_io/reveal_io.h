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

// The host's messenger for screens that reveal a file they saved (the media
// viewer); start-up hands it in. Null until then (and in tests that set none).
KIVO_APP_EXPORT void setMessenger(channel::Messenger* messenger);
KIVO_APP_EXPORT channel::Messenger* messenger();

}  // namespace kivo::reveal_io
