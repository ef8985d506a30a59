// The demo chat's routes behind the conversation view: message pages around,
// before and after a message, the date jump, the conversation detail, read
// and mention posts, edits, typing, members, scheduled sends, threads, and
// the generated demo conversations.
#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "workspace/demo_chat.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::HttpResult;
using testing::jsonBytes;
using testing::PusherClient;

QList<qint64> chatViewIds(const HttpResult& page) {
  QList<qint64> out;
  for (const auto& m : page.json().value("messages").toArray()) out << m.toObject().value("id").toInteger();
  return out;
}

QList<qint64> chatViewRange(qint64 first, qint64 last) {
  QList<qint64> out;
  for (qint64 id = first; id <= last; ++id) out << id;
  return out;
}

class WorkspaceChatView : public testing::SignedInWorkspace {
 protected:
  DemoChat& chat() { return *DemoChat::of(server); }
  HttpResult as(qint64 userId, HttpCall c) {
    c.token = server.issueToken(userId);
    return call(c);
  }
};

// Conversation 16 holds messages 101..160.
TEST_F(WorkspaceChatView, PagesAroundBeforeAndAfterAMessage) {
  struct Case {
    QString query;
    QList<qint64> ids;
    bool hasMore;
  };
  const Case cases[] = {
      {"", chatViewRange(111, 160), true},  // the newest 50
      {"?limit=10", chatViewRange(151, 160), true},
      {"?limit=500", chatViewRange(101, 160), false},  // at most 100
      {"?limit=0", {160}, true},                       // at least 1
      {"?before=105", chatViewRange(101, 104), false},
      {"?before=150&limit=10", chatViewRange(140, 149), true},
      {"?before=101", {}, false},
      {"?before=9999&limit=3", chatViewRange(158, 160), true},
      {"?after=150&limit=5", chatViewRange(151, 155), true},
      {"?after=0&limit=3", chatViewRange(101, 103), false},
      {"?after=160", {}, true},
      {"?around=130&limit=10", chatViewRange(125, 134), true},
      {"?around=130&limit=1", {130}, true},
      {"?around=101&limit=10", chatViewRange(101, 110), false},  // the start: the rest after it
      {"?around=159&limit=10", chatViewRange(151, 160), true},   // the end: the rest before it
      {"?around=140", chatViewRange(111, 160), true},   // 50 in all, past the end taken before
      {"?around=120", chatViewRange(101, 150), false},
  };
  for (const Case& c : cases) {
    const HttpResult page = call({"GET", "/api/v1/chat/conversations/16/messages" + c.query});
    ASSERT_EQ(page.status, 200) << qPrintable(c.query) << page.body.constData();
    EXPECT_EQ(chatViewIds(page), c.ids) << qPrintable(c.query);
    EXPECT_EQ(page.json().value("has_more").toBool(), c.hasMore) << qPrintable(c.query);
  }
}

TEST_F(WorkspaceChatView, AnAnchorThatCannotBeShownIsRefusedWithItsCode) {
  chat().deleteMessage(130);
  struct Case {
    QString query;
    int status;
    QString code;
  };
  const Case cases[] = {
      {"?around=130", 404, "message_deleted"},
      {"?around=8", 404, "message_unavailable"},  // conversation 12's
      {"?around=9999", 404, "message_unavailable"},
      {"?around=abc", 422, "invalid_id"},
      {"?before=-1", 422, "invalid_id"},
      {"?limit=ten", 422, "invalid_limit"},
  };
  for (const Case& c : cases) {
    const HttpResult r = call({"GET", "/api/v1/chat/conversations/16/messages" + c.query});
    EXPECT_EQ(r.status, c.status) << qPrintable(c.query);
    EXPECT_EQ(r.json().value("code").toString(), c.code) << qPrintable(c.query);
  }
  // The deleted message stays in the pages, without its text.
  const HttpResult page = call({"GET", "/api/v1/chat/conversations/16/messages?after=129&limit=1"});
  const QJsonObject deleted = page.json().value("messages").toArray().at(0).toObject();
  EXPECT_TRUE(deleted.value("deleted").toBool());
  EXPECT_TRUE(deleted.value("body").toString().isEmpty());
}

