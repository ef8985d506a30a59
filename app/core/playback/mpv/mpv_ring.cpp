// The ring player on libmpv: audio only, no window, no configuration files
// or scripts of the user, and sounds named "asset://assets/<name>" read from
// the application's resources (":/assets/<name>") through a stream callback,
// so no copy of the sound is ever written to disk.
#include "core/playback/mpv_ring_abi.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char kAssetScheme[] = "asset";

// Only plain names under "assets/": the resource tree holds other data too,
// and a sound name is never a path.
QString assetResource(const char* uri) {
  static const QRegularExpression pattern(QStringLiteral("^asset://assets/([A-Za-z0-9_-]+\\.[A-Za-z0-9]+)$"));
  const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(uri));
  if (!match.hasMatch()) return {};
  return QStringLiteral(":/assets/") + match.captured(1);
}

int64_t readAsset(void* cookie, char* buffer, uint64_t size) {
  auto* file = static_cast<QFile*>(cookie);
  const qint64 read = file->read(buffer, static_cast<qint64>(size));
  return read < 0 ? -1 : read;
}

int64_t seekAsset(void* cookie, int64_t offset) {
  auto* file = static_cast<QFile*>(cookie);
  return file->seek(offset) ? offset : static_cast<int64_t>(MPV_ERROR_GENERIC);
}

int64_t sizeAsset(void* cookie) { return static_cast<QFile*>(cookie)->size(); }

void closeAsset(void* cookie) { delete static_cast<QFile*>(cookie); }

int openAsset(void*, char* uri, mpv_stream_cb_info* info) {
  const QString resource = assetResource(uri);
  if (resource.isEmpty()) return MPV_ERROR_LOADING_FAILED;
  auto file = std::make_unique<QFile>(resource);
  if (!file->open(QIODevice::ReadOnly)) return MPV_ERROR_LOADING_FAILED;
  info->cookie = file.release();
  info->read_fn = readAsset;
  info->seek_fn = seekAsset;
  info->size_fn = sizeAsset;
  info->close_fn = closeAsset;
  return 0;
}

void fail(char* error, int size, const char* step, int code) {
  if (error && size > 0) std::snprintf(error, static_cast<std::size_t>(size), "%s: %s", step, mpv_error_string(code));
}

void copyText(char* target, std::size_t size, const char* text) {
  if (size == 0) return;
  std::snprintf(target, size, "%s", text ? text : "");
}

// A ring: libmpv's handle and what its events told so far.
struct Ring {
  mpv_handle* mpv = nullptr;
  bool ended = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT void* kivo_mpv_ring_start(const KivoMpvRingOptions* options, char* error, int errorSize) {
  if (!options || !options->uri) {
    copyText(error, errorSize > 0 ? static_cast<std::size_t>(errorSize) : 0, "no sound given");
    return nullptr;
  }
  mpv_handle* mpv = mpv_create();
  if (!mpv) {
    copyText(error, errorSize > 0 ? static_cast<std::size_t>(errorSize) : 0, "mpv_create failed");
    return nullptr;
  }
  const auto set = [mpv](const char* name, const char* value) { return mpv_set_option_string(mpv, name, value); };
  int code = 0;
  // Audio only, and nothing of the user's mpv set-up: no configuration,
  // scripts, key bindings, terminal output or window.
  for (const auto& [name, value] :
       {std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"terminal", "no"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"osc", "no"}, {"vo", "null"},
        {"video", "no"}, {"audio-display", "no"}, {"idle", "no"}, {"keep-open", "no"},
        {"audio-client-name", "Kivo"}}) {
    if ((code = set(name, value)) < 0) {
      fail(error, errorSize, name, code);
      mpv_terminate_destroy(mpv);
      return nullptr;
    }
  }
  if (options->loopPlaylist && (code = set("loop-playlist", "inf")) < 0) {
    fail(error, errorSize, "loop-playlist", code);
    mpv_terminate_destroy(mpv);
    return nullptr;
  }
  if (options->audioOutput && *options->audioOutput && (code = set("ao", options->audioOutput)) < 0) {
    fail(error, errorSize, "ao", code);
    mpv_terminate_destroy(mpv);
    return nullptr;
  }
  if ((code = mpv_initialize(mpv)) < 0 || (code = mpv_stream_cb_add_ro(mpv, kAssetScheme, nullptr, openAsset)) < 0) {
    fail(error, errorSize, "initialize", code);
    mpv_terminate_destroy(mpv);
    return nullptr;
  }
  const char* command[] = {"loadfile", options->uri, nullptr};
  if ((code = mpv_command(mpv, command)) < 0) {
    fail(error, errorSize, "loadfile", code);
    mpv_terminate_destroy(mpv);
    return nullptr;
  }
  return new Ring{mpv};
}

extern "C" Q_DECL_EXPORT void kivo_mpv_ring_probe(void* ring, KivoMpvRingProbe* probe) {
  if (!probe) return;
  *probe = KivoMpvRingProbe{};
  auto* state = static_cast<Ring*>(ring);
  if (!state) return;
  mpv_handle* mpv = state->mpv;
  int64_t rate = 0;
  if (mpv_get_property(mpv, "audio-params/samplerate", MPV_FORMAT_INT64, &rate) >= 0) probe->sampleRate = static_cast<int>(rate);
  probe->fileLoaded = probe->sampleRate > 0;
  if (char* loop = mpv_get_property_string(mpv, "loop-playlist")) {
    copyText(probe->loopPlaylist, sizeof probe->loopPlaylist, loop);
    mpv_free(loop);
  }
  if (char* ao = mpv_get_property_string(mpv, "current-ao")) {
    copyText(probe->audioOutput, sizeof probe->audioOutput, ao);
    mpv_free(ao);
  }
  // With "idle=no" the core shuts down once nothing is left to play.
  while (true) {
    const mpv_event* event = mpv_wait_event(mpv, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    if (event->event_id == MPV_EVENT_SHUTDOWN) state->ended = true;
    if (event->event_id == MPV_EVENT_END_FILE) {
      const auto* end = static_cast<const mpv_event_end_file*>(event->data);
      if (end && end->reason == MPV_END_FILE_REASON_ERROR) state->ended = true;
    }
  }
  probe->ended = state->ended ? 1 : 0;
}

extern "C" Q_DECL_EXPORT void kivo_mpv_ring_stop(void* ring) {
  auto* state = static_cast<Ring*>(ring);
  if (!state) return;
  mpv_terminate_destroy(state->mpv);
  delete state;
}
