#include "ui/media/media_player.h"

#include "core/api/api_exception.h"
#include "core/app_info/app_library_folder.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

Q_LOGGING_CATEGORY(lcKivoMediaPlayer, "kivo.ui.media_player")

namespace kivo::ui {

namespace media_player_detail {

namespace {

// Read and written on the UI thread only: the folder tests point at, and the
// entry resolved last with the folder it came from ("" meaning libApp's).
struct PlayerEntryCache {
  QString folderForTests;
  QString resolvedFolder;
  CreateEntry entry = nullptr;
};

PlayerEntryCache& playerEntryCache() {
  static PlayerEntryCache cache;
  return cache;
}

struct PlayerEntryLoad {
  QString path;
  CreateEntry entry = nullptr;
  QString error;
};

// On a worker thread: mapping libmpv and FFmpeg from disk is no work for the
// UI thread.
PlayerEntryLoad loadPlayerEntry(const QString& overridden) {
  const app_library::LoadedLibrary library = app_library::loadLibrary(
      overridden, QString::fromLatin1(kLibraryFileName), {QByteArray(kCreateEntrySymbol)});
  PlayerEntryLoad load;
  load.path = library.path;
  load.error = library.error;
  if (library.ok()) load.entry = reinterpret_cast<CreateEntry>(library.entries.constFirst());
  return load;
}

QCoro::Task<CreateEntry> playerEntry() {
  const QString overridden = playerEntryCache().folderForTests;
  if (playerEntryCache().entry && playerEntryCache().resolvedFolder == overridden) co_return playerEntryCache().entry;
  QFuture<PlayerEntryLoad> loading = QtConcurrent::run(&loadPlayerEntry, overridden);
  const PlayerEntryLoad load = co_await loading;
  if (!load.entry) {
    qCWarning(lcKivoMediaPlayer).noquote() << "The media player library" << load.path << "cannot be used:" << load.error;
    throw KeyedStateError(QStringLiteral("media.playFailed"));
  }
  playerEntryCache().resolvedFolder = overridden;
  playerEntryCache().entry = load.entry;
  co_return load.entry;
}

}  // namespace

void setLibraryFolderForTests(const QString& folder) { playerEntryCache().folderForTests = folder; }

}  // namespace media_player_detail

QCoro::Task<std::unique_ptr<MediaPlayer>> createMediaPlayer(MediaPlayerOptions options) {
  const media_player_detail::CreateEntry entry = co_await media_player_detail::playerEntry();
  QString error;
  std::unique_ptr<MediaPlayer> player(entry(&options, &error));
  if (!player) {
    qCWarning(lcKivoMediaPlayer).noquote() << "The media player cannot start:" << error;
    throw KeyedStateError(QStringLiteral("media.playFailed"));
  }
  co_return player;
}

}  // namespace kivo::ui
