// The assembled media viewer against the test workspace: the dialog over the
// window and its size, pictures paged through a gallery with the keys, a
// PDF, text read from bytes up to the preview limit, an office attachment
// opened read-only with the offer to edit a copy, a confidential file, a
// failed load and its retry, saving through the downloads controller with
// the status block, and docking office documents.
#include "core/library/media_sources.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"
#include "core/transfers/downloads_controller.h"
#include "core/i18n/text.h"
#include "features/library/files_list_model.h"
#include "features/library/files_list_view.h"
#include "features/library/files_screen.h"
#include "features/library/library_modules.h"
#include "features/library/media_file_card.h"
#include "features/library/media_office_view.h"
#include "features/library/media_pdf_view.h"
#include "features/library/media_picture_view.h"
#include "features/library/media_text_view.h"
#include "features/library/media_viewer.h"
#include "features/library/media_viewer_open.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/session/session_test_support.h"
#include "core/async/detached_task.h"
#include "support/scripted_file_chooser.h"
#include "support/test_support.h"
#include "workspace/demo_media.h"

namespace kivo::media_viewer_test {
namespace {

using test::spinUntil;
using ui::MediaViewer;
using workspace::Access;
using workspace::DemoMedia;
using workspace::Reply;
using workspace::Request;

QCborMap sample(qint64 id, std::initializer_list<std::pair<QString, QCborValue>> extra = {}) {
  QCborMap file;
  file.insert(QStringLiteral("id"), id);
  file.insert(QStringLiteral("original_name"), DemoMedia::sampleName(id));
  file.insert(QStringLiteral("mime"), DemoMedia::sampleMime(id));
  for (const auto& [key, value] : extra) file.insert(key, value);
  return file;
}

QByteArray pngOf(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class MediaViewerTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    session = makeSession();
    base = server.baseUrl().toString();
    window.resize(1400, 900);
    host = new ui::MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new ui::Navigator(host);
    nav->setGeometry(host->rect());
    nav->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("home")));
    window.show();
  }
  void TearDown() override {
    for (MediaViewer* viewer : window.findChildren<MediaViewer*>()) Q_EMIT viewer->closeRequested();
    QApplication::processEvents();
    DownloadsController::shared().clearAll();
    if (session) test::await(session->close());
    SessionFixture::TearDown();
  }

  // Opens the viewer and waits for its dialog; `closed` turns true once
  // openMedia has completed.
  MediaViewer* open(QCborMap file, media_viewer::OpenOptions options = {}) {
    closed = std::make_shared<bool>(false);
    async::runDetached(run(nav, session.get(), std::move(file), std::move(options), closed));
    spinUntil([&] { return viewer() != nullptr; }, 5000);
    return viewer();
  }
  static QCoro::Task<> run(QWidget* context, Session* s, QCborMap file, media_viewer::OpenOptions options,
                           std::shared_ptr<bool> done) {
    co_await media_viewer::openMedia(context, s, std::move(file), std::move(options));
    *done = true;
  }
  // The viewer shown now (a closed one may linger until it is deleted).
  MediaViewer* viewer() {
    for (MediaViewer* v : window.findChildren<MediaViewer*>(QStringLiteral("media-viewer")))
      if (v->isVisible()) return v;
    return nullptr;
  }
  bool loaded(MediaViewer* v) { return spinUntil([&] { return !v->body()->state()->loading(); }, 10000); }

  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  std::unique_ptr<Session> session;
  QString base;
  std::shared_ptr<bool> closed = std::make_shared<bool>(false);
};

