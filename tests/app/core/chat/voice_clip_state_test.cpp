// The voice recorder's state over a stand-in capture on virtual time:
// permission, start, the counted seconds and the 300-second stop, finish,
// cancel while starting or recording, and each failure's text.
#include "core/chat/voice_clip_state.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <kivo/clock.h>

#include "app/core/chat/voice_clip_test_support.h"
#include "core/i18n/text.h"
#include "support/test_support.h"

namespace kivo {
namespace {

class VoiceRecorderStateTest : public ::testing::Test {
 protected:
  std::unique_ptr<VoiceRecorderState> makeState(bool dictate = false) {
    return std::make_unique<VoiceRecorderState>(std::make_unique<test::FakeVoiceRecorder>(log), dictate, &clock,
                                                dir.path());
  }
  // The clip `finished` hands out while `run` goes.
  static std::optional<RecordedClip> clipOf(VoiceRecorderState& state, const std::function<void()>& run) {
    std::optional<RecordedClip> clip;
    QObject::connect(&state, &VoiceRecorderState::finished, &state, [&clip](const RecordedClip& c) { clip = c; });
    run();
    return clip;
  }
  void advanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) clock.advance(std::chrono::seconds(1));
  }
  FakeClock clock;
  QTemporaryDir dir;
  std::shared_ptr<test::FakeVoiceLog> log = std::make_shared<test::FakeVoiceLog>();
};

