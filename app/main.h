#pragma once
// The entry point of the app logic. The host creates the application, the
// main window and the messenger, registers the native plug-ins, and then
// hands over here. App reaches the host only through named channels.
#include "app_export.h"

#include <QString>
#include <QUrl>

class QMainWindow;

namespace kivo::channel {
class Messenger;
}

namespace kivo::app {

struct AppHost {
  QMainWindow* window = nullptr;
  channel::Messenger* messenger = nullptr;
  // The workspace address offered at sign-in when the user has none yet
  // (the run command points it at the local test workspace).
  QUrl suggestedWorkspace;
};

// Starts the app logic in the host's window. Returns at once; the rest of
// the start-up runs on the event loop.
KIVO_APP_EXPORT void start(const AppHost& host);

}  // namespace kivo::app
