#pragma once
// Voice clips recorded in the composer (a voice note or a clip to
// transcribe): the clip the recorder hands back, the recording settings,
// and `VoiceRecorder`, the one seam between the recorder dialog and the
// platform's audio capture. The platform's recorder (Qt Multimedia) lives in
// a library of its own (voice_clip_platform.h); tests hand in a stand-in.
#include "app_export.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/named_file/named_file.h"

namespace kivo {

// What the recorder asks of the capture: MPEG-4 audio, AAC-LC at 96,000
// bit/s, 44,100 Hz, two channels, no gain control, echo cancellation or
// noise suppression.
struct KIVO_APP_EXPORT VoiceRecordingSettings {
  int bitRate = 96000;
  int sampleRate = 44100;
  int channelCount = 2;
  bool autoGainControl = false;
  bool echoCancellation = false;
  bool noiseSuppression = false;
};

struct KIVO_APP_EXPORT RecordedClip {
  NamedFile file;        // "audio/mp4", shown as the voice note's name + ".m4a"
  qint64 durationMs = 0;  // whole seconds counted by the recorder × 1000
  bool dictate = false;
};

// The platform's audio capture, one recording per object. Calls come from
// the UI thread; an object is released (deleted) by its owner at any time,
// and a recording still running then is discarded.
class KIVO_APP_EXPORT VoiceRecorder {
 public:
  virtual ~VoiceRecorder();
  // Whether the microphone may be used now (the platform may ask the user).
  // False as well when the machine has no audio input.
  virtual QCoro::Task<bool> hasPermission() = 0;
  // Starts recording to `path`; fails (any exception) when it cannot.
  virtual QCoro::Task<> start(QString path, VoiceRecordingSettings settings) = 0;
  // Stops and gives the path of the finished file; none when nothing usable
  // was written.
  virtual QCoro::Task<std::optional<QString>> stop() = 0;
  // Stops at once and deletes what was recorded.
  virtual void cancel() = 0;
};

using VoiceRecorderFactory = std::function<std::unique_ptr<VoiceRecorder>()>;

namespace voice_clip {

inline constexpr int kMaxSeconds = 300;
inline constexpr char kMimeType[] = "audio/mp4";

// "kivo-voice-" + a UUID version 4 + ".m4a".
KIVO_APP_EXPORT QString recordingFileName();
// The elapsed time as minutes, ":" and two-digit seconds (67 → "1:07").
KIVO_APP_EXPORT QString elapsedText(int seconds);
// The text of "chat.composerMedia.voiceNoteFile" followed by ".m4a".
KIVO_APP_EXPORT QString displayName();

}  // namespace voice_clip

}  // namespace kivo
