// The composer's upload strip over a real chat upload queue against the test
// workspace server: what it lists and in which order, the pause, resume and
// remove buttons with real clicks, the attachment cards, and the dictation
// failure dialog. DISABLED_Screenshots saves PNGs of the strip to
// $KIVO_SHOT_DIR at the scale of KIVO_SHOT_SCALE
// (--gtest_also_run_disabled_tests).
#include "features/chat/upload_strip.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "app/features/screen_host.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/transfers/upload_queue.h"
#include "features/chat/upload_strip_media.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/media/upload_progress.h"

namespace kivo::test::upload_strip_test {

using workspace::Reply;

QCborMap stripAttachment(const QString& path, const QString& name) {
  QCborMap a;
  a.insert(QStringLiteral("path"), path);
  if (!name.isEmpty()) a.insert(QStringLiteral("original_name"), name);
  return a;
}

class UploadStripTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(staged.isValid());
    session = makeSession();
    queue = std::make_unique<UploadQueue>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
    await(queue->restored());
    const ScreenHost frame = showScreenHost(window, {760, 420});
    nav = frame.nav;
    page = new QWidget;
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("chat")));
  }
  void TearDown() override {
    while (nav && nav->routes().size() > 1) nav->removeRoute(nav->routes().last());
    QApplication::processEvents();
    delete strip;
    queue.reset();
    await(session->close());
  }

  // Uploads whose parts the server refuses: each ends failed and stays.
  void addHeld(const QString& name, qint64 conversation, std::optional<qint64> parent = std::nullopt) {
    server.script("POST", QStringLiteral("/api/v1/chat/upload/chunk"), Reply::error(503, QStringLiteral("Busy.")), 100);
    await(queue->add({NamedFile(PickedFile::fromData(QByteArray(2000, 'q')), name)}, conversation, parent));
    ASSERT_TRUE(spinUntil([&] {
      for (const UploadQueue::Job& job : queue->jobs())
        if (job->running) return false;
      return true;
    }, 20000));
  }
  void show(features::UploadStrip::Params params, int width = 680) {
    strip = new features::UploadStrip(std::move(params), page);
    strip->setGeometry(16, 40, width, strip->sizeHint().height());
    strip->show();
    settle();
  }
  void settle() {
    spinUntil([] { return false; }, 30);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    if (strip) strip->resize(strip->width(), strip->sizeHint().height());
  }
  // The row's items, left to right, by object name.
  QStringList items() const {
    QList<QWidget*> shown;
    for (QWidget* w : strip->row()->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(strip)) shown.append(w);
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    QStringList names;
    for (QWidget* w : shown) names.append(w->objectName());
    return names;
  }
  QWidget* item(const QString& name) const { return strip->row()->widget()->findChild<QWidget*>(name); }
  ui::KitIconButton* button(const QString& itemName, const QString& name) const {
    QWidget* owner = item(itemName);
    return owner ? owner->findChild<ui::KitIconButton*>(name) : nullptr;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  static QString key(const UploadQueue::Job& job) { return QStringLiteral("upload:") + job->id; }

  QTemporaryDir staged;
  std::unique_ptr<Session> session;
  std::unique_ptr<UploadQueue> queue;
  QWidget window;
  ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;
  features::UploadStrip* strip = nullptr;
};

