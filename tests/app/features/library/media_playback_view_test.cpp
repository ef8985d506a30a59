// The playback view over a real libmpv player (null video and audio
// outputs) playing clips made with ffmpeg and served by the test workspace
// server: starting, pausing and releasing a hidden video on virtual time,
// audio in the background, a new address during a start, and failures.
// With KIVO_SHOTS_DIR set, a video and an audio player are also drawn
// through the OpenGL output and saved as PNG files.
#include "features/library/media_playback_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <kivo/clock.h>

#include "core/async/detached_task.h"
#include "support/test_support.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/shell/retained_content.h"
#include "workspace/workspace_server.h"

namespace kivo::test::media_playback_view {

using ui::MediaPlaybackView;
using workspace::Access;
using workspace::Reply;
using workspace::WorkspaceServer;

// Clips made once per run with ffmpeg: a 4-second video with sound and a
// 4-second tone.
struct Clips {
  QTemporaryDir dir;
  QByteArray video;
  QByteArray audio;
  QString failure;
};

QByteArray makeClip(const QString& path, const QStringList& arguments, QString* failure) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                                             arguments + QStringList{path});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    *failure = QString::fromUtf8(ffmpeg.readAllStandardError());
    return {};
  }
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Clips& clips() {
  static Clips* made = [] {
    auto* c = new Clips;
    const QString lavfi = QStringLiteral("lavfi");
    c->video = makeClip(c->dir.filePath(QStringLiteral("clip.mp4")),
                        {QStringLiteral("-f"), lavfi, QStringLiteral("-i"), QStringLiteral("testsrc=duration=4:size=320x180:rate=15"),
                         QStringLiteral("-f"), lavfi, QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"),
                         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5"),
                         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart")},
                        &c->failure);
    c->audio = makeClip(c->dir.filePath(QStringLiteral("tone.wav")),
                        {QStringLiteral("-f"), lavfi, QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"),
                         QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-ac"), QStringLiteral("1")},
                        &c->failure);
    return c;
  }();
  return *made;
}

// A page holding one playback view inside a navigation scope the test marks
// active or not, as the shell does for the page the user leaves.
class PlaybackFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(clips().video.isEmpty()) << qPrintable(clips().failure);
    ASSERT_FALSE(clips().audio.isEmpty()) << qPrintable(clips().failure);
    ASSERT_TRUE(server.listen());
    token = server.issueToken(1);
    server.route("GET", QStringLiteral("/api/v1/files/clip.mp4"),
                 [](const workspace::Request&) { return Reply::raw(200, clips().video, "video/mp4"); });
    server.route("GET", QStringLiteral("/public/clip.mp4"),
                 [](const workspace::Request&) { return Reply::raw(200, clips().video, "video/mp4"); }, Access::Public);
    server.route("GET", QStringLiteral("/public/tone.wav"),
                 [](const workspace::Request&) { return Reply::raw(200, clips().audio, "audio/wav"); }, Access::Public);
    server.route("GET", QStringLiteral("/public/slow.mp4"),
                 [](const workspace::Request&) { return Reply::raw(200, clips().video, "video/mp4").withDelay(1500); },
                 Access::Public);
  }

  ui::MediaPlaybackView::Params video(const QString& path, bool bearer = false) const {
    ui::MediaPlaybackView::Params params;
    params.source.url = server.baseUrl().resolved(QUrl(path));
    params.source.video = true;
    if (bearer) params.source.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    params.name = QStringLiteral("clip.mp4");
    return params;
  }

  ui::MediaPlaybackView::Params audio() const {
    ui::MediaPlaybackView::Params params;
    params.source.url = server.baseUrl().resolved(QUrl(QStringLiteral("/public/tone.wav")));
    params.name = QStringLiteral("tone.wav");
    return params;
  }

  MediaPlaybackView* show(ui::MediaPlaybackView::Params params) {
    ui::MediaPlaybackView::Environment environment;
    environment.clock = &clock;
    environment.playerOptions.videoOutput = QStringLiteral("null");
    environment.playerOptions.audioOutput = QStringLiteral("null");
    view = new MediaPlaybackView(std::move(params), environment);
    scope = new ui::AppNavigationScope(view);
    page.reset(new QWidget);
    auto* column = new QVBoxLayout(page.get());
    column->addWidget(scope);
    page->resize(480, 400);
    page->show();
    return view;
  }

  void pressPlay() {
    QAbstractButton* button = view->params().source.video ? static_cast<QAbstractButton*>(view->videoPlayButton())
                                                          : view->audioPlayButton();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  bool playing() const { return view->player() && view->player()->isPlaying(); }
  bool settled() const { return !view->isLoading(); }

  WorkspaceServer server{WorkspaceServer::Seed::Empty};
  QString token;
  FakeClock clock;
  std::unique_ptr<QWidget> page;
  MediaPlaybackView* view = nullptr;
  ui::AppNavigationScope* scope = nullptr;
};

TEST(MediaPlaybackTime, MinutesAndPaddedSeconds) {
  struct Case {
    qint64 ms;
    const char* text;
  };
  for (const Case& c : {Case{0, "0:00"}, Case{7000, "0:07"}, Case{7999, "0:07"}, Case{65000, "1:05"},
                        Case{3725000, "62:05"}, Case{(75 * 60 + 3) * 1000, "75:03"}, Case{-500, "0:00"}})
    EXPECT_EQ(MediaPlaybackView::time(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(MediaPlaybackControls, SliderFollowsDurationAndClampsPosition) {
  ui::MediaPlaybackControls controls(false);
  controls.showState(false, 0, 0);
  EXPECT_EQ(controls.slider()->maximum(), 1);
  EXPECT_EQ(controls.slider()->value(), 0);
  controls.showState(true, 9000, 4000);
  EXPECT_EQ(controls.slider()->maximum(), 4000);
  EXPECT_EQ(controls.slider()->value(), 4000);
  EXPECT_EQ(controls.timeLabel()->fullText(), QStringLiteral("0:09 / 0:04"));
  EXPECT_EQ(controls.playPauseButton()->params().tooltipKey, QStringLiteral("media.pause"));
  controls.showState(false, 1500, 4000);
  EXPECT_EQ(controls.slider()->value(), 1500);
  EXPECT_EQ(controls.playPauseButton()->params().tooltipKey, QStringLiteral("media.play"));
}

// Between stretches (as the media viewer holds it) a video takes the height
// its width asks for; the audio bar keeps its own.
TEST(MediaPlaybackLayout, AVideoTakesTheHeightOfItsWidth) {
  for (const bool video : {true, false}) {
    SCOPED_TRACE(video);
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    ui::MediaPlaybackView::Params params;
    params.source.url = QUrl(QStringLiteral("http://127.0.0.1:9/clip.mp4"));
    params.source.video = video;
    params.name = QStringLiteral("clip.mp4");
    auto* view = new MediaPlaybackView(params, &holder);
    column->addWidget(view);
    column->addStretch(1);
    holder.resize(960, 800);
    holder.show();
    QApplication::processEvents();
    if (video) {
      EXPECT_GE(view->height(), 960 * 9 / 16 - 1);
    } else {
      EXPECT_LT(view->height(), 120);
    }
  }
}

TEST_F(PlaybackFixture, VideoStartsOnlyWhenPlayIsPressedAndSendsItsHeaders) {
  show(video(QStringLiteral("/api/v1/files/clip.mp4"), true));
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_TRUE(view->videoPlayButton()->isVisible());
  EXPECT_TRUE(server.journal().isEmpty());

  // Two quick presses start one player: the second finds the start under way.
  pressPlay();
  async::runDetached(view->initialize());
  EXPECT_TRUE(view->isLoading());
  EXPECT_FALSE(view->videoPlayButton()->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return playing() && settled(); }, 15000));
  EXPECT_TRUE(view->error().isEmpty());
  EXPECT_NE(view->videoOutput(), nullptr);
  EXPECT_FALSE(view->videoPlayButton()->isVisible());
  ASSERT_FALSE(server.journal().isEmpty());
  EXPECT_EQ(server.journal().first().header("Authorization"), "Bearer " + token.toUtf8());

  // The controls over the video follow the player and toggle it.
  ASSERT_TRUE(spinUntil([&] { return view->controls()->slider()->maximum() > 3000; }, 10000));
  QTest::mouseClick(view->controls()->playPauseButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !playing(); }, 5000));
  EXPECT_EQ(view->controls()->playPauseButton()->params().tooltipKey, QStringLiteral("media.play"));
}

