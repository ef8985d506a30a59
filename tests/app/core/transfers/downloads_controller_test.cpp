// The app-wide downloads: a run that writes its pieces in order under a
// unique name, the cancellation of an account's entries (the session's
// close), a download no longer wanted, and a failing write that leaves no
// part file behind.
#include "core/transfers/downloads_controller.h"

#include "core/api/api_exception.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <kivo/clock.h>

namespace kivo {
namespace {

using namespace std::chrono_literals;

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(DownloadsController, SavesThePiecesInOrderUnderAUniqueName) {
  QTemporaryDir dir;
  DownloadsController controller(dir.path());
  QFile existing(QDir(dir.path()).filePath(QStringLiteral("report.pdf")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  QList<DownloadProgress> reported;
  ManagedDownload* d = controller.start(
      QStringLiteral("kivo:a:1:"), QStringLiteral("Dana · demo"), {}, QStringLiteral("application/pdf"),
      QStringLiteral("../secret/report.pdf"),
      [&](DownloadTarget target, DownloadCancellation cancel, std::function<void(DownloadProgress)> progress)
          -> QCoro::Task<> {
        for (int i = 0; i < 3; ++i) {
          cancel.check();
          target.write(QByteArray("piece ") + QByteArray::number(i) + '\n');
          progress({i + 1, 3});
        }
        co_return;
      });
  EXPECT_EQ(controller.downloads(), QList<ManagedDownload*>{d});
  test::await(d->done());
  EXPECT_EQ(d->state(), DownloadState::saved);
  EXPECT_TRUE(d->error().isEmpty());
  EXPECT_EQ(d->savedPath(), QDir(dir.path()).filePath(QStringLiteral("report (2).pdf")));
  EXPECT_EQ(readAll(d->savedPath()), QStringLiteral("piece 0\npiece 1\npiece 2\n"));
  EXPECT_EQ(d->progress().received, 3);
  EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("report (2).pdf"), QStringLiteral("report.pdf")}));

  struct Case {
    const char* given;
    const char* saved;
  };
  const Case names[] = {{"a\\b\\c.txt", "c.txt"}, {"", "download"}, {"..", "download"}, {"bad\nname", "badname"}};
  for (const Case& c : names)
    EXPECT_EQ(DownloadsController::uniqueName(dir.path(), QString::fromUtf8(c.given)), QString::fromUtf8(c.saved));
}

TEST(DownloadsController, EndsCancelledOrFailedWithoutLeavingAPartFile) {
  QTemporaryDir dir;
  DownloadsController controller(dir.path());
  FakeClock clock;

  // The session of this scope closes while its download runs.
  ManagedDownload* closing = controller.start(
      QStringLiteral("kivo:a:1:"), {}, {}, {}, QStringLiteral("a.bin"),
      [&](DownloadTarget target, DownloadCancellation cancel, std::function<void(DownloadProgress)>) -> QCoro::Task<> {
        target.write("first");
        co_await clock.sleep(1s);
        cancel.check();
        target.write("second");
      });
  ManagedDownload* other = controller.start(
      QStringLiteral("kivo:b:2:"), {}, {}, {}, QStringLiteral("b.bin"),
      [&](DownloadTarget target, DownloadCancellation, std::function<void(DownloadProgress)>) -> QCoro::Task<> {
        co_await clock.sleep(1s);
        target.write("kept");
      });
  controller.cancelAccount(QStringLiteral("kivo:a:1:"));
  EXPECT_EQ(controller.downloads(), QList<ManagedDownload*>{other});
  clock.advance(1s);
  test::await(closing->done());
  test::await(other->done());
  EXPECT_EQ(closing->state(), DownloadState::cancelled);
  EXPECT_EQ(other->state(), DownloadState::saved);

  // No longer wanted before it starts: nothing is written.
  bool wrote = false;
  ManagedDownload* stale = controller.start(
      QStringLiteral("kivo:b:2:"), {}, [] { return false; }, {}, QStringLiteral("c.bin"),
      [&](DownloadTarget, DownloadCancellation, std::function<void(DownloadProgress)>) -> QCoro::Task<> {
        wrote = true;
        co_return;
      });
  test::await(stale->done());
  EXPECT_EQ(stale->state(), DownloadState::cancelled);
  EXPECT_FALSE(wrote);

  // A failing fetch ends failed with its message key.
  ManagedDownload* failing = controller.start(
      QStringLiteral("kivo:b:2:"), {}, {}, {}, QStringLiteral("d.bin"),
      [&](DownloadTarget target, DownloadCancellation, std::function<void(DownloadProgress)>) -> QCoro::Task<> {
        target.write("half");
        throw KeyedStateError(QStringLiteral("mail.reader.attachmentOffline"));
        co_return;
      });
  test::await(failing->done());
  EXPECT_EQ(failing->state(), DownloadState::failed);
  EXPECT_EQ(failing->error(), QStringLiteral("mail.reader.attachmentOffline"));
  EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("b.bin")});
}

TEST(DownloadsController, AFolderThatCannotBeMadeFailsTheDownload) {
  QTemporaryDir dir;
  QFile blocker(QDir(dir.path()).filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  DownloadsController controller(QDir(dir.path()).filePath(QStringLiteral("file/sub")));
  ManagedDownload* d = controller.start(
      QStringLiteral("s"), {}, {}, {}, QStringLiteral("x.bin"),
      [](DownloadTarget target, DownloadCancellation, std::function<void(DownloadProgress)>) -> QCoro::Task<> {
        target.write("x");
        co_return;
      });
  test::await(d->done());
  EXPECT_EQ(d->state(), DownloadState::failed);
  EXPECT_EQ(d->error(), QStringLiteral("media.saveFailed"));
}

}  // namespace
}  // namespace kivo