TEST_F(WorkspaceChatView, AnOutboxSendComesBackWithItsReferenceMentionsAndQuote) {
  PusherClient tariq;
  tariq.open(PusherClient::address(server));
  const auto established = tariq.waitFor("pusher:connection_established");
  ASSERT_TRUE(established);
  const QString socketId = PusherClient::data(*established).value("socket_id").toString();
  const HttpResult auth = as(2, {"POST", "/api/v1/broadcasting/auth",
                                 jsonBytes({{"socket_id", socketId}, {"channel_name", "private-chat.user.2"}})});
  QJsonObject subscribe = auth.json();
  subscribe.insert("channel", "private-chat.user.2");
  tariq.sendFrame("pusher:subscribe", subscribe);
  ASSERT_TRUE(tariq.waitFor("pusher_internal:subscription_succeeded"));

  // The record as the outbox posts it.
  const QString ref = "0f9c3a52-8e0b-4d8e-9a57-3c1de2f1a001";
  const HttpResult posted =
      call({"POST", "/api/v1/chat/conversations/16/messages",
            jsonBytes({{"client_ref", ref}, {"body", "@Tariq Twofactor see above"}, {"attachments", QJsonArray{}},
                       {"picked", QJsonArray{2, 99}}, {"quoted_id", 150}, {"urgent", true}}),
            {{"Idempotency-Key", ref.toUtf8()}}});
  ASSERT_EQ(posted.status, 201) << posted.body.constData();
  const qint64 id = posted.json().value("message").toObject().value("id").toInteger();

  const HttpResult page = call({"GET", "/api/v1/chat/conversations/16/messages?limit=1"});
  const QJsonObject listed = page.json().value("messages").toArray().at(0).toObject();
  EXPECT_EQ(listed.value("id").toInteger(), id);
  EXPECT_EQ(listed.value("client_ref").toString(), ref);
  EXPECT_TRUE(listed.value("is_urgent").toBool());
  EXPECT_EQ(listed.value("mention_people").toArray(),
            QJsonArray({QJsonObject{{"id", 2}, {"name", "Tariq Twofactor"}}}))
      << "an unknown picked id is left out";
  EXPECT_EQ(listed.value("quoted").toObject().value("id").toInteger(), 150);
  EXPECT_EQ(listed.value("quoted").toObject().value("body").toString(), "Message 150");

  const auto event = tariq.waitFor("message.sent");
  ASSERT_TRUE(event) << "the other member's socket hears of it";
  EXPECT_EQ(PusherClient::data(*event).value("id").toInteger(), id);
  EXPECT_EQ(PusherClient::data(*event).value("conversation_id").toInteger(), 16);
}

TEST_F(WorkspaceChatView, ReadPostsMoveTheReadPositionAndClearTheUnreadMarker) {
  chat().setUnread(16, 1, 5);
  HttpResult detail = call({"GET", "/api/v1/chat/conversations/16"});
  QJsonObject conversation = detail.json().value("conversation").toObject();
  EXPECT_EQ(conversation.value("unread").toInt(), 5);
  EXPECT_EQ(conversation.value("first_unread_id").toInteger(), 156);
  const auto danaRow = [&](const HttpResult& status) {
    for (const auto& m : status.json().value("members").toArray())
      if (m.toObject().value("user_id").toInteger() == 1) return m.toObject();
    return QJsonObject();
  };
  EXPECT_EQ(danaRow(call({"GET", "/api/v1/chat/conversations/16/read-status"})).value("last_read_message_id").toInteger(),
            155);

  ASSERT_EQ(call({"POST", "/api/v1/chat/conversations/16/read"}).status, 200);
  detail = call({"GET", "/api/v1/chat/conversations/16"});
  conversation = detail.json().value("conversation").toObject();
  EXPECT_EQ(conversation.value("unread").toInt(), 0);
  EXPECT_TRUE(conversation.value("first_unread_id").isNull());
  EXPECT_EQ(danaRow(call({"GET", "/api/v1/chat/conversations/16/read-status"})).value("last_read_message_id").toInteger(),
            160);

  // A newer message is not read until the next post.
  const qint64 fresh = chat().addMessage(16, 2, "One more");
  EXPECT_EQ(chat().lastRead(16, 1), 160);
  call({"POST", "/api/v1/chat/conversations/16/read"});
  EXPECT_EQ(chat().readsPosted(), (QList<DemoChat::ReadPost>{{16, 1, 160}, {16, 1, fresh}}));
  EXPECT_EQ(chat().lastRead(16, 1), fresh);
  EXPECT_NE(call({"POST", "/api/v1/chat/conversations/14/read"}).status, 200);
  EXPECT_EQ(chat().readsPosted().size(), 2) << "a refused read records nothing";
}

