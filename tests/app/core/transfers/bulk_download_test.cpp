// Folder downloads: collecting the documents below a selection through the
// paged listing, safe names and unique paths, the document files made inside
// the chosen directory without following links, and a whole run with a
// failing document, its retry and the reveal of the directory.
#include "core/transfers/bulk_download.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/transfers/bulk_download_io.h"
#include "core/transfers/downloads_controller.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <kivo/clock.h>

namespace kivo::bulk_download_test {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;

QJsonObject doc(qint64 id, const QString& name) { return {{"id", id}, {"name", name}}; }
QCborMap record(qint64 id, const QString& name) { return QCborMap::fromJsonObject(doc(id, name)); }

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

std::optional<QString> failureMessage(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DownloadFailure& f) {
    return f.message();
  } catch (const ApiException& e) {
    return e.message();
  } catch (...) {
  }
  return std::nullopt;
}

QCoro::Task<> nothing() { co_return; }

class BulkCollectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1), nullptr, &clock);
    // The listing of a folder, page by page: (folder id, cursor) to a reply.
    server.route("GET", QStringLiteral("/api/v1/files"), [this](const Request& r) {
      const QString key = r.query("folder_id") + u'|' + r.query("cursor");
      if (!pages.contains(key)) return Reply::error(404, "No such page.");
      return Reply::json(pages.value(key));
    });
  }

  void page(qint64 folder, const QString& cursor, QJsonArray documents, QJsonArray folders,
            const QJsonValue& next = QJsonValue()) {
    pages.insert(QString::number(folder) + u'|' + cursor,
                 QJsonObject{{"documents", documents}, {"folders", folders}, {"next_cursor", next}});
  }

  QList<BulkFile> collect(QList<BulkItem> items, bool everywhere = false, std::exception_ptr* error = nullptr) {
    ApiClient* c = client.get();
    bulk_download::BulkFetch fetch = [c](QString path) { return c->request(path); };
    try {
      return test::await(bulk_download::collectBulkFiles(items, fetch, everywhere));
    } catch (...) {
      if (error) *error = std::current_exception();
    }
    return {};
  }

  QStringList paths() const {
    QStringList out;
    for (const Request& r : server.journal())
      if (r.path == "/api/v1/files") out.append(r.path + u'?' + QString::fromUtf8(r.rawQuery));
    return out;
  }

  FakeClock clock;
  WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
  QHash<QString, QJsonObject> pages;
};

TEST_F(BulkCollectTest, FoldersAreWalkedToTheirLastPageFoldersFirst) {
  page(1, "", {doc(11, "A.txt"), doc(12, "a.TXT")}, {doc(2, "Sub")}, "p 2/x");
  page(1, "p 2/x", {doc(13, "Sub")}, {});
  page(2, "", {doc(14, "deep.txt")}, {});
  const QList<BulkFile> files =
      collect({BulkItem("files", record(14, "deep.txt")), BulkItem("folders", record(1, "Reports"))});
  EXPECT_EQ(paths(), (QStringList{"/api/v1/files?folder_id=1", "/api/v1/files?folder_id=1&cursor=p%202%2Fx",
                                  "/api/v1/files?folder_id=2"}));
  ASSERT_EQ(files.size(), 4);
  QList<qint64> ids;
  for (const BulkFile& f : files) ids.append(JsonValues::number(f.item, "id"));
  EXPECT_EQ(ids, (QList<qint64>{11, 12, 13, 14}));
  // The document selected directly is taken once, inside its folder.
  EXPECT_EQ(files[3].folderNames, (QStringList{"Reports", "Sub"}));
  EXPECT_EQ(files[3].folderIds, (QList<qint64>{1, 2}));
  EXPECT_TRUE(files[0].folderNames == QStringList{"Reports"});

  // Paths: letter case makes no difference, documents name before folders.
  BulkPaths allocator(QStringLiteral("/home/dana/Downloads/"));
  QStringList allocated;
  for (const BulkFile& f : files) allocated.append(allocator.allocate(f));
  EXPECT_EQ(allocated, (QStringList{"/home/dana/Downloads/Reports/A.txt", "/home/dana/Downloads/Reports/a (2).TXT",
                                    "/home/dana/Downloads/Reports/Sub",
                                    "/home/dana/Downloads/Reports/Sub (2)/deep.txt"}));
}