// The controls over a playing video step aside once the pointer has rested
// for the idle delay, and come back with the next move; the pointer on the
// controls, or a paused video, keeps them.
TEST_F(PlaybackFixture, VideoControlsRestWhileThePointerStays) {
  using std::chrono::milliseconds;
  show(video(QStringLiteral("/public/clip.mp4")));
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return playing() && settled(); }, 15000));
  QWidget* surface = view->videoOutput();
  ASSERT_NE(surface, nullptr);
  QWidget* controls = view->controls();
  QWidget* stage = controls->parentWidget();
  const auto moveTo = [&](QWidget* over, QPoint at) {
    QTest::mouseMove(over, at);
    QApplication::processEvents();
  };
  moveTo(surface, QPoint(surface->width() / 2, 20));
  EXPECT_TRUE(controls->isVisible());
  clock.advance(ui::MediaPlaybackView::kControlsIdleDelay - milliseconds(100));
  EXPECT_TRUE(controls->isVisible());
  // A move starts the wait again.
  moveTo(surface, QPoint(surface->width() / 2 + 12, 30));
  clock.advance(ui::MediaPlaybackView::kControlsIdleDelay - milliseconds(100));
  EXPECT_TRUE(controls->isVisible());
  clock.advance(milliseconds(200));
  EXPECT_FALSE(controls->isVisible());
  EXPECT_TRUE(view->controlsResting());
  EXPECT_EQ(stage->cursor().shape(), Qt::BlankCursor);

  moveTo(surface, QPoint(surface->width() / 2, 60));
  EXPECT_TRUE(controls->isVisible());
  EXPECT_NE(stage->cursor().shape(), Qt::BlankCursor);

  // Over the controls they stay.
  moveTo(controls, QPoint(controls->width() / 2, controls->height() / 2));
  clock.advance(ui::MediaPlaybackView::kControlsIdleDelay * 2);
  EXPECT_TRUE(controls->isVisible());

  // Back over the picture, paused: they stay too.
  moveTo(surface, QPoint(surface->width() / 2, 40));
  view->player()->pause();
  ASSERT_TRUE(spinUntil([&] { return !playing(); }, 5000));
  clock.advance(ui::MediaPlaybackView::kControlsIdleDelay * 2);
  EXPECT_TRUE(controls->isVisible());
  EXPECT_FALSE(view->controlsResting());
}

