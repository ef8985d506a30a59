#pragma once
// Whether the camera of a running call or meeting is on: only while the user
// wants it AND the application is in the foreground. The owner (a call or
// meeting-room controller) hands in the callback that switches the camera;
// this object applies the combined state one application at a time and
// always ends on the newest state, however often it changes meanwhile.
#include "app_export.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace kivo {

class SharedCompletion;

class KIVO_APP_EXPORT CallCameraLifecycle : public QObject {
  Q_OBJECT
 public:
  using Apply = std::function<QCoro::Task<>(bool on)>;

  explicit CallCameraLifecycle(Apply apply, QObject* parent = nullptr);
  ~CallCameraLifecycle() override;

  bool wanted() const { return wanted_; }
  bool foreground() const { return foreground_; }
  bool running() const { return static_cast<bool>(running_); }

  // The user switched the camera.
  QCoro::Task<> setWanted(bool wanted);
  // The application lifecycle changed; only "resumed" is the foreground.
  QCoro::Task<> lifecycle(const QString& state);
  // Applies the current state; completes once the newest state is applied
  // (callers during a run share it). A failing apply ends the run with that
  // failure and the next `sync` starts afresh.
  QCoro::Task<> sync();
  // The call's media stopped: forget the wish; nothing is applied now, the
  // next `sync` applies off.
  void reset();

 private:
  QCoro::Task<> loop(std::shared_ptr<SharedCompletion> done);

  Apply apply_;
  bool wanted_ = false;
  bool foreground_ = true;
  bool dirty_ = false;
  std::shared_ptr<SharedCompletion> running_;
};

}  // namespace kivo
