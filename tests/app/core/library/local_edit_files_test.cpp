// The local-edit name rules, the path guard over a temporary root, copies
// measured with microsecond times, and the folder watcher on a real folder.
#include "core/library/local_edit_files.h"
#include "core/library/local_edit_watcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "support/test_support.h"

namespace kivo::local_edit_files_test {
namespace {

using test::await;
using test::awaitFailure;

QString failureKey(const std::exception_ptr& failure) { return failure ? api::errorText(failure) : QString(); }

QCoro::Task<QString> fixedRoot(QString root) { co_return root; }
QCoro::Task<> openNothing(QString) { co_return; }

TEST(LocalEditNames, SafeNames) {
  const QList<std::pair<QString, QString>> cases{
      {QString(), QStringLiteral("document")},
      {QStringLiteral("..."), QStringLiteral("document")},
      {QStringLiteral("notes. "), QStringLiteral("notes")},
      {QStringLiteral("a<b>.docx"), QStringLiteral("a_b_.docx")},
      {QStringLiteral("q1/q2\\q3:x|y?z*\".txt"), QStringLiteral("q1_q2_q3_x_y_z__.txt")},
      {QStringLiteral("tab\there\x01.md"), QStringLiteral("tab_here_.md")},
      {QStringLiteral("CON"), QStringLiteral("_CON")},
      {QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
      {QStringLiteral("Lpt9.doc"), QStringLiteral("_Lpt9.doc")},
      {QStringLiteral("com0.doc"), QStringLiteral("com0.doc")},
      {QStringLiteral("console.doc"), QStringLiteral("console.doc")},
      {QStringLiteral("Quarterly report.docx"), QStringLiteral("Quarterly report.docx")},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(local_edit_files::localBasename(name), safe) << qPrintable(name);
}

TEST(LocalEditNames, EditableNames) {
  for (const QString& allowed : {QStringLiteral("Report.DOCX"), QStringLiteral("data.final.csv"),
                                 QStringLiteral("minutes.docx."), QStringLiteral("notes.md"),
                                 QStringLiteral("plan.odg")})
    EXPECT_TRUE(local_edit::isLocalEditNameAllowed(allowed)) << qPrintable(allowed);
  for (const QString& refused :
       {QStringLiteral("report"), QStringLiteral("report."), QStringLiteral("slides.pptx1"),
        QStringLiteral("scan.pdf"), QStringLiteral("archive.docx.zip"), QStringLiteral("x.dócx"), QString()})
    EXPECT_FALSE(local_edit::isLocalEditNameAllowed(refused)) << qPrintable(refused);
}

TEST(LocalEditNames, IgnoredChanges) {
  for (const QString& noise :
       {QStringLiteral("/c/~$Report.docx"), QStringLiteral("/c/.~lock.report.odt#"),
        QStringLiteral("/c/Report.docx.kivo-upload.tmp"), QStringLiteral("C:\\Users\\a\\x.TMP"),
        QStringLiteral("/c/.DS_Store"), QStringLiteral("/c/.sb-4f1a-Report.docx")})
    EXPECT_TRUE(local_edit_files::ignoredLocalEditEvent(noise)) << qPrintable(noise);
  for (const QString& change : {QStringLiteral("/c/.~lock.report.odt"), QStringLiteral("/c/Report.docx"),
                                QStringLiteral("/c/holiday.png")})
    EXPECT_FALSE(local_edit_files::ignoredLocalEditEvent(change)) << qPrintable(change);
}

class LocalEditFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    root = temp.path() + QStringLiteral("/open-cache");
    const QString r = root;
    files = std::make_unique<DiskLocalEditFiles>([r] { return fixedRoot(r); },
                                                 [this](QString path) { return opened(path); });
  }
  QCoro::Task<> opened(QString path) {
    openedPaths.append(path);
    co_return;
  }
  QTemporaryDir temp;
  QString root;
  QStringList openedPaths;
  std::unique_ptr<DiskLocalEditFiles> files;
};

TEST_F(LocalEditFilesTest, CopyPathsAreKeptApartPerAccountAndCreated) {
  const QString a = await(files->path(QStringLiteral("kivo:aHR0cHM6Ly9h:1:"), 7, QStringLiteral("a<b>.docx")));
  const QString b = await(files->path(QStringLiteral("kivo:aHR0cHM6Ly9i:1:"), 7, QStringLiteral("a<b>.docx")));
  EXPECT_NE(QFileInfo(a).path(), QFileInfo(b).path());
  EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("a_b_.docx"));
  EXPECT_TRUE(QFileInfo(QFileInfo(a).path()).isDir());
  // root / account UUID / document id / safe name; the scope itself never shows.
  EXPECT_EQ(a, root + QLatin1Char('/') + local_edit_io::accountFolder(QStringLiteral("kivo:aHR0cHM6Ly9h:1:")) +
                   QStringLiteral("/7/a_b_.docx"));
  EXPECT_FALSE(a.contains(QStringLiteral("aHR0cHM6Ly9h")));
  EXPECT_EQ(failureKey(awaitFailure(files->path(QStringLiteral("s"), 0, QStringLiteral("x.txt")))),
            QStringLiteral("localEdit.unsafePath"));
}

TEST_F(LocalEditFilesTest, GuardRefusesTheRootEscapesAndLinks) {
  const QString copy = await(files->path(QStringLiteral("s"), 3, QStringLiteral("n.txt")));
  EXPECT_NO_THROW(await(files->guard(copy)));
  EXPECT_NO_THROW(await(files->guard(root + QStringLiteral("/not/yet/there.txt"))));
  for (const QString& unsafe : {root, root + QStringLiteral("/"), root + QStringLiteral("/a/../../x.txt"),
                                temp.path() + QStringLiteral("/elsewhere.txt")})
    EXPECT_EQ(failureKey(awaitFailure(files->guard(unsafe))), QStringLiteral("localEdit.unsafePath"))
        << qPrintable(unsafe);

  // A document folder that is a link to somewhere else.
  const QString outside = temp.path() + QStringLiteral("/outside");
  ASSERT_TRUE(QDir().mkpath(outside));
  const QString account = QFileInfo(QFileInfo(copy).path()).path();
  ASSERT_TRUE(QFile::link(outside, account + QStringLiteral("/9")));
  EXPECT_EQ(failureKey(awaitFailure(files->path(QStringLiteral("s"), 9, QStringLiteral("n.txt")))),
            QStringLiteral("localEdit.unsafePath"));
  EXPECT_EQ(failureKey(awaitFailure(files->stat(account + QStringLiteral("/9/n.txt")))),
            QStringLiteral("localEdit.unsafePath"));
  EXPECT_EQ(failureKey(awaitFailure(files->discard(account + QStringLiteral("/9/n.txt")))),
            QStringLiteral("localEdit.unsafePath"));
  EXPECT_TRUE(QFileInfo(outside).isDir());

  // The root itself being a link.
  const QString linkedRoot = temp.path() + QStringLiteral("/linked-root");
  ASSERT_TRUE(QFile::link(outside, linkedRoot));
  const QString lr = linkedRoot;
  DiskLocalEditFiles linked([lr] { return fixedRoot(lr); }, [](QString path) { return openNothing(path); });
  EXPECT_EQ(failureKey(awaitFailure(linked.guard(linkedRoot + QStringLiteral("/x.txt")))),
            QStringLiteral("localEdit.unsafePath"));
}

TEST_F(LocalEditFilesTest, WritesMeasuresReadsOpensAndDiscards) {
  const QString copy = await(files->path(QStringLiteral("s"), 4, QStringLiteral("n.txt")));
  std::shared_ptr<DownloadTarget> target = await(files->target(copy));
  await(target->write("stale"));
  await(target->reset());
  await(target->write("hello "));
  await(target->write("world"));
  EXPECT_FALSE(await(target->save(QStringLiteral("n.txt"), DownloadCancellation())).has_value());
  await(target->dispose());
  EXPECT_EQ(await(files->read(copy)), QByteArray("hello world"));

  const LocalSnapshot snapshot = await(files->stat(copy));
  EXPECT_EQ(snapshot.size, 11);
  EXPECT_EQ(snapshot.modified / 1000, QFileInfo(copy).lastModified().toMSecsSinceEpoch());

  await(files->open(copy));
  EXPECT_EQ(openedPaths, QStringList{copy});

  // A folder and a deleted copy are no copy.
  EXPECT_EQ(failureKey(awaitFailure(files->stat(QFileInfo(copy).path()))), QStringLiteral("localEdit.unreadable"));
  await(files->discard(copy));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path()));
  EXPECT_EQ(failureKey(awaitFailure(files->stat(copy))), QStringLiteral("localEdit.unreadable"));
  EXPECT_NO_THROW(await(files->discard(copy)));
}

