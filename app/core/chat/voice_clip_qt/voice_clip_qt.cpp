// The voice recorder's capture on Qt Multimedia: the default audio input
// into a QMediaRecorder writing MPEG-4 audio with AAC. Loaded by App on
// first use (core/chat/voice_clip_platform.h) through its one entry.
#include <QAudioDevice>
#include <QAudioInput>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroSignal>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "core/chat/voice_clip.h"
#include "core/chat/voice_clip_platform.h"

#if defined(KIVO_VOICE_CLIP_LIBRARY)
#define KIVO_VOICE_CLIP_EXPORT Q_DECL_EXPORT
#else
#define KIVO_VOICE_CLIP_EXPORT Q_DECL_IMPORT
#endif

namespace kivo::voice_clip_qt {

namespace {

// How long the backend may take to start or to close the file.
constexpr std::chrono::milliseconds kStateChangeLimit{8000};

class QtVoiceCapture final : public VoiceRecorder {
 public:
  QCoro::Task<bool> hasPermission() override { co_return !QMediaDevices::audioInputs().isEmpty(); }

  QCoro::Task<> start(QString path, VoiceRecordingSettings settings) override {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) throw std::runtime_error("No audio input is available.");
    input_ = std::make_unique<QAudioInput>(device);
    recorder_ = std::make_unique<QMediaRecorder>();
    session_.setAudioInput(input_.get());
    session_.setRecorder(recorder_.get());
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_->setMediaFormat(format);
    recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder_->setAudioBitRate(settings.bitRate);
    recorder_->setAudioSampleRate(settings.sampleRate);
    recorder_->setAudioChannelCount(settings.channelCount);
    // Qt Multimedia has no switches for gain control, echo cancellation or
    // noise suppression; its capture applies none of them.
    path_ = path;
    recorder_->setOutputLocation(QUrl::fromLocalFile(path));
    const QPointer<QMediaRecorder> recorder(recorder_.get());
    recorder->record();
    while (recorder && recorder->error() == QMediaRecorder::NoError &&
           recorder->recorderState() != QMediaRecorder::RecordingState) {
      auto changed = qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, kStateChangeLimit);
      const auto state = co_await std::move(changed);
      if (!state) throw std::runtime_error("The recording did not start.");
    }
    if (!recorder) co_return;
    if (recorder->error() != QMediaRecorder::NoError) throw std::runtime_error(recorder->errorString().toStdString());
  }

  QCoro::Task<std::optional<QString>> stop() override {
    const QPointer<QMediaRecorder> recorder(recorder_.get());
    if (!recorder) co_return std::nullopt;
    const QString path = path_;
    recorder->stop();
    while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState) {
      auto changed = qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, kStateChangeLimit);
      const auto state = co_await std::move(changed);
      if (!state) break;
    }
    if (!recorder) co_return std::nullopt;
    const QString written = recorder->actualLocation().isLocalFile() ? recorder->actualLocation().toLocalFile() : path;
    const QFileInfo file(written);
    if (!file.exists() || file.size() == 0) co_return std::nullopt;
    co_return written;
  }

  void cancel() override {
    if (!recorder_) return;
    const QString path = recorder_->actualLocation().isLocalFile() ? recorder_->actualLocation().toLocalFile() : path_;
    // The backend may still close the file after stop: remove it again then.
    QObject::connect(recorder_.get(), &QMediaRecorder::recorderStateChanged, recorder_.get(),
                     [path](QMediaRecorder::RecorderState state) {
                       if (state == QMediaRecorder::StoppedState) QFile::remove(path);
                     });
    recorder_->stop();
    QFile::remove(path);
  }

  ~QtVoiceCapture() override {
    if (recorder_ && recorder_->recorderState() != QMediaRecorder::StoppedState) cancel();
  }

 private:
  QMediaCaptureSession session_;
  std::unique_ptr<QAudioInput> input_;
  std::unique_ptr<QMediaRecorder> recorder_;
  QString path_;
};

}  // namespace

}  // namespace kivo::voice_clip_qt

extern "C" KIVO_VOICE_CLIP_EXPORT kivo::VoiceRecorder* kivo_voice_clip_create() {
  return new kivo::voice_clip_qt::QtVoiceCapture();
}

static_assert(std::is_same_v<decltype(&kivo_voice_clip_create), kivo::voice_clip_platform::Entry>,
              "kivo_voice_clip_create must match the entry App resolves");