// A picture among a gallery (with a PDF that is no picture of it): the
// dialog is inset and capped, the header pages with its buttons and the
// arrow keys stop at the ends, and Escape closes the viewer.
TEST_F(MediaViewerTest, PagesAPictureGalleryWithButtonsAndKeys) {
  server.route(
      "GET", "/pictures/second.png",
      [](const Request&) { return Reply::raw(200, pngOf(QSize(300, 600), Qt::red), "image/png"); }, Access::Public);
  const QCborMap first = sample(workspace::kDemoPictureAttachment);
  const QCborMap second = media_viewer::directMediaFile(base + "/pictures/second.png", "second.png", true);
  media_viewer::OpenOptions options;
  options.gallery = {first, sample(workspace::kDemoPdfAttachment), second};
  MediaViewer* v = open(first, options);
  ASSERT_NE(v, nullptr);
  // Pictures stay within 1100 × 760, centred in the window inset by 28.
  EXPECT_EQ(v->geometry(), QRect((1400 - 1100) / 2, (900 - 760) / 2, 1100, 760));
  ASSERT_TRUE(loaded(v));
  ui::MediaViewerBody* body = v->body();
  auto* picture = qobject_cast<ui::MediaPictureView*>(body->content());
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(spinUntil([&] { return !picture->decoding(); }));
  EXPECT_FALSE(picture->image().isNull());
  EXPECT_TRUE(picture->pageable());
  EXPECT_EQ(body->nameLabel()->text(), DemoMedia::sampleName(workspace::kDemoPictureAttachment));
  EXPECT_EQ(body->positionLabel()->text(), "1/2");
  EXPECT_FALSE(body->previousButton()->isEnabled());
  EXPECT_TRUE(body->nextButton()->isEnabled());

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // the first: nothing
  EXPECT_EQ(body->positionLabel()->text(), "1/2");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(body->positionLabel()->text(), "2/2");
  EXPECT_EQ(body->nameLabel()->text(), "second.png");
  ASSERT_TRUE(loaded(v));
  picture = qobject_cast<ui::MediaPictureView*>(body->content());
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(spinUntil([&] { return !picture->decoding(); }));
  EXPECT_EQ(picture->image().pixelColor(picture->image().rect().center()), QColor(Qt::red));
  EXPECT_FALSE(body->nextButton()->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // the last: nothing
  EXPECT_EQ(body->positionLabel()->text(), "2/2");
  QTest::mouseClick(body->previousButton(), Qt::LeftButton);
  EXPECT_EQ(body->positionLabel()->text(), "1/2");

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return *closed; }));
  EXPECT_TRUE(spinUntil([&] { return viewer() == nullptr; }));
}

// One picture shows no paging; a PDF fills the window inset by 12 and is
// read from bytes into the PDF view.
TEST_F(MediaViewerTest, ShowsASinglePictureWithoutPagingAndAPdfFromBytes) {
#if defined(__SANITIZE_ADDRESS__)
  // Qt Pdf 6.4's page renderer leaves its render thread behind when the view
  // goes, which LeakSanitizer reports through frames of Qt's only.
  GTEST_SKIP() << "Qt Pdf's page view leaks its render thread under LeakSanitizer";
#endif
  MediaViewer* v = open(sample(workspace::kDemoPictureAttachment));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  EXPECT_FALSE(v->body()->previousButton()->isVisible());
  EXPECT_FALSE(v->body()->positionLabel()->isVisible());
  Q_EMIT v->closeRequested();
  ASSERT_TRUE(spinUntil([&] { return *closed; }));

  v = open(sample(workspace::kDemoPdfAttachment));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->geometry(), QRect(12, 12, 1400 - 24, 900 - 24));
  ASSERT_TRUE(loaded(v));
  auto* pdf = qobject_cast<ui::MediaPdfView*>(v->body()->content());
  ASSERT_NE(pdf, nullptr);
  ASSERT_TRUE(spinUntil([&] { return pdf->pageCount() > 0 || !pdf->error().isEmpty(); }, 20000));
  EXPECT_EQ(pdf->pageCount(), 2) << qPrintable(pdf->error());
  EXPECT_EQ(pdf->accessibleName(), DemoMedia::sampleName(workspace::kDemoPdfAttachment));
}

