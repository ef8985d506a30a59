// The mail controller's rail: warm start from the offline copies, refresh
// with its view repair, the housekeeping tick, sync and dispose.
#include "app/core/mail/mail_controller_test_support.h"

#include "core/api/api_exception.h"
#include "core/mail/mail_draft_store.h"

namespace kivo::test::mailctl {
namespace {

using namespace std::chrono_literals;

class MailControllerRefreshTest : public MailControllerFixture {
 protected:
  // Saves the rail (and a first page) offline as an earlier run left them.
  void saveOffline(const QJsonObject& savedRail, const QString& pagePath = {}, const QJsonObject& page = {}) {
    await(offline()->save(MailController::kRailPath, cbor(savedRail)));
    if (!pagePath.isEmpty()) await(offline()->save(pagePath, cbor(page)));
  }
  int railReads() const { return int(sent("GET", MailController::kRailPath).size()); }
};

TEST_F(MailControllerRefreshTest, RefreshRepairsAViewThatIsGone) {
  const QJsonObject noRoles{{"mailboxes", standardRail()["mailboxes"]}, {"unified", QJsonObject{{"roles", QJsonArray{}}}}};
  const QJsonObject nothing{{"mailboxes", QJsonArray{}}, {"unified", QJsonObject{}}};
  const struct {
    const char* name;
    QString before;  // view before the refresh ("" for none)
    QJsonObject rail;
    QString after;
    bool repaired;
  } cases[] = {
      {"first refresh", "", standardRail(), "role:inbox", true},
      {"no roles", "", noRoles, "folder:11", true},
      {"no mailboxes", "", nothing, "drafts", true},
      {"role gone", "role:trash", noRoles, "folder:11", true},
      {"folder gone", "folder:21", QJsonObject{{"mailboxes", QJsonArray{standardRail()["mailboxes"].toArray()[0]}},
                                               {"unified", standardRail()["unified"]}},
       "role:inbox", true},
      {"role kept", "role:archive", standardRail(), "role:archive", false},
      {"folder kept", "folder:13", noRoles, "folder:13", false},
      {"snoozed always valid", "snoozed", nothing, "snoozed", false},
      {"outbox always valid", "outbox", nothing, "outbox", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    rail = standardRail();
    details[1] = mailRow(1, 13, 1, "x", {{"is_seen", true}});
    lists["/api/v1/mail/folders/13/messages?page=1"] = listReply({mailRow(1, 13, 1)});
    lists["/api/v1/mail/unified/trash/messages?page=1"] = listReply({mailRow(1, 13, 1)});
    lists["/api/v1/mail/unified/archive/messages?page=1"] = listReply({mailRow(1, 13, 1)});
    lists["/api/v1/mail/folders/21/messages?page=1&bucket=focused"] = listReply({mailRow(1, 13, 1)});
    lists["/api/v1/mail/snoozed?page=1"] = listReply({mailRow(1, 13, 1)});
    // No offline rail: the warm start must not choose the view first.
    await(offline()->clear());
    MailController* c = nullptr;
    if (k.before.isEmpty()) {
      rail = k.rail;
      c = refreshed();
    } else {
      c = refreshed();
      await(c->navigate(k.before));
      if (c->isMessages()) c->toggleSelection(1);
      await(c->open(cbor(mailRow(1, 13, 1))));
      rail = k.rail;
      await(c->refresh());
    }
    EXPECT_EQ(c->view(), k.after);
    EXPECT_FALSE(c->loading());
    EXPECT_EQ(c->error(), "");
    if (!k.before.isEmpty()) {
      EXPECT_EQ(c->reader().has_value(), !k.repaired);
      EXPECT_EQ(c->selected().isEmpty(), k.repaired || !c->isMessages());
    }
    EXPECT_EQ(server.lastRequest().path, c->listPath(1).section('?', 0, 0));
    controller->dispose();
  }
}

TEST_F(MailControllerRefreshTest, OnlyTheLatestRefreshApplies) {
  MailController* c = makeController();
  QJsonObject older = standardRail();
  older["unified"] = QJsonObject{{"roles", QJsonArray{"archive"}}};
  server.script("GET", MailController::kRailPath, Reply::json(older).withDelay(400));
  auto first = startTask(c->refresh());
  ASSERT_TRUE(reached("GET", MailController::kRailPath));
  await(c->refresh());
  EXPECT_EQ(c->view(), "role:inbox");
  ASSERT_TRUE(spinUntil([&] { return first->done; }));
  EXPECT_EQ(c->view(), "role:inbox");
  EXPECT_EQ(JsonValues::texts(JsonValues::obj(c->rail(), "unified"), "roles"), (QStringList{"inbox", "archive", "trash"}));
}

TEST_F(MailControllerRefreshTest, LosingAccessEmptiesEverythingAtOnce) {
  details[1] = mailRow(1, 13, 1, "x", {{"is_seen", true}});
  lists["/api/v1/mail/folders/13/messages?page=1"] = listReply({mailRow(1, 13, 1)});
  MailController* c = refreshed();
  await(c->navigate("folder:13"));
  c->toggleSelection(1);
  await(c->open(cbor(mailRow(1, 13, 1))));

  server.script("GET", MailController::kRailPath, Reply::error(403, "Mail is not enabled for you."));
  QSignalSpy spy(c, &MailController::changed);
  await(c->refresh());
  EXPECT_EQ(c->error(), "Mail is not enabled for you.");
  EXPECT_TRUE(c->rail().isEmpty());
  EXPECT_TRUE(c->page().isEmpty());
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_FALSE(c->selectionMode());
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_FALSE(c->loading());
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(await(offline()->read(MailController::kRailPath)).has_value());

  // Any other failure keeps what is shown.
  await(c->refresh());
  await(c->navigate("folder:13"));
  server.script("GET", MailController::kRailPath, Reply::error(500, "Boom"));
  await(c->refresh());
  EXPECT_EQ(c->error(), "Boom");
  EXPECT_FALSE(c->rail().isEmpty());
  EXPECT_EQ(idsOf(c->entries()), QList<qint64>{1});
}

TEST_F(MailControllerRefreshTest, WarmStartShowsTheOfflineRailAndFirstPage) {
  const QString inbox = "/api/v1/mail/unified/inbox/messages?page=1&bucket=focused";
  saveOffline(standardRail(), inbox, listReply({mailRow(3, 11, 1, "Saved")}));
  MailController* c = makeController();
  ASSERT_TRUE(spinUntil([&] { return !c->page().isEmpty(); }));
  EXPECT_EQ(c->view(), "role:inbox");
  EXPECT_TRUE(c->offline());
  EXPECT_TRUE(JsonValues::flag(c->rail(), "_offline"));
  EXPECT_EQ(idsOf(c->entries()), QList<qint64>{3});
  EXPECT_TRUE(sent("GET", "/api/v1/mail/").isEmpty()) << "nothing asked of the server";
}

TEST_F(MailControllerRefreshTest, WarmStartWithoutRolesOpensDrafts) {
  const QJsonObject noRoles{{"mailboxes", standardRail()["mailboxes"]}, {"unified", QJsonObject{{"roles", QJsonArray{}}}}};
  saveOffline(noRoles);
  rail = noRoles;
  MailController* c = makeController();
  ASSERT_TRUE(spinUntil([&] { return !c->view().isEmpty(); }));
  EXPECT_EQ(c->view(), "drafts");
  await(c->refresh());
  EXPECT_EQ(c->view(), "drafts") << "drafts stays a valid view";
  EXPECT_FALSE(c->offline());

  // Without an offline rail the first refresh opens the first folder.
  controller.reset();
  await(offline()->clear());
  MailController* fresh = makeController();
  await(fresh->refresh());
  EXPECT_EQ(fresh->view(), "folder:11");
}

TEST_F(MailControllerRefreshTest, AnOfflineRefreshNeitherPrunesNorFlushes) {
  const QString detail = "/api/v1/mail/messages/77";
  MailController* c = refreshed();
  // A message of a mailbox that the server no longer lists.
  await(offline()->save(detail, QCborMap{{QStringLiteral("message"), cbor(mailRow(77, 91, 9))}}));

  dropNext(MailController::kRailPath);
  await(c->refresh());
  EXPECT_TRUE(c->offline());
  EXPECT_TRUE(await(offline()->read(detail)).has_value()) << "kept while offline";
  rail["mailboxes"] = QJsonArray{standardRail()["mailboxes"].toArray()[0]};
  dropNext(MailController::kRailPath);
  await(c->refresh());
  EXPECT_TRUE(await(offline()->read(detail)).has_value()) << "an offline rail prunes nothing";

  // Back online: the rail replaces the offline one and the cache is pruned
  // to the mailboxes it lists.
  await(c->refresh());
  EXPECT_FALSE(c->offline());
  EXPECT_FALSE(await(offline()->read(detail)).has_value());
}

TEST_F(MailControllerRefreshTest, RefreshSendsQueuedMailWithItsOwnRail) {
  const auto queue = [this](const QString& localId, qint64 mailboxId) {
    QCborMap record{{QStringLiteral("local_id"), localId},
                    {QStringLiteral("mailbox_id"), mailboxId},
                    {QStringLiteral("to"), QStringLiteral("ana@example.com")},
                    {QStringLiteral("subject"), QStringLiteral("Figures")},
                    {QStringLiteral("body"), QStringLiteral("Attached.")},
                    {QStringLiteral("queue_state"), QStringLiteral("waiting")},
                    {QStringLiteral("scheduled_at"), QCborValue(QCborValue::Null)},
                    {QStringLiteral("send_key"), QStringLiteral("key-") + localId},
                    {QStringLiteral("updated_at"), QStringLiteral("2026-01-05T08:00:00.000")}};
    await(session->mailDrafts()->save(localId, record));
  };
  queue("ready", 1);
  queue("held", 2);  // the rail says mailbox 2 cannot send
  MailController* c = makeController();
  await(c->refresh());
  const QList<Request> sends = sent("POST", "/api/v1/mail/send");
  ASSERT_EQ(sends.size(), 1);
  EXPECT_EQ(sends.first().header("Idempotency-Key"), "key-ready");
  EXPECT_EQ(sent("GET", MailController::kRailPath).size(), 1) << "the outbox used the controller's rail";
  QString heldState;
  for (const QCborMap& record : await(session->mailDrafts()->list()))
    if (JsonValues::text(record, "local_id") == "held") heldState = JsonValues::text(record, "queue_state");
  EXPECT_EQ(heldState, "blocked");
  EXPECT_EQ(c->view(), "role:inbox");
}

TEST_F(MailControllerRefreshTest, HousekeepingRefreshesAfterThirtySeconds) {
  MailController* c = refreshed();
  const struct {
    std::chrono::seconds wait;
    bool visibleNow, foregroundNow;
    quint64 refreshes;  // refreshes started
  } steps[] = {
      {29s, true, true, 0},   // 29 s after the last refresh began
      {1s, false, true, 0},   // 30 s, but the screen is hidden
      {0s, true, false, 0},   // in the background
      {0s, true, true, 1},    // back in the foreground: the session's pass
      {29s, true, true, 0},
  };
  quint64 expected = c->refreshGeneration();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.wait.count());
    visible = s.visibleNow;
    session->setForeground(s.foregroundNow);
    clock.advance(s.wait);
    Q_EMIT session->updates();
    expected += s.refreshes;
    EXPECT_EQ(c->refreshGeneration(), expected);
    ASSERT_TRUE(spinUntil([&] { return !c->loading() && sent("GET", MailController::kRailPath).size() == qsizetype(expected); }));
  }

