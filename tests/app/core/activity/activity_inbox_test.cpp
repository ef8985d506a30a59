#include "core/activity/activity_inbox.h"

#include <QCborArray>
#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/communications/calendar_reminders.h"
#include "app/core/session/session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

QJsonObject notification(qint64 id, bool read) { return QJsonObject{{"id", id}, {"read", read}, {"title", "N"}}; }

QJsonObject inboxPage(const QJsonArray& items, int unread) {
  return QJsonObject{{"notifications", items}, {"unread", unread}, {"has_more", true}, {"next_cursor", "c2"}};
}

class ActivityInboxTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    inbox = session->activity();
    ASSERT_NE(inbox, nullptr);
  }
  void load(const QJsonArray& items, int unread) {
    server.script("GET", "/api/v1/notifications", Reply::json(inboxPage(items, unread)));
    test::await(inbox->reload());
    ASSERT_TRUE(inbox->listLoaded()) << qPrintable(inbox->error());
  }
  QList<bool> readFlags() const {
    QList<bool> flags;
    for (const QCborMap& item : inbox->items()) flags << ActivityInbox::isRead(item);
    return flags;
  }
  std::unique_ptr<Session> session;
  ActivityInbox* inbox = nullptr;
};

TEST_F(ActivityInboxTest, SessionMakesItsOwnServicesOnce) {
  EXPECT_EQ(session->activity(), inbox);
  ASSERT_NE(session->chatDisplay(), nullptr);
  EXPECT_EQ(session->chatDisplay(), session->chatDisplay());
  ASSERT_NE(session->calendarReminders(), nullptr);
  EXPECT_EQ(session->calendarReminders(), session->calendarReminders());
}

TEST_F(ActivityInboxTest, ReloadTakesTheFirstPageAndSwitchesTheFilter) {
  load({notification(1, false), notification(2, true)}, 1);
  EXPECT_EQ(inbox->items().size(), 2);
  EXPECT_EQ(inbox->unreadCount(), 1);
  EXPECT_EQ(session->activityBadge(), 1);
  EXPECT_TRUE(inbox->hasMore());
  EXPECT_FALSE(inbox->loading());
  EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("per_page=25&page=1"));

  // Switching to unread only empties the list at once.
  server.script("GET", "/api/v1/notifications", Reply::json(inboxPage({notification(1, false)}, 1)));
  QCoro::Task<> switching = inbox->reload(true);
  EXPECT_TRUE(inbox->items().isEmpty());
  EXPECT_TRUE(inbox->loading());
  test::await(std::move(switching));
  EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("per_page=25&page=1&unread_only=1"));
  EXPECT_EQ(inbox->items().size(), 1);

  // A reply without the list or a numeric count is a failure, not an empty inbox.
  server.script("GET", "/api/v1/notifications", Reply::json(QJsonObject{{"notifications", QJsonArray()}}));
  test::await(inbox->reload());
  EXPECT_EQ(inbox->error(), QStringLiteral("activity.loadFailed"));
  EXPECT_EQ(inbox->items().size(), 1);
}

TEST_F(ActivityInboxTest, MoreAppendsByCursorOrPageListingEachIdOnce) {
  load({notification(1, false), notification(2, true)}, 1);
  // The cursor of the last reply, encoded as a query component.
  server.script("GET", "/api/v1/notifications",
                Reply::json(QJsonObject{{"notifications", QJsonArray{notification(2, true), notification(3, false),
                                                                     notification(3, false), QJsonObject{{"title", "a"}},
                                                                     QJsonObject{{"title", "b"}}}},
                                        {"has_more", true},
                                        {"next_cursor", "n 3&x=1"}}));
  QCoro::Task<> more = inbox->more();
  EXPECT_TRUE(inbox->loadingMore());
  test::await(inbox->more());  // refused while one runs
  test::await(std::move(more));
  EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("per_page=25&cursor=c2"));
  QList<qint64> ids;
  for (const QCborMap& item : inbox->items()) ids << JsonValues::number(item, QStringLiteral("id"));
  EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 0}));
  EXPECT_EQ(inbox->unreadCount(), 1);  // untouched by a next page
  EXPECT_EQ(inbox->page(), 2);
  EXPECT_FALSE(inbox->loadingMore());

  server.script("GET", "/api/v1/notifications",
                Reply::json(QJsonObject{{"notifications", QJsonArray{notification(9, false)}}, {"has_more", true}}));
  test::await(inbox->more());
  EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("per_page=25&cursor=n%203%26x%3D1"));
  // Without a cursor the next page goes by number; a reply without the list fails.
  server.script("GET", "/api/v1/notifications", Reply::json(QJsonObject{{"has_more", false}}));
  test::await(inbox->more());
  EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("per_page=25&page=4"));
  EXPECT_EQ(inbox->error(), QStringLiteral("activity.moreFailed"));
  EXPECT_EQ(inbox->items().size(), 5);
  EXPECT_TRUE(inbox->hasMore());
}

