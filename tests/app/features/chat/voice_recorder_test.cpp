// The voice recorder dialog driven with real clicks over a stand-in capture
// on virtual time: recording a voice note and a dictation, cancel, the
// taps beside the dialog, the microphone refused, the hand-over of a voice
// note to the uploads, and the platform recorder on this machine (which has
// no microphone). DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR at the
// scale of KIVO_SHOT_SCALE (--gtest_also_run_disabled_tests).
#include "features/chat/voice_recorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <kivo/clock.h>

#include "app/core/chat/voice_clip_test_support.h"
#include "app/features/screen_host.h"
#include "core/chat/voice_clip_state.h"
#include "core/i18n/text.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/theme/icons.h"

namespace kivo::test::voice_recorder_test {

using features::VoiceRecorderDialog;

// What a recording handed back; shared with the waiting task, which may
// resume after its test has ended (its dialog closed with the window).
struct RecordOutcome {
  std::optional<RecordedClip> result;
  bool done = false;
};

QCoro::Task<void> recordInto(ui::Navigator* nav, bool dictate, features::composer_media::RecordOptions options,
                             std::shared_ptr<RecordOutcome> out) {
  std::optional<RecordedClip> clip = co_await features::composer_media::recordClip(nav, dictate, std::move(options));
  out->result = std::move(clip);
  out->done = true;
}

QCoro::Task<void> voiceNoteInto(ui::Navigator* nav, features::composer_media::AddVoiceUpload addUpload,
                                features::composer_media::RecordOptions options, bool* handed, bool* failed,
                                bool* done) {
  try {
    *handed = co_await features::composer_media::recordVoiceNote(nav, std::move(addUpload), std::move(options));
  } catch (const std::exception&) {
    *failed = true;
  }
  *done = true;
}

// What the composer's uploads were handed.
struct VoiceUploads {
  QStringList paths;
  qint64 durationMs = -1;
  bool fileThere = false;
  bool fail = false;
};

QCoro::Task<> takeVoiceUpload(VoiceUploads* uploads, RecordedClip clip) {
  uploads->paths.append(clip.file.path());
  uploads->durationMs = clip.durationMs;
  uploads->fileThere = QFileInfo::exists(clip.file.path());
  if (uploads->fail) throw std::runtime_error("uploads.chat.emptyFile");
  co_return;
}

class VoiceRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    parts = showScreenHost(window, QSize(900, 700));
    parts.nav->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("home")));
    QApplication::setActiveWindow(&window);
  }
  void TearDown() override { tasks.clear(); }
  features::composer_media::RecordOptions options() {
    features::composer_media::RecordOptions o;
    o.makeRecorder = fakeVoiceRecorders(log);
    o.clock = &clock;
    o.folder = dir.path();
    return o;
  }
  VoiceRecorderDialog* open(bool dictate, features::composer_media::RecordOptions o) {
    done = false;
    result.reset();
    tasks.push_back(recordInto(parts.nav, dictate, std::move(o), outcome));
    QApplication::processEvents();
    return window.findChild<VoiceRecorderDialog*>();
  }
  void advanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) clock.advance(std::chrono::seconds(1));
  }
  QString title(VoiceRecorderDialog* dialog) { return dialog->frame()->params().title; }

  std::shared_ptr<RecordOutcome> outcome = std::make_shared<RecordOutcome>();
  std::optional<RecordedClip>& result = outcome->result;
  bool& done = outcome->done;
  QWidget window;
  ScreenHost parts;
  FakeClock clock;
  QTemporaryDir dir;
  std::shared_ptr<FakeVoiceLog> log = std::make_shared<FakeVoiceLog>();
  std::vector<QCoro::Task<void>> tasks;
};

TEST_F(VoiceRecorderTest, AVoiceNoteCountsItsSecondsAndFinishesWithTheClip) {
  VoiceRecorderDialog* dialog = open(false, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording(); }));
  EXPECT_EQ(title(dialog), i18n::text(QStringLiteral("chat.composerMedia.voiceTitle")));
  EXPECT_EQ(dialog->finishButton()->textKey(), QStringLiteral("chat.attachVoice"));
  EXPECT_EQ(dialog->finishButton()->variant(), ui::KitButton::Variant::Filled);
  EXPECT_EQ(dialog->frame()->frameBox()->width(), 360);
  EXPECT_TRUE(dialog->finishButton()->isEnabled());
  EXPECT_EQ(dialog->microphone()->color(), ui::Theme::of(dialog).scheme.error);
  EXPECT_EQ(dialog->elapsed()->text(), QStringLiteral("0:00"));
  EXPECT_FALSE(dialog->notice()->isVisible());

  advanceSeconds(67);
  EXPECT_EQ(dialog->elapsed()->text(), QStringLiteral("1:07"));
  // The figures keep their width while they count.
  const int wide = dialog->elapsed()->sizeHint().width();
  advanceSeconds(4);
  EXPECT_EQ(dialog->elapsed()->text(), QStringLiteral("1:11"));
  EXPECT_EQ(dialog->elapsed()->sizeHint().width(), wide);

  QTest::mouseClick(dialog->finishButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->durationMs, 71000);
  EXPECT_FALSE(result->dictate);
  EXPECT_EQ(result->file.mimeType(), QStringLiteral("audio/mp4"));
  EXPECT_TRUE(QFileInfo::exists(result->file.path()));
  EXPECT_EQ(log->cancels, 0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(log->released);
}