TEST_F(UploadStripTest, ListsTheTranscriptionThenThisThreadsUploadsThenTheDraftsAttachments) {
  addHeld(QStringLiteral("main.pdf"), 12);
  addHeld(QStringLiteral("first.png"), 12, 77);
  addHeld(QStringLiteral("other.txt"), 5, 77);
  addHeld(QStringLiteral("second.png"), 12, 77);
  const QList<UploadQueue::Job> thread = queue->forChat(12, 77);
  ASSERT_EQ(thread.size(), 2);

  features::UploadStrip::Params p;
  p.queue = queue.get();
  p.conversationId = 12;
  p.parentId = 77;
  p.attachments = {stripAttachment(QStringLiteral("chat-uploads/a/report.pdf"), QStringLiteral("report.pdf")),
                   stripAttachment(QStringLiteral("chat-uploads/b/x"), QString())};
  p.uploadProgress = FileUploadProgress(QStringLiteral("kivo-voice-1.m4a"), 5000, QStringLiteral("chat.transcribing"));
  show(p);

  EXPECT_EQ(items(), (QStringList{QStringLiteral("composer-transcription"), key(thread[0]), key(thread[1]),
                                  QStringLiteral("composer-attachment:chat-uploads/a/report.pdf"),
                                  QStringLiteral("composer-attachment:chat-uploads/b/x")}));
  EXPECT_TRUE(item(QStringLiteral("composer-transcription"))->findChildren<ui::KitIconButton*>().isEmpty())
      << "the transcription has no actions";
  auto* nameless = item(QStringLiteral("composer-attachment:chat-uploads/b/x"))
                       ->findChild<ui::Label*>(QStringLiteral("composer-attachment-name"));
  ASSERT_NE(nameless, nullptr);
  EXPECT_EQ(nameless->toolTip(), i18n::text(QStringLiteral("social.attachment")));

  // Items are as wide as the row but at most 300, 6 apart; the row is as
  // high as a regular pill.
  EXPECT_EQ(item(key(thread[0]))->width(), 300);
  EXPECT_EQ(item(key(thread[1]))->x() - item(key(thread[0]))->geometry().right() - 1, 6);
  EXPECT_EQ(strip->rowHeight(), ui::KivoUploadPill::height(strip, false));
  strip->resize(220, strip->height());
  settle();
  EXPECT_EQ(item(key(thread[0]))->width(), 220);

  // Removing an upload takes it out of the strip at once; the row goes when
  // nothing is left.
  const QString removed = key(thread[0]);
  click(button(removed, QStringLiteral("upload-remove")));
  EXPECT_FALSE(items().contains(removed));
  EXPECT_TRUE(spinUntil([&] { return item(removed) == nullptr; }));
  EXPECT_EQ(queue->forChat(12, 77).size(), 1);
  features::UploadStrip::Params none;
  none.queue = queue.get();
  none.conversationId = 40;
  strip->setParams(none);
  EXPECT_FALSE(strip->hasItems());
  EXPECT_FALSE(strip->row()->isVisibleTo(strip));
}

