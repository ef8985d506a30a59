#include "native/kivo_native_plugin.h"

#include "native/device_management_plugin.h"
#include "native/launch_at_login_plugin.h"
#include "native/media_permissions_plugin.h"
#include "native/scripted_update_framework.h"
#include "native/vpn_plugin.h"

#include <kivo/base64.h>

#include <QPointer>
#include <QUrl>
#include <QtDebug>

#ifndef KIVO_UPDATE_FEED_URL
#define KIVO_UPDATE_FEED_URL ""
#endif
#ifndef KIVO_UPDATE_PUBLIC_KEY
#define KIVO_UPDATE_PUBLIC_KEY ""
#endif

namespace kivo::native {

using channel::MethodChannel;
using channel::Side;

UpdateFrameworkDelegate::~UpdateFrameworkDelegate() = default;
Updater::~Updater() = default;
UpdaterController::~UpdaterController() = default;
UpdateFramework::~UpdateFramework() = default;

namespace update_plugin_detail {

const QString kPhase = QStringLiteral("phase");

// Stands in for the controller when no framework ships: its updater never
// starts, so valid settings end in "error" once and are not retried.
class MissingFrameworkController final : public UpdaterController, public Updater {
 public:
  Updater* updater() override { return this; }
  void checkForUpdates() override {}
  bool start(QString* error) override {
    *error = QStringLiteral("no software-update framework on this platform");
    return false;
  }
  bool sessionInProgress() const override { return false; }
  void checkForUpdatesInBackground() override {}
};

// Sends one publication; nobody waits for its answer.
QCoro::Task<> sendState(MethodChannel channel, QVariantMap state) {
  try {
    co_await channel.invokeMethod(QStringLiteral("state"), state);
  } catch (const std::exception&) {
    // No listener yet (the app logic starts it later) or it went away: the
    // next reply carries the state anyway.
  }
}

}  // namespace update_plugin_detail

void KivoNativePlugin::registerWith(channel::Messenger* messenger, QObject* owner) {
  // Without the developer switch there is no framework and the settings are
  // the build's.
  std::shared_ptr<UpdateFramework> framework = developerUpdateFramework();
  SettingsReader settings = framework ? SettingsReader(&developerUpdateSettings) : SettingsReader{};
  new KivoNativePlugin(MethodChannel(messenger, channel::channelName(QStringLiteral("/desktop-updates")), Side::Host),
                       std::move(framework), std::move(settings), owner);
  new DeviceManagementPlugin(
      MethodChannel(messenger, channel::channelName(QStringLiteral("/device-management")), Side::Host), owner);
  new LaunchAtLoginPlugin(
      MethodChannel(messenger, channel::channelName(QStringLiteral("/launch-at-login")), Side::Host), XdgAutostart(),
      LaunchAtLoginPlugin::PlatformCheck{}, owner);
  new MediaPermissionsPlugin(
      MethodChannel(messenger, channel::channelName(QStringLiteral("/media-permissions")), Side::Host), owner);
  // No tunnel backend ships on this platform: "/vpn" keeps its device key
  // in the keychain but reports the VPN unavailable.
  new VpnPlugin(MethodChannel(messenger, channel::channelName(QStringLiteral("/vpn")), Side::Host), nullptr, nullptr,
                nullptr, owner);
}

KivoNativePlugin::KivoNativePlugin(MethodChannel channel, std::shared_ptr<UpdateFramework> framework,
                                   SettingsReader readSettings, QObject* parent)
    : QObject(parent),
      channel_(std::move(channel)),
      framework_(std::move(framework)),
      readSettings_(readSettings ? std::move(readSettings) : SettingsReader(&KivoNativePlugin::buildSettings)) {
  // The messenger may outlive the plug-in (and the reverse): the handler
  // checks that the plug-in is still there.
  channel_.setMethodCallHandler(
      [self = QPointer<KivoNativePlugin>(this)](const channel::MethodCall& call, const channel::Reply& reply) {
        if (self) {
          self->handle(call, reply);
        } else {
          reply.notImplemented();
        }
      });
}

KivoNativePlugin::~KivoNativePlugin() {
  // The controller calls back into this delegate: it goes first.
  controller_.reset();
}

QVariantMap KivoNativePlugin::buildSettings() {
  QVariantMap settings;
  const QString feed = QStringLiteral(KIVO_UPDATE_FEED_URL);
  const QString key = QStringLiteral(KIVO_UPDATE_PUBLIC_KEY);
  if (!feed.isEmpty()) settings.insert(QLatin1String(kFeedUrlKey), feed);
  if (!key.isEmpty()) settings.insert(QLatin1String(kPublicKeyKey), key);
  return settings;
}

bool KivoNativePlugin::validFeedUrl(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return false;
  const QString text = value.toString();
  // QUrl lower-cases the scheme, so "HTTPS://" would pass a parsed test.
  if (!text.startsWith(QLatin1String("https:"))) return false;
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool KivoNativePlugin::validPublicKey(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return false;
  const std::optional<QByteArray> key = base64::decodeStrict(value.toString().toLatin1());
  // Non-Latin-1 characters turn into '?', which the decoder refuses.
  return key && key->size() == 32;
}

void KivoNativePlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  if (m == QLatin1String("start")) {
    start();
  } else if (m == QLatin1String("check")) {
    check();
  } else if (m == QLatin1String("install")) {
    installOrReview();
  } else {
    reply.notImplemented();
    return;
  }
  reply.success(state_);
}

void KivoNativePlugin::publish(const QString& phase, const QString& error) {
  state_ = QVariantMap{{update_plugin_detail::kPhase, phase},
                       {QStringLiteral("version"), version_},
                       {QStringLiteral("error"), error}};
  update_plugin_detail::sendState(channel_, state_);
}

void KivoNativePlugin::start() {
  if (controller_) return;
  const QVariantMap settings = readSettings_();
  if (!validFeedUrl(settings.value(QLatin1String(kFeedUrlKey))) ||
      !validPublicKey(settings.value(QLatin1String(kPublicKeyKey)))) {
    publish(QStringLiteral("unavailable"));
    return;
  }
  if (framework_) controller_ = framework_->makeController(this);
  if (!controller_) controller_ = std::make_unique<update_plugin_detail::MissingFrameworkController>();
  // The controller is kept whatever the start gives: a failed start is not
  // retried in this process.
  QString error;
  Updater* updater = controller_->updater();
  if (updater && updater->start(&error)) {
    publish(QStringLiteral("idle"));
    updater->checkForUpdatesInBackground();
  } else {
    qWarning().noquote() << "Desktop update: the updater could not be started:"
                         << (updater ? error : QStringLiteral("no updater"));
    publish(QStringLiteral("error"), QLatin1String(kStartFailedText));
  }
}

void KivoNativePlugin::check() {
  if (!controller_) return;
  Updater* updater = controller_->updater();
  if (!updater || updater->sessionInProgress()) return;
  publish(QStringLiteral("checking"));
  updater->checkForUpdatesInBackground();
}

void KivoNativePlugin::installOrReview() {
  if (install_ && !preparing_) {
    prepareAndInstall(install_);
    return;
  }
  if (state_.value(update_plugin_detail::kPhase) == QLatin1String("available") && controller_)
    controller_->checkForUpdates();
}

void KivoNativePlugin::prepareAndInstall(std::function<void()> action) {
  if (preparing_) return;
  preparing_ = true;
  publish(QStringLiteral("restarting"));
  askToPrepare(this, channel_, std::move(action));
}

QCoro::Task<> KivoNativePlugin::askToPrepare(QPointer<KivoNativePlugin> plugin, MethodChannel channel,
                                             std::function<void()> action) {
  QVariant answer;
  bool failed = false;
  try {
    answer = co_await channel.invokeMethod(QStringLiteral("prepareForRestart"));
  } catch (const std::exception& e) {
    qWarning().noquote() << "Desktop update: preparing for the restart failed:" << e.what();
    failed = true;
  }
  // The plug-in is held weakly, the action strongly: an answer after the
  // plug-in has gone is dropped.
  if (plugin) plugin->prepared(answer, failed, action);
}

void KivoNativePlugin::prepared(const QVariant& answer, bool failed, const std::function<void()>& action) {
  preparing_ = false;
  if (!failed && answer.typeId() == QMetaType::Bool && answer.toBool()) {
    // The held action stays: a relaunch that does not happen can be tried
    // again.
    if (action) action();
    return;
  }
  const bool text = !failed && answer.typeId() == QMetaType::QString;
  publish(QStringLiteral("ready"), text ? answer.toString() : QLatin1String(kSaveFailedText));
}

// ---- Framework callbacks ------------------------------------------------------

void KivoNativePlugin::validUpdateFound(const UpdateItem& item) { version_ = item.displayVersion; }

void KivoNativePlugin::willDownloadUpdate() { publish(QStringLiteral("downloading")); }

void KivoNativePlugin::willExtractUpdate() { publish(QStringLiteral("verifying")); }

bool KivoNativePlugin::willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) {
  version_ = item.displayVersion;
  install_ = std::move(installNow);
  publish(QStringLiteral("ready"));
  return true;
}

