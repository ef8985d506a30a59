// Attachment tiles: what each kind of attachment shows, the inline picture's
// frame and learnt ratio, the choice between a plain picture and bytes
// through the workspace API, nothing loaded on a hidden page, the file
// card's save with its progress and outcome in place, and the context menu.
// Screenshots for review when KIVO_SHOTS_DIR is set.
#include "features/library/attachment_context_menu.h"
#include "features/library/attachment_tile.h"
#include "features/library/file_attachment_card.h"
#include "features/library/inline_image.h"
#include "features/library/media_playback_view.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "app/features/screen_host.h"
#include "ui/kit/navigator.h"

#include "app/core/session/session_test_support.h"
#include "core/transfers/downloads_controller.h"
#include "support/scripted_file_chooser.h"
#include "support/test_support.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/theme/theme.h"
#include "ui/kit/label.h"
#include "ui/media/image_cache.h"
#include "workspace/demo_media.h"

namespace kivo::attachment_tiles_test {
namespace {

using ui::AttachmentTile;
using ui::FileAttachmentCard;
using ui::InlineImageFrame;
namespace mv = media_viewer;

QCborMap descriptor(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap map;
  for (const auto& [key, value] : entries) map.insert(key, value);
  return map;
}

TEST(InlineImageRules, FrameShapeDecodeWidthKeysAndMailDescriptors) {
  struct ShapeCase {
    const char* why;
    std::optional<double> known;
    double ratio;
    ui::BoxFit fit;
  };
  const ShapeCase shapes[] = {
      {"unknown: 4:3 letterboxed", std::nullopt, 4.0 / 3.0, ui::BoxFit::contain},
      {"4000 x 1000 is clamped", 4.0, 2.4, ui::BoxFit::contain},
      {"1200 x 1000 fills", 1.2, 1.2, ui::BoxFit::cover},
      {"very tall is clamped", 0.2, 0.5, ui::BoxFit::contain},
      {"clamped by at most 0.01 still fills", 2.405, 2.4, ui::BoxFit::cover},
  };
  for (const ShapeCase& c : shapes) {
    const mv::InlineFrameShape shape = mv::inlineFrameShape(c.known);
    EXPECT_DOUBLE_EQ(shape.ratio, c.ratio) << c.why;
    EXPECT_EQ(shape.fit, c.fit) << c.why;
  }
  EXPECT_EQ(mv::inlineDecodeWidth(300, 2), 600);
  EXPECT_EQ(mv::inlineDecodeWidth(700, 2), 1200);
  EXPECT_EQ(mv::inlineDecodeWidth(0, 1), 1);
  EXPECT_EQ(mv::inlineDecodeWidth(320, 1.5), 480);

  EXPECT_EQ(mv::pictureKey(nullptr, descriptor({{"id", 7}})), ":7:null");
  EXPECT_EQ(mv::pictureKey(nullptr, descriptor({{"url", "/a.png"}})), ":null:/a.png");

  const QCborMap file = mv::mailPreviewFile(descriptor({{"id", 41}, {"mailbox_id", 3}}),
                                            descriptor({{"part_id", "2"}, {"mail_message_id", 9}, {"name", "a.pdf"}}));
  EXPECT_EQ(file.value("mail_message_id").toInteger(), 41);
  EXPECT_EQ(file.value("mailbox_id").toInteger(), 3);
  EXPECT_EQ(file.value("part_id").toString(), "2");
  EXPECT_EQ(mv::mailPreviewFile(descriptor({{"id", 41}}), {}).value("mailbox_id").toInteger(), 0);
}

class AttachmentTilesTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override {
    DownloadsController::shared().clearAll();
    SessionFixture::TearDown();
  }
  int journalCount(const QString& path) const {
    int n = 0;
    for (const workspace::Request& entry : server.journal())
      if (entry.path == path) ++n;
    return n;
  }
  std::unique_ptr<Session> session;
  ui::ImageCache cache{&clock};
};

TEST_F(AttachmentTilesTest, EachKindShowsItsView) {
  const QString base = server.baseUrl().toString();
  struct Case {
    const char* why;
    QCborMap file;
    AttachmentTile::Content content;
  };
  const Case cases[] = {
      {"picture", descriptor({{"id", 12}, {"name", "view.png"}, {"mime", "image/png"}}), AttachmentTile::Content::picture},
      {"pdf", descriptor({{"id", 11}, {"name", "report.pdf"}}), AttachmentTile::Content::card},
      {"video with a direct address", descriptor({{"url", "https://media.example.test/clip.mp4"}, {"direct", true},
                                                  {"name", "clip.mp4"}}),
       AttachmentTile::Content::player},
      {"audio without an address", descriptor({{"name", "voice.ogg"}, {"mime", "audio/ogg"}}),
       AttachmentTile::Content::card},
  };
  for (const Case& c : cases) {
    AttachmentTile tile(session.get(), {c.file}, nullptr, &cache);
    EXPECT_EQ(tile.content(), c.content) << c.why;
    EXPECT_EQ(tile.picture() != nullptr, c.content == AttachmentTile::Content::picture) << c.why;
    EXPECT_EQ(tile.card() != nullptr, c.content == AttachmentTile::Content::card) << c.why;
  }
  AttachmentTile video(session.get(), {cases[2].file}, nullptr, &cache);
  ASSERT_NE(video.player(), nullptr);
  EXPECT_EQ(video.player()->params().source.url.toString(), "https://media.example.test/clip.mp4");
  EXPECT_TRUE(video.player()->params().source.headers.isEmpty());

  const QCborMap embedded = AttachmentTile::embeddedPicture("https://x.test/movie.webm", QString());
  EXPECT_EQ(embedded.value("viewer_kind").toString(), "video");
  EXPECT_EQ(AttachmentTile::embeddedPicture("https://x.test/a.png", "Chart").value("viewer_kind").toString(), "image");
  EXPECT_EQ(FileAttachmentCard::cardKey(session.get(), cases[1].file), session->scope() + ":11:report.pdf");
  (void)base;
}

// A workspace API address is never fetched as a plain picture while the
// account holds a token; an empty thumbnail address too goes through the
// bytes; an outside address is fetched plainly.
TEST_F(AttachmentTilesTest, PlainPictureOnlyWithoutCredentials) {
  const QString base = server.baseUrl().toString();
  struct Case {
    const char* why;
    QCborMap file;
    bool plain;
  };
  const Case cases[] = {
      {"api address", descriptor({{"id", 12}, {"url", base + "/api/v1/chat/attachments/12"}}), false},
      {"id only", descriptor({{"id", 12}}), false},
      {"empty thumbnail", descriptor({{"id", 12}, {"thumbnail_url", ""}, {"url", "https://cdn.example.test/a.png"}}),
       false},
      {"outside address", descriptor({{"id", 12}, {"url", "https://cdn.example.test/a.png"}}), true},
      {"thumbnail preferred", descriptor({{"id", 12}, {"thumbnail_url", "https://cdn.example.test/t.png"},
                                          {"url", base + "/api/v1/chat/attachments/12"}}),
       true},
  };
  for (const Case& c : cases) {
    ui::InlineAttachmentImage image(session.get(), c.file, ui::BoxFit::cover, {}, nullptr, &cache);
    EXPECT_EQ(image.plainPicture(), c.plain) << c.why;
  }
}

// A picture without its size opens at 4:3, learns its ratio from the
// bytes fetched through the API, and a later frame of it starts there.
TEST_F(AttachmentTilesTest, UnsizedPictureLearnsItsRatioOnceForEveryLaterFrame) {
  const QCborMap file = descriptor({{"id", workspace::kDemoPictureAttachment}, {"name", "view.png"}});
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* frame = new InlineImageFrame(session.get(), file, nullptr, &cache);
  column->addWidget(frame);
  EXPECT_FALSE(frame->sized());
  EXPECT_EQ(frame->size(), QSize(320, 240));
  EXPECT_EQ(frame->shape().fit, ui::BoxFit::contain);
  window.show();
  ASSERT_TRUE(test::spinUntil([&] {
    window.grab();
    return frame->height() == 200;  // the sample is 640 x 400
  }));
  EXPECT_EQ(frame->shape().fit, ui::BoxFit::cover);
  EXPECT_EQ(journalCount("/api/v1/chat/attachments/12"), 1);
  // Decoded at the frame's width, not the picture's own.
  const ui::ImageCacheKey key =
      ui::ImageCache::keyOf(mv::attachmentImageSource(session.get(), file), QSize(320, 640), ui::BoxFit::contain);
  ASSERT_TRUE(cache.contains(key));
  EXPECT_EQ(cache.find(key)->width(), 320);

  InlineImageFrame again(session.get(), file, nullptr, &cache);
  EXPECT_EQ(again.size(), QSize(320, 200));
  EXPECT_EQ(again.shape().fit, ui::BoxFit::cover);

  // Sized descriptors go by their own numbers and learn nothing.
  InlineImageFrame wide(session.get(), descriptor({{"id", 99}, {"width", 4000}, {"height", 1000}}), nullptr, &cache);
  EXPECT_EQ(wide.size(), QSize(320, 133));
  EXPECT_EQ(wide.shape().fit, ui::BoxFit::contain);
}

TEST_F(AttachmentTilesTest, HiddenPagesFetchNothingAndBadPicturesShowUnavailable) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* page = new QWidget;
  auto* pageColumn = new QVBoxLayout(page);
  // An office document served as a picture cannot be decoded.
  auto* broken = new InlineImageFrame(session.get(), descriptor({{"id", workspace::kDemoOfficeAttachment},
                                                                 {"name", "x.png"}, {"width", 4}, {"height", 3}}),
                                      nullptr, &cache);
  pageColumn->addWidget(broken);
  auto* scope = new ui::AppNavigationScope(page);
  scope->setPaneActive(false);
  column->addWidget(scope);
  window.show();
  window.grab();
  QTest::qWait(50);
  EXPECT_EQ(journalCount("/api/v1/chat/attachments/13"), 0);

