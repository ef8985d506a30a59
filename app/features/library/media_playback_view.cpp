#include "features/library/media_playback_view.h"

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/async/detached_task.h"
#include "core/i18n/text.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/media/sized_image.h"
#include "ui/shell/retained_content.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <QWindow>
#include <QCoro/QCoroFuture>
#include <kivo/clock.h>

#include <algorithm>

namespace kivo::ui {

namespace media_playback_view_detail {

// The bordered bar the audio player sits in.
class AudioBarFrame final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::of(this).scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
};

// The video's area: a dark backdrop of the given aspect ratio.
class VideoArea final : public QWidget {
 public:
  explicit VideoArea(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x12, 0x14));
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void setAspectRatio(qreal ratio) {
    ratio = ratio > 0.05 && ratio < 20 ? ratio : 16.0 / 9.0;
    if (qFuzzyCompare(ratio, ratio_)) return;
    ratio_ = ratio;
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return qRound(width / ratio_); }
  // Layouts that do not ask heightForWidth (or cap it) still get the height
  // of the width the area has been given.
  QSize sizeHint() const override {
    const int w = width() > 1 ? width() : 480;
    return {480, heightForWidth(w)};
  }
  QSize minimumSizeHint() const override { return {160, heightForWidth(160)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) updateGeometry();
  }

 private:
  qreal ratio_ = 16.0 / 9.0;
};

constexpr int kControlsHeight = 40;

}  // namespace media_playback_view_detail

namespace detail = media_playback_view_detail;

// ---- MediaPlaybackControls --------------------------------------------------

MediaPlaybackControls::MediaPlaybackControls(bool onVideo, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(onVideo ? 8 : 0, 0, onVideo ? 8 : 0, 0);
  row->setSpacing(8);
  const QColor foreground = onVideo ? QColor(Qt::white) : QColor();
  playPause_ = new KitIconButton({QStringLiteral("play_arrow"), QStringLiteral("media.play"), foreground}, this);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, 1);
  slider_->setObjectName(QStringLiteral("positionSlider"));
  time_ = new Label(QString(), this);
  time_->setTextStyle(TextStyle{10}, foreground);
  row->addWidget(playPause_);
  row->addWidget(slider_, 1);
  row->addWidget(time_);
  if (onVideo) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1f));
    setPalette(palette);
  }
  connect(playPause_, &QAbstractButton::clicked, this, [this] {
    if (player_) player_->togglePlayPause();
  });
  // The chosen millisecond, once the user lets go or clicks the track.
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    if (player_) player_->seek(slider_->value());
  });
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderMove || !player_) return;
    player_->seek(slider_->sliderPosition());
  });
  showState(false, 0, 0);
}

void MediaPlaybackControls::setPlayer(MediaPlayer* player) {
  if (player_ == player) return;
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  player_ = player;
  if (player) {
    connections_ << connect(player, &MediaPlayer::playingChanged, this, &MediaPlaybackControls::follow);
    connections_ << connect(player, &MediaPlayer::positionChanged, this, &MediaPlaybackControls::follow);
    connections_ << connect(player, &MediaPlayer::durationChanged, this, &MediaPlaybackControls::follow);
  }
  follow();
}

void MediaPlaybackControls::follow() {
  if (!player_) {
    showState(false, 0, 0);
    return;
  }
  showState(player_->isPlaying(), player_->positionMs(), player_->durationMs());
}

void MediaPlaybackControls::showState(bool playing, qint64 positionMs, qint64 durationMs) {
  playPause_->setParams({playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                         playing ? QStringLiteral("media.pause") : QStringLiteral("media.play"),
                         playPause_->params().color});
  const qint64 maximum = std::max<qint64>(durationMs, 1);
  const qint64 value = std::clamp<qint64>(positionMs, 0, maximum);
  slider_->setMaximum(static_cast<int>(std::min<qint64>(maximum, INT_MAX)));
  // The user's drag wins over the player's reports until released.
  if (!slider_->isSliderDown()) slider_->setValue(static_cast<int>(value));
  time_->setText(MediaPlaybackView::time(positionMs) + QStringLiteral(" / ") + MediaPlaybackView::time(durationMs));
}

