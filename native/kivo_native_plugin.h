#pragma once
// The native plug-in library's single registration entry, and the desktop
// update plug-in behind "/desktop-updates".
//
// registerWith opens the five channels of the platform layer on the host
// side of a messenger, in the order "/desktop-updates",
// "/device-management", "/launch-at-login", "/media-permissions", "/vpn".
//
// KivoNativePlugin drives an UpdateFramework and mirrors its progress to the
// app logic as a state map {"phase", "version", "error"}: every reply of the
// channel is that map, and every change is also sent as a "state" call.
// Before the framework may install and relaunch, the plug-in publishes
// "restarting" and asks the app logic "prepareForRestart"; only a true
// answer lets the held continuation run.
//
// The feed address and the signing public key are build settings
// (KIVO_UPDATE_FEED_URL, KIVO_UPDATE_PUBLIC_KEY). Unset or invalid settings
// give "unavailable"; valid settings without a framework give "error".
// The developer switch KIVO_DEVELOPER_UPDATES=ready|available (see
// scripted_update_framework.h) runs a scripted framework instead.
#include "native/native_export.h"
#include "native/update_framework.h"

#include <kivo/channel.h>

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace kivo::native {

class KIVO_NATIVE_EXPORT KivoNativePlugin : public QObject, public UpdateFrameworkDelegate {
  Q_OBJECT
 public:
  // The settings entries the updater reads (the release build's values).
  static constexpr char kFeedUrlKey[] = "KivoUpdateFeedURL";
  static constexpr char kPublicKeyKey[] = "KivoUpdatePublicEDKey";
  // Failure texts put into "error"; the app logic maps them to its keys.
  static constexpr char kStartFailedText[] = "Updates are temporarily unavailable. Try again later.";
  static constexpr char kUpdateFailedText[] =
      "Could not update Kivo. Your current version is unchanged. Try again later.";
  static constexpr char kSaveFailedText[] = "Could not save your work. Please try again.";
  // The framework's codes for "no update" and "cancelled by the user".
  static constexpr int kNoUpdateErrorCode = 1001;
  static constexpr int kInstallationCanceledCode = 4007;

  using SettingsReader = std::function<QVariantMap()>;

  // Opens every channel of the library on `messenger`; the plug-ins live as
  // children of `owner`.
  static void registerWith(channel::Messenger* messenger, QObject* owner);

  // `framework` may be null (none on this platform); `readSettings` gives
  // the settings entries, read by every "start" while no controller exists
  // (the build settings unless given).
  explicit KivoNativePlugin(channel::MethodChannel channel, std::shared_ptr<UpdateFramework> framework = {},
                            SettingsReader readSettings = {}, QObject* parent = nullptr);
  ~KivoNativePlugin() override;

  // The build settings: the entries whose build value is set.
  static QVariantMap buildSettings();
  // A feed address: a text whose scheme is exactly "https" (compared on
  // the raw text, before any parsing lower-cases it) and that parses as a
  // URL with a host.
  static bool validFeedUrl(const QVariant& value);
  // A public key: a text of strict standard base64 that decodes to exactly
  // 32 bytes (an Ed25519 public key).
  static bool validPublicKey(const QVariant& value);

  const QVariantMap& state() const { return state_; }
  bool preparing() const { return preparing_; }
  bool holdsInstall() const { return bool(install_); }
  bool hasController() const { return bool(controller_); }

  // UpdateFrameworkDelegate.
  void validUpdateFound(const UpdateItem& item) override;
  void willDownloadUpdate() override;
  void willExtractUpdate() override;
  bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) override;
  bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> relaunch) override;
  void didAbortWithError(int code) override;
  void didNotFindUpdate() override;
  bool supportsGentleScheduledUpdateReminders() override;
  bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) override;
  void standardUserDriverWillHandleShowingUpdate(bool handleShowing, const UpdateItem& item) override;
  void standardUserDriverWillFinishUpdateSession() override;

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);
  void start();
  void check();
  void installOrReview();
  void publish(const QString& phase, const QString& error = {});
  // The restart handshake: "restarting", then "prepareForRestart"; only a
  // true answer runs `action`.
  void prepareAndInstall(std::function<void()> action);
  static QCoro::Task<> askToPrepare(QPointer<KivoNativePlugin> plugin, channel::MethodChannel channel,
                                    std::function<void()> action);
  void prepared(const QVariant& answer, bool failed, const std::function<void()>& action);

  channel::MethodChannel channel_;
  std::shared_ptr<UpdateFramework> framework_;
  SettingsReader readSettings_;
  std::unique_ptr<UpdaterController> controller_;
  std::function<void()> install_;
  QVariantMap state_{{QStringLiteral("phase"), QStringLiteral("unavailable")}};
  QString version_;
  bool preparing_ = false;
};

}  // namespace kivo::native
