#include "core/playback/ring_playback.h"

#include "core/app_info/app_library_folder.h"
#include "core/playback/mpv_ring_abi.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcKivoRing, "kivo.calls.ring")

namespace kivo::playback {

namespace ring_playback_detail {

namespace {

struct MpvEntries {
  KivoMpvRingStart start = nullptr;
  KivoMpvRingProbeFn probe = nullptr;
  KivoMpvRingStop stop = nullptr;
};

// Read and written on the worker thread, except the test folder (under the lock).
struct Loader {
  QMutex lock;
  QString folderForTests;
  QString resolvedFolder;
  bool resolved = false;
  MpvEntries entries;
  QString error;
  QSet<QString> logged;  // reasons already logged once
};

Loader& loader() {
  static Loader instance;
  return instance;
}

// One thread, so starts and stops run in the order they were asked.
QThreadPool& worker() {
  static QThreadPool pool;
  static const bool configured = [] {
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(30000);
    return true;
  }();
  Q_UNUSED(configured);
  return pool;
}

// On the worker: the entries of kivo_mpv, loaded once per folder.
MpvEntries entries(QString* error) {
  Loader& state = loader();
  QMutexLocker locked(&state.lock);
  const QString overridden = state.folderForTests;
  if (state.resolved && state.resolvedFolder == overridden) {
    *error = state.error;
    return state.entries;
  }
  state.resolved = true;
  state.resolvedFolder = overridden;
  state.entries = {};
  state.error.clear();
  const app_library::LoadedLibrary library =
      app_library::loadLibrary(overridden, QString::fromLatin1(mpv_abi::kLibraryFileName),
                               {QByteArray(mpv_abi::kStartSymbol), QByteArray(mpv_abi::kProbeSymbol),
                                QByteArray(mpv_abi::kStopSymbol)});
  if (library.ok()) {
    state.entries.start = reinterpret_cast<KivoMpvRingStart>(library.entries.at(0));
    state.entries.probe = reinterpret_cast<KivoMpvRingProbeFn>(library.entries.at(1));
    state.entries.stop = reinterpret_cast<KivoMpvRingStop>(library.entries.at(2));
  } else {
    state.error = library.path.isEmpty() ? library.error : QStringLiteral("%1: %2").arg(library.path, library.error);
  }
  *error = state.error;
  return state.entries;
}

void logOnce(const QString& reason) {
  Loader& state = loader();
  QMutexLocker locked(&state.lock);
  if (state.logged.contains(reason)) return;
  state.logged.insert(reason);
  qCWarning(lcKivoRing).noquote() << "The ring cannot be played:" << reason;
}

}  // namespace

void waitForWorker() { worker().waitForDone(); }

void setLibraryFolderForTests(const QString& folder) {
  Loader& state = loader();
  QMutexLocker locked(&state.lock);
  state.folderForTests = folder;
}

}  // namespace ring_playback_detail

using namespace ring_playback_detail;

// Shared between the player (UI thread) and the worker.
struct MpvRingPlayer::State {
  QMutex lock;
  bool disposed = false;
  void* ring = nullptr;
  KivoMpvRingProbeFn probe = nullptr;
  KivoMpvRingStop stop = nullptr;
  QString error;
};

MpvRingPlayer::MpvRingPlayer(QString audioOutput)
    : state_(std::make_shared<State>()), audioOutput_(std::move(audioOutput)) {}

MpvRingPlayer::~MpvRingPlayer() { dispose(); }

void MpvRingPlayer::setLoop(bool loop) { loop_ = loop; }

void MpvRingPlayer::open(const QString& source) {
  if (opened_) return;
  opened_ = true;
  {
    QMutexLocker locked(&state_->lock);
    if (state_->disposed) return;
  }
  const std::shared_ptr<State> state = state_;
  const QByteArray uri = source.toUtf8();
  const QByteArray audioOutput = audioOutput_.toUtf8();
  const bool loop = loop_;
  worker().start([state, uri, audioOutput, loop] {
    {
      QMutexLocker locked(&state->lock);
      if (state->disposed) return;
    }
    QString error;
    const MpvEntries mpv = entries(&error);
    void* ring = nullptr;
    if (mpv.start) {
      KivoMpvRingOptions options{uri.constData(), loop ? 1 : 0, audioOutput.constData()};
      char reason[256] = {};
      ring = mpv.start(&options, reason, sizeof reason);
      if (!ring) error = QString::fromUtf8(reason);
    }
    if (!ring) {
      logOnce(error);
      QMutexLocker locked(&state->lock);
      state->error = error;
      return;
    }
    QMutexLocker locked(&state->lock);
    if (state->disposed) {
      // Disposed while libmpv started: stop it at once.
      locked.unlock();
      mpv.stop(ring);
      return;
    }
    state->ring = ring;
    state->probe = mpv.probe;
    state->stop = mpv.stop;
  });
}

void MpvRingPlayer::dispose() {
  QMutexLocker locked(&state_->lock);
  if (state_->disposed) return;
  state_->disposed = true;
  void* ring = std::exchange(state_->ring, nullptr);
  const KivoMpvRingStop stop = state_->stop;
  locked.unlock();
  // Stopping waits for libmpv's threads: never on the UI thread.
  if (ring && stop) worker().start([ring, stop] { stop(ring); });
}

RingProbe MpvRingPlayer::probe() const {
  RingProbe result;
  QMutexLocker locked(&state_->lock);
  result.error = state_->error;
  if (!state_->ring || !state_->probe) return result;
  KivoMpvRingProbe probe{};
  state_->probe(state_->ring, &probe);
  result.started = true;
  result.fileLoaded = probe.fileLoaded != 0;
  result.sampleRate = probe.sampleRate;
  result.loopPlaylist = QString::fromUtf8(probe.loopPlaylist);
  result.audioOutput = QString::fromUtf8(probe.audioOutput);
  result.ended = probe.ended != 0;
  return result;
}

RingPlayerFactory mpvRingPlayerFactory(QString audioOutput) {
  return [audioOutput]() -> std::unique_ptr<RingPlayer> { return std::make_unique<MpvRingPlayer>(audioOutput); };
}

}  // namespace kivo::playback