// Text: a chat attachment through its "/text" route, and a 600 KB log by
// address cut at the preview limit with the notice.
TEST_F(MediaViewerTest, ShowsTextFromTheServerAndCutsLongFilesAtTheLimit) {
  MediaViewer* v = open(sample(workspace::kDemoTextAttachment));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  auto* text = qobject_cast<ui::MediaTextView*>(v->body()->content());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->languageLabel()->text(), "markdown");
  EXPECT_EQ(text->payload().value(QStringLiteral("content")).toString().toUtf8(),
            DemoMedia::sampleBytes(workspace::kDemoTextAttachment));
  EXPECT_TRUE(text->limitedLabel()->isHidden());
  Q_EMIT v->closeRequested();
  ASSERT_TRUE(spinUntil([&] { return *closed; }));

  server.route(
      "GET", "/logs/server.log", [](const Request&) { return Reply::raw(200, QByteArray(600 * 1024, 'x'), "text/plain"); },
      Access::Public);
  v = open(media_viewer::directMediaFile(base + "/logs/server.log", "server.log"));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  text = qobject_cast<ui::MediaTextView*>(v->body()->content());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->payload().value(QStringLiteral("content")).toString().size(), ui::MediaTextView::kPreviewBytes);
  EXPECT_FALSE(text->limitedLabel()->isHidden());
  EXPECT_EQ(text->languageLabel()->text(), "text");
}

// A chat office attachment the server opens read-only: the editor page and
// the offer to edit a copy; the copy is posted once and then shown, with
// the notice, as the library document it became.
TEST_F(MediaViewerTest, OpensAReadOnlyOfficeAttachmentAndEditsACopy) {
#if defined(__SANITIZE_ADDRESS__)
  // Chromium inside Qt WebEngine brings its own allocator, which
  // AddressSanitizer reports as mismatched deletes and leaks of its own.
  GTEST_SKIP() << "Qt WebEngine does not run under AddressSanitizer";
#endif
  MediaViewer* v = open(sample(workspace::kDemoOfficeAttachment));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  ui::MediaViewerBody* body = v->body();
  EXPECT_EQ(body->state()->editor().value(QStringLiteral("mode")).toString(), "view");
  auto* office = qobject_cast<ui::MediaOfficeView*>(body->content());
  ASSERT_NE(office, nullptr);
  ASSERT_TRUE(body->editCopyButton()->isVisible());

  QTest::mouseClick(body->editCopyButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !body->state()->copying() && !body->state()->loading(); }, 10000));
  const QList<Request> posts =
      server.journal("POST", QStringLiteral("/api/v1/chat/attachments/%1/copy-to-documents")
                                 .arg(workspace::kDemoOfficeAttachment));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_FALSE(posts.first().header("Idempotency-Key").isEmpty());
  ASSERT_TRUE(body->state()->copyError().isEmpty()) << qPrintable(body->state()->copyError());
  const QCborMap& copy = body->state()->file();
  EXPECT_TRUE(copy.value(QStringLiteral("library_document")).toBool());
  EXPECT_EQ(copy.value(QStringLiteral("id")).toInteger(), workspace::kDemoOfficeCopy);
  EXPECT_EQ(body->state()->copyNotice(), "A copy was saved to Chat copies.");
  EXPECT_EQ(body->state()->editor().value(QStringLiteral("mode")).toString(), "edit");
  EXPECT_FALSE(body->editCopyButton()->isVisible());
  EXPECT_NE(qobject_cast<ui::MediaOfficeView*>(body->content()), nullptr);
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/files/%1/download").arg(workspace::kDemoOfficeCopy)).size(), 1);
}

// A copy asked for with the opening is made once the first load is done.
TEST_F(MediaViewerTest, ACopyAskedForOnOpeningRunsAfterTheFirstLoad) {
#if defined(__SANITIZE_ADDRESS__)
  // Chromium inside Qt WebEngine brings its own allocator, which
  // AddressSanitizer reports as mismatched deletes and leaks of its own.
  GTEST_SKIP() << "Qt WebEngine does not run under AddressSanitizer";
#endif
  media_viewer::OpenOptions options;
  options.editCopyOnOpen = true;
  MediaViewer* v = open(sample(workspace::kDemoOfficeAttachment), options);
  ASSERT_NE(v, nullptr);
  MediaViewerBodyState* state = v->body()->state();
  ASSERT_TRUE(spinUntil([&] { return state->file().value(QStringLiteral("library_document")).toBool(); }, 10000));
  EXPECT_EQ(state->file().value(QStringLiteral("id")).toInteger(), workspace::kDemoOfficeCopy);
  EXPECT_FALSE(state->copyRequested());
  EXPECT_EQ(server
                .journal("POST", QStringLiteral("/api/v1/chat/attachments/%1/copy-to-documents")
                                     .arg(workspace::kDemoOfficeAttachment))
                .size(),
            1);
}