  scope->setPaneActive(true);
  ASSERT_TRUE(test::spinUntil([&] {
    window.grab();
    return broken->findChild<ui::ImageUnavailable*>() != nullptr;
  }));
  EXPECT_EQ(journalCount("/api/v1/chat/attachments/13"), 1);
}

// A plain address that fails is fetched again through the API for a file
// with an id; without one the picture is unavailable.
TEST_F(AttachmentTilesTest, FailedPlainPictureFallsBackToTheApiBytes) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  const QString missing = QStringLiteral("http://127.0.0.1:1/missing.png");
  auto* withId = new ui::InlineAttachmentImage(
      session.get(), descriptor({{"id", workspace::kDemoPictureAttachment}, {"url", missing}}), ui::BoxFit::cover, {},
      nullptr, &cache);
  auto* withoutId =
      new ui::InlineAttachmentImage(session.get(), descriptor({{"url", missing}}), ui::BoxFit::cover, {}, nullptr, &cache);
  for (QWidget* w : {static_cast<QWidget*>(withId), static_cast<QWidget*>(withoutId)}) {
    w->setFixedSize(160, 100);
    column->addWidget(w);
  }
  window.show();
  ASSERT_TRUE(test::spinUntil([&] {
    window.grab();
    return withoutId->image()->errorView() && withId->image()->errorView();
  }));
  EXPECT_NE(qobject_cast<ui::ImageUnavailable*>(withoutId->image()->errorView()), nullptr);
  auto* bytes = qobject_cast<ui::AttachmentImageBytes*>(withId->image()->errorView());
  ASSERT_NE(bytes, nullptr);
  ASSERT_TRUE(test::spinUntil([&] {
    window.grab();
    return journalCount("/api/v1/chat/attachments/12") == 1 && !bytes->busy();
  }));
  EXPECT_EQ(bytes->errorView(), nullptr);
}

