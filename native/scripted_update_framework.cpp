#include "native/scripted_update_framework.h"

#include "native/kivo_native_plugin.h"

#include <kivo/clock.h>

#include <QCoreApplication>
#include <QObject>
#include <QtDebug>

namespace kivo::native {

namespace scripted_update_detail {

class Controller final : public UpdaterController, public Updater {
 public:
  explicit Controller(ScriptedUpdateFramework* framework) : framework_(framework) {}
  Updater* updater() override { return framework_->hasUpdater ? this : nullptr; }
  void checkForUpdates() override {
    ++framework_->userChecks;
    if (framework_->onUserCheck) framework_->onUserCheck(framework_->delegate);
  }
  bool start(QString* error) override {
    ++framework_->starts;
    if (framework_->startError.isEmpty()) return true;
    *error = framework_->startError;
    return false;
  }
  bool sessionInProgress() const override { return framework_->sessionInProgress; }
  void checkForUpdatesInBackground() override {
    ++framework_->backgroundChecks;
    if (framework_->onBackgroundCheck) framework_->onBackgroundCheck(framework_->delegate);
  }

 private:
  ScriptedUpdateFramework* framework_;
};

// The developer run's framework: plays its scenario once, a step every
// 1.5 s on the clock, after the first background check.
class DeveloperFramework final : public ScriptedUpdateFramework {
 public:
  explicit DeveloperFramework(const QString& scenario) {
    onBackgroundCheck = [this, scenario](UpdateFrameworkDelegate* d) {
      if (played_ || !d) return;
      played_ = true;
      sessionInProgress = true;
      const UpdateItem item{QStringLiteral("99.0")};
      QList<std::function<void()>> steps;
      steps.append([d, item] { d->validUpdateFound(item); });
      if (scenario == QLatin1String("ready")) {
        steps.append([d] { d->willDownloadUpdate(); });
        steps.append([d] { d->willExtractUpdate(); });
        steps.append([this, d, item] {
          sessionInProgress = false;
          d->willInstallUpdateOnQuit(item, [] {
            qInfo().noquote() << "Developer update: the work is saved; a real update would install and "
                                 "relaunch now. Quitting.";
            QCoreApplication::quit();
          });
        });
      } else {
        steps.append([this, d, item] {
          sessionInProgress = false;
          if (!d->standardUserDriverShouldHandleShowingScheduledUpdate(item, false))
            d->standardUserDriverWillHandleShowingUpdate(false, item);
        });
      }
      play(std::move(steps));
    };
    onUserCheck = [](UpdateFrameworkDelegate* d) {
      qInfo().noquote() << "Developer update: a real framework would show its review of the update now.";
      if (d) d->standardUserDriverWillFinishUpdateSession();
    };
  }

 private:
  void play(QList<std::function<void()>> steps) {
    Clock* clock = Clock::instance();
    for (qsizetype i = 0; i < steps.size(); ++i)
      clock->singleShot(std::chrono::milliseconds(1500 * (i + 1)), &anchor_, steps.at(i));
  }

  bool played_ = false;
  QObject anchor_;
};

}  // namespace scripted_update_detail

std::unique_ptr<UpdaterController> ScriptedUpdateFramework::makeController(UpdateFrameworkDelegate* d) {
  ++controllersMade;
  delegate = d;
  return std::make_unique<scripted_update_detail::Controller>(this);
}

std::shared_ptr<UpdateFramework> developerUpdateFramework() {
  const QString scenario = qEnvironmentVariable("KIVO_DEVELOPER_UPDATES");
  if (scenario != QLatin1String("ready") && scenario != QLatin1String("available")) return nullptr;
  qInfo().noquote() << "Developer update switch:" << scenario;
  return std::make_shared<scripted_update_detail::DeveloperFramework>(scenario);
}

QVariantMap developerUpdateSettings() {
  return {{QLatin1String(KivoNativePlugin::kFeedUrlKey), QStringLiteral("https://updates.kivo.invalid/appcast.xml")},
          // 32 bytes: the settings check wants an Ed25519 key's length.
          {QLatin1String(KivoNativePlugin::kPublicKeyKey),
           QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")}};
}

}  // namespace kivo::native