// A copy whose outcome is unknown (the server failed) says so and keeps the
// same request id when the user tries again.
TEST_F(MediaViewerTest, AnUncertainCopyIsReportedAndRetriedWithTheSameKey) {
#if defined(__SANITIZE_ADDRESS__)
  // Chromium inside Qt WebEngine brings its own allocator, which
  // AddressSanitizer reports as mismatched deletes and leaks of its own.
  GTEST_SKIP() << "Qt WebEngine does not run under AddressSanitizer";
#endif
  const QString path =
      QStringLiteral("/api/v1/chat/attachments/%1/copy-to-documents").arg(workspace::kDemoOfficeAttachment);
  server.route("POST", path, [](const Request&) { return Reply::error(502, "Bad gateway."); });
  MediaViewer* v = open(sample(workspace::kDemoOfficeAttachment));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  ui::MediaViewerBody* body = v->body();
  test::await(body->state()->editCopy());
  EXPECT_EQ(body->state()->copyError(), "media.copyUncertain");
  auto* notice = body->findChild<ui::Notice*>("media-viewer-copy-error");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(notice->shownText(), i18n::text("media.copyUncertain"));
  EXPECT_TRUE(body->editCopyButton()->isEnabled());
  test::await(body->state()->editCopy());
  const QList<Request> posts = server.journal("POST", path);
  ASSERT_EQ(posts.size(), 2);
  EXPECT_EQ(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"));
}

// The shell opens signed file links by name; the registered dialog is the viewer.
TEST_F(MediaViewerTest, TheShellOpensFileLinksInTheViewer) {
  ui::ModuleRegistry registry;
  features::registerLibraryModules(registry);
  EXPECT_FALSE(registry.isPlaceholder("media_viewer.openFileUrl"));
  ui::ModuleContext arguments;
  arguments.session = session.get();
  arguments.record = sample(workspace::kDemoTextAttachment);
  auto done = std::make_shared<bool>(false);
  async::runDetached([](ui::ModuleRegistry* r, QWidget* context, ui::ModuleContext args,
                        std::shared_ptr<bool> finished) -> QCoro::Task<> {
    co_await r->showDialog(context, QStringLiteral("media_viewer.openFileUrl"), std::move(args));
    *finished = true;
  }(&registry, nav, arguments, done));
  ASSERT_TRUE(spinUntil([&] { return viewer() != nullptr; }));
  ASSERT_TRUE(loaded(viewer()));
  EXPECT_NE(qobject_cast<ui::MediaTextView*>(viewer()->body()->content()), nullptr);
  Q_EMIT viewer()->closeRequested();
  EXPECT_TRUE(spinUntil([&] { return *done; }));
}

// In a wide window with docked windows an office attachment opens docked
// (no dialog), a second open focuses the same window, and its body has no
// close button; a narrow window opens the dialog instead.
TEST_F(MediaViewerTest, DocksOfficeDocumentsInAWideWindow) {
#if defined(__SANITIZE_ADDRESS__)
  // Chromium inside Qt WebEngine brings its own allocator, which
  // AddressSanitizer reports as mismatched deletes and leaks of its own.
  GTEST_SKIP() << "Qt WebEngine does not run under AddressSanitizer";
#endif
  ui::DockedWindowsController controller;
  new ui::DockedWindowsScope(&window, &controller);
  const QCborMap file = sample(workspace::kDemoOfficeAttachment);
  EXPECT_TRUE(media_viewer::dockMedia(nav, session.get(), file));
  ui::DockedWindowRef docked =
      controller.find(session.get(), ui::DockedKind::document, workspace::kDemoOfficeAttachment, "chat");
  ASSERT_TRUE(docked);
  EXPECT_EQ(docked->title, DemoMedia::sampleName(workspace::kDemoOfficeAttachment));
  std::unique_ptr<QWidget> content(docked->builder());
  auto* body = qobject_cast<ui::MediaViewerBody*>(content.get());
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->state()->docked());
  EXPECT_TRUE(body->closeButton()->isHidden());
  // Escape belongs to the docked window, not to its body.
  bool closeAsked = false;
  QObject::connect(body, &ui::MediaViewerBody::closeRequested, [&closeAsked] { closeAsked = true; });
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(body, &escape);
  EXPECT_FALSE(escape.isAccepted());
  EXPECT_FALSE(closeAsked);
  EXPECT_TRUE(media_viewer::dockMedia(nav, session.get(), file));
  EXPECT_EQ(controller.accountOf(session.get())->windows.size(), 1);
  // A picture or a chat PDF never docks.
  EXPECT_FALSE(media_viewer::dockMedia(nav, session.get(), sample(workspace::kDemoPdfAttachment)));

  controller.close(session.get(), docked);
  window.resize(900, 700);
  EXPECT_FALSE(media_viewer::dockMedia(nav, session.get(), file));
  MediaViewer* v = open(file);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->body()->closeButton()->isVisible());
  controller.dispose();
}