// ---- MediaPlaybackView ------------------------------------------------------

MediaPlaybackView::MediaPlaybackView(Params params, QWidget* parent)
    : MediaPlaybackView(std::move(params), Environment{}, parent) {}

MediaPlaybackView::MediaPlaybackView(Params params, Environment environment, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      environment_(std::move(environment)),
      clock_(environment_.clock ? environment_.clock : Clock::instance()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  videoArea_ = new detail::VideoArea(this);
  poster_ = new SizedNetworkImage({.maxPixels = 800, .errorBuilder = [] { return new QWidget; }}, videoArea_);
  videoPlay_ = new KitButton({.variant = KitButton::Variant::Filled, .icon = QStringLiteral("play_arrow"), .iconSize = 28},
                             videoArea_);
  videoPlay_->setObjectName(QStringLiteral("playVideo"));
  videoOpen_ = new KitIconButton({QStringLiteral("open_in_new"), QStringLiteral("media.openMedia")}, videoArea_);
  videoOpen_->setAutoFillBackground(true);
  stage_ = new QWidget(videoArea_);
  stage_->setAutoFillBackground(true);
  {
    QPalette palette = stage_->palette();
    palette.setColor(QPalette::Window, Qt::black);
    stage_->setPalette(palette);
  }
  stage_->installEventFilter(this);
  videoArea_->installEventFilter(this);
  videoControls_ = new MediaPlaybackControls(true, stage_);
  fullScreenButton_ = new KitIconButton({QStringLiteral("fullscreen"), QStringLiteral("media.fullScreen"), Qt::white},
                                        videoControls_);
  static_cast<QHBoxLayout*>(videoControls_->layout())->addWidget(fullScreenButton_);
  stage_->hide();
  column->addWidget(videoArea_);

  audioBar_ = new detail::AudioBarFrame(this);
  auto* audioRow = new QHBoxLayout(audioBar_);
  audioRow->setContentsMargins(4, 2, 8, 2);
  audioRow->setSpacing(8);
  audioPlay_ = new KitIconButton({QStringLiteral("play_arrow"), QStringLiteral("media.playVoice")}, audioBar_);
  audioName_ = new Label(QString(), audioBar_);
  audioName_->setTextStyle(TextStyle{12});
  audioName_->setElideMode(Qt::ElideRight);
  audioName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  audioControls_ = new MediaPlaybackControls(false, audioBar_);
  audioOpen_ = new KitIconButton({QStringLiteral("open_in_new"), QStringLiteral("media.openMedia")}, audioBar_);
  audioRow->addWidget(audioPlay_);
  audioRow->addWidget(audioName_, 1);
  audioRow->addWidget(audioControls_, 1);
  audioRow->addWidget(audioOpen_);
  column->addWidget(audioBar_);

  notice_ = new Notice({}, this);
  column->addWidget(notice_);

  const auto play = [this] { async::runDetached(initialize()); };
  connect(videoPlay_, &QAbstractButton::clicked, this, play);
  connect(audioPlay_, &QAbstractButton::clicked, this, play);
  const auto open = [this] {
    if (params_.onOpen) params_.onOpen();
  };
  connect(videoOpen_, &QAbstractButton::clicked, this, open);
  connect(audioOpen_, &QAbstractButton::clicked, this, open);
  connect(fullScreenButton_, &QAbstractButton::clicked, this, [this] { setFullScreen(!isFullScreen()); });

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &MediaPlaybackView::didChangeAppLifecycleState);
  connect(MemoryPressure::instance(), &MemoryPressure::pressure, this, &MediaPlaybackView::didHaveMemoryPressure);
  refresh();
}