TEST_F(PlaybackFixture, WorkspaceAddressWithoutTheTokenFails) {
  show(video(QStringLiteral("/api/v1/files/clip.mp4"), false));
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return !view->error().isEmpty() && settled(); }, 15000));
  EXPECT_EQ(view->error(), QStringLiteral("media.playFailed"));
  EXPECT_TRUE(view->notice()->isVisible());
  EXPECT_EQ(view->notice()->shownText(), QStringLiteral("This file could not be played."));
  // The player made for the failed start stays; pressing play toggles it.
  ui::MediaPlayer* player = view->player();
  ASSERT_NE(player, nullptr);
  pressPlay();
  EXPECT_EQ(view->player(), player);
  EXPECT_FALSE(view->isLoading());
}

TEST_F(PlaybackFixture, FailuresShowTheErrorAndKeepItUntilTheAddressChanges) {
  struct Case {
    const char* name;
    std::function<void(ui::MediaPlaybackView::Params&)> change;
    bool playerKept;
  };
  const Case cases[] = {
      {"missing file", [this](auto& p) { p.source.url = server.baseUrl().resolved(QUrl(QStringLiteral("/public/none.mp4"))); }, true},
      {"header with a line break", [](auto& p) { p.source.headers = {{"X-Test", "a\r\nHost: elsewhere"}}; }, true},
      {"player library missing", [](auto&) { ui::media_player_detail::setLibraryFolderForTests(QStringLiteral("/nonexistent")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MediaPlaybackView::Params params = video(QStringLiteral("/public/clip.mp4"));
    c.change(params);
    show(params);
    pressPlay();
    ASSERT_TRUE(spinUntil([&] { return !view->error().isEmpty() && settled(); }, 15000));
    ui::media_player_detail::setLibraryFolderForTests({});
    EXPECT_EQ(view->error(), QStringLiteral("media.playFailed"));
    EXPECT_EQ(view->player() != nullptr, c.playerKept);
    // A new address forgets the failure and the player.
    view->setParams(video(QStringLiteral("/api/v1/files/clip.mp4"), true));
    EXPECT_TRUE(view->error().isEmpty());
    EXPECT_EQ(view->player(), nullptr);
    EXPECT_FALSE(view->notice()->isVisible());
  }
}

TEST_F(PlaybackFixture, HiddenVideoPausesAtOnceAndReleasesItsPlayerAfterThirtySeconds) {
  show(video(QStringLiteral("/public/clip.mp4")));
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return playing() && view->player()->positionMs() > 800; }, 15000));

  scope->setAppCurrent(false);
  EXPECT_FALSE(view->isPageVisible());
  ASSERT_TRUE(spinUntil([&] { return !playing(); }, 5000));
  EXPECT_TRUE(view->releasePending());
  clock.advance(std::chrono::seconds(10));
  ASSERT_NE(view->player(), nullptr);
  const qint64 kept = view->player()->positionMs();
  clock.advance(std::chrono::seconds(20));
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_EQ(view->videoOutput(), nullptr);
  EXPECT_EQ(view->resumePosition(), kept);
  EXPECT_GT(kept, 0);

  // Shown again: the poster and play button; playing resumes at the kept place.
  scope->setAppCurrent(true);
  EXPECT_TRUE(view->videoPlayButton()->isVisible());
  EXPECT_FALSE(view->releasePending());
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return playing() && settled(); }, 15000));
  // The position is reported as the player gets there (late on a slow run).
  EXPECT_TRUE(spinUntil([&] { return view->player() && view->player()->positionMs() >= kept - 100; }, 5000))
      << view->player()->positionMs() << " against " << kept;
}

