// The pane's resources and message window on loopback: which paths and
// options each opening uses, receipt intervals, polling only while visible,
// the memoised window, paging, the feed of an anchored window, jumps to a
// message or a date, and results that arrive too late.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/chat/chat_pane_test_support.h"
#include "core/chat_drafts/chat_draft.h"

namespace kivo::test::chat_pane_test {
namespace {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QDate>> answerDate(std::optional<QDate> date) { co_return date; }

class MessageWindowTest : public ChatPaneFixture {};

TEST_F(MessageWindowTest, OpeningChoosesPathsCachingFeedAnchorAndDrawer) {
  timeline.add(1, 300);
  struct Case {
    const char* name;
    QCborMap conversation;
    std::optional<qint64> parent, focus, thread;
    QString path;
    bool cached, feed;
    std::optional<qint64> anchor, drawerThread, drawerFocus;
  };
  const QString base = messagesPath();
  const QList<Case> cases = {
      {"first unread", record(3, 120), {}, {}, {}, base + "?around=120", false, true, 120, {}, {}},
      {"nothing unread", record(0, 120), {}, {}, {}, base, true, false, {}, {}, {}},
      {"thread in drawer", record(), {}, 77, 50, base + "?around=50", false, true, 50, 50, 77},
      {"focused message", record(), {}, 90, {}, base + "?around=90", false, true, 90, {}, {}},
      {"thread pane", record(3, 120), 50, 90, {}, "/api/v1/chat/messages/50/thread", false, false, 90, {}, {}},
      {"thread pane, newest", record(), 50, {}, {}, "/api/v1/chat/messages/50/thread", true, false, {}, {}, {}},
  };
  timeline.threads.insert(50, QJsonObject{{"parent", Timeline::message(50, 2)}, {"replies", QJsonArray()}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatPaneInputs inputs;
    inputs.conversation = c.conversation;
    inputs.parentId = c.parent;
    inputs.focusMessageId = c.focus;
    inputs.openThreadId = c.thread;
    open(std::move(inputs));
    settle();
    EXPECT_EQ(pane->messages()->path(), c.path);
    EXPECT_EQ(pane->latestFeed() != nullptr, c.feed);
    if (c.feed) EXPECT_EQ(pane->latestFeed()->path(), base);
    EXPECT_EQ(pane->anchorId(), c.anchor);
    EXPECT_EQ(pane->drawerThreadId(), c.drawerThread);
    EXPECT_EQ(pane->drawerFocusId(), c.drawerFocus);
    EXPECT_EQ(store->has(session->scope() + "cache:" + c.path), c.cached);
    EXPECT_TRUE(store->has(session->scope() + "cache:/api/v1/chat/conversations/16"));  // the detail
    pane->end();
    pane.reset();
  }
  // An anchored main pane shows the anchored list, keyed by anchor and request.
  ChatPaneInputs inputs;
  inputs.conversation = record();
  inputs.focusMessageId = 90;
  inputs.openRequest = 4;
  open(std::move(inputs));
  settle();
  const QList<QCborMap> shown = pane->displayedMessages();
  EXPECT_EQ(pane->listKey(shown), "message-context-90-4");
  EXPECT_EQ(ids(shown).at(pane->anchorIndex(shown)), 90);
}

TEST_F(MessageWindowTest, ReceiptsPollAndThrottleByRosterSize) {
  timeline.add(1, 10);
  timeline.add(11, 11, 1);  // the user's own message is in view
  const QString receipts = QStringLiteral("/api/v1/chat/conversations/16/read-status");
  for (int members : {50, 51}) {
    SCOPED_TRACE(members);
    QJsonArray roster;
    for (int i = 1; i <= members; ++i) roster.append(QJsonObject{{"user_id", i}});
    timeline.conversation.insert("members", roster);
    openMain();
    settle();
    ASSERT_TRUE(spinUntil([&] { return pane->receipts()->data().has_value(); }));
    EXPECT_EQ(pane->largeRoster(), members > 50);
    server.clearJournal();
    for (int step = 1; step <= 5; ++step) {
      clock.advance(12s);
      ASSERT_TRUE(spinUntil([&] { return !pane->receipts()->busy(); }));
      if (step == 1) EXPECT_EQ(count("GET", receipts), members > 50 ? 0 : 1);
    }
    EXPECT_EQ(count("GET", receipts), members > 50 ? 1 : 5);

    // An update notice: at once for a small roster, 30 s after the last
    // poll for a large one.
    server.clearJournal();
    session->refreshChatReadState(16);
    spinUntil([&] { return count("GET", receipts) > 0; }, 300);
    EXPECT_EQ(count("GET", receipts), members > 50 ? 0 : 1);
    if (members > 50) {
      clock.advance(30s);
      ASSERT_TRUE(spinUntil([&] { return count("GET", receipts) == 1; }));
    }
    pane->end();
    pane.reset();
  }
}

TEST_F(MessageWindowTest, NothingPollsWhileThePageIsHiddenAndShowingReloadsAtOnce) {
  timeline.add(1, 20);
  openMain();
  settle();
  pageVisible = false;
  pane->surroundingsChanged();
  server.clearJournal();
  clock.advance(120s);
  frame();
  EXPECT_EQ(count("GET", messagesPath()), 0);
  EXPECT_EQ(count("GET", "/api/v1/chat/conversations/16"), 0);
  EXPECT_EQ(count("GET", "/api/v1/chat/conversations/16/live"), 0);
  EXPECT_FALSE(session->chatOnScreen(16, std::nullopt));  // notifications are raised again

  pageVisible = true;
  pane->surroundingsChanged();
  ASSERT_TRUE(spinUntil([&] { return count("GET", messagesPath()) == 1 && count("GET", "/api/v1/chat/conversations/16/live") == 1; }));
  EXPECT_TRUE(session->chatOnScreen(16, std::nullopt));
  EXPECT_FALSE(session->chatOnScreen(16, 5));
  pane->end();
  EXPECT_FALSE(session->chatOnScreen(16, std::nullopt));
}

TEST_F(MessageWindowTest, WindowMergesOverlayAppliesOverridesAndIsMemoised) {
  timeline.add(100, 120);
  openMain();
  settle();
  const QList<QCborMap>& first = pane->allMessages();
  EXPECT_EQ(&first, &pane->allMessages());
  EXPECT_EQ(first.constData(), pane->allMessages().constData()) << "same data, overlay and overrides: same result";
  EXPECT_EQ(ids(first).first(), 100);

  QCborMap edited = first.at(3);
  edited.insert(QStringLiteral("body"), QStringLiteral("Edited"));
  pane->setLocalOverride(103, edited);
  EXPECT_EQ(JsonValues::text(pane->allMessages().at(3), "body"), "Edited");
  pane->setLocalOverride(103, std::nullopt);
  EXPECT_EQ(JsonValues::text(pane->allMessages().at(3), "body"), "Message 103");

  // Older pages join through the overlay; the window's own copy wins.
  timeline.add(90, 99);
  std::sort(timeline.messages.begin(), timeline.messages.end(),
            [](const QJsonObject& a, const QJsonObject& b) { return a.value("id").toInteger() < b.value("id").toInteger(); });
  timeline.messages[10]["body"] = "Changed on the server";  // message 100
  await(pane->history());
  EXPECT_EQ(queries(messagesPath()).last(), "before=100");
  EXPECT_EQ(ids(pane->allMessages()).first(), 90);
  EXPECT_EQ(pane->allMessages().size(), 31);
  EXPECT_EQ(JsonValues::text(pane->allMessages().at(10), "body"), "Message 100");
  EXPECT_FALSE(pane->hasOlder());

  // Row keys: a send keeps "client:" + reference, others their id.
  EXPECT_EQ(chat::rowKey(QCborMap{{QStringLiteral("id"), 7}, {QStringLiteral("client_ref"), QStringLiteral("r1")}}),
            "client:r1");
  EXPECT_EQ(chat::rowKey(QCborMap{{QStringLiteral("id"), QStringLiteral("7")}}), "7");
}

TEST_F(MessageWindowTest, ScrollingNearTheOldestEndLoadsEarlierOnlyWhenMoreExist) {
  timeline.add(1, 80);
  openMain();
  settle();
  ASSERT_TRUE(pane->hasOlder());
  pane->scrolled({true, 1000, 0, 1300, true, true});  // 300 from the oldest end
  frame();
  EXPECT_FALSE(queries(messagesPath()).contains("before=31"));
  pane->scrolled({true, 1100, 0, 1300, true, true});
  ASSERT_TRUE(spinUntil([&] { return !pane->loadingEarlier() && pane->allMessages().size() == 80; }));
  EXPECT_TRUE(queries(messagesPath()).contains("before=31"));
  EXPECT_FALSE(pane->hasOlder());
  EXPECT_TRUE(pane->userScrolled());
  server.clearJournal();
  pane->scrolled({true, 1290, 0, 1300, true, true});
  frame();
  EXPECT_EQ(count("GET", messagesPath()), 0);

  // A refused page leaves the window and shows the failure.
  const QList<qint64> shown = ids(pane->allMessages());
  server.script("GET", messagesPath(), Reply::error(500, QStringLiteral("Server trouble.")));
  await(pane->history());
  EXPECT_EQ(ids(pane->allMessages()), shown);
  EXPECT_EQ(pane->errorText(), "Server trouble.");
  EXPECT_FALSE(pane->loadingEarlier());
}

TEST_F(MessageWindowTest, NewerPagesLoadOnlyWhileTheFeedIsAhead) {
  timeline.add(1, 200);
  ChatPaneInputs inputs;
  inputs.conversation = record();
  inputs.focusMessageId = 195;
  open(std::move(inputs));
  settle();
  ASSERT_EQ(ids(pane->allMessages()).last(), 200);  // around 195: 185..200
  ASSERT_EQ(pane->latestFeed()->data()->value(QStringLiteral("messages")).toArray().size(), 50);

  // Feed newest 200 = window newest: nothing to load.
  server.clearJournal();
  pane->scrolled({true, 900, 0, 1000, true, true});
  frame();
  EXPECT_EQ(count("GET", messagesPath()), 0);

  // Feed newest 260 (211..260, apart from the window 180..200): within 220
  // of the newest end asks for the next 40.
  timeline.add(201, 260);
  inputs = {};
  inputs.conversation = record();
  inputs.focusMessageId = 190;
  open(std::move(inputs));
  settle();
  ASSERT_EQ(ids(pane->allMessages()).last(), 200);
  server.clearJournal();
  pane->scrolled({true, 700, 0, 1000, true, true});
  frame();
  EXPECT_EQ(count("GET", messagesPath()), 0) << "300 from the end is too far";
  pane->scrolled({true, 800, 0, 1000, true, true});
  ASSERT_TRUE(spinUntil([&] { return count("GET", messagesPath()) == 1 && !pane->loadingNewer(); }));
  EXPECT_EQ(queries(messagesPath()), QStringList({"after=200&limit=40"}));
  EXPECT_EQ(ids(pane->allMessages()).last(), 240);
}

TEST_F(MessageWindowTest, PageResultsAfterTheWindowWasReplacedChangeNothing) {
  timeline.add(1, 200);
  ChatPaneInputs inputs;
  inputs.conversation = record();
  inputs.focusMessageId = 100;
  open(std::move(inputs));
  settle();
  timeline.add(201, 260);
  await(pane->latestFeed()->reload());
  frame();

  // A slow newer page, overtaken by the return to the newest messages.
  const Reply oldPage =
      Reply::json(QJsonObject{{"messages", QJsonArray{Timeline::message(1, 2), Timeline::message(2, 2)}}});
  server.script("GET", messagesPath(), oldPage.withDelay(150));
  auto late = pane->newer();
  ASSERT_TRUE(pane->loadingNewer());
  // The feed filled its gap on reload: it holds 151..260.
  const qint64 feedFirst = ids(JsonValues::list(*pane->latestFeed()->data(), "messages")).first();
  pane->latestMessages();
  EXPECT_FALSE(pane->anchorId().has_value());
  EXPECT_EQ(ids(pane->allMessages()).first(), feedFirst) << "the feed seeds the new window at once";
  EXPECT_EQ(ids(pane->allMessages()).last(), 260);
  await(std::move(late));
  EXPECT_EQ(ids(pane->allMessages()).first(), feedFirst);
  EXPECT_FALSE(pane->loadingNewer());
  settle();

  // And after the pane ended.
  server.script("GET", messagesPath(), oldPage.withDelay(150));
  auto earlier = pane->history();
  ASSERT_TRUE(pane->loadingEarlier());
  pane->end();
  await(std::move(earlier));
  EXPECT_EQ(ids(pane->allMessages()).first(), feedFirst);
}

TEST_F(MessageWindowTest, FeedArrivalsJoinAWindowThatTouchesThemAndCountOtherwise) {
  timeline.add(1, 200);
  ChatPaneInputs inputs;
  inputs.conversation = record();
  inputs.focusMessageId = 30;  // far from the newest: 20..40
  open(std::move(inputs));
  settle();
  pane->setScrollMetrics({true, 0, 0, 500, false, false});
  frame();
  const qsizetype arrived = pane->attention().arrivals().size();
  timeline.add(201, 203);
  await(pane->latestFeed()->reload());
  frame();
  EXPECT_EQ(ids(pane->allMessages()).last(), 40) << "a window far from the present keeps its place";
  EXPECT_EQ(pane->attention().arrivals().size(), arrived + 3);
  EXPECT_FALSE(pane->atLatest());
  EXPECT_TRUE(pane->awayFromLatest());

  // Close to the newest: the window takes the feed in and follows it.
  ChatPaneInputs near;
  near.conversation = record();
  near.focusMessageId = 200;
  near.openRequest = 1;
  pane->setInputs(near);
  settle();
  pane->setScrollMetrics({true, 500, 0, 500, false, false});
  frame();
  ASSERT_TRUE(pane->atLatest());
  // The view lays the new rows out below what it shows when they arrive.
  bool grown = false;
  QObject::connect(pane.get(), &ChatPaneState::changed, pane.get(), [&] {
    if (!grown && ids(pane->allMessages()).last() == 206) {
      grown = true;
      pane->setScrollMetrics({true, 500, 0, 700, false, false});
    }
  });
  QSignalSpy jumps(pane.get(), &ChatPaneState::jumpToEnd);
  timeline.add(204, 206, 2);
  await(pane->latestFeed()->reload());
  EXPECT_EQ(ids(pane->allMessages()).last(), 206);
  EXPECT_TRUE(pane->followLatest());
  frame();
  EXPECT_GE(jumps.size(), 1);
  EXPECT_TRUE(pane->followLatest()) << "following until the view has arrived";

  // Any number of triggers within one frame make one pass.
  jumps.clear();
  for (int i = 0; i < 5; ++i) pane->received();
  pane->setScrollMetrics({true, 500, 0, 700, false, false});
  QCoreApplication::sendPostedEvents(pane.get(), QEvent::MetaCall);
  EXPECT_EQ(jumps.size(), 1);

  // The user scrolls meanwhile: following stops.
  pane->setScrollMetrics({true, 500, 0, 700, true, true});
  frame();
  EXPECT_FALSE(pane->followLatest());
}

TEST_F(MessageWindowTest, JumpToOpensHereInTheDrawerOrInANewThreadView) {
  timeline.add(1, 100);
  auto doc = [](qint64 id, qint64 conversation, qint64 parent, bool deleted = false) {
    QJsonObject m = Timeline::message(id, 2);
    m.insert("conversation_id", conversation);
    m.insert("parent_message_id", parent);
    m.insert("deleted", deleted);
    return QJsonObject{{"parent", m}, {"replies", QJsonArray()}};
  };
  timeline.threads.insert(60, doc(60, 16, 0));
  timeline.threads.insert(77, doc(77, 16, 50));
  timeline.threads.insert(78, doc(78, 99, 0));
  timeline.threads.insert(79, doc(79, 16, 0, true));
  timeline.threads.insert(50, doc(50, 16, 0));

  openMain();
  settle();
  EXPECT_TRUE(await(pane->jumpTo(60)));
  EXPECT_EQ(pane->anchorId(), 60);
  EXPECT_FALSE(pane->drawerThreadId().has_value());

  pane->setInfoOpen(true);
  EXPECT_TRUE(await(pane->jumpTo(77)));
  EXPECT_EQ(pane->anchorId(), 50) << "the main window opens around the thread's parent";
  EXPECT_EQ(pane->drawerThreadId(), 50);
  EXPECT_EQ(pane->drawerFocusId(), 77);
  EXPECT_FALSE(pane->infoOpen());

  for (qint64 gone : {78, 79, 404}) {
    SCOPED_TRACE(gone);
    pane->setErrorText({});
    EXPECT_FALSE(await(pane->jumpTo(gone)));
    EXPECT_EQ(pane->errorText(), gone == 404 ? QStringLiteral("Not found.") : QStringLiteral("chat.msgGone"));
    EXPECT_EQ(pane->anchorId(), 50);
  }
  pane->end();

  // A thread pane: another thread opens a full-screen view, its own thread
  // only moves this pane.
  ChatPaneInputs thread;
  thread.conversation = record();
  thread.parentId = 40;
  timeline.threads.insert(40, doc(40, 16, 0));
  open(thread);
  QSignalSpy views(pane.get(), &ChatPaneState::openThreadView);
  EXPECT_TRUE(await(pane->jumpTo(77)));
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views.first().at(0).toLongLong(), 50);
  EXPECT_EQ(views.first().at(1).toLongLong(), 77);
  EXPECT_FALSE(pane->anchorId().has_value());
  EXPECT_TRUE(await(pane->jumpTo(41, 40)));
  EXPECT_EQ(pane->anchorId(), 41);
  EXPECT_EQ(views.size(), 1);
}

TEST_F(MessageWindowTest, JumpFromMenuAsksForTheRightDateInCalendarDays) {
  LocalZone zone("Europe/Berlin");
  timeline.add(1, 100);
  timeline.threads.insert(42, QJsonObject{{"parent", QJsonObject{{"id", 42}, {"conversation_id", 16}}}});
  const QString firstOn = QStringLiteral("/api/v1/chat/conversations/16/messages/first-on");
  struct Case {
    QDateTime now;
    QString choice;
    QString date;
  };
  const QList<Case> cases = {
      {QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC), "month", "2025-12-15"},
      {QDateTime(QDate(2026, 3, 31), QTime(10, 0), Qt::UTC), "month", "2026-03-03"},
      {QDateTime(QDate(2024, 3, 31), QTime(10, 0), Qt::UTC), "month", "2024-03-02"},
      {QDateTime(QDate(2026, 3, 31), QTime(10, 0), Qt::UTC), "beginning", "1970-01-01"},
      // A week across the change to summer time: seven calendar days back.
      {QDateTime(QDate(2026, 3, 30), QTime(0, 30), Qt::OffsetFromUTC, 2 * 3600), "week", "2026-03-23"},
      // Local midnight in Berlin is still the previous day in UTC.
      {QDateTime(QDate(2026, 1, 14), QTime(23, 30), Qt::UTC), "week", "2026-01-08"},
  };
  openMain();
  settle();
  timeline.firstOn = 42;
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.choice + " " + c.date));
    clock.setWallTime(c.now);
    server.clearJournal();
    await(pane->jumpFromMenu(c.choice));
    const auto sent = server.journal("GET", firstOn);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().query("date"), c.date);
    EXPECT_EQ(pane->anchorId(), 42);
  }

  // No message after the date: a short message, the window stays.
  timeline.firstOn = QJsonValue();
  QSignalSpy bars(pane.get(), &ChatPaneState::shortMessage);
  await(pane->jumpFromMenu("beginning"));
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars.first().first().toString(), "chat.jump.none");
  EXPECT_EQ(pane->anchorId(), 42);

  // A picked date; a dismissed picker asks nothing.
  std::optional<QDate> picked = QDate(2025, 6, 1);
  QDate shownFirst;
  pane->setDatePicker([&picked, &shownFirst](QDate first, QDate, QDate) {
    shownFirst = first;
    return answerDate(picked);
  });
  timeline.firstOn = 42;
  server.clearJournal();
  await(pane->jumpFromMenu("pick"));
  EXPECT_EQ(shownFirst, QDate(2000, 1, 1));
  EXPECT_EQ(server.journal("GET", firstOn).size(), 1);
  picked.reset();
  await(pane->jumpFromMenu("pick"));
  EXPECT_EQ(server.journal("GET", firstOn).size(), 1);

  // "recent" returns to the newest messages.
  await(pane->jumpFromMenu("recent"));
  EXPECT_FALSE(pane->anchorId().has_value());
}