TEST_F(ActivityInboxTest, PagesThroughTheDemoNotificationsUnderTheFilter) {
  // The demo server's own paging: two pages of 3 unread ones by page number.
  test::await(inbox->reload(true));
  ASSERT_TRUE(inbox->listLoaded()) << qPrintable(inbox->error());
  EXPECT_EQ(inbox->items().size(), inbox->unreadCount());
  EXPECT_EQ(readFlags(), QList<bool>(inbox->items().size(), false));
  EXPECT_FALSE(inbox->hasMore());
  test::await(inbox->reload(false));
  EXPECT_GE(inbox->items().size(), 5);
}

TEST_F(ActivityInboxTest, ChangedCountsOnlyAfterALoadedListAndReloadWinsOverRefresh) {
  server.script("GET", "/api/v1/notifications/unread-count", Reply::json(QJsonObject{{"unread", 4}}));
  test::await(inbox->refresh());
  EXPECT_FALSE(inbox->hasChanged());
  EXPECT_EQ(inbox->unreadCount(), 4);

  load({notification(1, false)}, 1);
  server.script("GET", "/api/v1/notifications/unread-count", Reply::json(QJsonObject{{"unread", 2}}));
  test::await(inbox->refresh());
  EXPECT_TRUE(inbox->hasChanged());

  // A refresh whose reply comes after a reload began is dropped.
  server.script("GET", "/api/v1/notifications/unread-count", Reply::json(QJsonObject{{"unread", 9}}).withDelay(60));
  QCoro::Task<> refreshing = inbox->refresh();
  server.script("GET", "/api/v1/notifications", Reply::json(inboxPage({notification(1, false)}, 5)));
  QCoro::Task<> reloading = inbox->reload();
  test::await(std::move(reloading));
  test::await(std::move(refreshing));
  EXPECT_EQ(inbox->unreadCount(), 5);
  EXPECT_FALSE(inbox->hasChanged());
  EXPECT_FALSE(inbox->loading());
}

TEST_F(ActivityInboxTest, RefusedAccessEmptiesTheInbox) {
  load({notification(1, false)}, 1);
  server.script("GET", "/api/v1/notifications", Reply::error(403, "Forbidden.", "forbidden"));
  test::await(inbox->reload());
  EXPECT_TRUE(inbox->items().isEmpty());
  EXPECT_EQ(inbox->unreadCount(), 0);
  EXPECT_FALSE(inbox->error().isEmpty());
}

TEST_F(ActivityInboxTest, MarkReadChangesAtOnceThenTakesTheServersCount) {
  load({notification(1, false), notification(2, false), notification(3, true)}, 2);
  server.script("POST", "/api/v1/notifications/1/read", Reply::json(QJsonObject{{"unread", 7}}));
  QCoro::Task<> marking = inbox->markRead(1);
  EXPECT_EQ(readFlags(), (QList<bool>{true, false, true}));
  EXPECT_EQ(inbox->unreadCount(), 1);
  EXPECT_TRUE(inbox->writing());
  test::await(std::move(marking));
  EXPECT_EQ(inbox->unreadCount(), 7);
  EXPECT_FALSE(inbox->writing());
  EXPECT_EQ(server.lastRequest().method, QByteArray("POST"));

  // Marking an already read one keeps the count until the server answers.
  server.script("POST", "/api/v1/notifications/3/read", Reply::json(QJsonObject{{"unread", 7}}));
  QCoro::Task<> again = inbox->markRead(3);
  EXPECT_EQ(inbox->unreadCount(), 7);
  test::await(std::move(again));

  // All of them: read and 0 at once, "read-all" on the server.
  server.script("POST", "/api/v1/notifications/read-all", Reply::json(QJsonObject{{"unread", 0}}));
  QCoro::Task<> all = inbox->markRead();
  EXPECT_EQ(readFlags(), (QList<bool>{true, true, true}));
  EXPECT_EQ(inbox->unreadCount(), 0);
  test::await(std::move(all));
  EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/v1/notifications/read-all"));
}