TEST_F(PlaybackFixture, VideoHiddenBeforeItOpensIsOpenedButNotPlayed) {
  show(video(QStringLiteral("/public/slow.mp4")));
  pressPlay();
  scope->setAppCurrent(false);
  ASSERT_TRUE(spinUntil([&] { return view->player() && settled(); }, 15000));
  QTest::qWait(300);
  EXPECT_FALSE(playing());
  EXPECT_TRUE(view->error().isEmpty());

  scope->setAppCurrent(true);
  EXPECT_FALSE(playing()) << "becoming visible again does not resume playback";
  async::runDetached(view->initialize());
  ASSERT_TRUE(spinUntil([&] { return playing(); }, 5000));
}

TEST_F(PlaybackFixture, MemoryPressureReleasesOnlyAHiddenVideo) {
  show(video(QStringLiteral("/public/clip.mp4")));
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return playing() && settled(); }, 15000));
  ui::MemoryPressure::instance()->notify();
  EXPECT_NE(view->player(), nullptr);

  view->didChangeAppLifecycleState(Qt::ApplicationHidden);
  ui::MemoryPressure::instance()->notify();
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_FALSE(view->releasePending());
}

TEST_F(PlaybackFixture, AudioKeepsPlayingInTheBackground) {
  show(audio());
  EXPECT_TRUE(view->audioPlayButton()->isVisible());
  EXPECT_EQ(view->audioPlayButton()->params().tooltipKey, QStringLiteral("media.playVoice"));
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return playing() && settled(); }, 15000));
  EXPECT_FALSE(view->audioPlayButton()->isVisible());
  EXPECT_TRUE(view->controls()->isVisible());

  view->didChangeAppLifecycleState(Qt::ApplicationSuspended);
  scope->setAppCurrent(false);
  ui::MemoryPressure::instance()->notify();
  EXPECT_FALSE(view->releasePending());
  clock.advance(std::chrono::seconds(40));
  ASSERT_NE(view->player(), nullptr);
  QTest::qWait(200);
  EXPECT_TRUE(playing());
}

