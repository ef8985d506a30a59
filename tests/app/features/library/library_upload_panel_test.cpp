// The library upload panel over a real LibraryUploads against the test
// workspace server: title and status texts, rows per state, hiding,
// collapsing and reappearing, and the pause control during a run. With
// KIVO_SHOTS_DIR set, the panel's states are also saved as PNG files.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/session/session_test_support.h"
#include "core/transfers/library_uploads.h"
#include "features/library/library_upload_panel.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/media/upload_progress.h"
#include "workspace/demo_uploads.h"

namespace kivo::test::library_upload_panel {

using ui::KitIconButton;
using ui::Label;
using ui::LibraryUploadPanel;
using workspace::Reply;

LibraryUploads::Upload make(UploadPhase phase, bool paused = false, bool done = false, qint64 sent = 0,
                            bool running = false) {
  auto u = std::make_shared<LibraryUpload>();
  u->id = QString::number(qintptr(u.get()));
  u->name = QStringLiteral("file.pdf");
  u->size = 1000;
  u->sent = sent;
  u->phase = phase;
  u->paused = paused;
  u->running = running;
  if (done) u->document = QCborMap{{QStringLiteral("id"), 1}};
  return u;
}

TEST(LibraryUploadPanelTexts, TitleAndStatus) {
  using P = UploadPhase;
  const auto uploading = [] { return make(P::uploading, false, false, 500, true); };
  const auto failed = [] { return make(P::failed, true); };
  const auto paused = [] { return make(P::paused, true); };
  const auto done = [] { return make(P::processing, false, true); };
  struct Case {
    QList<LibraryUploads::Upload> uploads;
    QString title;
  };
  for (const Case& c :
       {Case{{uploading(), uploading(), failed()}, "Uploading 2 files"},
        Case{{uploading()}, "Uploading 1 file"}, Case{{failed(), paused()}, "1 upload needs attention"},
        Case{{paused(), paused()}, "2 uploads paused"}, Case{{done(), done(), done()}, "3 uploads complete"},
        Case{{done(), paused()}, "1 upload paused"}})
    EXPECT_EQ(LibraryUploadPanel::title(c.uploads), c.title);

  struct Status {
    LibraryUploads::Upload upload;
    QString text;
  };
  for (const Status& s :
       {Status{make(P::uploading, false, false, 427), "42%"},
        Status{make(P::uploading, false, false, 999), "99%"}, Status{done(), "Uploaded"},
        Status{failed(), "Failed"}, Status{make(P::uploading, true, false, 10, true), "Pausing…"},
        Status{paused(), "Paused"}, Status{make(P::processing), "Processing"},
        Status{make(P::waiting), "Queued"}, Status{make(P::preparing), "Preparing"}})
    EXPECT_EQ(LibraryUploadPanel::statusText(*s.upload), s.text);
}

class LibraryUploadPanelTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(staged.isValid() && picked.isValid());
    session = makeSession();
    host.resize(900, 640);
  }
  void TearDown() override {
    panel.reset();
    uploads.reset();
    await(session->close());
  }

  void start() {
    uploads = std::make_unique<LibraryUploads>(session.get(),
                                               file_sources_io::StagedFiles::inFolder(staged.path()));
    await(uploads->restored());
    panel = std::make_unique<LibraryUploadPanel>(uploads.get(), &host);
    host.show();
    QCoreApplication::processEvents();
  }
  void restoreList(const QString& json) {
    store->put(session->scope() + QStringLiteral("library-uploads"), json);
  }
  NamedFile pick(const QString& name, qint64 size) {
    QFile file(picked.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'q'));
    return NamedFile(PickedFile(file.fileName()), name);
  }
  template <typename W>
  W* part(const QString& uploadId, const QString& name) {
    QWidget* row = panel->row(uploadId);
    return row ? row->findChild<W*>(name) : nullptr;
  }
  QString statusOf(const QString& id) { return part<Label>(id, QStringLiteral("upload-status"))->fullText(); }
  void shoot(const QString& name) {
    const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    host.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }

  QTemporaryDir staged, picked;
  std::unique_ptr<Session> session;
  std::unique_ptr<LibraryUploads> uploads;
  QWidget host;
  std::unique_ptr<LibraryUploadPanel> panel;
};