TEST(VoiceClipRules, NamesTheRecordingAndShowsTheElapsedTime) {
  const QString name = voice_clip::recordingFileName();
  ASSERT_TRUE(name.startsWith(QStringLiteral("kivo-voice-")) && name.endsWith(QStringLiteral(".m4a"))) << qPrintable(name);
  const QUuid uuid(name.mid(11, 36));
  EXPECT_FALSE(uuid.isNull());
  EXPECT_EQ(uuid.version(), QUuid::Random);
  EXPECT_NE(voice_clip::recordingFileName(), name);

  const struct {
    int seconds;
    const char* shown;
  } cases[] = {{0, "0:00"}, {7, "0:07"}, {59, "0:59"}, {60, "1:00"}, {67, "1:07"}, {300, "5:00"}, {-3, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(voice_clip::elapsedText(c.seconds), QString::fromLatin1(c.shown)) << c.seconds;
}

TEST_F(VoiceRecorderStateTest, RecordsWithTheSettingsAndFinishesWithTheCountedSeconds) {
  auto state = makeState(true);
  test::await(state->start());
  ASSERT_TRUE(state->recording());
  EXPECT_TRUE(state->canFinish());
  EXPECT_EQ(log->starts, 1);
  EXPECT_EQ(QFileInfo(log->path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
  EXPECT_TRUE(QFileInfo(log->path).fileName().startsWith(QStringLiteral("kivo-voice-")));
  EXPECT_EQ(log->settings.bitRate, 96000);
  EXPECT_EQ(log->settings.sampleRate, 44100);
  EXPECT_EQ(log->settings.channelCount, 2);
  EXPECT_FALSE(log->settings.autoGainControl || log->settings.echoCancellation || log->settings.noiseSuppression);

  advanceSeconds(3);
  clock.advance(std::chrono::milliseconds(900));
  EXPECT_EQ(state->seconds(), 3);
  const std::optional<RecordedClip> clip = clipOf(*state, [&] { test::await(state->finish()); });
  ASSERT_TRUE(clip.has_value());
  // Whole timer seconds, not the length of the audio.
  EXPECT_EQ(clip->durationMs, 3000);
  EXPECT_TRUE(clip->dictate);
  EXPECT_EQ(clip->file.path(), log->path);
  EXPECT_EQ(clip->file.mimeType(), QStringLiteral("audio/mp4"));
  EXPECT_EQ(clip->file.name(), i18n::text(QStringLiteral("chat.composerMedia.voiceNoteFile")) + QStringLiteral(".m4a"));
  EXPECT_GT(QFileInfo(clip->file.path()).size(), 0) << qPrintable(test::voiceClipFailure());
  EXPECT_EQ(log->stops, 1);
  EXPECT_EQ(log->cancels, 0);
  // The timer is gone: no more counting, and a second finish does nothing.
  advanceSeconds(5);
  EXPECT_EQ(state->seconds(), 3);
  EXPECT_FALSE(clipOf(*state, [&] { test::await(state->finish()); }).has_value());
  EXPECT_EQ(log->stops, 1);
}

TEST_F(VoiceRecorderStateTest, FinishingBeforeTheFirstTickGivesZeroAndThe300thSecondFinishesAlone) {
  auto quick = makeState();
  test::await(quick->start());
  const std::optional<RecordedClip> zero = clipOf(*quick, [&] { test::await(quick->finish()); });
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->durationMs, 0);
  EXPECT_FALSE(zero->dictate);

  auto longOne = makeState();
  test::await(longOne->start());
  const std::optional<RecordedClip> full = clipOf(*longOne, [&] {
    advanceSeconds(299);
    EXPECT_TRUE(longOne->recording());
    advanceSeconds(1);
    ASSERT_TRUE(test::spinUntil([&] { return log->stops == 2; }));
  });
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->durationMs, 300000);
  advanceSeconds(10);
  EXPECT_EQ(longOne->seconds(), 300);
}

TEST_F(VoiceRecorderStateTest, EachFailureLeavesOnlyCancelWithItsText) {
  const struct {
    const char* name;
    std::function<void(test::FakeVoiceLog&)> setUp;
    bool finishAfterStart;
    QString error;
  } cases[] = {
      {"microphone not allowed", [](test::FakeVoiceLog& l) { l.allowed = false; }, false,
       QStringLiteral("chat.composerMedia.micRequired")},
      {"the capture cannot start", [](test::FakeVoiceLog& l) { l.startFailure = QStringLiteral("Device busy"); }, false,
       QStringLiteral("Device busy")},
      {"the stop yields no file", [](test::FakeVoiceLog& l) { l.stopWithoutFile = true; }, true,
       QStringLiteral("chat.composerMedia.recordingFailed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log = std::make_shared<test::FakeVoiceLog>();
    c.setUp(*log);
    auto state = makeState();
    const std::optional<RecordedClip> clip = clipOf(*state, [&] {
      test::await(state->start());
      if (c.finishAfterStart) test::await(state->finish());
    });
    EXPECT_FALSE(clip.has_value());
    EXPECT_EQ(state->error(), c.error);
    EXPECT_FALSE(state->recording());
    EXPECT_FALSE(state->finishing());
    EXPECT_FALSE(state->canFinish());
    EXPECT_TRUE(state->canCancel());
    advanceSeconds(2);
    EXPECT_EQ(state->seconds(), 0);
  }
  // Not allowed: nothing was started.
  log = std::make_shared<test::FakeVoiceLog>();
  log->allowed = false;
  auto refused = makeState();
  test::await(refused->start());
  EXPECT_EQ(log->starts, 0);
}

TEST_F(VoiceRecorderStateTest, ClosingDiscardsTheRecordingWhetherStartingOrRecording) {
  // Closed while the capture starts: the recording is cancelled once it has.
  log->holdStart = true;
  auto starting = makeState();
  auto start = starting->start();
  ASSERT_TRUE(test::spinUntil([&] { return log->pendingStart.has_value(); }));
  starting->close();
  log->releaseStart();
  test::await(std::move(start));
  EXPECT_EQ(log->cancels, 1);
  EXPECT_FALSE(starting->recording());
  EXPECT_EQ(clock.activeTimers(), 0);

  // Closed while recording (the dialog cancelled or went away).
  log = std::make_shared<test::FakeVoiceLog>();
  auto recording = makeState();
  test::await(recording->start());
  advanceSeconds(2);
  recording.reset();
  EXPECT_EQ(log->cancels, 1);
  EXPECT_TRUE(log->released);
  EXPECT_EQ(clock.activeTimers(), 0);
}

}  // namespace
}  // namespace kivo