TEST_F(ActivityInboxTest, FailedMarkReadRollsBackAndFails) {
  struct Case {
    const char* name;
    Reply reply;
    QString error;
  };
  const QList<Case> cases{
      {"refused", Reply::error(422, "activity.cannotRead", "invalid"), QStringLiteral("activity.cannotRead")},
      {"unconfirmed", Reply::json(QJsonObject{{"ok", true}}), QStringLiteral("activity.readUnconfirmed")},
  };
  load({notification(1, false), notification(2, false)}, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("POST", "/api/v1/notifications/2/read", c.reply);
    const std::exception_ptr failure = test::awaitFailure(inbox->markRead(2));
    ASSERT_TRUE(failure);
    EXPECT_EQ(readFlags(), (QList<bool>{false, false}));
    EXPECT_EQ(inbox->unreadCount(), 2);
    EXPECT_EQ(inbox->error(), c.error);
    EXPECT_FALSE(inbox->writing());
  }
}

TEST_F(ActivityInboxTest, WritesAreRefusedWhileOneRunsAndForBadIds) {
  load({notification(1, false), notification(2, false)}, 2);
  const int before = int(server.journal().size());
  test::await(inbox->markRead(0));
  test::await(inbox->markUnread(-3));
  EXPECT_EQ(server.journal().size(), before);

  server.script("POST", "/api/v1/notifications/1/read", Reply::json(QJsonObject{{"unread", 1}}).withDelay(50));
  QCoro::Task<> first = inbox->markRead(1);
  test::await(inbox->markRead(2));
  test::await(inbox->reload());
  test::await(std::move(first));
  EXPECT_EQ(server.journal().size(), before + 1);
  EXPECT_EQ(readFlags(), (QList<bool>{true, false}));
}

TEST_F(ActivityInboxTest, MarkUnreadKeepsItsRequestIdUntilConfirmed) {
  load({notification(4, true)}, 0);
  server.script("POST", "/api/v1/notifications/4/unread", Reply::error(503, "Unavailable.", "unavailable"));
  EXPECT_TRUE(test::awaitFailure(inbox->markUnread(4)));
  EXPECT_EQ(readFlags(), (QList<bool>{true}));
  const QByteArray firstKey = server.lastRequest().header("Idempotency-Key");
  ASSERT_FALSE(firstKey.isEmpty());

  server.script("POST", "/api/v1/notifications/4/unread", Reply::json(QJsonObject{{"unread", 1}}));
  test::await(inbox->markUnread(4));
  EXPECT_EQ(server.lastRequest().header("Idempotency-Key"), firstKey);
  EXPECT_EQ(readFlags(), (QList<bool>{false}));
  EXPECT_EQ(inbox->unreadCount(), 1);

  server.script("POST", "/api/v1/notifications/4/unread", Reply::json(QJsonObject{{"unread", 1}}));
  test::await(inbox->markUnread(4));
  EXPECT_NE(server.lastRequest().header("Idempotency-Key"), firstKey);
}

TEST_F(ActivityInboxTest, StartFollowsTheRefreshSignalAtMostEveryFifteenSeconds) {
  server.script("GET", "/api/v1/notifications/unread-count", Reply::json(QJsonObject{{"unread", 3}}), 3);
  inbox->start();
  ASSERT_TRUE(test::spinUntil([&] { return !inbox->loading(); }));
  EXPECT_EQ(inbox->unreadCount(), 3);
  EXPECT_TRUE(inbox->countKnown());
  inbox->start();  // once only

  const auto countRequests = [&] {
    return server.journal("GET", QStringLiteral("/api/v1/notifications/unread-count")).size();
  };
  clock.advance(14s);
  session->refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(countRequests(), 1);
  clock.advance(1s);
  session->refresh();
  ASSERT_TRUE(test::spinUntil([&] { return countRequests() == 2 && !inbox->loading(); }));
}

TEST_F(ActivityInboxTest, ProbesTellVisibilityAndCloseDropsEverything) {
  bool shown = false;
  int owner = 0;
  EXPECT_FALSE(inbox->visible());
  inbox->setProbe(&owner, [&] { return shown; });
  EXPECT_FALSE(inbox->visible());
  shown = true;
  EXPECT_TRUE(inbox->visible());
  inbox->removeProbe(&owner);
  EXPECT_FALSE(inbox->visible());

  // A reply that comes after close changes nothing and tells no one.
  server.script("GET", "/api/v1/notifications", Reply::json(inboxPage({notification(1, false)}, 1)).withDelay(50));
  QSignalSpy changes(inbox, &ActivityInbox::changed);
  QCoro::Task<> loading = inbox->reload();
  changes.clear();
  test::await(inbox->close());
  test::await(std::move(loading));
  EXPECT_TRUE(inbox->items().isEmpty());
  EXPECT_EQ(changes.count(), 0);
}

}  // namespace
}  // namespace kivo
