// The start-up sweep of the external editors' temporary folder: it empties
// the folder, makes it owner-only, and never reaches outside it.
#include "core/connections/external_editor_temp.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kivo::external_editor {
namespace {

void writeFile(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

int modeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(ExternalEditorTemp, SweepEmptiesTheFolderWithoutFollowingLinks) {
  QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("kivo-external-edit"));
  const QString outside = root.filePath(QStringLiteral("outside/keep.txt"));
  writeFile(outside, "not ours to delete");
  writeFile(folder + QStringLiteral("/12/0b1c/report.docx"));
  writeFile(folder + QStringLiteral("/stray.tmp"));
  ASSERT_TRUE(
      QFile::link(root.filePath(QStringLiteral("outside")), folder + QStringLiteral("/linked-folder")));
  ::chmod(QFile::encodeName(folder).constData(), 0755);

  EXPECT_TRUE(sweepFolder(folder));
  EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_TRUE(QFile::exists(outside)) << "a link inside is removed, not followed";
}

TEST(ExternalEditorTemp, AMissingFolderIsMadeAndAForeignOneIsLeftAlone) {
  QTemporaryDir root;
  const QString missing = root.filePath(QStringLiteral("kivo-external-edit"));
  EXPECT_TRUE(sweepFolder(missing));
  EXPECT_EQ(modeOf(missing), 0700);

  // Someone placed a link where the folder should be: nothing it points to
  // is touched.
  const QString target = root.filePath(QStringLiteral("victim"));
  writeFile(target + QStringLiteral("/precious.txt"));
  const QString planted = root.filePath(QStringLiteral("planted"));
  ASSERT_TRUE(QFile::link(target, planted));
  EXPECT_FALSE(sweepFolder(planted));
  EXPECT_TRUE(QFile::exists(target + QStringLiteral("/precious.txt")));

  const QString file = root.filePath(QStringLiteral("a-file"));
  writeFile(file, "plain file");
  EXPECT_FALSE(sweepFolder(file));
  EXPECT_TRUE(QFile::exists(file));
}

}  // namespace
}  // namespace kivo::external_editor