TEST_F(VoiceRecorderTest, DictationIsTranscribedAndOnlyCancelClosesWithoutAClip) {
  VoiceRecorderDialog* dialog = open(true, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording(); }));
  EXPECT_EQ(title(dialog), i18n::text(QStringLiteral("chat.composerMedia.dictateTitle")));
  EXPECT_EQ(dialog->finishButton()->textKey(), QStringLiteral("chat.composerMedia.transcribe"));

  // A tap beside the dialog and Escape leave it recording.
  QTest::mouseClick(parts.nav, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::keyClick(dialog->finishButton(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(done);
  EXPECT_EQ(window.findChild<VoiceRecorderDialog*>(), dialog);

  advanceSeconds(2);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(log->cancels, 1);
  EXPECT_FALSE(QFileInfo::exists(log->path));
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(VoiceRecorderTest, AtThe300thSecondTheDialogClosesWithTheClipByItself) {
  VoiceRecorderDialog* dialog = open(false, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording(); }));
  advanceSeconds(300);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->durationMs, 300000);
}

TEST_F(VoiceRecorderTest, ARefusedMicrophoneOrAFailedRecordingLeavesOnlyCancel) {
  log->allowed = false;
  VoiceRecorderDialog* dialog = open(false, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return !dialog->state()->error().isEmpty(); }));
  QApplication::processEvents();
  EXPECT_TRUE(dialog->notice()->isVisible());
  EXPECT_EQ(dialog->notice()->shownText(), i18n::text(QStringLiteral("chat.composerMedia.micRequired")));
  EXPECT_FALSE(dialog->finishButton()->isEnabled());
  EXPECT_TRUE(dialog->cancelButton()->isEnabled());
  EXPECT_EQ(dialog->microphone()->color(), ui::Theme::of(dialog).tokensOrDefault().mutedText);
  EXPECT_EQ(log->starts, 0);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(result.has_value());

  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  log = std::make_shared<FakeVoiceLog>();
  log->stopWithoutFile = true;
  dialog = open(false, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording(); }));
  QTest::mouseClick(dialog->finishButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !dialog->state()->error().isEmpty(); }));
  QApplication::processEvents();
  EXPECT_EQ(dialog->notice()->shownText(), i18n::text(QStringLiteral("chat.composerMedia.recordingFailed")));
  EXPECT_FALSE(dialog->finishButton()->isEnabled());
  EXPECT_TRUE(dialog->cancelButton()->isEnabled());
  EXPECT_FALSE(done);
}

TEST_F(VoiceRecorderTest, AVoiceNoteGoesToTheUploadsAndItsRecordingGoesOnceTheyHoldIt) {
  VoiceUploads uploads;
  const features::composer_media::AddVoiceUpload addUpload = [&uploads](RecordedClip clip) {
    return takeVoiceUpload(&uploads, std::move(clip));
  };
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "the uploads refuse it" : "the uploads take it");
    uploads.fail = failing;
    bool handed = false;
    bool failed = false;
    bool finished = false;
    tasks.push_back(voiceNoteInto(parts.nav, addUpload, options(), &handed, &failed, &finished));
    QApplication::processEvents();
    auto* dialog = window.findChild<VoiceRecorderDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording(); }));
    advanceSeconds(5);
    QTest::mouseClick(dialog->finishButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_EQ(handed, !failing);
    EXPECT_EQ(failed, failing);
    EXPECT_EQ(uploads.durationMs, 5000);
    EXPECT_TRUE(uploads.fileThere);
    // Kept when the uploads did not take it, so nothing is lost.
    ASSERT_FALSE(uploads.paths.isEmpty());
    EXPECT_EQ(QFileInfo::exists(uploads.paths.last()), failing);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(VoiceRecorderTest, ThePlatformRecorderWithoutAnInputDeviceAsksForAMicrophone) {
  features::composer_media::RecordOptions platform;
  platform.clock = &clock;
  platform.folder = dir.path();
  VoiceRecorderDialog* dialog = open(false, platform);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording() || !dialog->state()->error().isEmpty(); }, 20000));
  if (dialog->state()->recording()) {
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    GTEST_SKIP() << "this machine has an audio input";
  }
  QApplication::processEvents();
  EXPECT_EQ(dialog->state()->error(), QStringLiteral("chat.composerMedia.micRequired"));
  EXPECT_TRUE(dialog->notice()->isVisible());
  EXPECT_FALSE(dialog->finishButton()->isEnabled());
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(VoiceRecorderTest, DISABLED_Screenshots) {
  const double scale = qEnvironmentVariable("KIVO_SHOT_SCALE", QStringLiteral("1")).toDouble();
  ui::LayoutEnvironment::instance()->setTextScale(scale);
  const QString shots = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  const QString suffix = scale == 1.0 ? QStringLiteral("-1.0") : QStringLiteral("-1.5");
  const auto save = [&](const QString& name) {
    spinUntil([] { return false; }, 400);
    window.grab().save(shots + QStringLiteral("/") + name + suffix + QStringLiteral(".png"));
  };
  VoiceRecorderDialog* dialog = open(false, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->state()->recording(); }));
  advanceSeconds(67);
  save(QStringLiteral("voice-recorder"));
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  log = std::make_shared<FakeVoiceLog>();
  log->allowed = false;
  dialog = open(true, options());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return !dialog->state()->error().isEmpty(); }));
  save(QStringLiteral("voice-recorder-no-microphone"));
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::voice_recorder_test