TEST_F(WorkspaceChatView, EditsAreRefusedAsTheServerWouldAndReportedAsChanges) {
  const qint64 own = chat().addMessage(16, 1, "Draft wording");
  const qint64 theirs = chat().addMessage(16, 2, "Not yours");
  const qint64 gone = chat().addMessage(16, 1, "Soon gone");
  chat().deleteMessage(gone);
  const auto patch = [&](qint64 id, const QString& body, const QJsonArray& picked = {}) {
    return call({"PATCH", QStringLiteral("/api/v1/chat/messages/%1").arg(id),
                 jsonBytes({{"body", body}, {"picked", picked}})});
  };

  // 10,000 user-perceived characters pass however many code units they take;
  // one more is refused.
  QString emoji;
  for (int i = 0; i < 10000; ++i) emoji += QStringLiteral("\U0001F44D\U0001F3FD");
  EXPECT_EQ(patch(own, emoji).status, 200);
  const HttpResult tooLong = patch(own, QString(10001, QLatin1Char('a')));
  EXPECT_EQ(tooLong.status, 422);
  EXPECT_EQ(tooLong.json().value("code").toString(), "too_long");
  EXPECT_TRUE(tooLong.json().value("errors").toObject().contains("body"));
  EXPECT_EQ(patch(own, "  " + QString(10000, QLatin1Char('b')) + "  ").status, 200) << "counted after trimming";

  EXPECT_EQ(patch(theirs, "Mine now").status, 403);
  EXPECT_EQ(patch(own, "   ").status, 422);
  EXPECT_EQ(patch(gone, "Back").json().value("code").toString(), "message_deleted");
  EXPECT_EQ(patch(9999, "Nothing").status, 404);
  EXPECT_EQ(chat().message(theirs).value("body").toString(), "Not yours");

  const QString since = chat().serverTime();
  const HttpResult saved = patch(own, " Final wording for @Tariq Twofactor ", {2});
  ASSERT_EQ(saved.status, 200);
  const QJsonObject edited = saved.json().value("message").toObject();
  EXPECT_EQ(edited.value("body").toString(), "Final wording for @Tariq Twofactor");
  EXPECT_FALSE(edited.value("edited_at").toString().isEmpty());
  EXPECT_EQ(edited.value("mention_people").toArray().size(), 1);
  const HttpResult changes = call({"GET", QStringLiteral("/api/v1/chat/conversations/16/changes?after=%1&since=%2")
                                              .arg(gone)
                                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(since)))});
  ASSERT_EQ(changes.json().value("updated").toArray().size(), 1);
  EXPECT_EQ(changes.json().value("updated").toArray().at(0).toObject().value("id").toInteger(), own);
}

// ---- The generated conversations --------------------------------------------

class WorkspaceChatDemo : public WorkspaceChatView {
 protected:
  void SetUp() override {
    WorkspaceChatView::SetUp();
    set = chat().addConversationDemo(now);
  }
  HttpResult conversation(qint64 id, qint64 userId = 1) {
    return as(userId, {"GET", QStringLiteral("/api/v1/chat/conversations/%1").arg(id)});
  }

  kivo::test::LocalZone zone{"Europe/Berlin"};
  // A Tuesday morning: the weekend of 7 and 8 March lies in the ten days.
  QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(10, 15), QTimeZone("Europe/Berlin"));
  DemoConversationSet set;
};