bool KivoNativePlugin::shouldPostponeRelaunch(const UpdateItem&, std::function<void()> relaunch) {
  install_ = std::move(relaunch);
  if (!preparing_) prepareAndInstall(install_);
  return true;
}

void KivoNativePlugin::didAbortWithError(int code) {
  install_ = nullptr;
  preparing_ = false;
  if (code == kNoUpdateErrorCode) {
    publish(QStringLiteral("current"));
  } else if (code == kInstallationCanceledCode) {
    publish(QStringLiteral("idle"));
  } else {
    qWarning().noquote() << "Desktop update: the update failed with code" << code;
    publish(QStringLiteral("error"), QLatin1String(kUpdateFailedText));
  }
}

void KivoNativePlugin::didNotFindUpdate() { publish(QStringLiteral("current")); }

bool KivoNativePlugin::supportsGentleScheduledUpdateReminders() { return true; }

bool KivoNativePlugin::standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&, bool) {
  return false;
}

void KivoNativePlugin::standardUserDriverWillHandleShowingUpdate(bool handleShowing, const UpdateItem& item) {
  if (handleShowing) return;
  version_ = item.displayVersion;
  publish(install_ ? QStringLiteral("ready") : QStringLiteral("available"));
}

void KivoNativePlugin::standardUserDriverWillFinishUpdateSession() {
  if (!install_ && state_.value(update_plugin_detail::kPhase) == QLatin1String("available"))
    publish(QStringLiteral("idle"));
}

}  // namespace kivo::native
