// The media viewer's content widgets on their own: the text payload read
// from bytes (the preview limit, malformed UTF-8), the text view's header and
// copy, the file card's reason and buttons, the picture view (decoded at
// display size, zoom by double-click, flings and arrow keys that page), and
// the PDF view from kivo_pdf (a made document, bad bytes, a missing
// library).
#include "features/library/media_file_card.h"
#include "features/library/media_pdf_view.h"
#include "features/library/media_picture_view.h"
#include "features/library/media_stack_loader.h"
#include "features/library/media_stack_surfaces.h"
#include "features/library/media_text_view.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/text/syntax_text_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_support.h"

namespace kivo::media_content_views_test {
namespace {

using ui::MediaPictureView;
using ui::MediaTextView;

QByteArray jpegOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QPainter painter(&image);
  painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

QByteArray pdfOf(int pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter painter(&writer);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) writer.newPage();
    painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(page + 1));
  }
  painter.end();
  return bytes;
}

TEST(MediaTextPayload, ReadsTheFirstPreviewBytesWithMalformedSequencesReplaced) {
  const QByteArray log(600 * 1024, 'x');
  // A two-byte character cut by the limit is left out rather than replaced.
  QByteArray cut(MediaTextView::kPreviewBytes - 1, 'a');
  cut += "\xc3\xa9 and more";
  const struct {
    const char* name;
    QByteArray bytes;
    QString content;
    bool truncated;
  } cases[] = {
      {"plain", "hello\nworld", QStringLiteral("hello\nworld"), false},
      {"malformed", "ok \xff\xfe end", QStringLiteral("ok \uFFFD\uFFFD end"), false},
      {"ends inside a character", "caf\xc3", QStringLiteral("caf\uFFFD"), false},
      {"600 KB log", log, QString(MediaTextView::kPreviewBytes, QLatin1Char('x')), true},
      {"character at the limit", cut, QString(MediaTextView::kPreviewBytes - 1, QLatin1Char('a')), true},
      {"exactly the limit", QByteArray(MediaTextView::kPreviewBytes, 'y'),
       QString(MediaTextView::kPreviewBytes, QLatin1Char('y')), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QCborMap payload = MediaTextView::payloadFromBytes(c.bytes, QString());
    EXPECT_EQ(payload.value(QStringLiteral("content")).toString(), c.content);
    EXPECT_EQ(payload.value(QStringLiteral("truncated")).toBool(), c.truncated);
    EXPECT_EQ(payload.value(QStringLiteral("language")).toString(), QStringLiteral("text"));
  }
  EXPECT_EQ(MediaTextView::payloadFromBytes("x", QStringLiteral("cpp"))
                .value(QStringLiteral("language"))
                .toString(),
            QStringLiteral("cpp"));
}

TEST(MediaTextView, ShowsTheLanguageTheLimitNoticeAndCopiesTheContent) {
  MediaTextView view;
  view.resize(600, 400);
  view.show();
  QCborMap payload;
  payload.insert(QStringLiteral("content"), QStringLiteral("int main() { return 0; }"));
  payload.insert(QStringLiteral("language"), QStringLiteral("cpp"));
  payload.insert(QStringLiteral("truncated"), true);
  view.setPayload(payload);
  EXPECT_EQ(view.languageLabel()->text(), QStringLiteral("cpp"));
  EXPECT_TRUE(view.limitedLabel()->isVisible());
  EXPECT_EQ(view.limitedLabel()->text(), QStringLiteral("Only the beginning of this file is shown."));
  EXPECT_EQ(view.text()->code(), QStringLiteral("int main() { return 0; }"));
  EXPECT_EQ(view.text()->language(), QStringLiteral("cpp"));
  QTest::mouseClick(view.copyButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("int main() { return 0; }"));

  payload.insert(QStringLiteral("language"), QString());
  payload.insert(QStringLiteral("truncated"), false);
  view.setPayload(payload);
  EXPECT_EQ(view.languageLabel()->text(), QStringLiteral("Plain text"));
  EXPECT_FALSE(view.limitedLabel()->isVisible());
}

TEST(MediaFileCard, ShowsWhyThereIsNoPreviewAndTheButtonsThatApply) {
  const struct {
    QString editorError;
    bool confidential;
    QString reason;
    bool download;
    bool retry;
  } cases[] = {
      {QString(), false, QStringLiteral("No preview is available for this file."), true, false},
      {QStringLiteral("documents.editor.not_configured"), false, QString(), true, false},
      {QStringLiteral("The editor is down"), false, QStringLiteral("The editor is down"), true, true},
      {QString(), true, QStringLiteral("No preview is available for this file."), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editorError.toStdString() + (c.confidential ? " confidential" : ""));
    ui::MediaFileCard card({QStringLiteral("budget.xlsx"), QStringLiteral("application/vnd.ms-excel"),
                            c.editorError, c.confidential});
    card.show();
    if (!c.reason.isEmpty()) {
      EXPECT_EQ(card.reasonLabel()->text(), c.reason);
    }
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("budget.xlsx"));
    EXPECT_EQ(card.downloadButton()->isVisible(), c.download);
    EXPECT_EQ(card.retryButton()->isVisible(), c.retry);
    if (c.download) {
      QSignalSpy asked(&card, &ui::MediaFileCard::downloadRequested);
      QTest::mouseClick(card.downloadButton(), Qt::LeftButton);
      EXPECT_EQ(asked.count(), 1);
    }
  }
  ui::MediaFileCard saving({QStringLiteral("a.bin"), QString(), QString(), false, true});
  EXPECT_FALSE(saving.downloadButton()->isEnabled());
}

