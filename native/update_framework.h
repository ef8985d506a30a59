#pragma once
// The role of the software-update framework that KivoNativePlugin drives:
// an appcast feed of signed updates, checked in the background, downloaded,
// verified and installed when the application relaunches. Only what the
// plug-in calls and the callbacks it answers are part of this interface;
// the framework's feed format, signatures and windows are its own.
//
// No framework ships on Linux (updates come from the package manager), so
// KivoNativePlugin runs without one unless a test or the developer switch
// (scripted_update_framework.h) hands it a stand-in.
#include "native/native_export.h"

#include <QString>
#include <functional>
#include <memory>

namespace kivo::native {

// What a callback tells about an update: read only for its version.
struct UpdateItem {
  QString displayVersion;
};

// The callbacks of the framework's updater and of its standard user
// interface, all expected on the UI thread.
class KIVO_NATIVE_EXPORT UpdateFrameworkDelegate {
 public:
  virtual ~UpdateFrameworkDelegate();
  virtual void validUpdateFound(const UpdateItem& item) = 0;
  virtual void willDownloadUpdate() = 0;
  virtual void willExtractUpdate() = 0;
  // The update will be installed when the application quits; `installNow`
  // installs it at once. True: the delegate handles it.
  virtual bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) = 0;
  // The framework is about to relaunch into the update; true postpones the
  // relaunch until `relaunch` runs.
  virtual bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> relaunch) = 0;
  // The update cycle ended with the framework's error code.
  virtual void didAbortWithError(int code) = 0;
  virtual void didNotFindUpdate() = 0;
  // Whether the delegate shows its own reminders for updates found by
  // scheduled checks.
  virtual bool supportsGentleScheduledUpdateReminders() = 0;
  // Whether the standard user interface itself shows an update found by a
  // scheduled check.
  virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem& item,
                                                                    bool immediateFocus) = 0;
  // The standard user interface will deal with an update; `handleShowing`
  // says that it shows the update itself.
  virtual void standardUserDriverWillHandleShowingUpdate(bool handleShowing, const UpdateItem& item) = 0;
  virtual void standardUserDriverWillFinishUpdateSession() = 0;
};

// The framework's updater, owned by its controller.
class KIVO_NATIVE_EXPORT Updater {
 public:
  virtual ~Updater();
  // Starts the updater; false with `error` set when it cannot run.
  virtual bool start(QString* error) = 0;
  virtual bool sessionInProgress() const = 0;
  virtual void checkForUpdatesInBackground() = 0;
};

// The framework's standard updater controller.
class KIVO_NATIVE_EXPORT UpdaterController {
 public:
  virtual ~UpdaterController();
  // The controller's updater; null when it has none.
  virtual Updater* updater() = 0;
  // The user-initiated check, through which the user reviews an update
  // that was found earlier.
  virtual void checkForUpdates() = 0;
};

class KIVO_NATIVE_EXPORT UpdateFramework {
 public:
  virtual ~UpdateFramework();
  // Makes the standard updater controller without starting its updater;
  // `delegate` receives the updater's and the user interface's callbacks
  // and outlives the controller.
  virtual std::unique_ptr<UpdaterController> makeController(UpdateFrameworkDelegate* delegate) = 0;
};

}  // namespace kivo::native
