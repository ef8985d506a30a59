// The library controller against the test workspace: the listing request,
// paging and its merge, navigation with remembered parents, search
// everywhere, stale replies, failed loads, select-all's bound, and the
// writes (busy refusal, optimistic star, batched bulk actions).
#include "core/library/files_controller.h"

#include <QCborArray>
#include <QJsonArray>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "support/test_support.h"
#include "workspace/demo_library.h"

namespace kivo::files_controller_test {
namespace {

using test::await;
using test::awaitFailure;
using workspace::Reply;
using workspace::Request;

QString errorOf(const std::exception_ptr& failure) { return failure ? api::errorText(failure) : QString(); }

QJsonObject doc(qint64 id, const QString& name = {}) {
  return {{"id", id}, {"name", name.isEmpty() ? QStringLiteral("Doc %1").arg(id) : name}, {"can_manage", true}};
}

QJsonObject page(int first, int count, const QJsonValue& next, int totalDocuments = -1) {
  QJsonArray docs;
  for (int i = first; i < first + count; ++i) docs.append(doc(i));
  QJsonObject reply{{"folders", QJsonArray{}}, {"documents", docs}, {"next_cursor", next}};
  if (totalDocuments >= 0) {
    reply.insert("total_folders", 0);
    reply.insert("total_documents", totalDocuments);
  }
  return reply;
}

QStringList keys(const FilesController& c) {
  QStringList out;
  for (const LibraryItem& item : c.items()) out.append(item.key());
  return out;
}

class FilesControllerTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    files = std::make_unique<FilesController>(session.get());
  }
  void TearDown() override {
    files.reset();
    if (session) await(session->close());
    SessionFixture::TearDown();
  }
  // The query of the last listing request to `path`.
  QUrlQuery lastQuery(const QString& path) {
    const QList<Request> requests = server.journal("GET", path);
    return requests.isEmpty() ? QUrlQuery() : QUrlQuery(QString::fromLatin1(requests.last().rawQuery));
  }
  workspace::DemoLibrary& library() { return *workspace::DemoLibrary::of(server); }

  std::unique_ptr<Session> session;
  std::unique_ptr<FilesController> files;
};

// The request builder, driven without a server (the loads it starts end at
// once without a session and are dropped).
TEST(FilesControllerUrl, BuildsTheListingRequestForEveryMode) {
  struct Case {
    const char* name;
    std::function<void(FilesController&)> setup;
    QString url;
  };
  const QList<Case> cases{
      {"fresh root", [](FilesController&) {}, "/api/v1/files?limit=200"},
      {"folder and query", [](FilesController& c) {
         await(c.navigate("mine", 12));
         await(c.search("  q4 plan & co  "));
       }, "/api/v1/files?folder_id=12&q=q4+plan+%26+co&limit=200"},
      {"name pressed once", [](FilesController& c) { await(c.setSort("name")); },
       "/api/v1/files?sort=name&dir=desc&limit=200"},
      {"updated", [](FilesController& c) { await(c.setSort("updated")); },
       "/api/v1/files?sort=modified&dir=desc&limit=200"},
      {"updated twice", [](FilesController& c) {
         await(c.setSort("updated"));
         await(c.setSort("updated"));
       }, "/api/v1/files?sort=modified&dir=asc&limit=200"},
      {"size", [](FilesController& c) { await(c.setSort("size")); }, "/api/v1/files?sort=size&dir=desc&limit=200"},
      {"shared scope", [](FilesController& c) { await(c.navigate("shared")); }, "/api/v1/files/scope/shared?limit=200"},
      {"recent drops the sort", [](FilesController& c) {
         await(c.setSort("size"));
         await(c.navigate("recent"));
       }, "/api/v1/files/scope/recent?limit=200"},
      {"recycle", [](FilesController& c) { await(c.navigate("recycle")); }, "/api/v1/files/recycle?limit=200"},
      {"find ignores folder and sort", [](FilesController& c) {
         await(c.navigate("mine", 4));
         await(c.setSort("size"));
         await(c.search("plan", true));
       }, "/api/v1/files/find?q=plan&limit=50"},
  };
  for (const Case& tc : cases) {
    FilesController c(nullptr);
    tc.setup(c);
    EXPECT_EQ(c.url(), tc.url) << tc.name;
  }
  FilesController find(nullptr);
  await(find.search("x", true));
  EXPECT_EQ(find.url(500, QStringLiteral("a b")), "/api/v1/files/find?q=x&limit=100&cursor=a+b");
  EXPECT_EQ(find.url(0), "/api/v1/files/find?q=x&limit=1");
  FilesController plain(nullptr);
  EXPECT_EQ(plain.url(900), "/api/v1/files?limit=900");  // not clamped outside find mode
}