MediaPlaybackView::~MediaPlaybackView() {
  ++generation_;
  cancelReleaseTimer();
  cancelIdleTimer();
  for (const auto& c : scopeConnections_) disconnect(c);
  // The player deletes its video output, which may sit in the full-screen window.
  forgetPlayer();
  if (stage_ && !stage_->parent()) delete stage_;
}

void MediaPlaybackView::setParams(Params params) {
  const bool newAddress = params.source.url != params_.source.url;
  params_ = std::move(params);
  if (newAddress) {
    ++generation_;
    resumeMs_ = 0;
    loading_ = false;
    cancelReleaseTimer();
    forgetPlayer();
    error_.clear();
  }
  refresh();
}

QString MediaPlaybackView::time(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QCoro::Task<void> MediaPlaybackView::initialize() {
  if (loading_) co_return;
  if (player_) {
    player_->togglePlayPause();
    co_return;
  }
  co_await start();
}

QCoro::Task<void> MediaPlaybackView::start() {
  loading_ = true;
  const int mine = ++generation_;
  refresh();
  const QPointer<MediaPlaybackView> self(this);
  const MediaPlaybackSource source = params_.source;
  const qint64 resumeMs = resumeMs_;
  try {
    MediaPlayerOptions options = environment_.playerOptions;
    options.video = source.video;
    std::unique_ptr<MediaPlayer> created = co_await createMediaPlayer(options);
    // Overtaken while the player library loaded: this player is never used.
    if (!self || generation_ != mine) co_return;
    player_ = std::move(created);
    if (source.video) {
      videoOutput_ = player_->createVideoOutput(stage_);
      qApp->installEventFilter(this);
    }
    // Every failure the player reports while the view exists shows; it stays
    // until the address changes.
    connect(player_.get(), &MediaPlayer::errorOccurred, this, [this] {
      error_ = QStringLiteral("media.playFailed");
      refresh();
    });
    connect(player_.get(), &MediaPlayer::playingChanged, this, &MediaPlaybackView::wakeControls);
    videoControls_->setPlayer(player_.get());
    audioControls_->setPlayer(player_.get());
    refresh();

    QFuture<QString> opening = player_->open(source.url, source.headers);
    const QString openFailure = co_await opening;
    if (!self || generation_ != mine) co_return;
    if (!openFailure.isEmpty()) throw KeyedStateError(QStringLiteral("media.playFailed"));
    if (resumeMs > 0) {
      QFuture<QString> seeking = player_->seek(resumeMs);
      const QString seekFailure = co_await seeking;
      if (!self || generation_ != mine) co_return;
      if (!seekFailure.isEmpty()) throw KeyedStateError(QStringLiteral("media.playFailed"));
    }
    // A video whose page was hidden meanwhile stays paused where it is.
    if (visible_ || !source.video) player_->play();
  } catch (const std::exception& e) {
    if (self && generation_ == mine) error_ = api::errorText(e);
  }
  if (self && generation_ == mine) {
    loading_ = false;
    refresh();
  }
}

void MediaPlaybackView::release() {
  if (!player_ || visible_ || !params_.source.video) return;
  resumeMs_ = player_->positionMs();
  ++generation_;
  loading_ = false;
  cancelReleaseTimer();
  forgetPlayer();
  refresh();
}

void MediaPlaybackView::forgetPlayer() {
  if (isFullScreen()) setFullScreen(false);
  cancelIdleTimer();
  controlsResting_ = false;
  qApp->removeEventFilter(this);
  videoControls_->setPlayer(nullptr);
  audioControls_->setPlayer(nullptr);
  if (player_) disconnect(player_.get(), nullptr, this, nullptr);
  player_.reset();  // deletes the video output with the player
  videoOutput_ = nullptr;
}

void MediaPlaybackView::didChangeAppLifecycleState(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      visible_ = app_navigation::appPageVisible(this);
      break;
    case Qt::ApplicationInactive:
      // On the desktop the app is inactive whenever another window has the
      // focus; the video is still on screen unless its window is minimised.
      visible_ = app_navigation::appPageVisible(this) && !(window() && window()->isMinimized());
      break;
    default:
      visible_ = false;
      break;
  }
  updateVisibility();
}