// The card saves through the downloads controller: the bar fills and the
// button is disabled while the user chooses where; the outcome shows in
// place. A click while the transfer runs cancels it.
TEST_F(AttachmentTilesTest, FileCardSavesWithProgressAndOutcomeInPlace) {
  QTemporaryDir dir;
  test::ScriptedFileChooser chooser;
  chooser.gate = std::make_shared<SharedCompletion>();
  chooser.saves.append(dir.filePath("report.pdf"));
  int opened = 0;
  FileAttachmentCard card(session.get(), descriptor({{"id", workspace::kDemoPdfAttachment}, {"name", "report.pdf"}}),
                          [&] { ++opened; });
  card.resize(400, 80);
  card.show();
  EXPECT_EQ(card.downloadButton()->toolTip(), "Download report.pdf");
  QTest::mouseClick(card.expandButton(), Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(card.progressBar()->isHidden());

  QTest::mouseClick(card.downloadButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return card.state().saving; }));
  EXPECT_TRUE(card.state().cancellation.has_value());
  EXPECT_FALSE(card.downloadButton()->isEnabled());
  EXPECT_EQ(card.progressBar()->value(), card.progressBar()->maximum());
  EXPECT_EQ(card.statusLabel()->fullText(), "Choose where to save…");
  EXPECT_EQ(DownloadsController::shared().entries().size(), 1);

  chooser.gate->finish();
  ASSERT_TRUE(test::spinUntil([&] { return !card.state().cancellation; }));
  EXPECT_EQ(card.state().message, "media.saved");
  EXPECT_FALSE(card.state().failed);
  EXPECT_TRUE(QFile::exists(dir.filePath("report.pdf")));
  EXPECT_TRUE(card.progressBar()->isHidden());
  EXPECT_EQ(card.statusLabel()->fullText(), "Saved");

  // Held in the transfer by a server that never answers, then cancelled.
  server.route("GET", QStringLiteral("/api/v1/chat/attachments/{id}"),
               [](const workspace::Request&) {
                 workspace::Reply reply = workspace::Reply::raw(200, QByteArray(200000, 'x'), "application/pdf");
                 reply.stallBody = true;
                 return reply;
               });
  QTest::mouseClick(card.downloadButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return card.state().cancellation.has_value(); }));
  EXPECT_TRUE(card.state().message.isEmpty());
  EXPECT_EQ(card.downloadButton()->toolTip(), "Cancel the download of report.pdf");
  QTest::mouseClick(card.downloadButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return !card.state().cancellation; }));
  EXPECT_EQ(card.state().message, "media.saveCancelled");
  EXPECT_FALSE(card.state().failed);
}