// A confidential file is viewed but never offered for saving, and a save
// asked for anyway does nothing.
TEST_F(MediaViewerTest, ConfidentialFilesOfferNoDownload) {
  server.route(
      "GET", "/files/archive.zip", [](const Request&) { return Reply::raw(200, "PK", "application/zip"); },
      Access::Public);
  QCborMap file = media_viewer::directMediaFile(base + "/files/archive.zip", "archive.zip");
  file.insert(QStringLiteral("confidential"), true);
  MediaViewer* v = open(file);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  auto* card = qobject_cast<ui::MediaFileCard*>(v->body()->content());
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->downloadButton()->isVisible());
  EXPECT_FALSE(v->body()->downloadButton()->isVisible());
  test::await(v->body()->state()->save());
  EXPECT_FALSE(v->body()->statusBlock()->isVisible());
  EXPECT_TRUE(DownloadsController::shared().entries().isEmpty());
}

// A load that fails shows the error with a retry, which loads again.
TEST_F(MediaViewerTest, AFailedLoadShowsTheErrorAndRetries) {
  auto failures = std::make_shared<int>(1);
  server.route(
      "GET", "/pictures/flaky.png",
      [failures](const Request&) {
        if ((*failures)-- > 0) return Reply::raw(500, "busy", "text/plain");
        return Reply::raw(200, pngOf(QSize(80, 60), Qt::blue), "image/png");
      },
      Access::Public);
  MediaViewer* v = open(media_viewer::directMediaFile(base + "/pictures/flaky.png", "flaky.png", true));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  QWidget* error = v->body()->content();
  ASSERT_EQ(error->objectName(), "media-viewer-error");
  EXPECT_EQ(error->findChild<ui::Label*>("media-viewer-error-text")->text(), "The file could not be loaded.");
  QTest::mouseClick(error->findChild<ui::KitButton*>("media-viewer-retry"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<ui::MediaPictureView*>(v->body()->content()) != nullptr; }, 10000));
  EXPECT_TRUE(v->body()->state()->error().isEmpty());
}

