#pragma once
// One audio or video file played in place: in a chat message's attachment
// tile and in the media viewer.
//
// No player exists until the user presses play. A video plays only while
// its page is what the user sees: hiding the page (or the app) pauses it at
// once and gives its player up 30 seconds later on the Clock, or at once on
// a memory-pressure notice, keeping the position so the next play resumes
// there. Audio keeps playing in the background. A start overtaken by a
// release, a new address or the view going away changes nothing.
//
// A playing video's controls step aside (with the pointer) once the
// pointer has rested over the video for 3 seconds on the Clock, and come
// back when it moves or playback stops; they stay while the pointer is on
// them or the position is being dragged.
#include "app_export.h"
#include "core/library/media_playback_source.h"
#include "ui/media/media_player.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class QSlider;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class KitButton;
class KitIconButton;
class Label;
class Notice;
class SizedNetworkImage;
class MediaPlaybackControls;

class KIVO_APP_EXPORT MediaPlaybackView : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    MediaPlaybackSource source;
    QString name;                   // shown by the audio bar before playback starts
    std::function<void()> onOpen;   // when given, an open button is shown
    QString poster;                 // a still picture over a video before it plays
    qreal aspectRatio = 16.0 / 9.0; // of the video area
  };
  struct Environment {
    Clock* clock = nullptr;         // Clock::instance() when null
    MediaPlayerOptions playerOptions;  // `video` is taken from the source
  };

  static constexpr std::chrono::seconds kReleaseDelay{30};
  static constexpr std::chrono::seconds kControlsIdleDelay{3};

  explicit MediaPlaybackView(Params params, QWidget* parent = nullptr);
  MediaPlaybackView(Params params, Environment environment, QWidget* parent = nullptr);
  ~MediaPlaybackView() override;

  // A different address forgets everything: the player, the position, the error.
  void setParams(Params params);
  const Params& params() const { return params_; }

  // Starts playback, or toggles play and pause when a player exists.
  QCoro::Task<void> initialize();
  // Gives up the player of a hidden video, keeping its position.
  void release();
  void didChangeAppLifecycleState(Qt::ApplicationState state);
  void didHaveMemoryPressure();

  // "m:ss" of `ms`: whole minutes (hours are not split off), then seconds.
  static QString time(qint64 ms);

  // What the view holds, for tests and the hosting views.
  MediaPlayer* player() const { return player_.get(); }
  QWidget* videoOutput() const { return videoOutput_; }
  bool isLoading() const { return loading_; }
  bool isPageVisible() const { return visible_; }
  QString error() const { return error_; }
  qint64 resumePosition() const { return resumeMs_; }
  bool releasePending() const;
  bool isFullScreen() const;
  void setFullScreen(bool fullScreen);

  KitButton* videoPlayButton() const { return videoPlay_; }
  KitIconButton* openButton() const;
  KitIconButton* audioPlayButton() const { return audioPlay_; }
  MediaPlaybackControls* controls() const;
  Notice* notice() const { return notice_; }
  // Whether a playing video's controls are hidden while the pointer rests.
  bool controlsResting() const { return controlsResting_; }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readVisibility();
  void updateVisibility();
  void cancelReleaseTimer();
  void forgetPlayer();
  void refresh();
  void layoutVideo();
  void watchScopes();
  QCoro::Task<void> start();
  // The pointer moved or playback changed: the controls show again, and
  // rest after the idle delay if the video plays.
  void wakeControls();
  void restControls();
  void cancelIdleTimer();

  Params params_;
  Environment environment_;
  Clock* clock_;
  std::unique_ptr<MediaPlayer> player_;
  QPointer<QWidget> videoOutput_;
  QString error_;
  bool loading_ = false;
  bool visible_ = true;
  qint64 resumeMs_ = 0;
  int generation_ = 0;
  Timer* releaseTimer_ = nullptr;
  Timer* idleTimer_ = nullptr;
  bool controlsResting_ = false;
  QPoint lastPointer_{-1, -1};  // in the stage's coordinates
  QList<QMetaObject::Connection> scopeConnections_;

  // Video.
  QWidget* videoArea_ = nullptr;
  SizedNetworkImage* poster_ = nullptr;
  KitButton* videoPlay_ = nullptr;
  KitIconButton* videoOpen_ = nullptr;
  QWidget* stage_ = nullptr;  // the video output and its controls; a window of its own in full screen
  MediaPlaybackControls* videoControls_ = nullptr;
  KitIconButton* fullScreenButton_ = nullptr;
  // Audio.
  QWidget* audioBar_ = nullptr;
  KitIconButton* audioPlay_ = nullptr;
  Label* audioName_ = nullptr;
  MediaPlaybackControls* audioControls_ = nullptr;
  KitIconButton* audioOpen_ = nullptr;

  Notice* notice_ = nullptr;
};

// Play/pause, the position slider and "m:ss / m:ss", following a player.
class KIVO_APP_EXPORT MediaPlaybackControls : public QWidget {
  Q_OBJECT
 public:
  explicit MediaPlaybackControls(bool onVideo, QWidget* parent = nullptr);
  void setPlayer(MediaPlayer* player);
  KitIconButton* playPauseButton() const { return playPause_; }
  QSlider* slider() const { return slider_; }
  Label* timeLabel() const { return time_; }
  // Shows `positionMs` of `durationMs`: the slider's maximum is the
  // duration, at least 1, and its value the position clamped to it.
  void showState(bool playing, qint64 positionMs, qint64 durationMs);

 private:
  void follow();
  QPointer<MediaPlayer> player_;
  QList<QMetaObject::Connection> connections_;
  KitIconButton* playPause_;
  QSlider* slider_;
  Label* time_;
};

}  // namespace kivo::ui