TEST_F(FilesControllerTest, ListsTheRootAndWalksFoldersAndBackUp) {
  await(files->reload());
  EXPECT_FALSE(files->loading());
  EXPECT_TRUE(files->error().isEmpty());
  const QStringList listed = keys(*files);
  ASSERT_FALSE(listed.isEmpty());
  EXPECT_EQ(listed.mid(0, 3), (QStringList{"folders:2", "folders:1", "folders:3"}));  // folders first, by name
  EXPECT_TRUE(listed.contains("folders:2") && listed.contains("files:1"));
  EXPECT_FALSE(listed.contains("files:18"));  // Mira's, shared: not in "mine"
  EXPECT_EQ(files->total(), listed.size());
  EXPECT_TRUE(files->canCreate());

  await(files->navigate("mine", 1));
  await(files->navigate("mine", 4));
  EXPECT_EQ(keys(*files), (QStringList{"folders:7", "files:9", "files:8"}));
  EXPECT_TRUE(files->canCreate());  // the folder's "can_edit"
  await(files->goUp());
  EXPECT_EQ(files->folder(), 1);
  await(files->goUp());
  EXPECT_EQ(files->folder(), std::nullopt);
  await(files->goUp());  // at the root: nothing
  EXPECT_EQ(files->folder(), std::nullopt);

  // Reached from elsewhere: the breadcrumb's parents lead up.
  await(files->navigate("mine", 7));
  await(files->goUp());
  EXPECT_EQ(files->folder(), 4);
  // A shared folder opened directly: its breadcrumb has no parent, so up
  // goes to the scope's root.
  FilesController fresh(session.get());
  await(fresh.navigate("shared", 6));
  EXPECT_EQ(keys(fresh), QStringList{"files:17"});
  EXPECT_FALSE(fresh.canCreate());
  await(fresh.goUp());
  EXPECT_EQ(fresh.folder(), std::nullopt);
  EXPECT_EQ(keys(fresh), (QStringList{"folders:6", "files:18"}));
}

TEST_F(FilesControllerTest, SearchEverywhereListsHitsWithTheirLocation) {
  await(files->navigate("mine", 2));
  await(files->search("review", true));
  EXPECT_TRUE(files->searchingEverywhere());
  ASSERT_EQ(keys(*files), (QStringList{"folders:7", "files:10"}));
  EXPECT_EQ(files->items()[1].location(), QString::fromUtf8("Projects \u203A Harbour Foods rollout \u203A Design reviews"));
  EXPECT_EQ(files->total(), 2);
  EXPECT_FALSE(files->canCreate());
  EXPECT_EQ(files->folder(), 2);  // the folder stays for the next search here
  await(files->search("review", false));
  EXPECT_TRUE(keys(*files).isEmpty());  // nothing named so under Finance
  EXPECT_EQ(lastQuery("/api/v1/files").queryItemValue("folder_id"), "2");
}

