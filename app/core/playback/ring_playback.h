#pragma once
// The app's ring player: libmpv, audio only, looping the playlist, reading
// "asset://assets/<name>" from the application's resources.
//
// libmpv lives in a library of its own, kivo_mpv (core/playback/mpv), which
// App does not link: it is loaded on first use from libApp's folder. Loading
// it, starting libmpv and stopping it all happen on one worker thread in the
// order they were asked, so the UI thread never waits for the audio stack
// and a ring disposed before it started never plays. A failure (no library,
// no audio device, an unreadable sound) is logged and the ring stays silent;
// the call still shows.
#include "app_export.h"
#include "core/calls/ring_player.h"

#include <QString>
#include <memory>

namespace kivo::playback {

// What a ring reports, for tests and diagnostics.
struct KIVO_APP_EXPORT RingProbe {
  bool started = false;     // libmpv runs for this ring
  bool fileLoaded = false;  // the sound was opened and decoded
  int sampleRate = 0;
  QString loopPlaylist;     // libmpv's "loop-playlist"
  QString audioOutput;      // the audio output in use; "" while none is open
  bool ended = false;       // playback ended (the sound could not be played)
  QString error;            // why the ring did not start; "" when it did or has not yet
};

class KIVO_APP_EXPORT MpvRingPlayer final : public RingPlayer {
 public:
  // `audioOutput` is libmpv's "ao" ("null" in tests); empty for the default.
  explicit MpvRingPlayer(QString audioOutput = {});
  ~MpvRingPlayer() override;

  void setLoop(bool loop) override;
  // Starts playing on the worker thread; one sound per player.
  void open(const QString& source) override;
  // Stops playing; the worker lets go of libmpv.
  void dispose() override;

  // The ring's state as libmpv reports it now. Asks libmpv on the calling
  // thread (a short wait for its lock): for tests, not for views.
  RingProbe probe() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  QString audioOutput_;
  bool loop_ = false;
  bool opened_ = false;
};

// Makes MpvRingPlayers for CallDesk::Environment::ringPlayer.
KIVO_APP_EXPORT RingPlayerFactory mpvRingPlayerFactory(QString audioOutput = {});

namespace ring_playback_detail {
// Tests only: waits until every start and stop asked so far has run.
KIVO_APP_EXPORT void waitForWorker();
// Tests only: loads kivo_mpv from `folder` instead of libApp's own (an
// empty text restores libApp's folder).
KIVO_APP_EXPORT void setLibraryFolderForTests(const QString& folder);
}  // namespace ring_playback_detail

}  // namespace kivo::playback
