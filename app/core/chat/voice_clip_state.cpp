#include "core/chat/voice_clip_state.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <exception>
#include <kivo/clock.h>
#include <optional>

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/async/detached_task.h"
#include "core/transfers/file_sources_io.h"

namespace kivo {

VoiceRecorderState::VoiceRecorderState(std::unique_ptr<VoiceRecorder> recorder, bool dictate, Clock* clock,
                                       QString folder, QObject* parent)
    : QObject(parent),
      recorder_(std::move(recorder)),
      dictate_(dictate),
      clock_(clock ? clock : Clock::instance()),
      folder_(std::move(folder)) {}

VoiceRecorderState::~VoiceRecorderState() { close(); }

QCoro::Task<> VoiceRecorderState::start() {
  if (closed_ || !path_.isEmpty() || !recorder_) co_return;
  const QPointer<VoiceRecorderState> self(this);
  VoiceRecorder* recorder = recorder_.get();
  const QString name = voice_clip::recordingFileName();
  path_ = folder_.isEmpty() ? file_sources_io::recordingPath(name) : QDir(folder_).filePath(name);
  try {
    auto asking = recorder->hasPermission();
    const bool allowed = co_await std::move(asking);
    if (!self || self->closed_) co_return;
    if (!allowed) {
      self->error_ = QStringLiteral("chat.composerMedia.micRequired");
      Q_EMIT self->changed();
      co_return;
    }
    auto starting = recorder->start(self->path_, VoiceRecordingSettings{});
    co_await std::move(starting);
    if (!self) co_return;
    // Closed while the capture started: nothing of it is kept.
    if (self->closed_) {
      recorder->cancel();
      co_return;
    }
    self->recording_ = true;
    self->timer_ = self->clock_->createTimer(self);
    self->timer_->setSingleShot(false);
    connect(self->timer_, &Timer::timeout, self, &VoiceRecorderState::tick);
    self->timer_->start(std::chrono::seconds(1));
    Q_EMIT self->changed();
  } catch (const std::exception& e) {
    if (!self || self->closed_) co_return;
    self->error_ = api::errorText(e);
    Q_EMIT self->changed();
  }
}

void VoiceRecorderState::tick() {
  if (closed_ || !recording_ || finishing_) return;
  ++seconds_;
  Q_EMIT changed();
  if (seconds_ >= voice_clip::kMaxSeconds) async::runDetached(finish());
}

QCoro::Task<> VoiceRecorderState::finish() {
  if (!recording_ || finishing_ || closed_) co_return;
  const QPointer<VoiceRecorderState> self(this);
  VoiceRecorder* recorder = recorder_.get();
  stopTimer();
  finishing_ = true;
  Q_EMIT changed();
  try {
    auto stopping = recorder->stop();
    const std::optional<QString> path = co_await std::move(stopping);
    if (!self) co_return;
    self->recording_ = false;
    if (!path || path->isEmpty()) throw KeyedStateError(QStringLiteral("chat.composerMedia.recordingFailed"));
    if (self->closed_) {
      // Nobody takes the clip any more: it would stay in the temporary
      // folder for good.
      QFile::remove(*path);
      co_return;
    }
    RecordedClip clip{NamedFile(PickedFile(*path, QString::fromLatin1(voice_clip::kMimeType)), voice_clip::displayName()),
                      qint64(self->seconds_) * 1000, self->dictate_};
    Q_EMIT self->finished(clip);
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->recording_ = false;
    self->finishing_ = false;
    self->error_ = api::errorText(e);
    Q_EMIT self->changed();
  }
}

void VoiceRecorderState::close() {
  if (closed_) return;
  closed_ = true;
  stopTimer();
  // A stop already asked for ends on its own (and its file is removed then).
  if (recording_ && !finishing_ && recorder_) recorder_->cancel();
  recording_ = false;
}

void VoiceRecorderState::stopTimer() {
  if (!timer_) return;
  timer_->stop();
  timer_->deleteLater();
  timer_ = nullptr;
}

}  // namespace kivo
