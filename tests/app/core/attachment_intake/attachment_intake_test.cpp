#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/attachment_clipboard/attachment_clipboard.h"
#include "core/attachment_drop/attachment_drop.h"
#include "core/i18n/text.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kivo::attachments {
namespace {

QMimeData* withFormat(QMimeData* data, const char* format, const QByteArray& bytes) {
  data->setData(QString::fromLatin1(format), bytes);
  return data;
}

QStringList namesOf(const QList<NamedFile>& files) {
  QStringList names;
  for (const NamedFile& f : files) names << f.name();
  return names;
}

QStringList pathsOf(const QList<NamedFile>& files) {
  QStringList paths;
  for (const NamedFile& f : files) paths << f.path();
  return paths;
}

QImage screenshot() {
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(QColor(10, 120, 200));
  return image;
}

struct FilePathsCase {
  const char* format;
  QByteArray list;
  QStringList paths;
};

TEST(ClipboardFilePaths, ReadsCopiedFileLists) {
  const QList<FilePathsCase> cases = {
      // Escapes of a file URI are decoded; CRLF lines as the URI list writes them.
      {"text/uri-list", "file:///home/ann/Q3%20report%C3%A9.pdf\r\nfile:///tmp/b.txt\r\n",
       {QStringLiteral("/home/ann/Q3 reporté.pdf"), QStringLiteral("/tmp/b.txt")}},
      // Comment lines are skipped; an entry that is no file URI stays as it is.
      {"text/uri-list", "# copied\nhttps://example.com/a%20b.png\n/plain/path.txt\n",
       {QStringLiteral("https://example.com/a%20b.png"), QStringLiteral("/plain/path.txt")}},
      // The GNOME file managers' list starts with the operation.
      {"x-special/gnome-copied-files", "copy\nfile:///tmp/one.txt\nfile:///tmp/two%23.txt",
       {QStringLiteral("/tmp/one.txt"), QStringLiteral("/tmp/two#.txt")}},
      {"x-special/gnome-copied-files", "cut\nfile:///tmp/moved.txt", {QStringLiteral("/tmp/moved.txt")}},
      {"text/plain", "file:///tmp/not-a-list.txt", {}},
      {"text/uri-list", "\r\n", {}},
  };
  for (const FilePathsCase& c : cases) {
    QMimeData data;
    data.setData(QString::fromLatin1(c.format), c.list);
    EXPECT_EQ(clipboardFilePaths(data), c.paths) << c.format << " " << c.list.constData();
  }
}

TEST(ClipboardAttachments, CopiedFilesWinOverTheImage) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first file.txt")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/second.pdf"))});
  data.setImageData(screenshot());

  const QList<NamedFile> files = kivo::test::await(clipboardAttachments(&data, true));
  EXPECT_EQ(pathsOf(files), (QStringList{QStringLiteral("/tmp/first file.txt"), QStringLiteral("/tmp/second.pdf")}));
  EXPECT_EQ(namesOf(files), (QStringList{QStringLiteral("first file.txt"), QStringLiteral("second.pdf")}));
  EXPECT_FALSE(files.first().file().inMemory());
}

TEST(ClipboardAttachments, AScreenshotBecomesOnePngFile) {
  QMimeData data;
  data.setImageData(screenshot());

  const QList<NamedFile> files = kivo::test::await(clipboardAttachments(&data, true));
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files.first().name(), i18n::text(QStringLiteral("social.pastedImage")) + QStringLiteral(".png"));
  EXPECT_EQ(files.first().name(), QStringLiteral("Pasted image.png"));
  EXPECT_EQ(files.first().mimeType(), QStringLiteral("image/png"));
  const QByteArray bytes = kivo::test::await(files.first().readAsBytes());
  const QImage decoded = QImage::fromData(bytes, "PNG");
  EXPECT_EQ(decoded.size(), QSize(40, 30));
  EXPECT_EQ(decoded.pixelColor(5, 5), QColor(10, 120, 200));
}

TEST(ClipboardAttachments, PngDataIsTakenAsItCame) {
  QMimeData data;
  withFormat(&data, "image/png", QByteArray("\x89PNG\r\n\x1a\nrest", 12));
  const QList<NamedFile> files = kivo::test::await(clipboardAttachments(&data, true));
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(kivo::test::await(files.first().readAsBytes()), QByteArray("\x89PNG\r\n\x1a\nrest", 12));
}

TEST(ClipboardAttachments, OffTheDesktopOnlyImagesArePasted) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
  EXPECT_TRUE(kivo::test::await(clipboardAttachments(&data, false)).isEmpty());

  data.setImageData(screenshot());
  EXPECT_EQ(namesOf(kivo::test::await(clipboardAttachments(&data, false))),
            QStringList{QStringLiteral("Pasted image.png")});
}

TEST(ClipboardAttachments, NothingUsableYieldsNothing) {
  QMimeData text;
  text.setText(QStringLiteral("just words"));
  EXPECT_TRUE(kivo::test::await(clipboardAttachments(&text, true)).isEmpty());
  EXPECT_TRUE(kivo::test::await(clipboardAttachments(nullptr, true)).isEmpty());
  QMimeData emptyPng;
  withFormat(&emptyPng, "image/png", QByteArray());
  EXPECT_TRUE(kivo::test::await(clipboardAttachments(&emptyPng, true)).isEmpty());
}