class MediaPictureViewTest : public ::testing::Test {
 protected:
  MediaPictureViewTest() {
    view.resize(400, 300);
    view.show();
  }
  void load(const QByteArray& bytes) {
    QSignalSpy decoded(&view, &MediaPictureView::decoded);
    view.setBytes(bytes);
    ASSERT_TRUE(test::spinUntil([&] { return decoded.count() > 0; }));
  }
  // A left-button drag of `dx` over `ms` milliseconds in four moves.
  void drag(int dx, int ms) {
    const QPoint from(200, 150);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(&view, from + QPoint(dx * step / 4, 0), ms / 4);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(dx, 0), 1);
  }
  MediaPictureView view;
};

TEST_F(MediaPictureViewTest, DecodesAtDisplaySizeOrShowsTheFailure) {
  load(jpegOf(QSize(4000, 3000)));
  ASSERT_FALSE(view.image().isNull());
  const QSize box = (QSizeF(view.size()) * view.devicePixelRatioF()).toSize();
  EXPECT_LE(view.image().width(), box.width());
  EXPECT_LE(view.image().height(), box.height());
  EXPECT_GE(view.image().width(), box.width() / 2);  // not a thumbnail either
  EXPECT_FALSE(view.failureLabel()->isVisible());

  load("not a picture at all");
  EXPECT_TRUE(view.failed());
  EXPECT_TRUE(view.failureLabel()->isVisible());
  EXPECT_EQ(view.failureLabel()->text(), QStringLiteral("This picture could not be shown."));
}

// A view that grows while its first decode runs (a dialog laid out after
// the bytes came) decodes again for its final size, not a thumbnail.
TEST_F(MediaPictureViewTest, AViewThatGrowsWhileDecodingDecodesAgainForItsSize) {
  view.resize(44, 30);
  QSignalSpy decoded(&view, &MediaPictureView::decoded);
  view.setBytes(jpegOf(QSize(1600, 1200)));
  view.resize(800, 600);
  ASSERT_TRUE(test::spinUntil([&] { return decoded.count() > 0 && !view.decoding(); }));
  EXPECT_GE(view.image().width(), 400);
  EXPECT_GE(view.pictureRect().width(), 400);
}

TEST_F(MediaPictureViewTest, DoubleClickZoomsToTwiceAroundThePointAndBack) {
  load(jpegOf(QSize(800, 600)));
  const QPoint point(100, 80);
  QTest::mouseDClick(&view, Qt::LeftButton, {}, point);
  EXPECT_DOUBLE_EQ(view.scale(), 2.0);
  // The clicked point stays where it was.
  const QPointF shown = view.offset() + QPointF(point) * view.scale();
  EXPECT_NEAR(shown.x(), point.x(), 1e-9);
  EXPECT_NEAR(shown.y(), point.y(), 1e-9);
  QTest::mouseDClick(&view, Qt::LeftButton, {}, point);
  EXPECT_DOUBLE_EQ(view.scale(), 1.0);
  EXPECT_EQ(view.offset(), QPointF());

  // The zoom stays within 1× and 6×.
  view.zoomAt(QPointF(200, 150), 50);
  EXPECT_DOUBLE_EQ(view.scale(), MediaPictureView::kMaxScale);
  view.zoomAt(QPointF(200, 150), 0.2);
  EXPECT_DOUBLE_EQ(view.scale(), MediaPictureView::kMinScale);
}

