#pragma once
// A software-update framework whose behaviour is scripted: tests drive
// KivoNativePlugin through it (they call the delegate's callbacks
// themselves), and the developer switch uses it for a run that shows the
// update banner without a real feed.
//
// Developer switch: start Kivo with KIVO_DEVELOPER_UPDATES set to
//   "ready"      an update "99.0" is found, downloaded and verified in the
//                background and waits for "Restart to Update"; restarting
//                asks the app to save its work, then quits (no install);
//   "available"  an update "99.0" is found but not downloaded; "Review
//                update" logs the review and returns to "idle".
// Any other value leaves updates unavailable. The switch brings its own
// valid settings; the build's are not read.
#include "native/native_export.h"
#include "native/update_framework.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace kivo::native {

class KIVO_NATIVE_EXPORT ScriptedUpdateFramework : public UpdateFramework {
 public:
  // Knobs, read when used.
  bool hasUpdater = true;
  QString startError;  // not empty: starting the updater fails with it
  bool sessionInProgress = false;
  // Run by each background check / user-initiated check, with the delegate.
  std::function<void(UpdateFrameworkDelegate*)> onBackgroundCheck;
  std::function<void(UpdateFrameworkDelegate*)> onUserCheck;

  // What the plug-in did.
  int controllersMade = 0;
  int starts = 0;
  int backgroundChecks = 0;
  int userChecks = 0;
  // The delegate of the last controller made (null before).
  UpdateFrameworkDelegate* delegate = nullptr;

  std::unique_ptr<UpdaterController> makeController(UpdateFrameworkDelegate* d) override;
};

// The framework the developer switch asks for; null without the switch.
KIVO_NATIVE_EXPORT std::shared_ptr<UpdateFramework> developerUpdateFramework();
// Valid settings for the developer switch's run.
KIVO_NATIVE_EXPORT QVariantMap developerUpdateSettings();

}  // namespace kivo::native