// Saving runs through the downloads controller: the status block shows
// where it stands and how it ended ("Saved" and the reveal button, or the
// error with a retry), and paging keeps the earlier file's reveal button.
TEST_F(MediaViewerTest, SavesThroughTheDownloadsControllerWithTheStatusBlock) {
  QTemporaryDir dir;
  test::ScriptedFileChooser chooser;
  auto gate = std::make_shared<SharedCompletion>();
  chooser.gate = gate;
  chooser.saves.append(dir.filePath("picture.png"));
  const QCborMap first = sample(workspace::kDemoPictureAttachment);
  server.route(
      "GET", "/pictures/other.png",
      [](const Request&) { return Reply::raw(200, pngOf(QSize(40, 40), Qt::green), "image/png"); }, Access::Public);
  media_viewer::OpenOptions options;
  options.gallery = {first, media_viewer::directMediaFile(base + "/pictures/other.png", "other.png", true)};
  MediaViewer* v = open(first, options);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  ui::MediaViewerBody* body = v->body();
  EXPECT_FALSE(body->statusBlock()->isVisible());

  QTest::mouseClick(body->downloadButton(), Qt::LeftButton);
  ASSERT_EQ(DownloadsController::shared().entries().size(), 1);
  EXPECT_TRUE(body->statusBlock()->isVisible());
  EXPECT_FALSE(body->downloadButton()->isEnabled());
  // The user is asked where to save: the bar is full and says so.
  ASSERT_TRUE(spinUntil([&] { return body->state()->waitingForLocation(); }, 10000));
  EXPECT_EQ(body->statusLabel()->text(), "Choose where to save…");
  EXPECT_EQ(body->statusBar()->value(), body->statusBar()->maximum());
  EXPECT_FALSE(body->cancelButton()->isVisible());
  // Paging is refused while saving.
  body->state()->navigate(1);
  EXPECT_EQ(body->positionLabel()->text(), "1/2");
  gate->finish();
  ASSERT_TRUE(spinUntil([&] { return !body->state()->saving(); }, 10000));
  EXPECT_EQ(body->statusLabel()->text(), "Saved");
  EXPECT_TRUE(body->revealButton()->isVisible());
  EXPECT_FALSE(body->retryDownloadButton()->isVisible());
  QFile saved(dir.filePath("picture.png"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), DemoMedia::sampleBytes(workspace::kDemoPictureAttachment));

  body->state()->navigate(1);
  EXPECT_EQ(body->positionLabel()->text(), "2/2");
  EXPECT_FALSE(body->statusBlock()->isVisible());
  EXPECT_TRUE(body->revealButton()->isVisible());
  Q_EMIT v->closeRequested();
  ASSERT_TRUE(spinUntil([&] { return *closed; }));

  // A file the server refuses: the error and a retry.
  server.route(
      "GET", "/pictures/gone.png", [](const Request&) { return Reply::error(404, "Gone."); }, Access::Public);
  v = open(media_viewer::directMediaFile(base + "/pictures/gone.png", "gone.zip"));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(loaded(v));
  body = v->body();
  QTest::mouseClick(body->downloadButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !body->state()->saving(); }, 10000));
  EXPECT_FALSE(body->state()->saveError().isEmpty());
  EXPECT_TRUE(body->retryDownloadButton()->isVisible());
  EXPECT_FALSE(body->revealButton()->isVisible());
  EXPECT_EQ(body->statusLabel()->palette().color(QPalette::WindowText), ui::Theme::of(body).scheme.error);
}

