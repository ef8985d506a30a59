// A MediaPlayer on libmpv: one mpv handle per player, nothing of the user's
// mpv set-up (configuration, scripts, key bindings, terminal), the file
// opened paused, and libmpv's events drained on the UI thread whenever its
// wake-up callback posts there.
#include "ui/media/media_player.h"
#include "ui/media/mpv_player/mpv_video_output.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QWidget>

#include <mpv/client.h>

#include <map>
#include <optional>
#include <utility>

namespace kivo::ui::mpv_player {

namespace {

enum Observed : uint64_t { kPause = 1, kTimePos, kDuration, kEofReached };

// Whether this display can give a widget an OpenGL context at all (a
// platform without it, such as "offscreen", crashes flushing a GL widget).
bool openGlAvailable() {
  static const bool available = [] {
    QOpenGLContext probe;
    return probe.create();
  }();
  return available;
}

QFuture<QString> finished(const QString& value) {
  QPromise<QString> promise;
  promise.start();
  promise.addResult(value);
  promise.finish();
  return promise.future();
}

// A header that cannot smuggle another header or request line in.
bool safeHeader(const QByteArray& name, const QByteArray& value) {
  if (name.isEmpty()) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == ':') return false;
  }
  for (const char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

class MpvMediaPlayer final : public MediaPlayer {
 public:
  explicit MpvMediaPlayer(mpv_handle* mpv, bool video) : mpv_(mpv), video_(video) {
    mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(mpv_, &MpvMediaPlayer::onWakeup, this);
  }

  ~MpvMediaPlayer() override {
    // libmpv calls onWakeup under the lock this takes, so none runs after it.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    delete output_.data();  // frees the render context before the handle goes
    if (opening_) finish(*opening_, QStringLiteral("closed"));
    for (auto& [id, promise] : commands_) finish(promise, QStringLiteral("closed"));
    // Ending libmpv waits for its threads: never on the UI thread.
    mpv_handle* mpv = mpv_;
    QThreadPool::globalInstance()->start([mpv] { mpv_terminate_destroy(mpv); });
  }

  QFuture<QString> open(const QUrl& url, const Headers& headers) override {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("file")))
      return finished(QStringLiteral("unsupported address"));
    QList<QByteArray> fields;
    for (const auto& [name, value] : headers) {
      if (!safeHeader(name, value)) return finished(QStringLiteral("unsafe header"));
      fields.append(name + ": " + value);
    }
    // The headers go with this file only: every open replaces them.
    std::vector<mpv_node> items(static_cast<std::size_t>(fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
      items[static_cast<std::size_t>(i)].format = MPV_FORMAT_STRING;
      items[static_cast<std::size_t>(i)].u.string = fields[i].data();
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    int code = mpv_set_property(mpv_, "http-header-fields", MPV_FORMAT_NODE, &node);
    if (code < 0) return finished(QString::fromUtf8(mpv_error_string(code)));
    if (opening_) finish(*opening_, QStringLiteral("replaced"));
    opening_.emplace();
    opening_->start();
    QFuture<QString> future = opening_->future();
    loaded_ = false;
    const QByteArray address = url.isLocalFile() ? url.toLocalFile().toUtf8() : url.toEncoded();
    const char* command[] = {"loadfile", address.constData(), "replace", nullptr};
    if ((code = mpv_command(mpv_, command)) < 0) {
      finish(*opening_, QString::fromUtf8(mpv_error_string(code)));
      opening_.reset();
    }
    return future;
  }

  void play() override { setPaused(false); }
  void pause() override { setPaused(true); }
  void togglePlayPause() override { setPaused(!paused_); }

  QFuture<QString> seek(qint64 ms) override {
    const uint64_t id = nextCommand_++;
    QPromise<QString>& promise = commands_[id];
    promise.start();
    QFuture<QString> future = promise.future();
    const QByteArray seconds = QByteArray::number(static_cast<double>(ms) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    if (const int code = mpv_command_async(mpv_, id, command); code < 0) completeCommand(id, code);
    return future;
  }

  qint64 positionMs() const override { return position_; }
  qint64 durationMs() const override { return duration_; }
  bool isPlaying() const override { return loaded_ && !paused_; }

  QWidget* createVideoOutput(QWidget* parent) override {
    if (output_) return output_;
    if (!video_ || renderless_) {
      // libmpv draws nowhere (its "null" output, or audio): a black area.
      auto* area = new QWidget(parent);
      area->setAutoFillBackground(true);
      QPalette palette = area->palette();
      palette.setColor(QPalette::Window, Qt::black);
      area->setPalette(palette);
      output_ = area;
      return area;
    }
    QPointer<MpvMediaPlayer> self(this);
    output_ = new MpvVideoOutput(mpv_, [self] {
      // A file opened before the output could draw has its video switched
      // off; choose it again now that pictures can be shown.
      if (self && self->loaded_) mpv_set_property_string(self->mpv_, "vid", "auto");
    }, parent);
    return output_;
  }

  void setRenderless(bool renderless) { renderless_ = renderless; }

 private:
  static void finish(QPromise<QString>& promise, const QString& value) {
    promise.addResult(value);
    promise.finish();
  }

  void setPaused(bool paused) {
    int flag = paused ? 1 : 0;
    // A file that ran to its end starts again from the beginning.
    if (!paused && eofReached_) {
      const char* command[] = {"seek", "0", "absolute", nullptr};
      mpv_command_async(mpv_, 0, command);
    }
    mpv_set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
  }

  void completeCommand(uint64_t id, int code) {
    auto it = commands_.find(id);
    if (it == commands_.end()) return;
    finish(it->second, code < 0 ? QString::fromUtf8(mpv_error_string(code)) : QString());
    commands_.erase(it);
  }

  // On one of libmpv's threads.
  static void onWakeup(void* self) {
    auto* player = static_cast<MpvMediaPlayer*>(self);
    QMetaObject::invokeMethod(player, [player] { player->drain(); }, Qt::QueuedConnection);
  }

  void drain() {
    QPointer<MpvMediaPlayer> alive(this);
    while (alive) {
      const mpv_event* event = mpv_wait_event(mpv_, 0);
      if (!event || event->event_id == MPV_EVENT_NONE) break;
      switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE:
          propertyChanged(event->reply_userdata, static_cast<const mpv_event_property*>(event->data));
          break;
        case MPV_EVENT_FILE_LOADED:
          loaded_ = true;
          if (opening_) {
            finish(*opening_, QString());
            opening_.reset();
          }
          break;
        case MPV_EVENT_END_FILE: {
          const auto* end = static_cast<const mpv_event_end_file*>(event->data);
          if (!end || end->reason != MPV_END_FILE_REASON_ERROR) break;
          loaded_ = false;
          const QString reason = QString::fromUtf8(mpv_error_string(end->error));
          if (opening_) {
            finish(*opening_, reason);
            opening_.reset();
          }
          Q_EMIT errorOccurred(reason);
          break;
        }
        case MPV_EVENT_COMMAND_REPLY:
          completeCommand(event->reply_userdata, event->error);
          break;
        default:
          break;
      }
    }
  }

  void propertyChanged(uint64_t id, const mpv_event_property* property) {
    if (!property) return;
    const bool known = property->format != MPV_FORMAT_NONE && property->data;
    switch (id) {
      case kPause: {
        const bool wasPlaying = isPlaying();
        paused_ = known ? *static_cast<int*>(property->data) != 0 : true;
        if (wasPlaying != isPlaying()) Q_EMIT playingChanged(isPlaying());
        break;
      }
      case kTimePos: {
        const qint64 ms = known ? static_cast<qint64>(*static_cast<double*>(property->data) * 1000.0) : 0;
        if (ms != position_) Q_EMIT positionChanged(position_ = ms);
        break;
      }
      case kDuration: {
        const qint64 ms = known ? static_cast<qint64>(*static_cast<double*>(property->data) * 1000.0) : 0;
        if (ms != duration_) Q_EMIT durationChanged(duration_ = ms);
        break;
      }
      case kEofReached:
        eofReached_ = known && *static_cast<int*>(property->data) != 0;
        break;
      default:
        break;
    }
  }

  mpv_handle* mpv_;
  bool video_;
  bool renderless_ = false;
  QPointer<QWidget> output_;
  std::optional<QPromise<QString>> opening_;
  std::map<uint64_t, QPromise<QString>> commands_;
  uint64_t nextCommand_ = 1;
  qint64 position_ = 0;
  qint64 duration_ = 0;
  bool paused_ = true;
  bool loaded_ = false;
  bool eofReached_ = false;
};

}  // namespace

}  // namespace kivo::ui::mpv_player

