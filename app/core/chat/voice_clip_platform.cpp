#include "core/chat/voice_clip_platform.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include "core/api/api_exception.h"
#include "core/app_info/app_library_folder.h"
#include "core/media_permissions/media_permissions.h"

Q_LOGGING_CATEGORY(lcKivoVoiceClip, "kivo.chat.voice")

namespace kivo::voice_clip_platform {

namespace {

// Read and written on the UI thread only.
struct VoiceClipEntryCache {
  QString folderForTests;
  QString resolvedFolder;
  Entry entry = nullptr;
};

VoiceClipEntryCache& voiceClipEntryCache() {
  static VoiceClipEntryCache cache;
  return cache;
}

struct VoiceClipEntryLoad {
  QString path;
  Entry entry = nullptr;
  QString error;
};

// On a worker thread: loading maps Qt Multimedia and its audio stacks.
VoiceClipEntryLoad loadVoiceClipEntry(const QString& overridden) {
  const app_library::LoadedLibrary library =
      app_library::loadLibrary(overridden, QString::fromLatin1(kLibraryFileName), {QByteArray(kEntrySymbol)});
  VoiceClipEntryLoad load;
  load.path = library.path;
  load.error = library.error;
  if (library.ok()) load.entry = reinterpret_cast<Entry>(library.entries.constFirst());
  return load;
}

QCoro::Task<Entry> voiceClipEntry() {
  const QString overridden = voiceClipEntryCache().folderForTests;
  if (voiceClipEntryCache().entry && voiceClipEntryCache().resolvedFolder == overridden)
    co_return voiceClipEntryCache().entry;
  QFuture<VoiceClipEntryLoad> loading = QtConcurrent::run(&loadVoiceClipEntry, overridden);
  const VoiceClipEntryLoad load = co_await loading;
  if (!load.entry) {
    qCWarning(lcKivoVoiceClip).noquote() << "The voice recorder library" << load.path << "cannot be used:" << load.error;
    throw KeyedStateError(QStringLiteral("chat.composerMedia.recordingFailed"));
  }
  voiceClipEntryCache().resolvedFolder = overridden;
  voiceClipEntryCache().entry = load.entry;
  co_return load.entry;
}

// Hands every call to the library's capture, made on the first question.
class PlatformVoiceRecorder final : public VoiceRecorder {
 public:
  explicit PlatformVoiceRecorder(channel::Messenger* messenger) : messenger_(messenger) {}

  QCoro::Task<bool> hasPermission() override {
    auto alive = alive_;
    if (!capture_) {
      const Entry entry = co_await voiceClipEntry();
      if (!*alive) co_return false;
      if (!capture_) capture_.reset(entry());
    }
    // No input device: nothing to ask the user about.
    auto inputs = capture_->hasPermission();
    const bool hasInput = co_await std::move(inputs);
    if (!*alive || !hasInput) co_return false;
    // Without the host's messenger nobody could be asked; the system then
    // asks by itself when the capture starts.
    if (!messenger_ && MediaPermissions::currentPlatform() == MediaPermissions::Platform::macOS) co_return true;
    MediaPermissions permissions(messenger_);
    auto asking = permissions.ensureMicrophone();
    const bool allowed = co_await std::move(asking);
    co_return *alive && allowed;
  }

  QCoro::Task<> start(QString path, VoiceRecordingSettings settings) override {
    if (!capture_) throw KeyedStateError(QStringLiteral("chat.composerMedia.micRequired"));
    co_await capture_->start(std::move(path), settings);
  }

  QCoro::Task<std::optional<QString>> stop() override {
    if (!capture_) co_return std::nullopt;
    auto stopping = capture_->stop();
    std::optional<QString> path = co_await std::move(stopping);
    co_return path;
  }

  void cancel() override {
    if (capture_) capture_->cancel();
  }

  ~PlatformVoiceRecorder() override {
    *alive_ = false;
    if (capture_) capture_->cancel();
  }

 private:
  channel::Messenger* messenger_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<VoiceRecorder> capture_;
};

}  // namespace

std::unique_ptr<VoiceRecorder> makeRecorder(channel::Messenger* messenger) {
  return std::make_unique<PlatformVoiceRecorder>(messenger);
}

void setLibraryFolderForTests(const QString& folder) { voiceClipEntryCache().folderForTests = folder; }

}  // namespace kivo::voice_clip_platform
