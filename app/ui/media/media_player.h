#pragma once
// Playing one audio or video file, from anywhere in App.
//
// The player (libmpv, and its OpenGL video output) lives in a library of
// its own, kivo_mpv_player, which App does not link: libmpv brings FFmpeg
// and the audio and video stacks into the process, which only a played file
// needs. `createMediaPlayer` loads the library on first use, off the UI
// thread, from the folder libApp itself was loaded from, and keeps its entry.
//
// A player lives on the UI thread; libmpv's wake-ups are posted to it, so
// every signal arrives there.
#include "app_export.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <memory>

class QWidget;

namespace kivo::ui {

struct MediaPlayerOptions {
  bool video = true;     // false: audio only, no video track is decoded
  // libmpv's "vo" and "ao": "null" in tests; empty for the defaults (the
  // OpenGL video output of `createVideoOutput`, the system's audio).
  QString videoOutput;
  QString audioOutput;
};

class KIVO_APP_EXPORT MediaPlayer : public QObject {
  Q_OBJECT
 public:
  using Headers = QList<QPair<QByteArray, QByteArray>>;
  using QObject::QObject;
  ~MediaPlayer() override = default;

  // Opens `url`, sending `headers` with every request for it, without
  // starting playback. The future ends with "" once the file is open, or
  // with the reason it could not be opened (also when the player goes away
  // first). Headers whose name or value could break the request (line
  // breaks, a colon in the name) are refused.
  virtual QFuture<QString> open(const QUrl& url, const Headers& headers) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void togglePlayPause() = 0;
  // Seeks to `ms`; the future ends with "" once done, or with the reason.
  virtual QFuture<QString> seek(qint64 ms) = 0;

  virtual qint64 positionMs() const = 0;
  virtual qint64 durationMs() const = 0;
  virtual bool isPlaying() const = 0;

  // The video output bound to this player: a view that renders its
  // pictures (OpenGL), fitted inside on black. One per player; the player
  // deletes it when it goes away.
  virtual QWidget* createVideoOutput(QWidget* parent) = 0;

 Q_SIGNALS:
  void playingChanged(bool playing);
  void positionChanged(qint64 ms);
  void durationChanged(qint64 ms);
  // The file failed while playing (or could not be opened): the reason.
  void errorOccurred(const QString& reason);
};

// A new player. Fails with KeyedStateError "media.playFailed" when the
// player library cannot be loaded or libmpv cannot start; the reason is
// logged.
KIVO_APP_EXPORT QCoro::Task<std::unique_ptr<MediaPlayer>> createMediaPlayer(MediaPlayerOptions options);

namespace media_player_detail {
// The entry point kivo_mpv_player exports (extern "C", unmangled): a new
// player, or null with the reason in `error`. Called on the UI thread.
using CreateEntry = MediaPlayer* (*)(const MediaPlayerOptions* options, QString* error);
inline constexpr char kCreateEntrySymbol[] = "kivo_mpv_player_create";
inline constexpr char kLibraryFileName[] = "libkivo_mpv_player.so";

// Tests only: loads the library from `folder` instead of libApp's own (an
// empty text restores libApp's folder).
KIVO_APP_EXPORT void setLibraryFolderForTests(const QString& folder);
}  // namespace media_player_detail

}  // namespace kivo::ui