TEST_F(WorkspaceChatDemo, IsTheSameForTheSameMomentAndKeepsIdsInTimeOrder) {
  WorkspaceServer other;
  DemoChat::of(other)->addConversationDemo(now);
  EXPECT_EQ(DemoChat::of(other)->allMessages(), chat().allMessages());

  QList<QJsonObject> all;
  for (qint64 c : {set.direct, set.group, set.channel}) {
    const QList<QJsonObject> messages = chat().messages(c);
    EXPECT_GE(messages.size(), 60) << c;
    all += messages;
  }
  all += chat().replies(set.threadParent);
  std::sort(all.begin(), all.end(),
            [](const QJsonObject& a, const QJsonObject& b) { return a.value("id").toInteger() < b.value("id").toInteger(); });
  for (qsizetype i = 1; i < all.size(); ++i) {
    const QDateTime before = QDateTime::fromString(all[i - 1].value("created_at").toString(), Qt::ISODateWithMs);
    const QDateTime at = QDateTime::fromString(all[i].value("created_at").toString(), Qt::ISODateWithMs);
    ASSERT_LE(before, at) << "a higher id is a later message: " << all[i].value("id").toInteger();
    ASSERT_LT(at, now);
  }

  const QDate today = now.date();
  EXPECT_EQ(set.days.last(), today);
  EXPECT_TRUE(set.days.contains(today.addDays(-1)));
  EXPECT_TRUE(set.days.contains(QDate(2026, 3, 7))) << "a quiet weekend, not an empty one";

  // Something of every kind the view draws.
  EXPECT_EQ(chat().message(set.poll).value("type").toString(), "poll");
  EXPECT_EQ(chat().message(set.call).value("call").toObject().value("duration_seconds").toInt(), 754);
  EXPECT_EQ(chat().message(set.system).value("type").toString(), "system");
  EXPECT_FALSE(chat().message(set.sticker).value("sticker").toObject().isEmpty());
  EXPECT_TRUE(chat().message(set.table).value("body").toString().contains("|---|"));
  EXPECT_TRUE(chat().message(set.code).value("body").toString().contains("```cpp"));
  EXPECT_FALSE(chat().message(set.edited).value("edited_at").isNull());
  EXPECT_TRUE(chat().message(set.deleted).value("deleted").toBool());
  EXPECT_EQ(set.threadReplies.size(), 5);
  EXPECT_EQ(chat().message(set.threadParent).value("reply_count").toInt(), 5);

  // Posts come after the demo in time too.
  const HttpResult posted = call({"POST", QStringLiteral("/api/v1/chat/conversations/%1/messages").arg(set.direct),
                                  jsonBytes({{"body", "Later"}})});
  const QDateTime postedAt =
      QDateTime::fromString(posted.json().value("message").toObject().value("created_at").toString(), Qt::ISODateWithMs);
  EXPECT_GE(postedAt, now);
}

TEST_F(WorkspaceChatDemo, TheDetailTellsEachMemberTheirRoleRightsAndFirstUnread) {
  const QJsonObject group = conversation(set.group).json().value("conversation").toObject();
  EXPECT_EQ(group.value("type").toString(), "group");
  EXPECT_EQ(group.value("my_role").toString(), "owner");
  EXPECT_TRUE(group.value("can_post").toBool());
  EXPECT_TRUE(group.value("can_manage").toBool());
  EXPECT_TRUE(group.value("can_manage_members").toBool());
  EXPECT_EQ(group.value("unread").toInt(), 6);
  EXPECT_EQ(group.value("first_unread_id").toInteger(), set.groupFirstUnread);
  EXPECT_EQ(group.value("members").toArray().size(), 4);
  const HttpResult around = call({"GET", QStringLiteral("/api/v1/chat/conversations/%1/messages?around=%2")
                                             .arg(set.group)
                                             .arg(set.groupFirstUnread)});
  EXPECT_TRUE(chatViewIds(around).contains(set.groupFirstUnread));
  EXPECT_TRUE(around.json().value("has_more").toBool());

  const QJsonObject lee = conversation(set.group, 4).json().value("conversation").toObject();
  EXPECT_EQ(lee.value("my_role").toString(), "member");
  EXPECT_TRUE(lee.value("can_post").toBool());
  EXPECT_FALSE(lee.value("can_manage_members").toBool());

  const QJsonObject direct = conversation(set.direct).json().value("conversation").toObject();
  EXPECT_EQ(direct.value("peer_id").toInteger(), 2);
  EXPECT_FALSE(direct.value("can_manage_members").toBool());
  EXPECT_EQ(direct.value("unread").toInt(), 1);
  EXPECT_EQ(direct.value("first_unread_id").toInteger(), chat().messages(set.direct).last().value("id").toInteger());

  const QJsonObject channel = conversation(set.channel).json().value("conversation").toObject();
  EXPECT_EQ(channel.value("default_reaction").toString(), QStringLiteral("\U0001F680"));
  EXPECT_EQ(channel.value("visibility").toString(), "open");
  EXPECT_TRUE(channel.value("first_unread_id").isNull());
  EXPECT_EQ(conversation(set.channel, 4).status, 403) << "Lee is not in the channel";
}