QMenu* openMenuOf(QWidget* tile) {
  QMenu* menu = nullptr;
  test::spinUntil([&] {
    menu = tile->findChild<QMenu*>(QStringLiteral("attachment-context-menu"));
    return menu && menu->isVisible();
  });
  return menu;
}

QStringList entriesOf(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) texts.append(a->text() + (a->isEnabled() ? "" : " (disabled)"));
  return texts;
}

TEST_F(AttachmentTilesTest, ContextMenuOffersEditCopyOnlyForViewOnlyChatOfficeFiles) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* picture = new AttachmentTile(session.get(), {descriptor({{"id", 12}, {"name", "view.png"}})}, nullptr, &cache);
  auto* office = new AttachmentTile(session.get(), {descriptor({{"id", 13}, {"name", "plan.rtf"}})}, nullptr, &cache);
  column->addWidget(picture);
  column->addWidget(office);
  window.show();

  QTest::mousePress(picture->picture(), Qt::RightButton, {}, QPoint(10, 10));
  QMenu* menu = openMenuOf(picture);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entriesOf(menu), (QStringList{"Open", "Download"}));
  menu->close();

  QTest::mousePress(office->card(), Qt::RightButton, {}, QPoint(10, 10));
  menu = openMenuOf(office);
  ASSERT_NE(menu, nullptr);
  const QStringList entries = entriesOf(menu);
  ASSERT_EQ(entries.size(), 4) << qPrintable(entries.join('|'));
  EXPECT_TRUE(entries[2].endsWith("(disabled)"));
  EXPECT_EQ(menu->actions()[3]->data().toString(), "copy");

  // "Download" starts a save in the downloads list without waiting.
  QTemporaryDir dir;
  test::ScriptedFileChooser chooser;
  chooser.saves.append(dir.filePath("plan.rtf"));
  menu->actions()[1]->trigger();
  ASSERT_TRUE(test::spinUntil([] { return DownloadsController::shared().entries().size() == 1; }));
}

// A click on a picture opens the media viewer, a dialog named "media-viewer"
// over the window's navigator.
TEST_F(AttachmentTilesTest, ClickOnAPictureOpensTheMediaViewerDialog) {
  QWidget window;
  const test::ScreenHost frame = test::showScreenHost(window, {1000, 700});
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* tile = new AttachmentTile(session.get(), {descriptor({{"id", 12}, {"name", "view.png"}})}, nullptr, &cache);
  column->addWidget(tile);
  column->addStretch(1);
  frame.nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("tiles")));
  QApplication::processEvents();
  QTest::mouseClick(tile->picture(), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(test::spinUntil([&] {
    QWidget* viewer = window.findChild<QWidget*>(QStringLiteral("media-viewer"));
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QLatin1String("media-viewer") && top->isVisible()) viewer = top;
    return viewer && viewer->isVisible();
  }));
}