TEST_F(MessageWindowTest, NewInputsReapplyFocusAndThreadButNeverTheUnreadMarker) {
  timeline.add(1, 200);
  openMain(record(5, 150));
  settle();
  ASSERT_EQ(pane->anchorId(), 150);
  ASSERT_TRUE(pane->anchorFromUnread());

  ChatPaneInputs same = pane->inputs();
  const Resource* window = pane->messages();
  pane->setInputs(same);
  EXPECT_EQ(pane->messages(), window) << "nothing changed: the window stays";

  ChatPaneInputs request = same;
  request.openRequest = 1;
  pane->setInputs(request);
  EXPECT_FALSE(pane->anchorId().has_value()) << "a new request without a message opens the newest";
  EXPECT_FALSE(pane->anchorFromUnread());

  request.openRequest = 2;
  request.openThreadId = 50;
  request.focusMessageId = 51;
  pane->setInputs(request);
  EXPECT_EQ(pane->anchorId(), 50);
  EXPECT_EQ(pane->drawerThreadId(), 50);
  EXPECT_EQ(pane->drawerFocusId(), 51);

  // The draft's quote is tracked.
  QSignalSpy rebuilt(pane.get(), &ChatPaneState::changed);
  pane->draft()->setQuote(QCborMap{{QStringLiteral("id"), 12}});
  EXPECT_GE(rebuilt.size(), 1);
  EXPECT_EQ(JsonValues::number(*pane->quote(), "id"), 12);
}

}  // namespace
}  // namespace kivo::test::chat_pane_test