TEST_F(FilesControllerTest, StaleRepliesAreDroppedAndLoadingEndsWithTheLatest) {
  server.script("GET", "/api/v1/files", Reply::json(page(1, 3, QJsonValue())).withDelay(300));
  auto slow = files->reload();
  ASSERT_TRUE(test::spinUntil([&] { return server.journal("GET", "/api/v1/files").size() == 1; }));
  auto fast = files->search("Quarterly");
  await(std::move(fast));
  EXPECT_EQ(keys(*files), QStringList{"files:2"});
  EXPECT_FALSE(files->loading());
  await(std::move(slow));
  EXPECT_EQ(keys(*files), QStringList{"files:2"});

  // A next page in flight when a search starts: dropped, and paging works
  // again on the new listing.
  server.script("GET", "/api/v1/files", Reply::json(page(1, 2, "c1")));
  await(files->search({}));
  server.script("GET", "/api/v1/files", Reply::json(page(3, 2, QJsonValue())).withDelay(300));
  auto more = files->loadMore();
  EXPECT_TRUE(files->loadingMore());
  ASSERT_TRUE(test::spinUntil([&] { return !server.journal("GET", "/api/v1/files").last().query("cursor").isEmpty(); }));
  server.script("GET", "/api/v1/files", Reply::json(page(10, 2, "c2")));
  await(files->search("doc"));
  await(std::move(more));
  EXPECT_FALSE(files->loadingMore());
  EXPECT_EQ(keys(*files), (QStringList{"files:10", "files:11"}));
  server.script("GET", "/api/v1/files", Reply::json(page(12, 1, QJsonValue())));
  await(files->loadMore());
  EXPECT_EQ(keys(*files), (QStringList{"files:10", "files:11", "files:12"}));
}