TEST_F(MediaPictureViewTest, FastHorizontalDragsAndArrowKeysPageOnlyWhenAllowed) {
  load(jpegOf(QSize(800, 600)));
  QSignalSpy asked(&view, &MediaPictureView::navigateRequested);
  const auto requests = [&] {
    QList<int> deltas;
    for (const QList<QVariant>& call : asked) deltas.append(call.at(0).toInt());
    asked.clear();
    return deltas;
  };

  // A single picture: nothing pages.
  drag(-150, 100);
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_TRUE(requests().isEmpty());

  view.setPageable(true);
  drag(-150, 100);  // 1500 px/s to the left: the next picture
  drag(150, 100);   // to the right: the previous one
  drag(-30, 400);   // 75 px/s: too slow
  EXPECT_EQ(requests(), (QList<int>{1, -1}));
  QTest::keyClick(&view, Qt::Key_Left);
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_EQ(requests(), (QList<int>{-1, 1}));

  // Zoomed in, a fling pans instead of paging.
  view.zoomAt(QPointF(200, 150), 2.0);
  const QPointF before = view.offset();
  drag(-150, 100);
  EXPECT_TRUE(requests().isEmpty());
  EXPECT_NE(view.offset(), before);
}

class MediaPdfViewTest : public ::testing::Test {
 protected:
  ~MediaPdfViewTest() override { media_stack::setLibraryFolderForTests(QString()); }
};

TEST_F(MediaPdfViewTest, ShowsAMadeDocumentAndReportsItsFirstPaintedPage) {
#if defined(__SANITIZE_ADDRESS__)
  // Qt Pdf 6.4's page renderer leaves its render thread behind when the view
  // goes, which LeakSanitizer reports through frames of Qt's only.
  GTEST_SKIP() << "Qt Pdf's page view leaks its render thread under LeakSanitizer";
#endif
  ui::MediaPdfView view;
  view.resize(600, 700);
  view.show();
  QSignalSpy painted(&view, &ui::MediaPdfView::firstPagePainted);
  view.setDocument(pdfOf(3), QStringLiteral("report.pdf"));
  ASSERT_TRUE(test::spinUntil([&] { return painted.count() > 0 || !view.error().isEmpty(); }, 20000))
      << view.error().toStdString();
  EXPECT_TRUE(view.error().isEmpty());
  EXPECT_EQ(view.pageCount(), 3);
  ui::MediaPdfSurface* surface = view.surface();

  // Another load reuses the page view.
  view.setDocument(pdfOf(1), QStringLiteral("short.pdf"));
  ASSERT_TRUE(test::spinUntil([&] { return painted.count() > 1; }, 20000));
  EXPECT_EQ(view.surface(), surface);
  EXPECT_EQ(view.pageCount(), 1);

  view.setDocument("%PDF-1.4 but nothing else", QStringLiteral("broken.pdf"));
  ASSERT_TRUE(test::spinUntil([&] { return !view.error().isEmpty(); }));
  EXPECT_EQ(view.error(), QStringLiteral("media.documentFailed"));
  EXPECT_EQ(view.findChild<ui::Label*>(QStringLiteral("media-pdf-error"))->text(),
            QStringLiteral("The document could not be opened."));
}

TEST_F(MediaPdfViewTest, AMissingLibraryShowsTheViewerAsUnavailable) {
  QTemporaryDir empty;
  media_stack::setLibraryFolderForTests(empty.path());
  ui::MediaPdfView view;
  QSignalSpy failed(&view, &ui::MediaPdfView::failed);
  view.setDocument(pdfOf(1), QStringLiteral("report.pdf"));
  ASSERT_TRUE(test::spinUntil([&] { return failed.count() > 0; }));
  EXPECT_EQ(view.error(), QStringLiteral("media.viewerUnavailable"));
  EXPECT_EQ(view.surface(), nullptr);
}

TEST(OfficeNavigation, StaysWithinTheEditorsOrigin) {
  const QUrl editor(QStringLiteral("https://office.example.org/editor/7?token=abc"));
  const struct {
    const char* target;
    bool mainFrame;
    bool allowed;
  } cases[] = {
      {"https://office.example.org/editor/7/page2", true, true},
      {"https://OFFICE.example.org:443/other", true, true},
      {"https://office.example.org:8443/editor", true, false},
      {"http://office.example.org/editor", true, false},
      {"https://evil.example.com/", true, false},
      {"https://evil.example.com/frame", false, true},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", true, false},
      {"data:text/html,hi", false, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(ui::officeNavigationAllowed(QUrl(QString::fromLatin1(c.target)), c.mainFrame, editor),
              c.allowed);
  }
}

}  // namespace
}  // namespace kivo::media_content_views_test
