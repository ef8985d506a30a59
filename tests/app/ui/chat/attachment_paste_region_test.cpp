#include "../kit_test_support.h"
#include "support/test_support.h"
#include "ui/chat/attachment_paste_region.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

namespace kivo::ui::test {
namespace {

class AttachmentPasteRegionTest : public KitTest {
 protected:
  void TearDown() override {
    AttachmentPasteRegion::setPasteHook({});
    KitTest::TearDown();
  }
};

TEST_F(AttachmentPasteRegionTest, OnTheDesktopTheRegionOnlyWrapsItsInput) {
  QWidget window;
  auto* editor = new QPlainTextEdit;
  int delivered = 0;
  auto* region = new AttachmentPasteRegion({editor, true, [&](QList<NamedFile>) { ++delivered; }, {}}, &window);
  window.show();
  QApplication::setActiveWindow(&window);
  editor->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(region->child(), editor);
  EXPECT_EQ(region->focusPolicy(), Qt::NoFocus);
  // Focus moves by keyboard skip the region itself.
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_FALSE(region->hasFocus());
  EXPECT_FALSE(AttachmentPasteRegion::pasteHook());
  EXPECT_EQ(delivered, 0);
}

TEST_F(AttachmentPasteRegionTest, APlatformHookIsRegisteredOnceAndCancelledWithTheRegion) {
  std::function<void()> listener;
  int registrations = 0;
  int cancels = 0;
  AttachmentPasteRegion::setPasteHook([&](std::function<void()> l) -> std::function<void()> {
    ++registrations;
    listener = std::move(l);
    return [&cancels] { ++cancels; };
  });
  QList<NamedFile> received;
  bool enabled = false;
  auto* region = new AttachmentPasteRegion({new QPlainTextEdit, enabled, [&](QList<NamedFile> files) { received = files; }, {}});
  EXPECT_EQ(registrations, 0);  // not before it is first shown
  region->show();
  region->hide();
  region->show();
  EXPECT_EQ(registrations, 1);

  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/pasted notes.txt"))});
  QGuiApplication::clipboard()->setMimeData(data);
  // Disabled: a paste brings nothing.
  listener();
  QApplication::processEvents();
  EXPECT_TRUE(received.isEmpty());

  region->setParams({region->child(), true, [&](QList<NamedFile> files) { received = files; }, {}});
  listener();
  kivo::test::spinUntil([&] { return !received.isEmpty(); }, 2000);
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received.first().path(), QStringLiteral("/tmp/pasted notes.txt"));
  EXPECT_EQ(received.first().name(), QStringLiteral("pasted notes.txt"));

  delete region;
  EXPECT_EQ(cancels, 1);
  listener();  // a late paste after the region went does nothing
  QApplication::processEvents();
  QGuiApplication::clipboard()->clear();
}

TEST_F(AttachmentPasteRegionTest, PastingTheApplicationClipboardReadsItsImage) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  const QList<NamedFile> files = kivo::test::await(clipboardAttachments());
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files.first().name(), QStringLiteral("Pasted image.png"));
  QGuiApplication::clipboard()->clear();
}

}  // namespace
}  // namespace kivo::ui::test