TEST_F(UploadStripTest, ThePauseButtonFollowsTheJob) {
  addHeld(QStringLiteral("clip.mov"), 12);
  const UploadQueue::Job job = queue->forChat(12).first();
  features::UploadStrip::Params p;
  p.queue = queue.get();
  p.conversationId = 12;
  show(p);

  struct Case {
    const char* name;
    bool running, paused;
    QString error;
    UploadPhase phase;
    QString icon, tooltip;
    bool enabled;
    std::optional<QString> status;
  };
  const QString pausing = QStringLiteral("uploads.status.pausing");
  const QList<Case> cases = {
      {"failed", false, true, QStringLiteral("Busy."), UploadPhase::failed, QStringLiteral("play_arrow"),
       QStringLiteral("uploads.resume"), true, std::nullopt},
      {"paused", false, true, QString(), UploadPhase::paused, QStringLiteral("play_arrow"), QStringLiteral("uploads.resume"),
       true, std::nullopt},
      {"uploading", true, false, QString(), UploadPhase::uploading, QStringLiteral("pause"), QStringLiteral("uploads.pause"),
       true, std::nullopt},
      {"pause asked", true, true, QString(), UploadPhase::uploading, QStringLiteral("pause"), pausing, false, pausing},
      {"processing", true, false, QString(), UploadPhase::processing, QStringLiteral("pause"),
       QStringLiteral("uploads.pause"), false, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    job->running = k.running;
    job->paused = k.paused;
    job->error = k.error;
    job->phase = k.phase;
    Q_EMIT queue->changed();
    ui::KitIconButton* toggle = button(key(job), QStringLiteral("upload-toggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->params().icon, k.icon);
    EXPECT_EQ(toggle->params().tooltipKey, k.tooltip);
    EXPECT_EQ(toggle->isEnabled(), k.enabled);
    EXPECT_EQ(static_cast<ui::KivoUploadPill*>(item(key(job)))->params().status, k.status);
    EXPECT_TRUE(button(key(job), QStringLiteral("upload-remove"))->isEnabled());
  }

  // A real click on a failed upload runs it again.
  job->running = false;
  job->paused = true;
  job->error = QStringLiteral("Busy.");
  job->phase = UploadPhase::failed;
  Q_EMIT queue->changed();
  const qsizetype statusAsked = server.journal("GET", QStringLiteral("/api/v1/chat/upload/status")).size();
  click(button(key(job), QStringLiteral("upload-toggle")));
  ASSERT_TRUE(spinUntil([&] { return server.journal("GET", QStringLiteral("/api/v1/chat/upload/status")).size() > statusAsked; }));
  ASSERT_TRUE(spinUntil([&] { return !job->running; }, 20000));
  EXPECT_EQ(button(key(job), QStringLiteral("upload-toggle"))->params().tooltipKey, QStringLiteral("uploads.resume"));
}

TEST_F(UploadStripTest, AttachmentCardsRemoveThroughTheCallbackOnlyWhileOneIsGiven) {
  const QCborMap report = stripAttachment(QStringLiteral("chat-uploads/a/report.pdf"), QStringLiteral("report.pdf"));
  QList<QCborMap> removed;
  features::UploadStrip::Params p;
  p.queue = queue.get();
  p.conversationId = 12;
  p.attachments = {report};
  p.onRemove = [&](const QCborMap& a) { removed.append(a); };
  show(p);
  const QString card = QStringLiteral("composer-attachment:chat-uploads/a/report.pdf");
  click(button(card, QStringLiteral("composer-attachment-remove")));
  EXPECT_EQ(removed, QList<QCborMap>{report});

  p.onRemove = nullptr;  // the composer is busy
  strip->setParams(p);
  EXPECT_FALSE(button(card, QStringLiteral("composer-attachment-remove"))->isEnabled());
}

TEST_F(UploadStripTest, TheQueuesNoticeShowsAboveTheRow) {
  queue.reset();
  store->put(session->scope() + QStringLiteral("uploads"), QStringLiteral("[{\"parent\": \"x\"}]"));
  queue = std::make_unique<UploadQueue>(session.get(), file_sources_io::StagedFiles::inFolder(staged.path()));
  await(queue->restored());
  features::UploadStrip::Params p;
  p.queue = queue.get();
  p.conversationId = 12;
  show(p);
  auto* notice = strip->findChild<ui::Notice*>(QStringLiteral("composer-upload-notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisibleTo(strip));
  EXPECT_EQ(notice->params().message, QStringLiteral("uploads.chat.restoreFailed"));
  EXPECT_FALSE(strip->hasItems());
}

TEST_F(UploadStripTest, TheDictationFailureDialogAnswersWithTheChosenAction) {
  struct Case {
    QString button;
    DictationChoice choice;
  };
  for (const Case& k : {Case{QStringLiteral("dictation-retry"), DictationChoice::retry},
                        Case{QStringLiteral("dictation-attach-voice"), DictationChoice::attachVoice},
                        Case{QStringLiteral("dictation-discard"), DictationChoice::discard}}) {
    SCOPED_TRACE(qPrintable(k.button));
    std::optional<DictationChoice> answer;
    auto asking = [](QWidget* context, std::optional<DictationChoice>* out) -> QCoro::Task<> {
      *out = co_await features::askDictationFailure(context, QStringLiteral("Transcription is busy."));
    };
    QCoro::Task<> running = asking(page, &answer);
    spinUntil([] { return false; }, 50);
    auto* text = window.findChild<ui::Label*>(QStringLiteral("dictation-error-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Transcription is busy.\n") + i18n::text(QStringLiteral("chat.recordingKept")));
    // A press on the barrier leaves the dialog open.
    QTest::mouseClick(window.window(), Qt::LeftButton, {}, QPoint(5, 5));
    spinUntil([] { return false; }, 30);
    EXPECT_FALSE(answer.has_value());
    click(window.findChild<QWidget*>(k.button));
    await(std::move(running));
    EXPECT_EQ(answer, std::optional<DictationChoice>(k.choice));
  }
}

TEST_F(UploadStripTest, DISABLED_Screenshots) {
  const double scale = qEnvironmentVariable("KIVO_SHOT_SCALE", QStringLiteral("1")).toDouble();
  ui::LayoutEnvironment::instance()->setTextScale(scale);
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  const QString suffix = scale == 1.0 ? QStringLiteral("-1.0") : QStringLiteral("-1.5");
  addHeld(QStringLiteral("quarterly-report-final-v3.pdf"), 12);
  addHeld(QStringLiteral("site-photo.jpg"), 12);
  const QList<UploadQueue::Job> jobs = queue->forChat(12);
  // One upload half-way, one failed.
  jobs[1]->phase = UploadPhase::uploading;
  jobs[1]->running = true;
  jobs[1]->paused = false;
  jobs[1]->error.clear();
  jobs[1]->sent = 900;
  features::UploadStrip::Params p;
  p.queue = queue.get();
  p.conversationId = 12;
  p.attachments = {stripAttachment(QStringLiteral("chat-uploads/a/budget.xlsx"), QStringLiteral("budget.xlsx"))};
  p.onRemove = [](const QCborMap&) {};
  p.uploadProgress = FileUploadProgress(QStringLiteral("kivo-voice-1.m4a"), 5000, QStringLiteral("chat.transcribing"));
  p.uploadProgress->update(5000);
  show(p, 720);
  Q_EMIT queue->changed();
  settle();
  spinUntil([] { return false; }, 200);
  window.grab().save(dir + QStringLiteral("/upload-strip") + suffix + QStringLiteral(".png"));
  // Scrolled to the end: the draft's finished attachment.
  strip->row()->horizontalScrollBar()->setValue(strip->row()->horizontalScrollBar()->maximum());
  settle();
  window.grab().save(dir + QStringLiteral("/upload-strip-end") + suffix + QStringLiteral(".png"));
  jobs[1]->running = false;
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::upload_strip_test
