// The default download target: the part file in its own temporary folder,
// the safe name offered in the save dialog, the copy to the chosen place
// (never damaging an existing file when it fails), one save dialog at a time
// app-wide, and the folder gone after dispose.
#include "core/transfers/disk_download_target.h"

#include "core/session/shared_completion.h"
#include "support/scripted_file_chooser.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kivo {
namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct SaveOutcome {
  bool done = false;
  std::optional<DownloadSave> saved;
  std::exception_ptr error;
};

QCoro::Task<> saveInto(std::shared_ptr<DownloadTarget> target, QString name, DownloadCancellation cancellation,
                       std::shared_ptr<SaveOutcome> out) {
  try {
    QCoro::Task<std::optional<DownloadSave>> saving = target->save(name, cancellation);
    out->saved = co_await std::move(saving);
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

class DiskDownloadTargetTest : public ::testing::Test {
 protected:
  std::shared_ptr<DiskDownloadTarget> make() {
    auto target = std::dynamic_pointer_cast<DiskDownloadTarget>(
        test::await(download_target_io::createDownloadTarget(temp.path())));
    EXPECT_TRUE(target);
    return target;
  }

  QTemporaryDir temp;   // stands for the system's temporary folder
  QTemporaryDir place;  // where the user saves
  test::ScriptedFileChooser chooser;
};

TEST_F(DiskDownloadTargetTest, TheContentIsSavedWhereTheUserSaysAndTheFolderGoes) {
  auto target = make();
  EXPECT_TRUE(QFileInfo(target->folder()).fileName().startsWith(QStringLiteral("kivo-download-")));
  EXPECT_EQ(QFileInfo(target->filePath()).fileName(), QStringLiteral("download.part"));
  test::await(target->write("stale"));
  test::await(target->reset());
  test::await(target->write("hello "));
  test::await(target->write("world"));
  const QString chosen = place.filePath(QStringLiteral("report.txt"));
  chooser.saves = {chosen};
  const std::optional<DownloadSave> saved =
      test::await(target->save(QStringLiteral("a/b:c?.txt"), DownloadCancellation()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->path, chosen);
  EXPECT_EQ(chooser.suggested, QStringList{QStringLiteral("a_b_c_.txt")});
  EXPECT_EQ(QFileInfo(target->filePath()).fileName(), QStringLiteral("a_b_c_.txt"));
  EXPECT_EQ(readFile(chosen), "hello world");
  test::await(target->dispose());
  EXPECT_FALSE(QFileInfo::exists(target->folder()));
  EXPECT_EQ(readFile(chosen), "hello world");
}

TEST_F(DiskDownloadTargetTest, SafeNames) {
  const struct {
    QString given;
    QString safe;
  } rows[] = {
      {QStringLiteral("<a>|\"b\"*\\c"), QStringLiteral("_a___b___c")},
      {QStringLiteral("tab\there\x01"), QStringLiteral("tab_here_")},
      {QStringLiteral("trailing. "), QStringLiteral("trailing. ")},
      {QString(), QStringLiteral("Attachment")},
      {QStringLiteral("."), QStringLiteral("Attachment")},
      {QStringLiteral(".."), QStringLiteral("Attachment")},
      {QStringLiteral("..."), QStringLiteral("...")},
  };
  for (const auto& row : rows) EXPECT_EQ(DiskDownloadTarget::safeName(row.given), row.safe) << row.given.toStdString();
}

TEST_F(DiskDownloadTargetTest, ADismissedDialogSavesNothing) {
  auto target = make();
  test::await(target->write("x"));
  chooser.saves = {std::nullopt};
  EXPECT_FALSE(test::await(target->save(QStringLiteral("x.bin"), DownloadCancellation())));
  test::await(target->dispose());
  EXPECT_FALSE(QFileInfo::exists(target->folder()));
  EXPECT_TRUE(QDir(place.path()).isEmpty());
}

// A cancelled copy over an existing file leaves that file as it was and no
// partial file beside it.
TEST_F(DiskDownloadTargetTest, ACancelledExportLeavesAnExistingFileUntouched) {
  auto target = make();
  const QByteArray big(20 << 20, 'n');
  test::await(target->write(big));
  const QString chosen = place.filePath(QStringLiteral("keep.bin"));
  writeFile(chosen, "the user's old file");
  chooser.saves = {chosen};
  DownloadCancellation cancellation;
  // The cancel arrives while the copy runs (at its first turn of the loop).
  chooser.onAnswer = [cancellation] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [cancellation]() mutable { cancellation.cancel(); },
                              Qt::QueuedConnection);
  };
  std::exception_ptr failure = test::awaitFailure(target->save(QStringLiteral("keep.bin"), cancellation));
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), DownloadCancelled);
  EXPECT_EQ(readFile(chosen), "the user's old file");
  EXPECT_EQ(QDir(place.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.bin")});
  test::await(target->dispose());
}

TEST_F(DiskDownloadTargetTest, AnExportThatCannotWriteFailsWithoutTouchingTheFolder) {
  auto target = make();
  test::await(target->write("data"));
  chooser.saves = {place.filePath(QStringLiteral("no/such/folder/file.txt"))};
  EXPECT_TRUE(test::awaitFailure(target->save(QStringLiteral("file.txt"), DownloadCancellation())));
  EXPECT_TRUE(QDir(place.path()).isEmpty());
  test::await(target->dispose());
  EXPECT_FALSE(QFileInfo::exists(target->folder()));
}

TEST_F(DiskDownloadTargetTest, OneSaveDialogAtATimeInTheOrderTheSavesCame) {
  auto first = make();
  auto second = make();
  test::await(first->write("1"));
  test::await(second->write("2"));
  chooser.gate = std::make_shared<SharedCompletion>();
  chooser.saves = {place.filePath(QStringLiteral("one")), place.filePath(QStringLiteral("two"))};
  auto a = std::make_shared<SaveOutcome>();
  auto b = std::make_shared<SaveOutcome>();
  saveInto(first, QStringLiteral("one"), DownloadCancellation(), a);
  saveInto(second, QStringLiteral("two"), DownloadCancellation(), b);
  test::spinUntil([] { return false; }, 50);
  EXPECT_EQ(chooser.suggested, QStringList{QStringLiteral("one")});
  chooser.gate->finish();
  ASSERT_TRUE(test::spinUntil([&] { return a->done && b->done; }));
  EXPECT_EQ(chooser.suggested, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_EQ(readFile(place.filePath(QStringLiteral("one"))), "1");
  EXPECT_EQ(readFile(place.filePath(QStringLiteral("two"))), "2");
  test::await(first->dispose());
  test::await(second->dispose());
}

}  // namespace
}  // namespace kivo
