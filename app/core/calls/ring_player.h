#pragma once
// What the call side of the hub needs of the app's media playback: one
// looping audio player for the ring. Made per ring; disposing it stops it.
#include "app_export.h"

#include <QString>
#include <functional>
#include <memory>

namespace kivo {

class KIVO_APP_EXPORT RingPlayer {
 public:
  virtual ~RingPlayer();
  // Loops the playlist forever; given before `open`.
  virtual void setLoop(bool loop) = 0;
  // Opens the sound ("asset://assets/incoming_call.wav", generated at build time), which starts playing.
  virtual void open(const QString& source) = 0;
  // Stops playing and lets go of the audio device.
  virtual void dispose() = 0;
};

using RingPlayerFactory = std::function<std::unique_ptr<RingPlayer>()>;

}  // namespace kivo
