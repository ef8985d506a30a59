// The mail controller's reads: list paths, reads through the offline store,
// list loads and their fallbacks, the offline search, and the reader.
#include "app/core/mail/mail_controller_test_support.h"

#include <algorithm>

#include "core/api/api_exception.h"

namespace kivo::test::mailctl {
namespace {

using namespace std::chrono_literals;

QString junkLabel(const QString& key) {
  return key == QLatin1StringView("mail.role.junk") ? QStringLiteral("Spam folder") : key;
}
QString noTexts(const QString& key) { return key; }
QString shoutKeys(const QString& key) { return key.startsWith(QLatin1StringView("mail.")) ? key.toUpper() : key; }

TEST(MailTextsTest, RoleLabelsPreferTheTranslationThenTheBuiltInName) {
  const struct {
    QString role;
    api::TextLookup t;
    QString label;
  } cases[] = {
      {"junk", junkLabel, "Spam folder"}, {"junk", noTexts, "Junk"},          {"drafts", noTexts, "Server drafts"},
      {"inbox", noTexts, "Inbox"},        {"archive", noTexts, "Archive"},    {"newsletters", noTexts, "newsletters"},
  };
  for (const auto& c : cases) EXPECT_EQ(mail::mailRoleLabel(c.role, c.t), c.label) << qPrintable(c.role);
}

TEST(MailTextsTest, AddressesAreOneLine) {
  const QCborMap named{{QStringLiteral("name"), QStringLiteral("Dana")}, {QStringLiteral("email"), QStringLiteral("d@k.test")}};
  const QCborMap bare{{QStringLiteral("name"), QString()}, {QStringLiteral("email"), QStringLiteral("b@k.test")}};
  const QCborMap blank{{QStringLiteral("name"), QString()}, {QStringLiteral("email"), QString()}};
  const struct {
    QCborValue value;
    QString text;
  } cases[] = {
      {QCborArray{bare, QStringLiteral("x@k.test")}, "b@k.test, x@k.test"},
      {QCborArray{named, blank, QString(), 7}, "Dana <d@k.test>"},
      {named, "Dana <d@k.test>"},
      {QStringLiteral("solo@k.test"), "solo@k.test"},
      {QCborValue(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mail::mailAddresses(c.value), c.text);
}

TEST(MailTextsTest, MessagesTranslateLineByLine) {
  EXPECT_EQ(mail::mailMessage("mail.connectToUpdate\nbob@x: Mailbox full", shoutKeys),
            "MAIL.CONNECTTOUPDATE\nbob@x: Mailbox full");
  EXPECT_EQ(mail::mailMessage("", shoutKeys), "");
}

class MailControllerReadTest : public MailControllerFixture {};

TEST_F(MailControllerReadTest, ListPathsFollowTheViewSearchAndFilters) {
  MailController* c = refreshed();
  const struct {
    QString view;
    QString filter;  // quick filter
    QString bucket;
    QString query;
    QString range;
    int page;
    QString path;
  } cases[] = {
      {"role:inbox", "", "", "", "", 1, "/api/v1/mail/unified/inbox/messages?page=1&bucket=focused"},
      {"role:inbox", "starred", "other", "", "", 2,
       "/api/v1/mail/unified/inbox/messages?page=2&bucket=other&filter=starred"},
      {"role:archive", "", "", "", "", 3, "/api/v1/mail/unified/archive/messages?page=3"},
      // A search in a role view stays on the unified list, whatever the range.
      {"role:inbox", "", "", "budget", "server", 1,
       "/api/v1/mail/unified/inbox/messages?page=1&q=budget&bucket=focused"},
      {"folder:11", "", "", "a b&c=d", "view", 1, "/api/v1/mail/folders/11/messages?page=1&q=a+b%26c%3Dd&bucket=focused"},
      {"folder:11", "unread", "", "Grüße ~x.y-z_", "mailbox", 1,
       "/api/v1/mail/mailboxes/1/search?page=1&q=Gr%C3%BC%C3%9Fe+~x.y-z_&filter=unread"},
      {"folder:21", "", "", "q", "server", 2, "/api/v1/mail/mailboxes/2/search?page=2&q=q&scope=server"},
      {"folder:13", "attachments", "", "", "server", 1, "/api/v1/mail/folders/13/messages?page=1&filter=attachments"},
      {"folder:99", "", "", "", "", 1, "/api/v1/mail/folders/0/messages?page=1"},
      {"snoozed", "unread", "", "q", "", 4, "/api/v1/mail/snoozed?page=4"},
      {"drafts", "", "", "", "", 2, "/api/v1/mail/drafts"},
      {"outbox", "", "", "", "", 2, "/api/v1/mail/outbox"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(qPrintable(k.view + " " + k.query));
    await(c->navigate(k.view));
    if (!k.filter.isEmpty()) await(c->setQuickFilter(k.filter));
    if (!k.bucket.isEmpty()) await(c->filter(k.bucket));
    if (!k.query.isEmpty() || !k.range.isEmpty())
      await(c->search(k.query, k.range.isEmpty() ? std::nullopt : std::optional<QString>(k.range)));
    EXPECT_EQ(c->listPath(k.page), k.path);
  }

  // What reaches the server: the folder's mailbox search without the bucket.
  await(c->navigate("folder:11"));
  server.clearJournal();
  await(c->search("  invoice  ", QStringLiteral("server")));
  EXPECT_EQ(c->query(), "invoice");
  const Request last = server.lastRequest();
  EXPECT_EQ(last.path, "/api/v1/mail/mailboxes/1/search");
  EXPECT_EQ(last.queryItems, (QList<std::pair<QString, QString>>{{"page", "1"}, {"q", "invoice"}, {"scope", "server"}}));
  // A new view starts over: no query, focused bucket, no filter, view range.
  await(c->navigate("role:inbox"));
  EXPECT_EQ(c->listPath(1), "/api/v1/mail/unified/inbox/messages?page=1&bucket=focused");
  EXPECT_EQ(c->range(), "view");
}

TEST_F(MailControllerReadTest, ARoleFromTheServerStaysOnePathSegment) {
  rail["unified"] = QJsonObject{{"roles", QJsonArray{"a b/c?x"}}};
  MailController* c = refreshed();
  EXPECT_EQ(c->view(), "role:a b/c?x");
  EXPECT_EQ(c->listPath(1), "/api/v1/mail/unified/a%20b%2Fc%3Fx/messages?page=1");
}

TEST_F(MailControllerReadTest, DerivedValuesReadTheRail) {
  MailController* c = refreshed();
  EXPECT_EQ(idsOf(c->folders()), (QList<qint64>{11, 12, 13, 21}));
  EXPECT_EQ(JsonValues::number(c->folders().last(), "mailbox_id"), 2);
  EXPECT_EQ(JsonValues::text(c->mailbox(2), "address"), "team@kivo.test");
  EXPECT_TRUE(c->mailbox(7).isEmpty());

  const struct {
    QString view;
    bool inbox, messages, snoozed;
    std::optional<qint64> mailbox;
    QString title;
  } cases[] = {
      {"role:inbox", true, true, false, std::nullopt, "Inbox"},
      {"role:trash", false, true, false, std::nullopt, "Trash"},
      {"folder:21", true, true, false, 2, "Team inbox"},
      {"folder:13", false, true, false, 1, "Projects"},
      {"snoozed", false, true, true, std::nullopt, "mail.snooze.title"},
      {"drafts", false, false, false, std::nullopt, "mail.drafts"},
      {"outbox", false, false, false, std::nullopt, "mail.outbox"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(qPrintable(k.view));
    await(c->navigate(k.view));
    EXPECT_EQ(c->isInbox(), k.inbox);
    EXPECT_EQ(c->isMessages(), k.messages);
    EXPECT_EQ(c->isSnoozed(), k.snoozed);
    EXPECT_EQ(c->mailboxId(), k.mailbox);
    EXPECT_EQ(c->title(noTexts), k.title);
  }
  // A folder without a name takes the screen's title.
  rail["mailboxes"] = QJsonArray{QJsonObject{{"id", 3}, {"folders", QJsonArray{QJsonObject{{"id", 31}}}}}};
  rail["unified"] = QJsonObject{{"roles", QJsonArray{}}};
  await(c->navigate("role:inbox"));
  await(c->refresh());
  EXPECT_EQ(c->view(), "folder:31");
  EXPECT_EQ(c->title(noTexts), "mail.title");
}

TEST_F(MailControllerReadTest, ReadsGoThroughTheOfflineStoreByOutcome) {
  const QString path = "/api/v1/mail/folders/11/messages?page=1";
  const struct {
    const char* name;
    Reply reply;
    bool served;        // the saved copy answers
    bool copyKept;      // the saved copy is still there afterwards
    bool accessRaised;  // the access generation moved on
    int status;         // of the failure, when not served
  } cases[] = {
      {"no answer", Reply::drop(), true, true, false, 0},
      {"server error", Reply::error(500, "Boom"), false, true, false, 500},
      {"not found", Reply::error(404, "Gone"), false, false, false, 404},
      {"forbidden", Reply::error(403, "No mail"), false, false, true, 403},
      {"signed out", Reply::error(401, "Unauthenticated."), false, false, true, 401},
  };
  MailController* c = makeController();
  lists[path] = listReply({mailRow(1, 11, 1)});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const QCborMap fresh = await(c->cachedGet(path));
    EXPECT_FALSE(fresh.contains(QStringLiteral("_offline")));
    ASSERT_TRUE(await(offline()->read(path)).has_value());

    const int generation = c->accessGeneration();
    server.script("GET", path, k.reply, k.status == 0 ? 2 : 1);
    QCborMap answer;
    std::exception_ptr failure;
    try {
      answer = await(c->cachedGet(path));
    } catch (...) {
      failure = std::current_exception();
    }
    if (k.served) {
      EXPECT_FALSE(failure);
      EXPECT_TRUE(JsonValues::flag(answer, "_offline"));
      EXPECT_FALSE(JsonValues::text(answer, "_saved_at").isEmpty());
      EXPECT_EQ(idsOf(JsonValues::list(answer, "messages")), QList<qint64>{1});
    } else {
      ApiException e(0, {}, {});
      ASSERT_TRUE(failsWith(failure, &e));
      EXPECT_EQ(e.status(), k.status);
    }
    EXPECT_EQ(await(offline()->read(path)).has_value(), k.copyKept);
    EXPECT_EQ(c->accessGeneration(), generation + (k.accessRaised ? 1 : 0));
    server.clearScripts();
  }
  // Without a copy a connection failure reaches the caller.
  dropNext("/api/v1/mail/folders/12/messages");
  ApiException e(0, {}, {});
  EXPECT_TRUE(failsWith(awaitFailure(c->cachedGet("/api/v1/mail/folders/12/messages?page=1")), &e));
  EXPECT_EQ(e.status(), 0);
}

TEST_F(MailControllerReadTest, AccessLostClearsTheWholeOfflineStore) {
  MailController* c = makeController();
  await(c->cachedGet(MailController::kRailPath));
  await(c->cachedGet("/api/v1/mail/snoozed?page=1"));
  server.script("GET", "/api/v1/mail/outbox", Reply::error(403, "No mail"));
  EXPECT_TRUE(awaitFailure(c->cachedGet("/api/v1/mail/outbox")));
  EXPECT_FALSE(await(offline()->read(MailController::kRailPath)).has_value());
  EXPECT_FALSE(await(offline()->read("/api/v1/mail/snoozed?page=1")).has_value());
}

TEST_F(MailControllerReadTest, AReadBegunBeforeAccessWasLostIsRefused) {
  MailController* c = makeController();
  await(c->cachedGet(MailController::kRailPath));  // a copy that must not be served
  server.script("GET", MailController::kRailPath, Reply::json(standardRail()).withDelay(800));
  std::exception_ptr slowFailure;
  bool slowDone = false;
  [](QCoro::Task<QCborMap> t, std::exception_ptr* f, bool* d) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
      *f = std::current_exception();
    }
    *d = true;
  }(c->cachedGet(MailController::kRailPath), &slowFailure, &slowDone);
  ASSERT_TRUE(reached("GET", MailController::kRailPath, 2));

  server.script("GET", "/api/v1/mail/drafts", Reply::error(401, "Unauthenticated."));
  EXPECT_TRUE(awaitFailure(c->cachedGet("/api/v1/mail/drafts")));
  const int afterLoss = c->accessGeneration();
  ASSERT_TRUE(spinUntil([&] { return slowDone; }));
  ApiException e(0, {}, {});
  ASSERT_TRUE(failsWith(slowFailure, &e));
  EXPECT_EQ(e.status(), 403);
  EXPECT_EQ(e.code(), "access_changed");
  EXPECT_EQ(e.message(), "mail.accessChanged");
  // The dropped reply neither counts as a second loss nor is saved.
  EXPECT_EQ(c->accessGeneration(), afterLoss);
  EXPECT_FALSE(await(offline()->read(MailController::kRailPath)).has_value());
}

TEST_F(MailControllerReadTest, AReplyThatCannotBeSavedIsStillUsed) {
  MailController* c = makeController();
  store->failWrites = true;
  const QCborMap reply = await(c->cachedGet(MailController::kRailPath));
  EXPECT_EQ(JsonValues::list(reply, "mailboxes").size(), 2);
  EXPECT_EQ(c->cacheNotice(), "mail.cacheFailed");
  store->failWrites = false;
  await(c->cachedGet(MailController::kRailPath));
  EXPECT_EQ(c->cacheNotice(), "");
}

TEST_F(MailControllerReadTest, LoadAppendsTheNextPageAndKeepsItOnFailure) {
  MailController* c = makeController();
  await(c->load());
  EXPECT_TRUE(server.journal().isEmpty()) << "no view, nothing to load";

  lists["/api/v1/mail/folders/13/messages?page=1"] = listReply({mailRow(1, 13, 1), mailRow(2, 13, 1)}, 1, true);
  lists["/api/v1/mail/folders/13/messages?page=2"] = listReply({mailRow(3, 13, 1)}, 2, false);
  await(c->refresh());
  QSignalSpy spy(c, &MailController::changed);
  await(c->navigate("folder:13"));
  EXPECT_FALSE(c->loading());
  EXPECT_GE(spy.count(), 2);  // loading, then loaded
  EXPECT_EQ(idsOf(c->entries()), (QList<qint64>{1, 2}));

  await(c->load(true));
  EXPECT_EQ(idsOf(c->entries()), (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(JsonValues::number(c->page(), "page"), 2);
  EXPECT_FALSE(JsonValues::flag(c->page(), "has_more"));

  server.script("GET", "/api/v1/mail/folders/13/messages", Reply::error(500, "Boom"));
  await(c->load(true));
  EXPECT_EQ(c->error(), "Boom");
  EXPECT_EQ(idsOf(c->entries()), (QList<qint64>{1, 2, 3}));

  // A failed first page empties the list and ends the selection.
  c->toggleSelection(2);
  server.script("GET", "/api/v1/mail/folders/13/messages", Reply::error(500, "Boom"));
  await(c->load());
  EXPECT_TRUE(c->entries().isEmpty());
  EXPECT_TRUE(c->selected().isEmpty());
  EXPECT_FALSE(c->selectionMode());
}

TEST_F(MailControllerReadTest, ALoadDropsSelectedIdsThatLeftTheList) {
  const QString path = "/api/v1/mail/folders/13/messages?page=1";
  lists[path] = listReply({mailRow(1, 13, 1), mailRow(2, 13, 1), mailRow(3, 13, 1)});
  MailController* c = refreshed();
  await(c->navigate("folder:13"));
  c->toggleSelection(3);
  c->toggleSelection(1);
  c->toggleSelection(9);  // not loaded: ignored
  EXPECT_EQ(c->selected(), (QList<qint64>{3, 1}));
  lists[path] = listReply({mailRow(1, 13, 1), mailRow(2, 13, 1)});
  await(c->load());
  EXPECT_EQ(c->selected(), QList<qint64>{1});
  EXPECT_TRUE(c->selectionMode());
}

TEST_F(MailControllerReadTest, ATimedOutLoadShowsTheSavedCopyOrTheOfflineSearch) {
  const QString path = "/api/v1/mail/folders/13/messages?page=1";
  lists[path] = listReply({mailRow(5, 13, 1, "Saved")});
  lists["/api/v1/mail/unified/archive/messages?page=1"] = listReply({mailRow(6, 12, 1, "Archived")});
  MailController* c = refreshed();
  await(c->navigate("folder:13"));
  await(c->navigate("role:archive"));
  visible = false;  // no housekeeping refresh at the 30 s pass

  for (const QString& view : {QStringLiteral("folder:13"), QStringLiteral("role:trash")}) {
    SCOPED_TRACE(qPrintable(view));
    server.script("GET", "/api/v1/mail/folders/13/messages", Reply::json(listReply({})).withDelay(600'000));
    server.script("GET", "/api/v1/mail/unified/trash/messages", Reply::json(listReply({})).withDelay(600'000));
    server.clearJournal();
    auto run = startTask(c->navigate(view));
    ASSERT_TRUE(reached("GET", "/api/v1/mail/"));
    clock.advance(29s);
    EXPECT_FALSE(run->done);
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_TRUE(c->offline());
    // The rail is marked only when no saved copy could stand in.
    EXPECT_EQ(JsonValues::flag(c->rail(), "_offline"), view == "role:trash");
    EXPECT_EQ(c->error(), "");
    EXPECT_FALSE(c->loading());
    server.clearScripts();
  }
  // The trash view was never saved: the offline search of saved messages,
  // of which none lies in a trash folder.
  EXPECT_TRUE(JsonValues::flag(c->page(), "_saved_search"));
  EXPECT_EQ(JsonValues::number(c->page(), "page"), 1);
  EXPECT_FALSE(JsonValues::flag(c->page(), "has_more"));
  EXPECT_TRUE(c->entries().isEmpty());

  // While offline, the folder view shows its own saved copy.
  dropNext("/api/v1/mail/folders/13/messages");
  await(c->navigate("folder:13"));
  EXPECT_FALSE(JsonValues::flag(c->page(), "_saved_search"));
  EXPECT_TRUE(JsonValues::flag(c->page(), "_offline"));
  EXPECT_EQ(idsOf(c->entries()), QList<qint64>{5});

  // Outside the message views only the offline mark is shown.
  dropNext("/api/v1/mail/outbox");
  await(c->navigate("outbox"));
  EXPECT_EQ(c->page(), (QCborMap{{QStringLiteral("_offline"), true}}));
}

TEST_F(MailControllerReadTest, ALateReplyIsDropped) {
  MailController* c = refreshed();
  server.script("GET", "/api/v1/mail/unified/archive/messages",
                Reply::json(listReply({mailRow(1, 12, 1)})).withDelay(400));
  auto slow = startTask(c->navigate("role:archive"));
  ASSERT_TRUE(reached("GET", "/api/v1/mail/unified/archive/messages"));
  server.script("GET", "/api/v1/mail/folders/13/messages", Reply::json(listReply({mailRow(2, 13, 1)})).withDelay(900));
  auto newer = startTask(c->navigate("folder:13"));
  ASSERT_TRUE(spinUntil([&] { return slow->done; }));
  EXPECT_TRUE(c->entries().isEmpty());
  EXPECT_TRUE(c->loading()) << "the newer load owns the flag";
  ASSERT_TRUE(spinUntil([&] { return newer->done; }));
  EXPECT_EQ(idsOf(c->entries()), QList<qint64>{2});
  EXPECT_FALSE(c->loading());
}

TEST_F(MailControllerReadTest, ListFailuresByStatus) {
  const struct {
    int status;
    bool readerClosed;
    bool railEmptied;
  } cases[] = {{404, true, false}, {403, true, true}, {401, true, true}, {422, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    details[7] = mailRow(7, 13, 1, "Open me", {{"is_seen", true}});
    MailController* c = refreshed();
    await(c->navigate("folder:13"));
    await(c->open(cbor(mailRow(7, 13, 1))));
    ASSERT_TRUE(c->reader().has_value());
    server.script("GET", "/api/v1/mail/folders/13/messages", Reply::error(k.status, "Nope"));
    await(c->load());
    EXPECT_EQ(c->error(), "Nope");
    EXPECT_EQ(!c->reader().has_value(), k.readerClosed);
    EXPECT_EQ(c->rail().isEmpty(), k.railEmptied);
    EXPECT_TRUE(c->page().isEmpty());
    controller->dispose();
  }
}

TEST_F(MailControllerReadTest, TheOfflineSearchKeepsTheViewsSavedMessages) {
  // Saved list pages of both mailboxes.
  lists["/api/v1/mail/folders/11/messages?page=1&bucket=focused"] = listReply(
      {mailRow(1, 11, 1, "Budget plan"), mailRow(2, 11, 1, "Lunch", {{"bucket", "other"}}),
       mailRow(3, 11, 1, "Hi", {{"body_text", "the BUDGET is attached"}})});
  lists["/api/v1/mail/folders/21/messages?page=1&bucket=focused"] =
      listReply({mailRow(4, 21, 2, "Team budget"), mailRow(5, 99, 2, "Stray folder")});
  lists["/api/v1/mail/folders/13/messages?page=1"] = listReply({mailRow(6, 13, 1, "Budget project")});
  MailController* c = refreshed();
  for (const char* view : {"folder:11", "folder:21", "folder:13"}) await(c->navigate(view));

  const struct {
    QString view;
    QString bucket;
    QString query;
    QString range;
    QList<qint64> ids;
  } cases[] = {
      {"role:inbox", "focused", "", "view", {1, 3, 4}},
      {"role:inbox", "other", "", "view", {2}},
      {"role:inbox", "focused", "budget", "view", {1, 3, 4}},
      {"folder:11", "focused", "", "view", {1, 3}},
      {"folder:11", "focused", "budget", "view", {1, 3}},
      // Widened to the mailbox: folders 11 and 13, every bucket.
      {"folder:11", "focused", "budget", "mailbox", {1, 3, 6}},
      {"folder:13", "focused", "", "mailbox", {6}},
      {"role:archive", "focused", "", "view", {}},
      // Snoozed: only the known folder and the text count.
      {"snoozed", "focused", "", "view", {1, 2, 3, 4, 6}},
      {"snoozed", "focused", "lunch", "view", {2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(qPrintable(k.view + " " + k.bucket + " " + k.query + " " + k.range));
    await(c->navigate(k.view));
    if (k.bucket == "other") await(c->filter(k.bucket));
    if (!k.query.isEmpty()) await(c->search(k.query, k.range));
    const QCborMap saved = await(c->savedMessages());
    QList<qint64> ids = idsOf(JsonValues::list(saved, "messages"));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, k.ids);
    EXPECT_TRUE(JsonValues::flag(saved, "_offline"));
    EXPECT_TRUE(JsonValues::flag(saved, "_saved_search"));
  }
}

TEST_F(MailControllerReadTest, OpeningMarksUnseenMessagesOnce) {
  lists["/api/v1/mail/folders/13/messages?page=1"] =
      listReply({mailRow(1, 13, 1), mailRow(2, 13, 1, "Seen", {{"is_seen", true}})});
  details[1] = mailRow(1, 13, 1, "Hello", {{"body_text", "Body"}});
  details[2] = mailRow(2, 13, 1, "Seen", {{"is_seen", true}});
  MailController* c = refreshed();
  await(c->navigate("folder:13"));

  server.clearJournal();
  await(c->open(cbor(mailRow(1, 13, 1))));
  ASSERT_TRUE(c->reader().has_value());
  EXPECT_EQ(c->openId(), 1);
  EXPECT_FALSE(c->readerLoading());
  EXPECT_TRUE(JsonValues::flag(*c->reader(), "is_seen"));
  EXPECT_TRUE(JsonValues::flag(c->entries().first(), "is_seen"));
  const QList<Request> opened = sent("POST", "/api/v1/mail/messages/opened");
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first().json(), (QJsonObject{{"folder_id", 13}, {"ids", QJsonArray{1}}}));

  server.clearJournal();
  await(c->open(cbor(mailRow(2, 13, 1))));
  EXPECT_TRUE(sent("POST", "/api/v1/mail/messages/opened").isEmpty());

  // An offline copy is shown marked and never marked opened.
  details[1] = mailRow(1, 13, 1);  // unseen again on the server
  dropNext("/api/v1/mail/messages/1");
  server.clearJournal();
  await(c->open(cbor(mailRow(1, 13, 1))));
  ASSERT_TRUE(c->reader().has_value());
  EXPECT_TRUE(c->readerOffline());
  EXPECT_FALSE(JsonValues::text(*c->reader(), "_saved_at").isEmpty());
  EXPECT_TRUE(sent("POST", "/api/v1/mail/messages/opened").isEmpty());
}

TEST_F(MailControllerReadTest, ReaderFailures) {
  details[1] = mailRow(1, 13, 1);
  MailController* c = refreshed();

  // Not found: nothing shown, the failure's text.
  await(c->open(cbor(mailRow(8, 13, 1))));
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_EQ(c->readerError(), "Message not found.");
  EXPECT_FALSE(c->readerLoading());

  // Marking opened fails: the message stays with the failure's text.
  server.script("POST", "/api/v1/mail/messages/opened", Reply::error(500, "Try later"));
  await(c->open(cbor(mailRow(1, 13, 1))));
  ASSERT_TRUE(c->reader().has_value());
  EXPECT_EQ(c->readerError(), "Try later");
  EXPECT_FALSE(JsonValues::flag(*c->reader(), "is_seen"));

  // A reply after the reader was closed is dropped.
  server.script("GET", "/api/v1/mail/messages/1", Reply::json(QJsonObject{{"message", mailRow(1, 13, 1)}}).withDelay(800));
  auto late = startTask(c->open(cbor(mailRow(1, 13, 1))));
  ASSERT_TRUE(reached("GET", "/api/v1/mail/messages/1", 2));
  c->clearReader();
  ASSERT_TRUE(spinUntil([&] { return late->done; }));
  EXPECT_FALSE(c->reader().has_value());
  EXPECT_FALSE(c->openId().has_value());
}

}  // namespace
}  // namespace kivo::test::mailctl
