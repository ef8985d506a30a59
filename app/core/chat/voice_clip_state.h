#pragma once
// The voice recorder dialog without widgets. `start` (when the dialog
// opens) asks for the microphone, starts the recording into the temporary
// folder and counts whole seconds on the clock; `finish` (the finish action,
// or the 300th second) stops it and hands the clip out through `finished`.
// Starting → recording → finishing → finished; cancel (or the end of the
// state) from anywhere; on a failure the error is set and only cancel
// remains. The dialog is `features/chat/voice_recorder.h`.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>

#include "core/chat/voice_clip.h"

namespace kivo {

class Clock;
class Timer;

class KIVO_APP_EXPORT VoiceRecorderState : public QObject {
  Q_OBJECT
 public:
  // Owns `recorder` (released with the state). `folder` is where the file
  // goes (default: the system temporary folder).
  VoiceRecorderState(std::unique_ptr<VoiceRecorder> recorder, bool dictate, Clock* clock, QString folder = {},
                     QObject* parent = nullptr);
  ~VoiceRecorderState() override;

  bool dictate() const { return dictate_; }
  int seconds() const { return seconds_; }
  bool recording() const { return recording_; }
  bool finishing() const { return finishing_; }
  // A message key (or message); empty when none.
  const QString& error() const { return error_; }
  // The finish action is offered.
  bool canFinish() const { return recording_ && !finishing_; }
  // Cancel is offered.
  bool canCancel() const { return !finishing_; }
  // The path being recorded to; empty before the start.
  const QString& path() const { return path_; }
  VoiceRecorder* recorder() const { return recorder_.get(); }

  QCoro::Task<> start();
  QCoro::Task<> finish();
  // The dialog closed without a clip: the timer stops and a recording still
  // running is discarded. Later steps of a start or finish change nothing.
  void close();
  bool closed() const { return closed_; }

 Q_SIGNALS:
  void changed();
  // The clip, once; the dialog closes with it.
  void finished(const RecordedClip& clip);

 private:
  void tick();
  void stopTimer();

  std::unique_ptr<VoiceRecorder> recorder_;
  bool dictate_;
  Clock* clock_;
  QString folder_;
  QPointer<Timer> timer_;
  QString path_;
  int seconds_ = 0;
  bool recording_ = false;
  bool finishing_ = false;
  bool closed_ = false;
  QString error_;
};

}  // namespace kivo