// Records the platform's access calls; refuses the bookmarks it is told to.
class RecordingAccess final : public BookmarkAccess {
 public:
  bool start(const QByteArray& bookmark) override {
    log << QStringLiteral("start ") + QString::fromLatin1(bookmark);
    if (throwOn == bookmark) throw std::runtime_error("platform failure");
    return !refused.contains(bookmark);
  }
  void stop(const QByteArray& bookmark) override {
    log << QStringLiteral("stop ") + QString::fromLatin1(bookmark);
    if (failStops) throw std::runtime_error("cannot stop");
  }
  QList<QByteArray> refused;
  QByteArray throwOn;
  bool failStops = false;
  QStringList log;
};

class WithDroppedFiles : public ::testing::Test {
 protected:
  DroppedFilesAction recordingAction(bool fail = false) {
    return [this, fail](QList<NamedFile> files) -> QCoro::Task<void> {
      access.log << QStringLiteral("action ") + pathsOf(files).join(QLatin1Char(','));
      received = files;
      if (fail) throw FormatError(QStringLiteral("chat.uploadFailed"));
      co_return;
    };
  }
  QList<DroppedItem> three() const {
    return {DroppedItem(QStringLiteral("a.txt"), QStringLiteral("/d/a.txt"), false, "A"),
            DroppedItem(QStringLiteral("b.txt"), QStringLiteral("/d/b.txt"), false, "B"),
            DroppedItem(QStringLiteral("c.txt"), QStringLiteral("/d/c.txt"), false, "C")};
  }
  RecordingAccess access;
  QList<NamedFile> received;
};

TEST_F(WithDroppedFiles, RunsTheActionWhileAccessIsOpenAndClosesItLastFirst) {
  kivo::test::await(withDroppedFiles(three(), recordingAction(), &access));
  EXPECT_EQ(access.log, (QStringList{"start A", "start B", "start C", "action /d/a.txt,/d/b.txt,/d/c.txt", "stop C",
                                     "stop B", "stop A"}));
  EXPECT_EQ(namesOf(received), (QStringList{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(WithDroppedFiles, ItemsWithoutBookmarksNeedNoAccess) {
  const QList<DroppedItem> items{DroppedItem(QStringLiteral("x.png"), QStringLiteral("/x.png")),
                                 DroppedItem(QStringLiteral("y.png"), QStringLiteral("/y.png"), false, "Y")};
  kivo::test::await(withDroppedFiles(items, recordingAction(), &access));
  EXPECT_EQ(access.log, (QStringList{"start Y", "action /x.png,/y.png", "stop Y"}));

  access.log.clear();
  kivo::test::await(withDroppedFiles({items.first()}, recordingAction(), nullptr));
  EXPECT_EQ(access.log, QStringList{"action /x.png"});
}

TEST_F(WithDroppedFiles, AFolderAmongTheFilesAttachesNothing) {
  QList<DroppedItem> items = three();
  items.insert(1, DroppedItem(QStringLiteral("photos"), QStringLiteral("/d/photos"), true));
  const std::exception_ptr failure = kivo::test::awaitFailure(withDroppedFiles(items, recordingAction(), &access));
  ASSERT_TRUE(failure);
  EXPECT_EQ(api::errorText(failure), QStringLiteral("chat.dropFolder"));
  EXPECT_TRUE(access.log.isEmpty());
}

TEST_F(WithDroppedFiles, ARefusedFileClosesWhatWasOpenedAndSkipsTheAction) {
  for (bool throws : {false, true}) {
    access.log.clear();
    access.refused = throws ? QList<QByteArray>{} : QList<QByteArray>{"B"};
    access.throwOn = throws ? QByteArray("B") : QByteArray();
    const std::exception_ptr failure =
        kivo::test::awaitFailure(withDroppedFiles(three(), recordingAction(), &access));
    ASSERT_TRUE(failure);
    EXPECT_EQ(api::errorText(failure, i18n::text),
              QStringLiteral("Access to b.txt was not granted. Try the attachment picker."));
    EXPECT_EQ(access.log, (QStringList{"start A", "start B", "stop A"})) << throws;
  }
}

TEST_F(WithDroppedFiles, AFailingActionStillClosesEveryAccess) {
  access.failStops = true;
  const std::exception_ptr failure = kivo::test::awaitFailure(withDroppedFiles(three(), recordingAction(true), &access));
  ASSERT_TRUE(failure);
  EXPECT_EQ(api::errorText(failure), QStringLiteral("chat.uploadFailed"));
  EXPECT_EQ(access.log.mid(3), (QStringList{"action /d/a.txt,/d/b.txt,/d/c.txt", "stop C", "stop B", "stop A"}));
}

TEST(DroppedItems, ReadsLocalFilesAndFolders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  QFile file(dir.filePath(QStringLiteral("note one.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  const QList<DroppedItem> items = kivo::test::await(droppedItems(
      {QUrl::fromLocalFile(file.fileName()), QUrl(QStringLiteral("https://example.com/x.png")),
       QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")))}));
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items.at(0).name, QStringLiteral("note one.txt"));
  EXPECT_EQ(items.at(0).path, file.fileName());
  EXPECT_FALSE(items.at(0).isDirectory);
  EXPECT_EQ(items.at(1).name, QStringLiteral("folder"));
  EXPECT_TRUE(items.at(1).isDirectory);
  EXPECT_TRUE(items.at(1).bookmark.isEmpty());
}

}  // namespace
}  // namespace kivo::attachments
