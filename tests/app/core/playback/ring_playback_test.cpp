// The ring player against the real kivo_mpv library and libmpv, with the
// null audio output: the generated ring is read from App's resources through
// the "asset://" stream, decoded and looped.
#include "core/calls/call_desk.h"
#include "core/playback/ring_playback.h"

#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivo::test::ring_playback {

using playback::MpvRingPlayer;
using playback::RingProbe;
namespace detail = playback::ring_playback_detail;

RingProbe waitForProbe(const MpvRingPlayer& player, const std::function<bool(const RingProbe&)>& done) {
  RingProbe last;
  spinUntil(
      [&] {
        last = player.probe();
        return done(last);
      },
      10000);
  return last;
}

TEST(RingPlaybackTest, TheBuiltRingIsAShortTwoToneWave) {
  QFile ring(QStringLiteral(":/assets/incoming_call.wav"));
  ASSERT_TRUE(ring.open(QIODevice::ReadOnly));
  const QByteArray bytes = ring.readAll();
  ASSERT_GT(bytes.size(), 44);
  EXPECT_EQ(bytes.left(4), "RIFF");
  EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
  // 3 s of 16-bit mono at 22,050 Hz: a loop short enough to ring again soon.
  EXPECT_EQ(bytes.size(), 44 + 2 * 22050 * 3);
}

TEST(RingPlaybackTest, PlaysTheRingFromTheResourcesLoopingTheWholePlaylist) {
  MpvRingPlayer player(QStringLiteral("null"));
  player.setLoop(true);
  player.open(CallDesk::kRingSource);
  const RingProbe probe = waitForProbe(
      player, [](const RingProbe& p) { return (p.fileLoaded && !p.audioOutput.isEmpty()) || p.ended || !p.error.isEmpty(); });
  EXPECT_EQ(probe.error, QString());
  EXPECT_TRUE(probe.started);
  EXPECT_TRUE(probe.fileLoaded);
  EXPECT_EQ(probe.sampleRate, 22050);
  EXPECT_EQ(probe.loopPlaylist, QStringLiteral("inf"));
  EXPECT_EQ(probe.audioOutput, QStringLiteral("null"));
  EXPECT_FALSE(probe.ended);
  player.dispose();
  detail::waitForWorker();
  EXPECT_FALSE(player.probe().started);
}

TEST(RingPlaybackTest, OnlyPlainAssetNamesAreReadAndAMissingSoundEndsTheRing) {
  for (const QString source : {QStringLiteral("asset://assets/no_such_ring.wav"),
                               QStringLiteral("asset://assets/../emoji.json"),
                               QStringLiteral("asset://assets/sub/incoming_call.wav")}) {
    SCOPED_TRACE(source.toStdString());
    MpvRingPlayer player(QStringLiteral("null"));
    player.setLoop(true);
    player.open(source);
    const RingProbe probe = waitForProbe(player, [](const RingProbe& p) { return p.ended || p.fileLoaded; });
    EXPECT_TRUE(probe.ended);
    EXPECT_FALSE(probe.fileLoaded);
  }
}

TEST(RingPlaybackTest, ARingDisposedBeforeItStartedNeverPlays) {
  // Many quick ring changes (calls that stop ringing at once) leave nothing running.
  for (int i = 0; i < 5; ++i) {
    MpvRingPlayer player(QStringLiteral("null"));
    player.setLoop(true);
    player.open(CallDesk::kRingSource);
    player.dispose();
    detail::waitForWorker();
    EXPECT_FALSE(player.probe().started);
  }
}

TEST(RingPlaybackTest, WithoutThePlayerLibraryTheRingIsSilentAndSaysWhy) {
  QTemporaryDir empty;
  detail::setLibraryFolderForTests(empty.path());
  {
    MpvRingPlayer player(QStringLiteral("null"));
    player.open(CallDesk::kRingSource);
    detail::waitForWorker();
    const RingProbe probe = player.probe();
    EXPECT_FALSE(probe.started);
    EXPECT_TRUE(probe.error.contains(QStringLiteral("libkivo_mpv.so"))) << probe.error.toStdString();
  }
  detail::setLibraryFolderForTests({});
  MpvRingPlayer player(QStringLiteral("null"));
  player.open(CallDesk::kRingSource);
  EXPECT_TRUE(waitForProbe(player, [](const RingProbe& p) { return p.fileLoaded; }).fileLoaded);
}

}  // namespace kivo::test::ring_playback
