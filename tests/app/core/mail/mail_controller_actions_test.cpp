// The mail controller's writes and list actions: one write, batches in
// chunks, flags, moves, snoozing, selection and filters.
#include "app/core/mail/mail_controller_test_support.h"

#include <QTimeZone>
#include <functional>

#include "core/api/api_exception.h"

namespace kivo::test::mailctl {
namespace {

using namespace std::chrono_literals;

QList<qint64> idsSent(const Request& r) {
  QList<qint64> ids;
  for (const QJsonValue& id : r.json().value("ids").toArray()) ids.append(id.toInteger());
  return ids;
}

class MailControllerActionsTest : public MailControllerFixture {
 protected:
  // A controller showing folder 13 with messages 1..n loaded.
  MailController* showing(int n) {
    QJsonArray rows;
    for (int id = 1; id <= n; ++id) rows.append(mailRow(id, 13, 1));
    lists["/api/v1/mail/folders/13/messages?page=1"] = listReply(rows);
    MailController* c = refreshed();
    await(c->navigate("folder:13"));
    return c;
  }
  // Takes the controller offline: the next list read gets no answer.
  void goOffline(MailController* c) {
    dropNext("/api/v1/mail/folders/13/messages");
    await(c->load());
    ASSERT_TRUE(c->offline());
  }
};

TEST_F(MailControllerActionsTest, BatchSendsChunksOfTwoHundredDistinctIds) {
  MailController* c = showing(3);
  QList<qint64> ids;
  for (qint64 id = 1; id <= 450; ++id) ids.append(id);
  ids.append({5, 6, 450});  // repeats go once
  server.clearJournal();
  EXPECT_TRUE(await(c->batch("messages/batch/flags", ids, QCborMap{{QStringLiteral("seen"), true}})));
  const QList<Request> chunks = sent("POST", "/api/v1/mail/messages/batch/flags");
  ASSERT_EQ(chunks.size(), 3);
  EXPECT_EQ(idsSent(chunks[0]).size(), 200);
  EXPECT_EQ(idsSent(chunks[1]).size(), 200);
  EXPECT_EQ(idsSent(chunks[2]), ids.mid(400, 50));
  EXPECT_EQ(idsSent(chunks[0]).first(), 1);
  EXPECT_EQ(chunks[2].json().value("seen"), QJsonValue(true));
  EXPECT_EQ(sent("GET", MailController::kRailPath).size(), 1) << "refreshed once after the writes";
  EXPECT_FALSE(c->busy());
  EXPECT_EQ(c->error(), "");

  // The second chunk fails: the third is not sent, the rail is still
  // refreshed, and the batch answers false.
  server.clearJournal();
  server.script("POST", "/api/v1/mail/messages/batch/flags", Reply::json(QJsonObject{}));
  server.script("POST", "/api/v1/mail/messages/batch/flags", Reply::error(503, "Busy, try later"));
  EXPECT_FALSE(await(c->batch("messages/batch/flags", ids, {})));
  EXPECT_EQ(sent("POST", "/api/v1/mail/messages/batch/flags").size(), 2);
  EXPECT_EQ(sent("GET", MailController::kRailPath).size(), 1);
  EXPECT_EQ(c->error(), "Busy, try later");
}

TEST_F(MailControllerActionsTest, RefusedRowsBecomeDistinctLines) {
  MailController* c = showing(3);
  const QJsonObject refused{{"refused", QJsonArray{QJsonObject{{"address", "a@x"}, {"message", "Locked"}},
                                                   QJsonObject{{"address", "b@x"}, {"message", "Gone"}}}}};
  QList<qint64> ids;
  for (qint64 id = 1; id <= 250; ++id) ids.append(id);
  // Both chunks refuse the same rows: each line once, in first-seen order.
  server.script("POST", "/api/v1/mail/messages/batch/move-to-role", Reply::json(refused), 2);
  EXPECT_FALSE(await(c->batch("messages/batch/move-to-role", ids, {})));
  EXPECT_EQ(c->error(), "a@x: Locked\nb@x: Gone");

  // One write: its refused rows, after the refresh.
  writes["/api/v1/mail/unified/inbox/sync"] = refused;
  await(c->mutate("unified/inbox/sync", QCborMap()));
  EXPECT_EQ(c->error(), "a@x: Locked\nb@x: Gone");
  EXPECT_FALSE(c->busy());

  // A failed write skips the refresh.
  server.clearJournal();
  server.script("DELETE", "/api/v1/mail/outbox/4", Reply::error(409, "Already sent"));
  await(c->mutate("outbox/4", {}, "DELETE"));
  EXPECT_EQ(c->error(), "Already sent");
  EXPECT_TRUE(sent("GET", MailController::kRailPath).isEmpty());
}

TEST_F(MailControllerActionsTest, WritesAreRefusedWhileOffline) {
  details[1] = mailRow(1, 13, 1, "Open", {{"is_seen", true}});
  MailController* c = showing(3);
  c->toggleSelection(1);
  await(c->open(cbor(mailRow(1, 13, 1, "x", {{"is_seen", true}}))));
  goOffline(c);
  server.clearJournal();
  const struct {
    const char* name;
    std::function<void()> run;
  } writes[] = {
      {"mutate", [&] { await(c->mutate("unified/inbox/sync", QCborMap())); }},
      {"batch", [&] { EXPECT_FALSE(await(c->batch("messages/batch/flags", {1}, {}))); }},
      {"flags", [&] { await(c->flags({1}, true, std::nullopt)); }},
      {"move", [&] { await(c->moveRole({1}, "trash")); }},
      {"sync", [&] { await(c->sync()); }},  // offline: a refresh, no write
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    dropNext(MailController::kRailPath);
    dropNext("/api/v1/mail/folders/13/messages");
    w.run();
    for (const Request& r : server.journal()) EXPECT_EQ(r.method, "GET") << qPrintable(r.path);
    if (QByteArray(w.name) != "sync") {
      EXPECT_EQ(c->error(), "mail.connectToUpdate");
    }
    server.clearScripts();
  }
  EXPECT_EQ(c->selected(), QList<qint64>{1});
  EXPECT_TRUE(c->reader().has_value());
}

TEST_F(MailControllerActionsTest, AnOfflineMessageInTheReaderRefusesBatches) {
  details[2] = mailRow(2, 13, 1, "Saved", {{"is_seen", true}});
  MailController* c = showing(3);
  await(c->open(cbor(mailRow(2, 13, 1))));
  dropNext("/api/v1/mail/messages/2");
  await(c->open(cbor(mailRow(2, 13, 1))));
  ASSERT_TRUE(c->readerOffline());
  ASSERT_FALSE(c->offline());
  server.clearJournal();
  EXPECT_FALSE(await(c->batch("messages/batch/flags", {2}, {})));
  EXPECT_EQ(c->error(), "mail.connectToUpdate");
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(MailControllerActionsTest, FlagsUpdateTheOpenMessage) {
  details[2] = mailRow(2, 13, 1, "Open", {{"is_seen", true}});
  MailController* c = showing(3);
  await(c->open(cbor(mailRow(2, 13, 1))));
  server.clearJournal();
  QSignalSpy spy(c, &MailController::changed);
  await(c->flags({2, 3}, true, false));
  const QList<Request> posted = sent("POST", "/api/v1/mail/messages/batch/flags");
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted.first().json(), (QJsonObject{{"seen", false}, {"flagged", true}, {"ids", QJsonArray{2, 3}}}));
  ASSERT_TRUE(c->reader().has_value());
  EXPECT_TRUE(JsonValues::flag(*c->reader(), "is_flagged"));
  EXPECT_FALSE(JsonValues::flag(*c->reader(), "is_seen"));
  EXPECT_GE(spy.count(), 1);

  // Only what was given is sent and changed.
  await(c->flags({2}, std::nullopt, true));
  EXPECT_EQ(server.lastRequest().method, "GET");  // the refresh came last
  EXPECT_EQ(sent("POST", "/api/v1/mail/messages/batch/flags").last().json(),
            (QJsonObject{{"seen", true}, {"ids", QJsonArray{2}}}));
  EXPECT_TRUE(JsonValues::flag(*c->reader(), "is_flagged"));
  EXPECT_TRUE(JsonValues::flag(*c->reader(), "is_seen"));
}

TEST_F(MailControllerActionsTest, MovingTheOpenMessageClosesTheReaderOnceAccepted) {
  details[2] = mailRow(2, 13, 1, "Open", {{"is_seen", true}});
  MailController* c = showing(3);
  c->toggleSelection(2);
  c->toggleSelection(3);
  await(c->open(cbor(mailRow(2, 13, 1))));

  // Refused: the reader and the selection stay, the error names it.
  server.script("POST", "/api/v1/mail/messages/batch/move-to-role",
                Reply::json(QJsonObject{{"refused", QJsonArray{QJsonObject{{"address", "#2"}, {"message", "Locked"}}}}}));
  await(c->moveRole({2}, "trash"));
  EXPECT_EQ(c->error(), "#2: Locked");
  EXPECT_TRUE(c->reader().has_value());
  EXPECT_EQ(c->selected(), (QList<qint64>{2, 3}));

  await(c->moveRole({2}, "trash"));
  EXPECT_EQ(server.lastRequest().method, "GET");
  EXPECT_EQ(sent("POST", "/api/v1/mail/messages/batch/move-to-role").last().json(),
            (QJsonObject{{"role", "trash"}, {"ids", QJsonArray{2}}}));
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_EQ(c->selected(), QList<qint64>{3});
  EXPECT_TRUE(c->selectionMode());
  await(c->moveRole({3}, "archive"));
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_FALSE(c->selectionMode());
}

TEST_F(MailControllerActionsTest, SnoozeSendsUtcOrNullAndAlwaysReloads) {
  details[1] = mailRow(1, 13, 1, "Open", {{"is_seen", true}});
  MailController* c = showing(3);
  c->toggleSelection(1);
  c->toggleSelection(2);
  await(c->open(cbor(mailRow(1, 13, 1))));

  server.clearJournal();
  const QDateTime until(QDate(2027, 1, 4), QTime(9, 30), QTimeZone(3600));
  await(c->snooze({1}, until));
  const QList<Request> snoozes = sent("POST", "/api/v1/mail/messages/snooze");
  ASSERT_EQ(snoozes.size(), 1);
  EXPECT_EQ(snoozes.first().json(), (QJsonObject{{"ids", QJsonArray{1}}, {"until", "2027-01-04T08:30:00Z"}}));
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_EQ(c->selected(), QList<qint64>{2});
  EXPECT_TRUE(c->selectionMode());
  EXPECT_EQ(server.lastRequest().path, "/api/v1/mail/folders/13/messages");

  // Waking in the snoozed view.
  lists["/api/v1/mail/snoozed?page=1"] = listReply({mailRow(4, 13, 1), mailRow(5, 13, 1)});
  await(c->navigate("snoozed"));
  c->toggleSelection(4);
  c->toggleSelection(5);
  await(c->snooze({4}, std::nullopt));
  EXPECT_EQ(sent("POST", "/api/v1/mail/messages/snooze").last().json(),
            (QJsonObject{{"ids", QJsonArray{4}}, {"until", QJsonValue::Null}}));
  EXPECT_EQ(c->selected(), QList<qint64>{5});

  // A failure shows its text and still reloads; nothing else changes.
  server.clearJournal();
  server.script("POST", "/api/v1/mail/messages/snooze", Reply::error(422, "Pick a later time"));
  await(c->snooze({5}, until));
  EXPECT_EQ(c->error(), "Pick a later time");
  EXPECT_FALSE(c->busy());
  EXPECT_EQ(c->selected(), QList<qint64>{5});
  EXPECT_EQ(server.lastRequest().path, "/api/v1/mail/snoozed");

  server.clearJournal();
  await(c->snooze({}, until));
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(MailControllerActionsTest, ABusyControllerStartsNoSecondWrite) {
  MailController* c = showing(3);
  server.script("POST", "/api/v1/mail/messages/batch/flags", Reply::json(QJsonObject{}).withDelay(300));
  auto first = startTask(c->flags({1}, true, std::nullopt));
  ASSERT_TRUE(c->busy());
  EXPECT_FALSE(await(c->batch("messages/batch/flags", {2}, {})));
  await(c->mutate("unified/inbox/sync", QCborMap()));
  await(c->snooze({1}, std::nullopt));
  c->setSelectionMode(true);
  c->selectLoaded(true);
  c->toggleSelection(1);
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_FALSE(c->selectionMode());
  ASSERT_TRUE(spinUntil([&] { return first->done; }));
  EXPECT_EQ(sent("POST", "/api/v1/mail/").size(), 1);
  EXPECT_FALSE(c->busy());
}

TEST_F(MailControllerActionsTest, SelectionFollowsTheLoadedMessageViews) {
  MailController* c = showing(3);
  c->selectLoaded(true);
  EXPECT_EQ(c->selected(), (QList<qint64>{1, 2, 3}));
  EXPECT_TRUE(c->selectionMode());
  c->toggleSelection(2);
  EXPECT_EQ(c->selected(), (QList<qint64>{1, 3}));
  c->selectLoaded(false);
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_TRUE(c->selectionMode());
  c->toggleSelection(3);
  c->setSelectionMode(false);
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_FALSE(c->selectionMode());

  // Outside the message views nothing is selected.
  await(c->navigate("drafts"));
  c->selectLoaded(true);
  c->toggleSelection(1);
  EXPECT_FALSE(c->selectionMode());
  EXPECT_TRUE(c->selected().isEmpty());
}

TEST_F(MailControllerActionsTest, FiltersToggleAndReload) {
  MailController* c = showing(3);
  await(c->navigate("role:inbox"));
  lists["/api/v1/mail/unified/inbox/messages?page=1&bucket=focused"] = listReply({mailRow(1, 11, 1)});
  await(c->load());
  c->toggleSelection(1);
  server.clearJournal();

  await(c->setQuickFilter("unread"));
  EXPECT_EQ(c->quickFilter(), "unread");
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_FALSE(c->selectionMode());
  EXPECT_EQ(server.lastRequest().queryItems,
            (QList<std::pair<QString, QString>>{{"page", "1"}, {"bucket", "focused"}, {"filter", "unread"}}));
  await(c->setQuickFilter("unread"));
  EXPECT_EQ(c->quickFilter(), "");
  EXPECT_EQ(server.journal().size(), 2);

  for (const auto& [given, bucket] : {std::pair{"other", "other"}, {"focused", "focused"}, {"Other", "focused"},
                                      {"", "focused"}, {"spam", "focused"}}) {
    await(c->filter(given));
    EXPECT_EQ(c->bucket(), bucket) << given;
    EXPECT_EQ(server.lastRequest().query("bucket"), bucket);
  }
}

}  // namespace
}  // namespace kivo::test::mailctl
