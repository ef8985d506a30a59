#pragma once
// The app logic's side of native software updates: mirrors the state that
// the desktop-update plug-in publishes on "/desktop-updates", asks it to
// check or to install, and answers its request to prepare for a restart
// (the root view's prepare action: saving the work, refusing while it
// cannot be saved).
//
// DesktopHost makes the one instance of the process; the root view sets
// `prepareForRestart`, calls start(), and on its way out clears the action
// and calls dispose(). After dispose() nothing changes or notifies, and
// the plug-in's calls are answered false.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace kivo {

namespace channel {
class Messenger;
class Reply;
}  // namespace channel

class SharedCompletion;

// In the plug-in's order; each name is the phase text on the channel.
enum class DesktopUpdatePhase { Unavailable, Idle, Checking, Current, Downloading, Verifying, Available, Ready, Restarting, Error };

class KIVO_APP_EXPORT DesktopUpdates : public QObject {
  Q_OBJECT
 public:
  // `messenger` may be null (no native side: always unavailable).
  explicit DesktopUpdates(channel::Messenger* messenger, QObject* parent = nullptr);
  ~DesktopUpdates() override;

  static QString phaseName(DesktopUpdatePhase phase);
  // The phase whose name is exactly `name`; unavailable for any other text.
  static DesktopUpdatePhase phaseNamed(const QString& name);
  // The plug-in's own failure texts become translation keys; any other
  // text is kept as it came.
  static QString errorFromNative(const QString& text);

  DesktopUpdatePhase phase() const { return phase_; }
  const QString& version() const { return version_; }
  // A translation key, a keyed text or a raw text; empty without failure.
  const QString& error() const { return error_; }
  bool installing() const { return installing_; }
  bool disposed() const { return disposed_; }
  // Installing, or checking, downloading, verifying or restarting.
  bool busy() const;

  // Run when the plug-in asks to prepare for a restart; a KeyedStateError
  // is answered with its key (the reason shown in the banner), any other
  // failure with "desktopUpdates.saveFailed". Set by the root view.
  std::function<QCoro::Task<>()> prepareForRestart;

  // Installs the channel handler and asks the plug-in to start, once;
  // every call completes with that one start. Never fails.
  QCoro::Task<> start();
  // Asks for a check unless unavailable, busy, ready or available.
  QCoro::Task<> check();
  // Installs a ready update or opens the review of an available one,
  // unless busy or in another phase.
  QCoro::Task<> restart();
  void dispose();

 Q_SIGNALS:
  // After every state received (changed or not), every local failure and
  // every change of installing; never after dispose().
  void changed();

 private:
  QCoro::Task<> run();
  QCoro::Task<> invoke(QString method);
  void receive(const QVariant& value);
  void handle(const QString& method, const QVariant& arguments, const channel::Reply& reply);
  static QCoro::Task<> answerPrepare(QPointer<DesktopUpdates> self, channel::Reply reply);
  void notify();

  QPointer<channel::Messenger> messenger_;
  DesktopUpdatePhase phase_ = DesktopUpdatePhase::Unavailable;
  QString version_;
  QString error_;
  bool installing_ = false;
  bool disposed_ = false;
  bool handlerInstalled_ = false;
  std::shared_ptr<SharedCompletion> started_;
};

}  // namespace kivo
