#pragma once
// The base of a per-session model (the app hub's pins, the sidebar
// arrangement): a change notifier over a borrowed Session whose restore
// starts in the constructor and is kept as `ready()`. Every public write of
// the model awaits `ready()` first, so the restore can never overwrite a
// change the user already made. After `dispose()`, or once the session is
// closed, the model neither notifies nor starts work; work already waiting
// finishes without touching the listeners.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <memory>

namespace kivo {

class Session;
class SharedCompletion;

class KIVO_APP_EXPORT SessionModel : public QObject {
  Q_OBJECT
 public:
  ~SessionModel() override;

  // Completes when the restore has ended (it never fails).
  QCoro::Task<> ready() const;
  bool isReady() const;
  bool disposed() const { return m_disposed; }
  // Stops notifying and writing, and lets go of the listeners.
  void dispose();

 Q_SIGNALS:
  void changed();

 protected:
  // `session` is borrowed, never closed here.
  SessionModel(Session* session, QObject* parent);
  // Runs `restore` as the completion `ready()` awaits; a derived
  // constructor calls it once its state is set up.
  void startRestore(QCoro::Task<> restore);
  // Neither disposed nor without an open session.
  bool live() const;
  // `changed()`, while live.
  void notify();

  QPointer<Session> m_session;

 private:
  std::shared_ptr<SharedCompletion> m_ready;
  bool m_disposed = false;
};

}  // namespace kivo
