#pragma once
// The platform's voice recorder: Qt Multimedia capture in the library
// kivo_voice_clip next to libApp, which App never links (Qt Multimedia
// brings the audio and codec stacks into a process, which only a recording
// needs). The first `hasPermission` loads the library on a worker thread and
// makes its capture; a machine without an audio input, or a microphone the
// platform does not allow (`MediaPermissions`), answers false.
#include "app_export.h"

#include <QString>
#include <memory>

#include "core/chat/voice_clip.h"

namespace kivo::channel {
class Messenger;
}

namespace kivo::voice_clip_platform {

inline constexpr char kLibraryFileName[] = "libkivo_voice_clip.so";
inline constexpr char kEntrySymbol[] = "kivo_voice_clip_create";
// The library's entry: a new capture, owned by the caller.
using Entry = VoiceRecorder* (*)();

// The platform recorder; `messenger` carries the microphone question where
// the platform asks one (none: the desktop platforms that do not ask).
KIVO_APP_EXPORT std::unique_ptr<VoiceRecorder> makeRecorder(channel::Messenger* messenger = nullptr);

// Tests only: looks in `folder` instead of libApp's (empty: libApp's again).
KIVO_APP_EXPORT void setLibraryFolderForTests(const QString& folder);

}  // namespace kivo::voice_clip_platform