TEST_F(WorkspaceChatDemo, TheDateJumpFindsTheFirstMessageOnOrAfterTheDay) {
  const auto firstOn = [&](const QString& date) {
    return call({"GET", QStringLiteral("/api/v1/chat/conversations/%1/messages/first-on?date=%2").arg(set.channel).arg(date)});
  };
  const auto firstOfDay = [&](const QDate& day) -> qint64 {
    for (const QJsonObject& m : chat().messages(set.channel))
      if (QDateTime::fromString(m.value("created_at").toString(), Qt::ISODateWithMs).toLocalTime().date() >= day)
        return m.value("id").toInteger();
    return 0;
  };
  // The channel is silent over the weekend: Saturday leads to Monday.
  EXPECT_EQ(firstOn("2026-03-07").json().value("message_id").toInteger(), firstOfDay(QDate(2026, 3, 9)));
  EXPECT_EQ(firstOfDay(QDate(2026, 3, 7)), firstOfDay(QDate(2026, 3, 9)));
  EXPECT_EQ(firstOn("2026-03-10").json().value("message_id").toInteger(), firstOfDay(QDate(2026, 3, 10)));
  EXPECT_EQ(firstOn("1970-01-01").json().value("message_id").toInteger(),
            chat().messages(set.channel).first().value("id").toInteger());
  EXPECT_TRUE(firstOn("2026-03-11").json().value("message_id").isNull()) << "nothing after it";
  for (const QString bad : {"", "2026-13-01", "10.03.2026"}) {
    EXPECT_EQ(firstOn(bad).status, 422) << qPrintable(bad);
  }
}

TEST_F(WorkspaceChatDemo, MentionsStayUnseenUntilAcknowledged) {
  const QString path = QStringLiteral("/api/v1/chat/conversations/%1/mentions").arg(set.channel);
  const auto unseen = [&] {
    QList<qint64> out;
    for (const auto& v : call({"GET", path}).json().value("message_ids").toArray()) out << v.toInteger();
    return out;
  };
  ASSERT_EQ(set.mentions.size(), 2);
  EXPECT_EQ(unseen(), set.mentions);
  EXPECT_EQ(call({"POST", path + "/seen", jsonBytes({{"message_ids", QJsonArray{set.mentions.first()}}})}).status, 200);
  EXPECT_EQ(unseen(), QList<qint64>{set.mentions.last()});
  EXPECT_EQ(chat().mentionsSeen(1).last(), set.mentions.first());
  for (const QJsonValue bad : {QJsonValue(QJsonArray{"x"}), QJsonValue(QJsonArray{1.5}), QJsonValue(7)})
    EXPECT_EQ(call({"POST", path + "/seen", jsonBytes({{"message_ids", bad}})}).status, 422);
  EXPECT_EQ(unseen(), QList<qint64>{set.mentions.last()});
  // A message mentioning Dana by someone else is a new unseen mention.
  const qint64 fresh = chat().addMessage(set.channel, 3, "@Dana Demo ping",
                                         {{"mention_people", QJsonArray{QJsonObject{{"id", 1}, {"name", "Dana Demo"}}}}});
  EXPECT_EQ(unseen(), (QList<qint64>{set.mentions.last(), fresh}));
}