  // Not while a load runs, even at the session's own pass.
  server.script("GET", "/api/v1/mail/unified/inbox/messages", Reply::json(listReply({})).withDelay(600'000));
  auto load = startTask(c->load());
  ASSERT_TRUE(c->loading());
  clock.advance(20s);  // past the pass at 60 s, within the load's time limit
  EXPECT_EQ(c->refreshGeneration(), expected);
  EXPECT_FALSE(load->done);
}

TEST_F(MailControllerRefreshTest, TheSessionsPassStartsTheRefresh) {
  MailController* c = refreshed();
  const quint64 before = c->refreshGeneration();
  clock.advance(24s);
  EXPECT_EQ(c->refreshGeneration(), before);
  clock.advance(6s);  // the session's pass at 30 s
  EXPECT_EQ(c->refreshGeneration(), before + 1);
  EXPECT_EQ(c->lastRefresh(), clock.now());
  ASSERT_TRUE(reached("GET", MailController::kRailPath, 2));
}

TEST_F(MailControllerRefreshTest, SyncAsksTheServerForTheView) {
  MailController* c = refreshed();
  const struct {
    QString view;
    QString path;  // the write sent; empty for a plain refresh
    QJsonObject body;
  } cases[] = {
      {"role:archive", "/api/v1/mail/unified/archive/sync", {}},
      {"folder:21", "/api/v1/mail/mailboxes/2/sync", {{"folder", 21}}},
      {"drafts", "", {}},
      {"snoozed", "", {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(qPrintable(k.view));
    await(c->navigate(k.view));
    server.clearJournal();
    await(c->sync());
    const QList<Request> posts = sent("POST", "/api/v1/mail/");
    if (k.path.isEmpty()) {
      EXPECT_TRUE(posts.isEmpty());
    } else {
      ASSERT_EQ(posts.size(), 1);
      EXPECT_EQ(posts.first().path, k.path);
      EXPECT_EQ(posts.first().json(), k.body);
    }
    EXPECT_EQ(sent("GET", MailController::kRailPath).size(), 1);
  }
}

TEST_F(MailControllerRefreshTest, DisposeDropsEverythingInFlight) {
  MailController* c = refreshed();
  QSignalSpy spy(c, &MailController::changed);
  server.script("GET", MailController::kRailPath, Reply::json(QJsonObject{}).withDelay(300));
  server.script("GET", "/api/v1/mail/messages/5",
                Reply::json(QJsonObject{{"message", mailRow(5, 13, 1, "x", {{"is_seen", true}})}}).withDelay(300));
  auto refresh = startTask(c->refresh());
  auto open = startTask(c->open(cbor(mailRow(5, 13, 1))));
  const int seen = spy.count();
  c->dispose();
  ASSERT_TRUE(spinUntil([&] { return refresh->done && open->done; }));
  EXPECT_EQ(spy.count(), seen);
  EXPECT_EQ(c->view(), "role:inbox");
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_FALSE(c->rail().isEmpty());
  EXPECT_FALSE(await(c->batch("messages/batch/flags", {1}, {})));
  // The dropped replies did not wipe the offline copies.
  EXPECT_TRUE(await(offline()->read(MailController::kRailPath)).has_value());
  Q_EMIT session->updates();
  clock.advance(60s);
  EXPECT_EQ(sent("GET", MailController::kRailPath).size(), 2);
}

}  // namespace
}  // namespace kivo::test::mailctl