extern "C" Q_DECL_EXPORT kivo::ui::MediaPlayer* kivo_mpv_player_create(const kivo::ui::MediaPlayerOptions* options,
                                                                       QString* error) {
  const auto fail = [error](const QString& reason) -> kivo::ui::MediaPlayer* {
    if (error) *error = reason;
    return nullptr;
  };
  if (!options) return fail(QStringLiteral("no options"));
  mpv_handle* mpv = mpv_create();
  if (!mpv) return fail(QStringLiteral("mpv_create failed"));
  const QByteArray videoOutput =
      !options->video ? QByteArray("null")
      : !options->videoOutput.isEmpty() ? options->videoOutput.toUtf8()
      // Without OpenGL the pictures cannot be shown; the sound still plays.
      : kivo::ui::mpv_player::openGlAvailable() ? QByteArray("libmpv") : QByteArray("null");
  const QByteArray audioOutput = options->audioOutput.toUtf8();
  std::vector<std::pair<const char*, const char*>> settings = {
      {"config", "no"},          {"load-scripts", "no"},  {"ytdl", "no"},
      {"terminal", "no"},        {"osc", "no"},           {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"}, {"idle", "yes"},       {"keep-open", "yes"},
      {"pause", "yes"},          {"audio-client-name", "Kivo"}, {"user-agent", "Kivo"},
      {"vo", videoOutput.constData()},
  };
  if (!options->video) settings.emplace_back("vid", "no");
  if (!audioOutput.isEmpty()) settings.emplace_back("ao", audioOutput.constData());
  for (const auto& [name, value] : settings) {
    if (const int code = mpv_set_option_string(mpv, name, value); code < 0) {
      mpv_terminate_destroy(mpv);
      return fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(name), QString::fromUtf8(mpv_error_string(code))));
    }
  }
  if (const int code = mpv_initialize(mpv); code < 0) {
    mpv_terminate_destroy(mpv);
    return fail(QStringLiteral("initialize: %1").arg(QString::fromUtf8(mpv_error_string(code))));
  }
  auto* player = new kivo::ui::mpv_player::MpvMediaPlayer(mpv, options->video);
  player->setRenderless(videoOutput != "libmpv");
  return player;
}
