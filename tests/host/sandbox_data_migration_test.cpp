// The takeover of the sandboxed edition's data, on a temporary home with a
// Flatpak-like container.
#include "host/sandbox_data_migration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivo::host {
namespace {

class SandboxDataMigrationTest : public ::testing::Test {
 protected:
  SandboxDataMigration migration() {
    SandboxDataMigration::Places places;
    places.home = home.path();
    places.preferencesFile = path("local/Kivo/preferences.json");
    places.dataFolder = path("local/Kivo");
    places.cacheFolder = path("cache/Kivo");
    return SandboxDataMigration(QStringLiteral("com.kivo.desktop"), places, [this](const QString& m) { log << m; });
  }
  QString path(const QString& relative) const { return home.filePath(relative); }
  QString container(const QString& relative) const {
    return home.filePath(QStringLiteral(".var/app/com.kivo.desktop/") + relative);
  }
  static void write(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
  }
  static QByteArray read(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
  }
  QJsonObject preferences() const { return QJsonDocument::fromJson(read(path("local/Kivo/preferences.json"))).object(); }
  bool flagged() const {
    return preferences().value(QStringLiteral("com.kivo.desktop.sandbox-data-migration-v1")).toString() ==
           QLatin1String("true");
  }

  QTemporaryDir home;
  QStringList log;
};

TEST_F(SandboxDataMigrationTest, NoContainerOnlySetsTheFlag) {
  EXPECT_TRUE(migration().run());
  EXPECT_TRUE(flagged());
  EXPECT_EQ(preferences().size(), 1);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(SandboxDataMigrationTest, WithTheFlagSetNothingIsRead) {
  write(path("local/Kivo/preferences.json"), R"({"com.kivo.desktop.sandbox-data-migration-v1":"true"})");
  write(container("data/com.kivo.desktop/cache.sqlite"), "old");
  EXPECT_TRUE(migration().run());
  EXPECT_FALSE(QFile::exists(path("local/Kivo/cache.sqlite")));
}

TEST_F(SandboxDataMigrationTest, MergesPreferencesAndCopiesFolders) {
  write(container("config/preferences.json"),
        R"({"kivo.accounts.v1":"old","kivo.theme":"dark","com.kivo.desktop.sandbox-data-migration-v1":"false"})");
  write(path("local/Kivo/preferences.json"), R"({"kivo.accounts.v1":"new"})");
  write(container("data/com.kivo.desktop/files/a.txt"), "sandboxed a");
  write(container("data/com.kivo.desktop/.hidden"), "hidden");
  write(container("data/com.kivo.desktop/files/kept.txt"), "sandboxed");
  write(path("local/Kivo/files/kept.txt"), "mine");
  ASSERT_TRUE(QFile::link(QStringLiteral("files/a.txt"), container("data/com.kivo.desktop/link")));
  write(container("cache/com.kivo.desktop/images/1.png"), "png");
  // A link to a folder outside the container is copied as the link.
  ASSERT_TRUE(QFile::link(home.path(), container("cache/com.kivo.desktop/outside")));

  EXPECT_TRUE(migration().run()) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(log.isEmpty());
  const QJsonObject merged = preferences();
  EXPECT_EQ(merged.value(QStringLiteral("kivo.accounts.v1")).toString(), QStringLiteral("new"));
  EXPECT_EQ(merged.value(QStringLiteral("kivo.theme")).toString(), QStringLiteral("dark"));
  EXPECT_TRUE(flagged()) << "the sandboxed flag value is never copied";

  EXPECT_EQ(read(path("local/Kivo/files/a.txt")), "sandboxed a");
  EXPECT_EQ(read(path("local/Kivo/files/kept.txt")), "mine");
  EXPECT_EQ(read(path("local/Kivo/.hidden")), "hidden");
  EXPECT_EQ(QFileInfo(path("local/Kivo/link")).symLinkTarget(), path("local/Kivo/files/a.txt"));
  // The cache destination did not exist: one whole copy.
  EXPECT_EQ(read(path("cache/Kivo/images/1.png")), "png");
  EXPECT_TRUE(QFileInfo(path("cache/Kivo/outside")).isSymLink());
  EXPECT_EQ(QFileInfo(path("cache/Kivo/outside")).symLinkTarget(), home.path());
  // The container is left as it was.
  EXPECT_EQ(read(container("data/com.kivo.desktop/files/kept.txt")), "sandboxed");
}

TEST_F(SandboxDataMigrationTest, PreferencesOnlyAndNothingToAdd) {
  write(container("config/preferences.json"), R"({"kivo.theme":"dark"})");
  write(path("local/Kivo/preferences.json"), R"({"kivo.theme":"light"})");
  SandboxDataMigration m = migration();
  const QByteArray before = read(path("local/Kivo/preferences.json"));
  EXPECT_TRUE(m.migratePreferences(container("config/preferences.json")));
  EXPECT_EQ(read(path("local/Kivo/preferences.json")), before) << "nothing added, nothing written";
  EXPECT_TRUE(m.run());
  EXPECT_TRUE(flagged());
}

TEST_F(SandboxDataMigrationTest, FailuresLogTheirTextsAndLeaveTheFlagUnset) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString expected;
  };
  const Case cases[] = {
      {"preferences are a list",
       [&] { write(container("config/preferences.json"), "[1, 2]"); },
       QStringLiteral("Could not read sandboxed preferences at %1.").arg(container("config/preferences.json"))},
      {"a file where a source folder belongs",
       [&] { write(container("data/com.kivo.desktop"), "x"); },
       QStringLiteral("Sandboxed data source is not a directory: %1.").arg(container("data/com.kivo.desktop"))},
      {"a file where the destination folder belongs",
       [&] {
         write(container("cache/com.kivo.desktop/a"), "x");
         write(path("cache/Kivo"), "x");
       },
       QStringLiteral("Destination data path is not a directory: %1.").arg(path("cache/Kivo"))},
      {"a sandboxed file named like a folder of ours",
       [&] {
         write(container("data/com.kivo.desktop/files"), "x");
         write(path("local/Kivo/files/mine.txt"), "mine");
       },
       QStringLiteral("Skipped conflicting sandboxed data item at %1.").arg(path("local/Kivo/files"))},
      {"the destination's parent cannot be made",
       [&] {
         write(container("cache/com.kivo.desktop/a"), "x");
         write(path("cache"), "a file");
       },
       QStringLiteral("Could not migrate sandboxed data from %1: ").arg(container("cache/com.kivo.desktop"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(home.path()).removeRecursively();
    QDir().mkpath(home.path());
    log.clear();
    c.arrange();
    EXPECT_FALSE(migration().run());
    EXPECT_FALSE(flagged());
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].startsWith(c.expected)) << log[0].toStdString();
  }
}

TEST_F(SandboxDataMigrationTest, AFailedStepStillRunsTheOthersAndTheNextRunAddsTheRest) {
  write(container("config/preferences.json"), "not json");
  write(container("data/com.kivo.desktop/a.txt"), "a");
  EXPECT_FALSE(migration().run());
  EXPECT_EQ(read(path("local/Kivo/a.txt")), "a") << "the folder steps ran";
  EXPECT_FALSE(flagged());

  write(container("config/preferences.json"), R"({"kivo.theme":"dark"})");
  write(container("data/com.kivo.desktop/b.txt"), "b");
  EXPECT_TRUE(migration().run());
  EXPECT_EQ(read(path("local/Kivo/b.txt")), "b");
  EXPECT_EQ(preferences().value(QStringLiteral("kivo.theme")).toString(), QStringLiteral("dark"));
  EXPECT_TRUE(flagged());
}

TEST_F(SandboxDataMigrationTest, AnUnreadablePreferencesFileOfOursIsNeverReplaced) {
  write(container("config/preferences.json"), R"({"kivo.theme":"dark"})");
  write(path("local/Kivo/preferences.json"), "{damaged");
  EXPECT_FALSE(migration().run());
  EXPECT_EQ(read(path("local/Kivo/preferences.json")), "{damaged");
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("Could not migrate sandboxed data from ")));
}

}  // namespace
}  // namespace kivo::host
