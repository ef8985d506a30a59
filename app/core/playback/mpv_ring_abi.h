#pragma once
// The plain C entry points of kivo_mpv, the ring player's library: App
// resolves them by name (ring_playback.cpp) and never links libmpv. Every
// call may block for a moment (libmpv starts and stops its threads), so App
// makes them on a worker thread, never on the UI thread.

extern "C" {

struct KivoMpvRingOptions {
  const char* uri;          // "asset://assets/..." (read from App's resources) or a local file
  int loopPlaylist;         // non-zero: "loop-playlist=inf"
  const char* audioOutput;  // libmpv's "ao" ("null" in tests); null or "" for the default
};

// What a running ring reports (tests and diagnostics).
struct KivoMpvRingProbe {
  int fileLoaded;           // the sound was opened and its audio decoded
  int sampleRate;           // of the decoded audio; 0 before
  char loopPlaylist[16];    // libmpv's "loop-playlist" as text
  char audioOutput[32];     // libmpv's "current-ao"; "" while none is open
  int ended;                // playback ended (the sound failed to open or ran out)
};

// Starts playing; the ring handle, or null with a reason in `error`.
typedef void* (*KivoMpvRingStart)(const KivoMpvRingOptions* options, char* error, int errorSize);
// Fills `probe` from the ring's current state.
typedef void (*KivoMpvRingProbeFn)(void* ring, KivoMpvRingProbe* probe);
// Stops playing and frees the ring (waits for libmpv's threads to end).
typedef void (*KivoMpvRingStop)(void* ring);

}

namespace kivo::playback::mpv_abi {
inline constexpr char kStartSymbol[] = "kivo_mpv_ring_start";
inline constexpr char kProbeSymbol[] = "kivo_mpv_ring_probe";
inline constexpr char kStopSymbol[] = "kivo_mpv_ring_stop";
inline constexpr char kLibraryFileName[] = "libkivo_mpv.so";
}  // namespace kivo::playback::mpv_abi