TEST_F(FilesControllerTest, NextPagesMergeByKeyAndKeepTheFirstPagesTotals) {
  QJsonObject first = page(1, 3, "p2", 5);
  first.insert("breadcrumb", QJsonArray{QJsonObject{{"id", 40}, {"name", "Top"}}});
  server.script("GET", "/api/v1/files", Reply::json(first));
  await(files->reload());
  QJsonObject second = page(3, 3, QJsonValue(), 99);  // repeats files:3
  second.insert("breadcrumb", QJsonArray{});
  server.script("GET", "/api/v1/files", Reply::json(second));
  await(files->loadMore(7));
  EXPECT_EQ(keys(*files), (QStringList{"files:1", "files:2", "files:3", "files:4", "files:5"}));
  EXPECT_EQ(files->total(), 5);
  EXPECT_EQ(JsonValues::list(files->data(), "breadcrumb").size(), 1);
  EXPECT_EQ(lastQuery("/api/v1/files").queryItemValue("cursor"), "p2");
  EXPECT_EQ(lastQuery("/api/v1/files").queryItemValue("limit"), "7");
  EXPECT_EQ(files->nextCursor(), std::nullopt);
  server.clearJournal();
  await(files->loadMore());  // no next page: nothing is asked
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(FilesControllerTest, AReloadAsksForAsManyAsAreListedUpTo500) {
  struct Case {
    int listed;
    QString limit;
  };
  for (const Case& tc : {Case{150, "200"}, Case{350, "350"}, Case{900, "500"}}) {
    server.script("GET", "/api/v1/files", Reply::json(page(1, tc.listed, QJsonValue())));
    await(files->reload());
    ASSERT_EQ(files->items().size(), tc.listed);
    await(files->reload());
    EXPECT_EQ(lastQuery("/api/v1/files").queryItemValue("limit"), tc.limit) << tc.listed;
  }
}

TEST_F(FilesControllerTest, AFailedLoadEmptiesTheListingAndTheSelection) {
  await(files->reload());
  files->select(files->items().first(), true);
  server.script("GET", "/api/v1/files", Reply::error(500, "Library down."));
  await(files->reload());
  EXPECT_TRUE(files->items().isEmpty());
  EXPECT_TRUE(files->selection().isEmpty());
  EXPECT_EQ(files->error(), "Library down.");
  EXPECT_FALSE(files->canCreate());

  server.script("GET", "/api/v1/files", Reply::html(200, "<html>gateway</html>"));
  await(files->reload());
  EXPECT_EQ(files->error(), "system.response.invalid");
  EXPECT_TRUE(files->items().isEmpty());
  await(files->reload());  // the retry clears the error
  EXPECT_TRUE(files->error().isEmpty());
  EXPECT_FALSE(files->items().isEmpty());
}

TEST_F(FilesControllerTest, AllNeedsEitherRight) {
  await(files->navigate("all"));
  EXPECT_EQ(files->scope(), "mine");
  EXPECT_TRUE(server.journal("GET", "/api/v1/files").isEmpty());

  QCborMap record = me();
  QCborArray gates = record.value("gates").toArray();
  gates.append(QStringLiteral("manage-documents"));
  record.insert(QStringLiteral("gates"), gates);
  auto admin = makeSession(record);
  FilesController all(admin.get());
  EXPECT_TRUE(all.canSeeAll());
  await(all.navigate("all"));
  EXPECT_EQ(all.scope(), "all");
  EXPECT_EQ(lastQuery("/api/v1/files").queryItemValue("global"), "1");
  await(admin->close());
}

TEST_F(FilesControllerTest, SelectAllStopsAt5000ListedItems) {
  int requests = 0;
  server.route("GET", "/api/v1/files", [&](const Request& r) {
    ++requests;
    const int offset = r.query("cursor").toInt();
    const int limit = r.query("limit").toInt();
    const int count = std::min(limit, 12000 - offset);
    return Reply::json(page(offset + 1, count, offset + count < 12000 ? QJsonValue(QString::number(offset + count)) : QJsonValue(), 12000));
  });
  await(files->reload());
  await(files->selectAll());
  EXPECT_GE(files->items().size(), 5000);
  EXPECT_LT(files->items().size(), 5500);
  EXPECT_EQ(files->selection().size(), files->items().size());
  EXPECT_EQ(lastQuery("/api/v1/files").queryItemValue("limit"), "500");
}

TEST_F(FilesControllerTest, WritesAreSerialisedAndFollowedByAReload) {
  await(files->reload());
  const LibraryItem notes = *files->itemByKey("files:3");
  server.script("PATCH", "/api/v1/files/3", Reply::json(QJsonObject{}).withDelay(200));
  auto renaming = files->rename(notes, "  Minutes.txt ");
  EXPECT_TRUE(files->busy());
  EXPECT_EQ(errorOf(awaitFailure(files->star(notes))), "files.error.busy");
  EXPECT_FALSE(files->itemByKey("files:3")->starred());  // left as it was
  EXPECT_EQ(errorOf(awaitFailure(files->bulk("star", {notes}))), "files.error.busy");
  await(std::move(renaming));
  EXPECT_FALSE(files->busy());
  EXPECT_EQ(server.journal("PATCH", "/api/v1/files/3").last().json().value("name"), "Minutes.txt");

  await(files->rename(notes, "Minutes.txt"));
  EXPECT_EQ(files->itemByKey("files:3")->name(), "Minutes.txt");

  const LibraryItem shared(LibraryItem::kFiles, QCborMap{{QStringLiteral("id"), 18}});
  EXPECT_EQ(errorOf(awaitFailure(files->trash(shared))), "files.error.delete");
  EXPECT_EQ(errorOf(awaitFailure(files->rename(shared, "x"))), "files.error.rename");

  await(files->trash(*files->itemByKey("files:3")));
  EXPECT_FALSE(files->itemByKey("files:3"));
  await(files->navigate("recycle"));
  ASSERT_TRUE(files->itemByKey("files:3"));
  EXPECT_FALSE(JsonValues::text(files->itemByKey("files:3")->record(), "deleted_at").isEmpty());
  await(files->restore(*files->itemByKey("files:19"), QStringLiteral("Recovered draft.docx")));
  EXPECT_FALSE(files->itemByKey("files:19"));
  EXPECT_EQ(library().find(false, 19)->name, "Recovered draft.docx");
}

TEST_F(FilesControllerTest, StarIsShownAtOnceAndPutBackOnFailure) {
  await(files->reload());
  const LibraryItem notes = *files->itemByKey("files:3");
  server.script("POST", "/api/v1/files/stars/files/3", Reply::error(500, "No.").withDelay(150));
  auto starring = files->star(notes);
  EXPECT_TRUE(files->itemByKey("files:3")->starred());
  EXPECT_EQ(errorOf(awaitFailure(std::move(starring))), "No.");
  EXPECT_FALSE(files->itemByKey("files:3")->starred());
  EXPECT_FALSE(files->busy());

  await(files->star(notes));
  EXPECT_TRUE(files->itemByKey("files:3")->starred());
  EXPECT_TRUE(library().find(false, 3)->starredBy.contains(1));
}

TEST_F(FilesControllerTest, BulkSendsBatchesOf100AndCountsResults) {
  QList<LibraryItem> many;
  for (int i = 1; i <= 250; ++i) many.append(LibraryItem(LibraryItem::kFiles, QCborMap{{QStringLiteral("id"), i}}));
  server.route("POST", "/api/v1/files/bulk", [](const Request& r) {
    QJsonArray results;
    const QJsonArray items = r.json().value("items").toArray();
    for (int i = 0; i < items.size(); ++i)
      results.append(i == 0 ? QJsonObject{{"ok", false}, {"message", "Locked."}} : QJsonObject{{"ok", i % 2 ? 1 : true}});
    return Reply::json(QJsonObject{{"results", results}});
  });
  const BulkOutcome outcome = await(files->bulk("move", many, 7));
  const QList<Request> sent = server.journal("POST", "/api/v1/files/bulk");
  ASSERT_EQ(sent.size(), 3);
  EXPECT_EQ(sent[0].json().value("items").toArray().size(), 100);
  EXPECT_EQ(sent[2].json().value("items").toArray().size(), 50);
  EXPECT_EQ(sent[2].json().value("items").toArray().last().toObject(), (QJsonObject{{"kind", "files"}, {"id", 250}}));
  EXPECT_EQ(sent[0].json().value("folder_id").toInteger(), 7);
  EXPECT_EQ(sent[0].json().value("action"), "move");
  EXPECT_EQ(outcome.done, 247);
  ASSERT_EQ(outcome.failures.size(), 3);
  EXPECT_EQ(JsonValues::text(outcome.failures[0], "message"), "Locked.");
  EXPECT_EQ(server.journal("GET", "/api/v1/files").size(), 1);  // one reload after the last batch

  // A move to the root says so with null.
  await(files->bulk("move", {many[0]}));
  EXPECT_TRUE(server.journal("POST", "/api/v1/files/bulk").last().json().value("folder_id").isNull());
}

TEST_F(FilesControllerTest, AFailedBulkStarPutsTheFlagsBackWhenNothingWasAnswered) {
  await(files->reload());
  const LibraryItem notes = *files->itemByKey("files:3");
  const LibraryItem report = *files->itemByKey("files:2");  // starred
  server.script("POST", "/api/v1/files/bulk", Reply::error(503, "Busy.").withDelay(150));
  auto starring = files->bulk("star", {notes, report});
  EXPECT_TRUE(files->itemByKey("files:3")->starred());
  server.clearJournal();
  EXPECT_EQ(errorOf(awaitFailure(std::move(starring))), "Busy.");
  EXPECT_FALSE(files->itemByKey("files:3")->starred());
  EXPECT_TRUE(files->itemByKey("files:2")->starred());
  EXPECT_FALSE(files->busy());
  EXPECT_TRUE(server.journal("GET", "/api/v1/files").isEmpty());  // no reload

  const BulkOutcome outcome = await(files->bulk("unstar", {report}));
  EXPECT_EQ(outcome.done, 1);
  EXPECT_FALSE(files->itemByKey("files:2")->starred());
}

TEST_F(FilesControllerTest, ASelectionKeepsOnlyListedKeysAcrossReloads) {
  await(files->reload());
  files->selectOnly({"files:1", "files:2", "files:3"});
  library().find(false, 2)->deletedAt = QStringLiteral("2026-12-01T10:00:00Z");
  await(files->reload());
  EXPECT_EQ(files->selection(), (QSet<QString>{"files:1", "files:3"}));
  await(files->navigate("mine", 1));
  EXPECT_TRUE(files->selection().isEmpty());
}

TEST_F(FilesControllerTest, NothingChangesAfterDisposeOrOnceTheSessionClosed) {
  int notified = 0;
  QObject::connect(files.get(), &FilesController::changed, [&] { ++notified; });
  server.script("GET", "/api/v1/files", Reply::json(page(1, 2, QJsonValue())).withDelay(150));
  auto loading = files->reload();
  EXPECT_EQ(notified, 1);
  files->dispose();
  await(std::move(loading));
  EXPECT_TRUE(files->items().isEmpty());
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace kivo::files_controller_test