void MediaPlaybackView::didHaveMemoryPressure() {
  if (!visible_ && params_.source.video) release();
}

void MediaPlaybackView::readVisibility() {
  visible_ = app_navigation::appPageVisible(this);
  updateVisibility();
}

void MediaPlaybackView::updateVisibility() {
  cancelReleaseTimer();
  if (visible_ || !params_.source.video) return;
  // In full screen the video is seen whatever the page below does.
  if (isFullScreen()) return;
  if (player_) player_->pause();
  releaseTimer_ = clock_->createTimer(this);
  connect(releaseTimer_, &Timer::timeout, this, [this] {
    cancelReleaseTimer();
    release();
  });
  releaseTimer_->start(kReleaseDelay);
}

void MediaPlaybackView::cancelReleaseTimer() {
  if (!releaseTimer_) return;
  releaseTimer_->stop();
  releaseTimer_->deleteLater();
  releaseTimer_ = nullptr;
}

void MediaPlaybackView::wakeControls() {
  cancelIdleTimer();
  if (controlsResting_) {
    controlsResting_ = false;
    refresh();
  }
  if (!player_ || !player_->isPlaying() || !params_.source.video) return;
  idleTimer_ = clock_->createTimer(this);
  idleTimer_->setSingleShot(true);
  connect(idleTimer_, &Timer::timeout, this, &MediaPlaybackView::restControls);
  idleTimer_->start(kControlsIdleDelay);
}

void MediaPlaybackView::restControls() {
  cancelIdleTimer();
  if (!player_ || !player_->isPlaying()) return;
  // A pointer on the controls, or a drag of the position, keeps them.
  const bool onControls = videoControls_->isVisible() && videoControls_->geometry().contains(lastPointer_);
  if (onControls || videoControls_->slider()->isSliderDown()) {
    wakeControls();
    return;
  }
  controlsResting_ = true;
  refresh();
}

void MediaPlaybackView::cancelIdleTimer() {
  if (!idleTimer_) return;
  idleTimer_->stop();
  idleTimer_->deleteLater();
  idleTimer_ = nullptr;
}

bool MediaPlaybackView::releasePending() const { return releaseTimer_ && releaseTimer_->isActive(); }

void MediaPlaybackView::watchScopes() {
  for (const auto& c : scopeConnections_) disconnect(c);
  scopeConnections_ = app_navigation::watchPageVisibility(this, this, [this] { readVisibility(); });
}

void MediaPlaybackView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchScopes();
  readVisibility();
}

void MediaPlaybackView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  readVisibility();
}

KitIconButton* MediaPlaybackView::openButton() const { return params_.source.video ? videoOpen_ : audioOpen_; }

MediaPlaybackControls* MediaPlaybackView::controls() const {
  return params_.source.video ? videoControls_ : audioControls_;
}

bool MediaPlaybackView::isFullScreen() const { return stage_ && stage_->isWindow(); }

void MediaPlaybackView::setFullScreen(bool fullScreen) {
  if (fullScreen == isFullScreen() || (fullScreen && !videoOutput_)) return;
  if (fullScreen) {
    stage_->setParent(nullptr);
    stage_->setWindowFlag(Qt::Window, true);
    stage_->setWindowTitle(params_.name);
    stage_->showFullScreen();
  } else {
    stage_->setParent(videoArea_);
    stage_->setWindowFlag(Qt::Window, false);
    stage_->setVisible(bool(videoOutput_));
    layoutVideo();
  }
  fullScreenButton_->setParams({fullScreen ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"),
                                fullScreen ? QStringLiteral("media.exitFullScreen") : QStringLiteral("media.fullScreen"),
                                Qt::white});
  // Leaving full screen over a page that went away meanwhile pauses now.
  if (!fullScreen) readVisibility();
}

