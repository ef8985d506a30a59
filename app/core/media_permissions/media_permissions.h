#pragma once
// Camera and microphone access for calls, meetings and the barcode scanner.
// On macOS every question goes to the native plug-in over the
// "/media-permissions" channel; other desktop platforms grant access without
// asking (the system has no per-application consent there).
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace kivo::channel {
class Messenger;
}

namespace kivo {

enum class MediaPermissionKind { camera, microphone };
// "camera" or "microphone": the name that travels on the channel.
KIVO_APP_EXPORT QString mediaPermissionKindName(MediaPermissionKind kind);

// The app's end of the "/media-permissions" channel. Each call carries
// {"kind": <kind name>}. A missing plug-in fails with
// channel::MissingHandlerError; its own errors ("invalid_kind") with
// channel::ChannelError.
class KIVO_APP_EXPORT KivoMediaPermissions {
 public:
  explicit KivoMediaPermissions(channel::Messenger* messenger);
  virtual ~KivoMediaPermissions();

  // "granted", "denied", "restricted" or "notDetermined" (also for no answer).
  virtual QCoro::Task<QString> status(MediaPermissionKind kind);
  // Asks the user while undecided, then answers like `status`.
  virtual QCoro::Task<QString> request(MediaPermissionKind kind);
  // Opens the privacy settings of the kind; false for no answer.
  virtual QCoro::Task<bool> openSettings(MediaPermissionKind kind);

 private:
  channel::Messenger* messenger_;
};

class KIVO_APP_EXPORT MediaPermissions {
 public:
  // Which access rules apply: the native consent of macOS, or none.
  enum class Platform { macOS, other };
  static Platform currentPlatform();

  explicit MediaPermissions(channel::Messenger* messenger, Platform platform = currentPlatform());
  // With a channel wrapper of the caller's (tests).
  MediaPermissions(std::shared_ptr<KivoMediaPermissions> channel, Platform platform);

  // Granted now; never prompts.
  QCoro::Task<bool> hasCamera();
  QCoro::Task<bool> hasMicrophone();
  // Granted, after asking the user when the system has not decided yet.
  QCoro::Task<bool> ensureCamera();
  QCoro::Task<bool> ensureMicrophone();
  // True when the system's privacy settings opened; false without plug-in.
  QCoro::Task<bool> openSettings(MediaPermissionKind kind);
  // Nothing to ask on the desktop; completes at once.
  QCoro::Task<> requestBluetoothConnect();

 private:
  static QCoro::Task<bool> access(std::shared_ptr<KivoMediaPermissions> channel, Platform platform,
                                  MediaPermissionKind kind, bool prompt);

  std::shared_ptr<KivoMediaPermissions> channel_;
  Platform platform_;
};

}  // namespace kivo
