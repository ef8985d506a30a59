#pragma once
// A stand-in for the platform's audio capture (no test machine has a
// microphone): it answers the microphone question as told, "records" by
// copying a short M4A clip made once per run with ffmpeg to the path it is
// given, and logs what it was asked. A start can be held until the test
// lets it go.
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/chat/voice_clip.h"

namespace kivo::test {

// A one-second 440 Hz tone as AAC in MPEG-4, made once per run; empty when
// ffmpeg failed (the reason in `voiceClipFailure`).
inline QString& voiceClipFailure() {
  static QString failure;
  return failure;
}

inline QByteArray voiceClipBytes() {
  static const QByteArray bytes = [] {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.m4a"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100"),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
      voiceClipFailure() = QString::fromUtf8(ffmpeg.readAllStandardError());
      return QByteArray();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  return bytes;
}

struct FakeVoiceLog {
  bool allowed = true;
  // A start that fails with this message (none: it succeeds).
  std::optional<QString> startFailure;
  // Hold the start until `releaseStart`.
  bool holdStart = false;
  // Stop gives no file.
  bool stopWithoutFile = false;

  int permissionAsks = 0;
  int starts = 0;
  int stops = 0;
  int cancels = 0;
  bool released = false;
  QString path;
  VoiceRecordingSettings settings;
  std::optional<QPromise<void>> pendingStart;

  void releaseStart() {
    if (pendingStart) {
      pendingStart->finish();
      pendingStart.reset();
    }
  }
};

class FakeVoiceRecorder final : public VoiceRecorder {
 public:
  explicit FakeVoiceRecorder(std::shared_ptr<FakeVoiceLog> log) : log_(std::move(log)) {}
  ~FakeVoiceRecorder() override { log_->released = true; }

  QCoro::Task<bool> hasPermission() override {
    ++log_->permissionAsks;
    co_return log_->allowed;
  }

  QCoro::Task<> start(QString path, VoiceRecordingSettings settings) override {
    const std::shared_ptr<FakeVoiceLog> log = log_;
    ++log->starts;
    log->path = path;
    log->settings = settings;
    if (log->holdStart) {
      log->pendingStart.emplace();
      log->pendingStart->start();
      QFuture<void> held = log->pendingStart->future();
      co_await held;
    }
    if (log->startFailure) throw std::runtime_error(log->startFailure->toStdString());
  }

  QCoro::Task<std::optional<QString>> stop() override {
    const std::shared_ptr<FakeVoiceLog> log = log_;
    ++log->stops;
    if (log->stopWithoutFile) co_return std::nullopt;
    QFile file(log->path);
    if (!file.open(QIODevice::WriteOnly) || file.write(voiceClipBytes()) <= 0) co_return std::nullopt;
    co_return QString(log->path);
  }

  void cancel() override {
    ++log_->cancels;
    QFile::remove(log_->path);
  }

 private:
  std::shared_ptr<FakeVoiceLog> log_;
};

inline VoiceRecorderFactory fakeVoiceRecorders(const std::shared_ptr<FakeVoiceLog>& log) {
  return [log] { return std::make_unique<FakeVoiceRecorder>(log); };
}

}  // namespace kivo::test