TEST_F(PlaybackFixture, FullScreenLeavesWithEscapeAndOutlivesThePageBelow) {
  show(video(QStringLiteral("/public/clip.mp4")));
  view->setFullScreen(true);
  EXPECT_FALSE(view->isFullScreen()) << "nothing to show before the player exists";
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return playing() && settled(); }, 15000));
  view->setFullScreen(true);
  ASSERT_TRUE(view->isFullScreen());
  QWidget* stage = view->videoOutput()->parentWidget();
  ASSERT_TRUE(stage->isWindow());
  // The page below may go away while the video fills the screen.
  scope->setAppCurrent(false);
  EXPECT_FALSE(view->releasePending());
  QTest::keyClick(stage, Qt::Key_Escape);
  EXPECT_FALSE(view->isFullScreen());
  EXPECT_EQ(view->videoOutput()->parentWidget()->parentWidget()->parentWidget(), view);
  // Back on a hidden page: paused, and released in due time.
  ASSERT_TRUE(spinUntil([&] { return !playing(); }, 5000));
  EXPECT_TRUE(view->releasePending());
}

TEST_F(PlaybackFixture, NewAddressDuringAStartDropsItsResults) {
  show(video(QStringLiteral("/public/slow.mp4")));
  pressPlay();
  ASSERT_TRUE(spinUntil([&] { return view->player() != nullptr; }, 15000));
  ASSERT_TRUE(view->isLoading());
  view->setParams(video(QStringLiteral("/public/clip.mp4")));
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_EQ(view->resumePosition(), 0);
  // The overtaken start ends without touching the new file's state.
  QTest::qWait(2500);
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_FALSE(view->isLoading());
  EXPECT_TRUE(view->error().isEmpty());
  EXPECT_TRUE(view->videoPlayButton()->isVisible());
}

// Under Xvfb: the OpenGL output draws the clip's pictures, at text scale
// 1 and 1.5.
TEST_F(PlaybackFixture, Shots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = QStringLiteral("_%1").arg(scale, 0, 'f', 1);
    ui::MediaPlaybackView::Params params = video(QStringLiteral("/public/clip.mp4"));
    params.onOpen = [] {};
    ui::MediaPlaybackView::Environment environment;
    environment.clock = &clock;
    environment.playerOptions.audioOutput = QStringLiteral("null");
    page.reset(new QWidget);
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page.get());
    auto* videoView = new MediaPlaybackView(params, environment, page.get());
    ui::MediaPlaybackView::Params sound = audio();
    sound.name = QStringLiteral("Quarterly review call recording.wav");
    sound.onOpen = [] {};
    auto* audioView = new MediaPlaybackView(sound, environment, page.get());
    auto* failedView = new MediaPlaybackView(video(QStringLiteral("/public/none.mp4")), environment, page.get());
    column->addWidget(videoView);
    column->addWidget(audioView);
    column->addWidget(failedView);
    column->addStretch();
    page->resize(520, 980);
    page->show();
    QTest::qWait(300);
    page->grab().save(dir + QStringLiteral("/playback_idle") + suffix + QStringLiteral(".png"));
    async::runDetached(videoView->initialize());
    async::runDetached(audioView->initialize());
    async::runDetached(failedView->initialize());
    ASSERT_TRUE(spinUntil([&] {
      return videoView->player() && videoView->player()->positionMs() > 1200 && audioView->player() &&
             audioView->player()->positionMs() > 1200 && !failedView->error().isEmpty();
    }, 20000));
    videoView->player()->pause();
    audioView->player()->pause();
    QTest::qWait(500);
    page->grab().save(dir + QStringLiteral("/playback_playing") + suffix + QStringLiteral(".png"));
    page.reset();
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::media_playback_view