QByteArray pngOf(QSize size, QColor a, QColor b) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient fill(0, 0, size.width(), size.height());
  fill.setColorAt(0, a);
  fill.setColorAt(1, b);
  painter.fillRect(image.rect(), fill);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(AttachmentTilesTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  const QString base = server.baseUrl().toString();
  server.route("GET", QStringLiteral("/pics/tall.png"), [](const workspace::Request&) {
    return workspace::Reply::raw(200, pngOf(QSize(300, 700), QColor(0x16, 0x65, 0x34), QColor(0xfd, 0xe0, 0x47)),
                                 "image/png");
  }, workspace::Access::Public);
  server.route("GET", QStringLiteral("/pics/panorama.png"), [](const workspace::Request&) {
    return workspace::Reply::raw(200, pngOf(QSize(1600, 400), QColor(0x1e, 0x3a, 0x8a), QColor(0xf9, 0xa8, 0xd4)),
                                 "image/png");
  }, workspace::Access::Public);
  server.route("GET", QStringLiteral("/files/big.zip"), [](const workspace::Request&) {
    workspace::Reply reply = workspace::Reply::raw(200, QByteArray(3 * 1024 * 1024, 'z'), "application/zip");
    reply.stallBody = true;
    return reply;
  }, workspace::Access::Public);
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
  QTemporaryDir saveDir;
  for (const double scale : {1.0, 1.5}) {
    mv::learntAspects().clear();
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    test::ScriptedFileChooser chooser;
    chooser.saves = {saveDir.filePath("report.pdf"), saveDir.filePath("missing.txt"), saveDir.filePath("big.zip")};
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(ui::Theme::of(&window).palette());
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(16, 8, 16, 16);
    row->setSpacing(24);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    row->addLayout(left);
    row->addLayout(right, 1);
    const auto tile = [&](QVBoxLayout* column, QCborMap file) {
      auto* t = new AttachmentTile(session.get(), {file}, nullptr, &cache);
      column->addWidget(t);
      return t;
    };
    tile(left, descriptor({{"id", 12}, {"name", "view.png"}}));  // learns 1.6
    tile(left, descriptor({{"url", base + "/pics/panorama.png"}, {"name", "panorama.png"}, {"width", 1600},
                           {"height", 400}}));
    tile(left, descriptor({{"url", base + "/pics/tall.png"}, {"name", "tall.png"}, {"width", 300}, {"height", 700}}));
    left->addStretch(1);
    tile(right, descriptor({{"url", "https://media.example.test/clip.mp4"}, {"direct", true}, {"name", "clip.mp4"}}));
    tile(right, descriptor({{"url", "https://media.example.test/voice.ogg"}, {"direct", true}, {"name", "voice note.ogg"},
                            {"mime", "audio/ogg"}}));
    auto* saved = tile(right, descriptor({{"id", 11}, {"name", "Quarterly report.pdf"}, {"mime", "application/pdf"}}));
    auto* failed = tile(right, descriptor({{"url", base + "/files/missing.txt"}, {"direct", true},
                                           {"name", "missing notes.txt"}}));
    auto* running = tile(right, descriptor({{"url", base + "/files/big.zip"}, {"direct", true},
                                            {"name", "Site photos with a rather long name, all of them.zip"}}));
    tile(right, descriptor({{"id", 13}, {"name", "Project plan.rtf"}}));
    right->addStretch(1);
    window.resize(860, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(saved->card()->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return !saved->card()->state().message.isEmpty(); }));
    QTest::mouseClick(failed->card()->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return failed->card()->state().failed; }));
    QTest::mouseClick(running->card()->downloadButton(), Qt::LeftButton);
    test::spinUntil([&] { return running->card()->state().progress.received > 0; });
    test::spinUntil([&] {
      window.grab();
      return window.findChildren<ui::MeasuredImage*>().size() >= 3 &&
             std::ranges::all_of(window.findChildren<ui::MeasuredImage*>(), [](auto* m) { return !m->busy(); });
    });
    QTest::qWait(100);
    const QString suffix = scale == 1.0 ? "1_0" : "1_5";
    window.grab().save(QDir(dir).filePath(QStringLiteral("tiles_%1.png").arg(suffix)));

    auto* office = window.findChildren<AttachmentTile*>().last();
    QTest::mousePress(office->card(), Qt::RightButton, {}, QPoint(20, 10));
    if (QMenu* menu = openMenuOf(office)) {
      QTest::qWait(50);
      menu->grab().save(QDir(dir).filePath(QStringLiteral("tiles_menu_%1.png").arg(suffix)));
      menu->close();
    }
    running->card()->downloadButton()->click();  // cancels
    test::spinUntil([&] { return !running->card()->state().cancellation; });
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::attachment_tiles_test