TEST_F(BulkCollectTest, LimitsAndEmptySelections) {
  // 201 documents over three pages.
  QJsonArray first, second, third;
  for (int i = 0; i < 201; ++i) (i < 100 ? first : i < 200 ? second : third).append(doc(100 + i, "d"));
  page(1, "", first, {}, 2);
  page(1, "2", second, {}, 3);
  page(1, "3", third, {});
  std::exception_ptr error;
  collect({BulkItem("folders", record(1, "Big"))}, false, &error);
  EXPECT_EQ(failureMessage(error), QStringLiteral("bulk.limit"));

  // Twelve nested folders: deeper than ten levels below the selection.
  for (int level = 20; level < 32; ++level) page(level, "", {}, {doc(level + 1, "f")});
  error = nullptr;
  collect({BulkItem("folders", record(20, "Top"))}, false, &error);
  EXPECT_EQ(failureMessage(error), QStringLiteral("bulk.limit"));

  page(40, "", {}, {});
  error = nullptr;
  server.clearJournal();
  collect({BulkItem("folders", record(40, "Empty"))}, true, &error);
  EXPECT_EQ(failureMessage(error), QStringLiteral("bulk.empty"));
  EXPECT_EQ(paths(), QStringList{"/api/v1/files?folder_id=40&global=1"});

  // A server that hands out the same page forever is refused, not followed.
  page(50, "", {doc(51, "x")}, {}, "again");
  page(50, "again", {}, {}, "again");
  error = nullptr;
  collect({BulkItem("folders", record(50, "Loop"))}, false, &error);
  EXPECT_EQ(failureMessage(error), QStringLiteral("system.response.invalid"));
}

TEST(BulkNames, SafeSegments) {
  const QString twoByte = QString(100, QChar(0x00E9));
  const struct {
    QString given;
    QString safe;
  } rows[] = {
      {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
      {QStringLiteral("del\x7f"), "del_"},
      {"name. . ", "name"},
      {" . ..", "_"},
      {"..", "_"},
      {"CON.txt", "_CON.txt"},
      {"lpt1  .doc", "_lpt1  .doc"},
      {QStringLiteral("com\u00B9"), QStringLiteral("_com\u00B9")},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"COM0", "COM0"},
      {twoByte, QString(90, QChar(0x00E9))},
      {QString(179, u'a') + QStringLiteral("\U0001F600"), QString(179, u'a')},
  };
  for (const auto& row : rows)
    EXPECT_EQ(bulk_download::safeDownloadSegment(row.given), row.safe) << row.given.toStdString();

  BulkPaths relative(QStringLiteral("downloads"));
  EXPECT_THROW(relative.allocate(BulkFile{record(1, "a"), {}, {}}), DownloadFailure);
}

class BulkDiskTest : public ::testing::Test {
 protected:
  QString root() const { return dir.path(); }
  QString at(const QString& relative) const { return dir.filePath(relative); }

  QTemporaryDir dir;
  QTemporaryDir elsewhere;
};