bool MediaPlaybackView::eventFilter(QObject* watched, QEvent* event) {
  // Pointer moves over the stage or anything on it (seen through the
  // application's filter while a video player exists: a widget without
  // mouse tracking, such as the video output, would swallow them).
  if (event->type() == QEvent::MouseMove && watched->isWidgetType() && videoOutput_) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == stage_ || stage_->isAncestorOf(widget)) {
      const QPoint at = stage_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      // The same move reaches every widget up the chain, and some platforms
      // repeat the last position without a move.
      if (at != lastPointer_ || controlsResting_) {
        lastPointer_ = at;
        wakeControls();
      }
    }
  }
  if (watched == videoArea_ && event->type() == QEvent::Resize) layoutVideo();
  if (watched == stage_) {
    if (event->type() == QEvent::Resize) layoutVideo();
    if (event->type() == QEvent::Leave) lastPointer_ = QPoint(-1, -1);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isFullScreen()) {
      setFullScreen(false);
      return true;
    }
    if (event->type() == QEvent::Close && isFullScreen()) {
      event->ignore();
      setFullScreen(false);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MediaPlaybackView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutVideo();
}

void MediaPlaybackView::layoutVideo() {
  const QRect area = videoArea_->rect();
  poster_->setGeometry(area);
  const QSize play = videoPlay_->sizeHint();
  videoPlay_->setGeometry(QRect(area.center() - QPoint(play.width() / 2, play.height() / 2), play));
  const QSize open = videoOpen_->sizeHint();
  videoOpen_->setGeometry(area.right() - 4 - open.width() + 1, 4, open.width(), open.height());
  if (!stage_->isWindow()) stage_->setGeometry(area);
  const QRect stage = stage_->rect();
  const int controlsHeight = std::max(detail::kControlsHeight, videoControls_->sizeHint().height());
  if (videoOutput_) videoOutput_->setGeometry(stage);
  videoControls_->setGeometry(0, stage.height() - controlsHeight, stage.width(), controlsHeight);
  videoControls_->raise();
}

void MediaPlaybackView::refresh() {
  const bool video = params_.source.video;
  // The audio bar keeps its own height; a video takes the height its width
  // asks for (capped at the bar's would squash it to the default hint).
  setSizePolicy(QSizePolicy::Preferred, video ? QSizePolicy::Preferred : QSizePolicy::Maximum);
  static_cast<detail::VideoArea*>(videoArea_)->setAspectRatio(params_.aspectRatio);
  videoArea_->setVisible(video);
  audioBar_->setVisible(!video);
  const bool open = bool(params_.onOpen);
  if (video) {
    const bool idle = !videoOutput_;
    poster_->setVisible(idle && !params_.poster.isEmpty());
    if (poster_->params().url != params_.poster) {
      SizedNetworkImage::Params poster = poster_->params();
      poster.url = params_.poster;
      poster_->setParams(poster);
    }
    videoPlay_->setVisible(idle);
    videoPlay_->setEnabled(!loading_);
    videoPlay_->setToolTip(i18n::text(QStringLiteral("media.playVideo")));
    videoPlay_->setAccessibleName(videoPlay_->toolTip());
    videoOpen_->setVisible(idle && open);
    if (!isFullScreen()) stage_->setVisible(!idle);
    if (!idle) videoOutput_->lower();
    videoControls_->setVisible(!controlsResting_);
    if (controlsResting_) stage_->setCursor(Qt::BlankCursor);
    else stage_->unsetCursor();
    layoutVideo();
    if (!idle) videoControls_->raise();
  } else {
    const bool idle = !player_;
    audioPlay_->setVisible(idle);
    audioPlay_->setEnabled(!loading_);
    audioName_->setVisible(idle);
    audioName_->setText(params_.name);
    audioControls_->setVisible(!idle);
    audioOpen_->setVisible(open);
  }
  notice_->setVisible(!error_.isEmpty());
  if (notice_->params().message != error_) notice_->setParams({.message = error_, .tone = NoticeTone::warning});
  updateGeometry();
}

}  // namespace kivo::ui