TEST(LocalEditWatcher, ReportsChangesMovesWithTheirDestinationAndTheEnd) {
  QTemporaryDir temp;
  const QString folder = temp.path() + QStringLiteral("/doc");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  DirectoryLocalEditWatcher watcher;
  std::unique_ptr<LocalEditWatch> watch = watcher.watch(folder);
  QStringList paths;
  bool ended = false;
  QObject::connect(watch.get(), &LocalEditWatch::path, [&](const QString& p) {
    if (!paths.contains(p)) paths.append(p);
  });
  QObject::connect(watch.get(), &LocalEditWatch::ended, [&] { ended = true; });

  QFile file(folder + QStringLiteral("/draft.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/draft.txt"), folder + QStringLiteral("/final.txt")));
  QFile nested(folder + QStringLiteral("/sub/inner.txt"));  // not watched: below the folder
  ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
  nested.close();
  ASSERT_TRUE(test::spinUntil([&] { return paths.contains(folder + QStringLiteral("/final.txt")); }));
  EXPECT_TRUE(paths.contains(folder + QStringLiteral("/draft.txt")));
  EXPECT_FALSE(paths.contains(folder + QStringLiteral("/sub/inner.txt")));

  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_TRUE(test::spinUntil([&] { return ended; }));
}

TEST(LocalEditWatcher, AFolderThatCannotBeWatchedFailsLater) {
  QTemporaryDir temp;
  DirectoryLocalEditWatcher watcher;
  std::unique_ptr<LocalEditWatch> watch = watcher.watch(temp.path() + QStringLiteral("/missing"));
  QString error;
  QObject::connect(watch.get(), &LocalEditWatch::failed, [&](const QString& e) { error = e; });
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(test::spinUntil([&] { return !error.isEmpty(); }));
  EXPECT_TRUE(error.contains(QStringLiteral("missing")));
}

}  // namespace
}  // namespace kivo::local_edit_files_test