TEST_F(BulkDiskTest, DocumentFilesNeverOverwriteAndNeverLeaveTheRoot) {
  ASSERT_TRUE(QDir().mkpath(at("Reports")));
  QFile existing(at("Reports/a.txt"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();
  ASSERT_TRUE(QFile::link(elsewhere.path(), at("Linked")));
  QFile plain(at("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();

  auto target = test::await(bulk_download_io::bulkDiskTarget(root(), at("Reports/a.txt")));
  test::await(target->write("new"));
  const std::optional<DownloadSave> saved = test::await(target->save("a.txt", DownloadCancellation()));
  test::await(target->dispose());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->path, at("Reports/a (2).txt"));
  EXPECT_EQ(readFile(at("Reports/a (2).txt")), "new");
  EXPECT_EQ(readFile(at("Reports/a.txt")), "keep");

  // Folders made on the way; an unsaved document is deleted by dispose.
  auto dropped = test::await(bulk_download_io::bulkDiskTarget(root(), at("New/Deeper/b.bin")));
  test::await(dropped->write("partial"));
  test::await(dropped->dispose());
  EXPECT_TRUE(QFileInfo(at("New/Deeper")).isDir());
  EXPECT_FALSE(QFileInfo::exists(at("New/Deeper/b.bin")));

  for (const QString& unsafe : {at("Linked/c.txt"), at("plain/c.txt"), at("../outside.txt")}) {
    const std::exception_ptr error = test::awaitFailure(bulk_download_io::bulkDiskTarget(root(), unsafe));
    EXPECT_EQ(failureMessage(error), QStringLiteral("bulk.unsafePath")) << unsafe.toStdString();
  }
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// Three documents, the second fails: the entry fails listing it, a retry
// fetches only that one, and the directory is revealed each time.
TEST_F(BulkDiskTest, AFailedDocumentIsListedAndRetriedAlone) {
  FakeClock clock;
  DownloadsController controller(&clock);
  const QList<BulkFile> files = {BulkFile{record(1, "one.txt"), {"Docs"}, {7}},
                                 BulkFile{record(2, "two.txt"), {"Docs"}, {7}},
                                 BulkFile{record(3, "three.txt"), {}, {}}};
  auto fetched = std::make_shared<QList<qint64>>();
  auto failSecond = std::make_shared<bool>(true);
  auto revealed = std::make_shared<QStringList>();
  const QString base = root();
  ManagedDownload* entry = bulk_download::startBulkDownload(
      "a:", "Dana · example.org", [] { return true; }, controller, base, files, "Library download",
      [base](QString path) { return bulk_download_io::bulkDiskTarget(base, path); },
      [fetched, failSecond](BulkFile file, std::shared_ptr<DownloadTarget> target, DownloadCancellation,
                            std::function<void(DownloadProgress)>) -> QCoro::Task<> {
        const qint64 id = JsonValues::number(file.item, "id");
        fetched->append(id);
        if (id == 2 && *failSecond) throw DownloadFailure(QStringLiteral("download.missing"), 404);
        return target->write("content " + QByteArray::number(id));
      },
      [revealed](QString path) -> QCoro::Task<> {
        revealed->append(path);
        return nothing();
      });
  ASSERT_TRUE(entry->batch());
  EXPECT_EQ(entry->name(), QStringLiteral("Library download"));
  test::await(entry->done());
  EXPECT_EQ(entry->state(), DownloadState::failed);
  EXPECT_EQ(entry->error(), QStringLiteral("bulk.failures"));
  EXPECT_EQ(entry->batch()->done, 3);
  EXPECT_EQ(entry->batch()->total, 3);
  EXPECT_EQ(entry->batch()->failures,
            (QList<std::pair<QString, QString>>{{QStringLiteral("Docs/two.txt"), QStringLiteral("download.missing")}}));
  EXPECT_EQ(readFile(at("Docs/one.txt")), "content 1");
  EXPECT_EQ(readFile(at("three.txt")), "content 3");
  EXPECT_FALSE(QFileInfo::exists(at("Docs/two.txt")));
  EXPECT_EQ(*revealed, QStringList{QDir::cleanPath(base)});

  *failSecond = false;
  test::await(controller.retry(entry));
  EXPECT_EQ(entry->state(), DownloadState::saved);
  EXPECT_EQ(entry->savedPath(), QDir::cleanPath(base));
  EXPECT_EQ(*fetched, (QList<qint64>{1, 2, 3, 2}));
  EXPECT_EQ(readFile(at("Docs/two.txt")), "content 2");
  EXPECT_EQ(revealed->size(), 2);
  EXPECT_TRUE(entry->batch()->failures.isEmpty());
}

}  // namespace
}  // namespace kivo::bulk_download_test