// Screenshots for review, written only when KIVO_SHOTS_DIR names a folder
// (run under Xvfb): the viewer on a picture of a gallery, a PDF, a text, an
// office attachment with the copy offer and a file card after a save, each
// at text scale 1.0 and 1.5.
TEST_F(MediaViewerTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  server.route(
      "GET", "/files/archive.zip", [](const Request&) { return Reply::raw(200, "PK", "application/zip"); },
      Access::Public);
  QTemporaryDir saves;
  test::ScriptedFileChooser chooser;
  window.resize(1400, 900);
  const auto settle = [] {
    for (int i = 0; i < 8; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  };
  const auto shoot = [&](const QString& name, double scale) {
    settle();
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    QPixmap picture = screen ? screen->grabWindow(window.winId()) : QPixmap();
    if (picture.isNull()) picture = window.grab();
    picture.save(QStringLiteral("%1/viewer-%2-%3.png").arg(dir, name, QString::number(scale, 'f', 1)));
  };
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    media_viewer::OpenOptions gallery;
    gallery.gallery = {sample(workspace::kDemoPictureAttachment),
                       media_viewer::directMediaFile(base + "/api/v1/chat/attachments/12", "second.png", true)};
    MediaViewer* v = open(sample(workspace::kDemoPictureAttachment), gallery);
    ASSERT_NE(v, nullptr);
    loaded(v);
    if (auto* picture = qobject_cast<ui::MediaPictureView*>(v->body()->content())) {
      // Decoded again once laid out at its full size.
      settle();
      spinUntil([&] { return !picture->decoding() && picture->image().width() >= 600; }, 5000);
    }
    shoot("picture", scale);
    Q_EMIT v->closeRequested();
    spinUntil([&] { return viewer() == nullptr; });

    v = open(sample(workspace::kDemoPdfAttachment));
    loaded(v);
    if (auto* pdf = qobject_cast<ui::MediaPdfView*>(v->body()->content())) {
      bool painted = false;
      QObject::connect(pdf, &ui::MediaPdfView::firstPagePainted, [&painted] { painted = true; });
      spinUntil([&] { return painted || !pdf->error().isEmpty(); }, 20000);
    }
    shoot("pdf", scale);
    Q_EMIT v->closeRequested();
    spinUntil([&] { return viewer() == nullptr; });

    v = open(sample(workspace::kDemoTextAttachment));
    loaded(v);
    shoot("text", scale);
    Q_EMIT v->closeRequested();
    spinUntil([&] { return viewer() == nullptr; });

    v = open(sample(workspace::kDemoOfficeAttachment));
    loaded(v);
    if (auto* office = qobject_cast<ui::MediaOfficeView*>(v->body()->content())) {
      bool ready = false;
      QObject::connect(office, &ui::MediaOfficeView::loaded, [&ready] { ready = true; });
      spinUntil([&] { return ready || !office->error().isEmpty(); }, 30000);
      // The page paints a moment after it loaded.
      QElapsedTimer painting;
      painting.start();
      while (painting.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    shoot("office", scale);
    Q_EMIT v->closeRequested();
    spinUntil([&] { return viewer() == nullptr; });

    chooser.saves.append(saves.filePath(QStringLiteral("archive-%1.zip").arg(scale)));
    v = open(media_viewer::directMediaFile(base + "/files/archive.zip", "quarterly-archive.zip"));
    loaded(v);
    test::await(v->body()->state()->save());
    shoot("file-card", scale);
    Q_EMIT v->closeRequested();
    spinUntil([&] { return viewer() == nullptr; });
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

// A document of the library opens in the viewer from the library screen:
// a click on "Welcome to the library.pdf" shows its pages.
TEST_F(MediaViewerTest, ALibraryDocumentOpensInTheViewer) {
#if defined(__SANITIZE_ADDRESS__)
  // Qt Pdf 6.4's page renderer leaves its render thread behind when the view
  // goes, which LeakSanitizer reports through frames of Qt's only.
  GTEST_SKIP() << "Qt Pdf's page view leaks its render thread under LeakSanitizer";
#endif
  ui::ModuleRegistry registry;
  features::registerLibraryModules(registry);
  ui::ModuleContext context;
  context.session = session.get();
  auto* screen = qobject_cast<library::FilesScreen*>(registry.create(QStringLiteral("FilesScreen"), context));
  ASSERT_NE(screen, nullptr);
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("files")));
  ASSERT_TRUE(spinUntil([&] { return screen->listModel()->rowOfKey(QStringLiteral("files:1")) >= 0; }));
  QApplication::processEvents();
  const QRect row = screen->listView()->itemRect(QStringLiteral("files:1"));
  ASSERT_FALSE(row.isEmpty());
  QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 120, row.center().y()));
  ASSERT_TRUE(spinUntil([&] { return viewer() != nullptr; }, 5000));
  ASSERT_TRUE(loaded(viewer()));
  EXPECT_EQ(viewer()->body()->state()->error(), QString());
  EXPECT_NE(qobject_cast<ui::MediaPdfView*>(viewer()->body()->content()), nullptr);
  EXPECT_FALSE(server.journal("GET", QStringLiteral("/api/v1/files/1/download")).isEmpty());
  Q_EMIT viewer()->closeRequested();
}


}  // namespace
}  // namespace kivo::media_viewer_test