TEST_F(WorkspaceChatDemo, TypingAndPresenceShowInTheLiveState) {
  const QString live = QStringLiteral("/api/v1/chat/conversations/%1/live").arg(set.direct);
  EXPECT_TRUE(call({"GET", live}).json().value("typing_users").toArray().isEmpty());
  EXPECT_EQ(as(2, {"POST", QStringLiteral("/api/v1/chat/conversations/%1/typing").arg(set.direct)}).status, 200);
  QJsonObject state = call({"GET", live}).json();
  ASSERT_EQ(state.value("typing_users").toArray().size(), 1);
  EXPECT_EQ(state.value("typing_users").toArray().at(0).toObject().value("first").toString(), "Tariq");
  EXPECT_EQ(state.value("typing_names").toArray(), QJsonArray{"Tariq Twofactor"});
  EXPECT_EQ(state.value("presence").toObject().value("2").toObject().value("status").toString(), "away");
  EXPECT_TRUE(as(2, {"GET", live}).json().value("typing_users").toArray().isEmpty()) << "not to the typist";
  // A notice lasts six seconds of the server's clock.
  const auto clock = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc().addDays(-1));
  chat().setNow([clock] { return *clock; });
  EXPECT_EQ(as(2, {"POST", QStringLiteral("/api/v1/chat/conversations/%1/typing").arg(set.direct)}).status, 200);
  *clock = clock->addMSecs(5999);
  EXPECT_EQ(call({"GET", live}).json().value("typing_users").toArray().size(), 1);
  *clock = clock->addMSecs(2);
  EXPECT_TRUE(call({"GET", live}).json().value("typing_users").toArray().isEmpty()) << "run out";
  EXPECT_EQ(as(2, {"POST", QStringLiteral("/api/v1/chat/conversations/%1/typing").arg(set.direct)}).status, 200);

  // Sending ends the typing.
  as(2, {"POST", QStringLiteral("/api/v1/chat/conversations/%1/messages").arg(set.direct), jsonBytes({{"body", "Done"}})});
  EXPECT_TRUE(call({"GET", live}).json().value("typing_users").toArray().isEmpty());
}

TEST_F(WorkspaceChatDemo, ManagersFindAndAddPeople) {
  const QString base = QStringLiteral("/api/v1/chat/conversations/%1").arg(set.group);
  const auto names = [](const HttpResult& r) {
    QStringList out;
    for (const auto& u : r.json().value("users").toArray()) out << u.toObject().value("name").toString();
    return out;
  };
  EXPECT_EQ(names(call({"GET", base + "/member-candidates?q=SaM"})), QStringList{"Sam Second"});
  EXPECT_EQ(as(4, {"GET", base + "/member-candidates?q=sam"}).status, 403) << "Lee may not manage members";
  EXPECT_EQ(as(4, {"POST", base + "/members", jsonBytes({{"user_id", 5}, {"history_scope", "all"}})}).status, 403);

  const HttpResult added = call({"POST", base + "/members", jsonBytes({{"user_id", 5}, {"history_scope", "all"}})});
  ASSERT_EQ(added.status, 201) << added.body.constData();
  EXPECT_EQ(added.json().value("member").toObject().value("name").toString(), "Sam Second");
  EXPECT_TRUE(names(call({"GET", base + "/member-candidates?q=sam"})).isEmpty());
  EXPECT_EQ(call({"GET", base + "/members"}).json().value("members").toArray().size(), 5);
  EXPECT_EQ(call({"POST", base + "/members", jsonBytes({{"user_id", 5}})}).status, 422) << "already a member";
  EXPECT_EQ(call({"POST", base + "/members", jsonBytes({{"user_id", 999}})}).status, 422);
  EXPECT_EQ(as(5, {"GET", base}).status, 200) << "Sam reads the group now";
}

TEST_F(WorkspaceChatDemo, ScheduledSendsNeedAFutureTimeAndCanBeSwitchedOff) {
  chat().setNow([this] { return now; });
  const QString path = QStringLiteral("/api/v1/chat/conversations/%1/scheduled").arg(set.group);
  const auto schedule = [&](const QDateTime& at, const QString& body = "Weekly reminder") {
    return call({"POST", path, jsonBytes({{"body", body}, {"attachments", QJsonArray{}},
                                          {"scheduled_at", at.toUTC().toString(Qt::ISODateWithMs)}})});
  };
  const HttpResult made = schedule(now.addSecs(1800));
  ASSERT_EQ(made.status, 201) << made.body.constData();
  EXPECT_EQ(made.json().value("scheduled").toObject().value("preview").toString(), "Weekly reminder");
  EXPECT_EQ(schedule(now.addSecs(-60)).status, 422);
  EXPECT_EQ(schedule(now.addSecs(60), "  ").status, 422);
  EXPECT_EQ(call({"GET", path}).json().value("scheduled").toArray().size(), 1);

  const qint64 id = made.json().value("scheduled").toObject().value("id").toInteger();
  EXPECT_EQ(as(2, {"DELETE", QStringLiteral("/api/v1/chat/scheduled/%1").arg(id)}).status, 403);
  EXPECT_EQ(call({"DELETE", QStringLiteral("/api/v1/chat/scheduled/%1").arg(id)}).status, 200);
  EXPECT_TRUE(chat().scheduled(set.group).isEmpty());

  chat().setScheduledAvailable(false);
  EXPECT_EQ(schedule(now.addSecs(1800)).status, 404);
}