TEST_F(LibraryUploadPanelTest, RowsFollowTheirUploadsAndActThroughTheManager) {
  restoreList(QStringLiteral(R"([
    {"id":"d1","path":"","name":"Quarterly report with a long name that will not fit.pdf","size":2400000,"destination":"Finance","document":{"id":51}},
    {"id":"u2","path":"","name":"budget.xlsx","size":1200,"destination":"Finance","finalizing":true},
    {"id":"p3","path":"","name":"photo.jpg","size":5400000,"destination":"My files"}])"));
  start();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->titleLabel()->fullText(), QStringLiteral("1 upload needs attention"));
  const QRect box = panel->geometry();
  EXPECT_EQ(host.width() - (box.x() + box.width()), 16);
  EXPECT_EQ(host.height() - (box.y() + box.height()), 16);
  EXPECT_LE(box.width(), 320);
  EXPECT_LE(box.height(), 320);

  // Done: "Uploaded", no bar, no pause control, remove reads "Dismiss".
  EXPECT_EQ(statusOf("d1"), QStringLiteral("Uploaded"));
  EXPECT_TRUE(part<ui::UploadProgressBar>("d1", "upload-bar")->isHidden());
  EXPECT_TRUE(part<KitIconButton>("d1", "upload-pause")->isHidden());
  EXPECT_EQ(part<KitIconButton>("d1", "upload-remove")->params().tooltipKey,
            QStringLiteral("files.upload.dismiss"));
  // Uncertain: failed with its error text, no pause control, removable.
  EXPECT_EQ(statusOf("u2"), QStringLiteral("Failed"));
  EXPECT_TRUE(part<KitIconButton>("u2", "upload-pause")->isHidden());
  EXPECT_TRUE(part<KitIconButton>("u2", "upload-remove")->isEnabled());
  EXPECT_TRUE(part<Label>("u2", "upload-error")->fullText().startsWith(QStringLiteral("The upload may not")));
  // Paused: resume control, the byte counts.
  EXPECT_EQ(part<KitIconButton>("p3", "upload-pause")->params().tooltipKey, QStringLiteral("uploads.resume"));
  EXPECT_EQ(part<Label>("p3", "upload-bytes")->fullText(), QStringLiteral("0 B / 5.4 MB"));
  shoot(QStringLiteral("panel-open"));

  QTest::mouseClick(part<KitIconButton>("d1", "upload-remove"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return panel->row(QStringLiteral("d1")) == nullptr; }));
  EXPECT_EQ(uploads->uploads().size(), 2);
  QTest::mouseClick(part<KitIconButton>("u2", "upload-remove"), Qt::LeftButton);
  QTest::mouseClick(part<KitIconButton>("p3", "upload-remove"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return uploads->uploads().isEmpty(); }));
  EXPECT_TRUE(panel->isHidden()) << "no uploads, no panel";
}

TEST_F(LibraryUploadPanelTest, EscapeHidesItAndANewUploadBringsItBackOpen) {
  restoreList(QStringLiteral(R"([{"id":"p1","path":"","name":"notes.txt","size":300,"destination":"My files"},
                                 {"id":"p2","path":"","name":"plan.docx","size":3000,"destination":"Projects"}])"));
  start();
  panel->toggleControl()->setFocus();
  QTest::keyClick(panel->toggleControl(), Qt::Key_Escape);
  EXPECT_TRUE(panel->hiddenToButton());
  EXPECT_TRUE(panel->showButton()->isVisible());
  EXPECT_FALSE(panel->titleLabel()->isVisible());
  EXPECT_EQ(panel->showButton()->params().label, QStringLiteral("Uploads (2)"));
  EXPECT_GE(panel->height(), 36);
  shoot(QStringLiteral("panel-hidden"));

  QTest::mouseClick(panel->showButton(), Qt::LeftButton);
  EXPECT_FALSE(panel->hiddenToButton());
  QTest::mouseClick(panel->toggleControl(), Qt::LeftButton);
  EXPECT_TRUE(panel->collapsed());
  EXPECT_TRUE(panel->rowsArea()->isHidden());
  EXPECT_EQ(panel->toggleControl()->params().tooltipKey, QStringLiteral("files.upload.expand"));
  shoot(QStringLiteral("panel-collapsed"));

  await(uploads->add({pick(QStringLiteral("new.txt"), 20)}, std::nullopt, QStringLiteral("My files")));
  EXPECT_FALSE(panel->collapsed());
  EXPECT_TRUE(panel->rowsArea()->isVisible());
  QTest::keyClick(panel->toggleControl(), Qt::Key_Escape);
  ASSERT_TRUE(panel->hiddenToButton());
  await(uploads->add({pick(QStringLiteral("other.txt"), 20)}, std::nullopt, QStringLiteral("My files")));
  EXPECT_FALSE(panel->hiddenToButton());
  for (const auto& u : uploads->uploads()) ASSERT_TRUE(spinUntil([&] { return !u->running; }, 20000));
}

TEST_F(LibraryUploadPanelTest, PausingShowsPausingUntilTheRunStops) {
  start();
  // The first part's answer takes a moment, long enough to press pause.
  server.script("POST", QStringLiteral("/api/v1/files/upload/chunk"),
                Reply::json(QJsonObject{}).withDelay(400));
  await(uploads->add({pick(QStringLiteral("video.mp4"), 2 * LibraryUpload::kPartBytes)}, std::nullopt,
                     QStringLiteral("Videos")));
  const LibraryUploads::Upload u = uploads->uploads().first();
  ASSERT_TRUE(spinUntil(
      [&] { return u->phase == UploadPhase::uploading || u->phase == UploadPhase::processing; }, 20000));
  EXPECT_TRUE(statusOf(u->id).endsWith(QLatin1Char('%')));
  shoot(QStringLiteral("panel-uploading"));
  KitIconButton* pause = part<KitIconButton>(u->id, QStringLiteral("upload-pause"));
  EXPECT_EQ(pause->params().tooltipKey, QStringLiteral("uploads.pause"));
  QTest::mouseClick(pause, Qt::LeftButton);
  EXPECT_EQ(statusOf(u->id), QStringLiteral("Pausing…"));
  EXPECT_FALSE(pause->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return !u->running; }, 20000));
  EXPECT_EQ(statusOf(u->id), QStringLiteral("Paused"));
  EXPECT_TRUE(pause->isEnabled());
  EXPECT_EQ(pause->params().tooltipKey, QStringLiteral("uploads.resume"));
}

}  // namespace kivo::test::library_upload_panel