TEST_F(WorkspaceChatDemo, AThreadListsRepliesAndReadersAndAReplyAnswersAsItself) {
  const HttpResult thread = call({"GET", QStringLiteral("/api/v1/chat/messages/%1/thread").arg(set.threadParent)});
  ASSERT_EQ(thread.status, 200);
  EXPECT_EQ(thread.json().value("parent").toObject().value("thread_summary").toObject().value("reply_count").toInt(), 5);
  EXPECT_EQ(thread.json().value("replies").toArray().size(), 5);
  const QJsonArray readers = thread.json().value("readers").toArray();
  ASSERT_EQ(readers.size(), 4);
  EXPECT_EQ(readers.at(0).toObject().value("last_read_reply_id").toInteger(), set.threadReplies.last());

  const HttpResult reply = call({"GET", QStringLiteral("/api/v1/chat/messages/%1/thread").arg(set.threadReplies.first())});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json().value("parent").toObject().value("parent_message_id").toInteger(), set.threadParent);
  EXPECT_TRUE(reply.json().value("replies").toArray().isEmpty());
  EXPECT_EQ(as(5, {"GET", QStringLiteral("/api/v1/chat/messages/%1/thread").arg(set.threadParent)}).status, 403);

  // The broadcast reply is on the group's timeline, the others are not.
  const QList<qint64> timeline = [&] {
    QList<qint64> ids;
    for (const QJsonObject& m : chat().messages(set.group)) ids << m.value("id").toInteger();
    return ids;
  }();
  EXPECT_FALSE(timeline.contains(set.threadReplies.first()));
  const HttpResult page = call({"GET", QStringLiteral("/api/v1/chat/conversations/%1/messages?after=%2&limit=100")
                                           .arg(set.group)
                                           .arg(set.threadParent)});
  EXPECT_TRUE(chatViewIds(page).contains(set.threadReplies[2]));
  EXPECT_FALSE(chatViewIds(page).contains(set.threadReplies[1]));

  // A new reply keeps the parent's summary current.
  const HttpResult posted = call({"POST", QStringLiteral("/api/v1/chat/messages/%1/replies").arg(set.threadParent),
                                  jsonBytes({{"body", "One more thought"}, {"client_ref", "r-6"}})});
  ASSERT_EQ(posted.status, 201);
  const QJsonObject summary = chat().message(set.threadParent).value("thread_summary").toObject();
  EXPECT_EQ(summary.value("reply_count").toInt(), 6);
  EXPECT_EQ(summary.value("last_reply_at"), posted.json().value("message").toObject().value("created_at"));
  EXPECT_EQ(summary.value("participants").toArray().size(), 4) << "everyone has replied already";
}

TEST_F(WorkspaceChatDemo, PicturesAreServedFromThisServerAndARouteCanFailOnce) {
  const HttpResult page = call({"GET", QStringLiteral("/api/v1/chat/conversations/%1/messages?around=%2&limit=1")
                                           .arg(set.group)
                                           .arg(set.image)});
  const QJsonObject attachment =
      page.json().value("messages").toArray().at(0).toObject().value("attachments").toArray().at(0).toObject();
  const QString url = attachment.value("url").toString();
  EXPECT_TRUE(url.startsWith(server.baseUrl().toString() + "/storage/")) << qPrintable(url);
  EXPECT_EQ(testing::send(nam, QUrl(), {"GET", url}).status, 200);

  chat().failNext("GET", QStringLiteral("/api/v1/chat/conversations/%1/live").arg(set.group), 503, "maintenance");
  const HttpResult failed = call({"GET", QStringLiteral("/api/v1/chat/conversations/%1/live").arg(set.group)});
  EXPECT_EQ(failed.status, 503);
  EXPECT_EQ(failed.json().value("code").toString(), "maintenance");
  EXPECT_EQ(call({"GET", QStringLiteral("/api/v1/chat/conversations/%1/live").arg(set.group)}).status, 200);
}

}  // namespace
}  // namespace kivo::workspace
