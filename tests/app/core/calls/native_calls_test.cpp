#include "core/calls/native_calls.h"

#include <gtest/gtest.h>

#include "core/api/json_values.h"
#include "core/notification_target/notification_target.h"

namespace kivo {
namespace {

using namespace native_calls;

QCborMap callPayload() {
  return QCborMap{{QStringLiteral("workspace_id"), QStringLiteral("W")},
                  {QStringLiteral("to_user_id"), QStringLiteral("5")},
                  {QStringLiteral("conversation_id"), 12},
                  {QStringLiteral("call_id"), 7},
                  {QStringLiteral("type"), QStringLiteral("call")}};
}

TEST(NativeCallsTest, TheDesktopIsNoPhoneAndTheNativeIdIsAUuidV5OfTheCallKey) {
  EXPECT_FALSE(mobilePlatform());
  setMobilePlatformForTests(true);
  EXPECT_TRUE(mobilePlatform());
  setMobilePlatformForTests(std::nullopt);
  const std::optional<NotificationTarget> target = NotificationTarget::parse(callPayload());
  ASSERT_TRUE(target);
  const QUuid id = nativeCallId(*target);
  EXPECT_EQ(id.version(), QUuid::Sha1);
  EXPECT_EQ(id, QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")), QStringLiteral("W:5:7")));
  // RFC 4122's namespace UUIDs: v5 of "www.example.com" in the DNS namespace is known.
  EXPECT_EQ(QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")), QStringLiteral("www.example.com")),
            QUuid(QStringLiteral("2ed6657d-e927-568b-95e1-2665a8aea6a2")));
}

TEST(NativeCallsTest, CallerNameTitleAndKindFollowTheirFallbacks) {
  struct Case {
    const char* name;
    QCborMap extra;
    QString caller;
    QString handle;
    int type;
  };
  const QList<Case> cases{
      {"nothing given", {}, QStringLiteral("Incoming call"), QStringLiteral("Kivo"), 0},
      {"title only", {{QStringLiteral("title"), QStringLiteral("Team")}}, QStringLiteral("Team"), QStringLiteral("Team"), 0},
      {"caller wins", {{QStringLiteral("title"), QStringLiteral("Team")}, {QStringLiteral("caller"), QStringLiteral("Ana")}},
       QStringLiteral("Ana"), QStringLiteral("Team"), 0},
      {"group keeps the title",
       {{QStringLiteral("title"), QStringLiteral("Team")}, {QStringLiteral("caller"), QStringLiteral("Ana")},
        {QStringLiteral("group"), QStringLiteral("1")}},
       QStringLiteral("Team"), QStringLiteral("Team"), 0},
      {"video", {{QStringLiteral("kind"), QStringLiteral("video")}, {QStringLiteral("group"), true}},
       QStringLiteral("Incoming call"), QStringLiteral("Kivo"), 1},
  };
  for (const Case& c : cases) {
    QCborMap payload = callPayload();
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) payload.insert(it.key(), it.value());
    const std::optional<QCborMap> params = nativeCallParams(payload);
    ASSERT_TRUE(params) << c.name;
    EXPECT_EQ(JsonValues::text(*params, QStringLiteral("nameCaller")), c.caller) << c.name;
    EXPECT_EQ(JsonValues::text(*params, QStringLiteral("handle")), c.handle) << c.name;
    EXPECT_EQ(JsonValues::number(*params, QStringLiteral("type")), c.type) << c.name;
    EXPECT_EQ(JsonValues::number(*params, QStringLiteral("duration")), 45000) << c.name;
    EXPECT_EQ(JsonValues::text(JsonValues::obj(*params, QStringLiteral("android")), QStringLiteral("backgroundColor")),
              QStringLiteral("#242F3E"));
  }
  EXPECT_FALSE(nativeCallParams(QCborMap{{QStringLiteral("call_id"), 7}}));
}

TEST(NativeCallsTest, PushDataTakesTheNotificationPartsTitleAndBody) {
  const QCborMap message{
      {QStringLiteral("data"), QCborMap{{QStringLiteral("title"), QStringLiteral("old")}, {QStringLiteral("type"), QStringLiteral("chat")}}},
      {QStringLiteral("notification"), QCborMap{{QStringLiteral("body"), QStringLiteral("Hi")}}}};
  const QCborMap data = firebaseData(message);
  EXPECT_EQ(JsonValues::text(data, QStringLiteral("title")), QStringLiteral("old"));
  EXPECT_EQ(JsonValues::text(data, QStringLiteral("body")), QStringLiteral("Hi"));
  EXPECT_EQ(JsonValues::text(data, QStringLiteral("type")), QStringLiteral("chat"));
  EXPECT_TRUE(firebaseData(QCborMap{{QStringLiteral("data"), 3}}).isEmpty());
}

TEST(NativeCallsTest, AMeetingLeaseHoldsOnlyUnexpiredAndWhileItsNativeCallIsListed) {
  const QDateTime now(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
  const QCborMap lease = meetingLease(QStringLiteral("m-1"), QStringLiteral("acc"), 9, now);
  EXPECT_EQ(JsonValues::text(lease, QStringLiteral("expires_at")), QStringLiteral("2026-01-06T09:00:00.000Z"));
  const QCborMap meetingCall{{QStringLiteral("id"), QStringLiteral("m-1")},
                             {QStringLiteral("extra"), QCborMap{{QStringLiteral("type"), QStringLiteral("calendar.meeting")}}}};
  const QCborMap plainCall{{QStringLiteral("id"), QStringLiteral("m-1")}};
  EXPECT_TRUE(meetingLeaseIsActive(lease, {meetingCall}, now));
  EXPECT_FALSE(meetingLeaseIsActive(lease, {plainCall}, now));
  EXPECT_FALSE(meetingLeaseIsActive(lease, {}, now));
  EXPECT_FALSE(meetingLeaseIsActive(lease, {meetingCall}, now.addDays(1)));
  QCborMap unreadable = lease;
  unreadable.insert(QStringLiteral("expires_at"), QStringLiteral("tomorrow"));
  EXPECT_FALSE(meetingLeaseIsActive(unreadable, {meetingCall}, now));
  EXPECT_FALSE(meetingLeaseIsActive(QCborMap{}, {meetingCall}, now));
}

TEST(NativeCallsTest, StoredParametersAndTheTokenFingerprint) {
  EXPECT_EQ(storedCallKey(QStringLiteral("abc")), QStringLiteral("kivo.native-call:abc"));
  EXPECT_FALSE(storedCallParams(std::nullopt));
  EXPECT_FALSE(storedCallParams(QStringLiteral("not json")));
  EXPECT_FALSE(storedCallParams(QStringLiteral("[1]")));
  const std::optional<QCborMap> stored = storedCallParams(QStringLiteral("{\"id\":\"abc\"}"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(JsonValues::text(*stored, QStringLiteral("id")), QStringLiteral("abc"));

  EXPECT_EQ(tokenFingerprint(QStringLiteral("p"), {}, true, false), QStringLiteral("p::true:false"));
  EXPECT_NE(tokenFingerprint(QStringLiteral("p"), QStringLiteral("v"), true, true),
            tokenFingerprint(QStringLiteral("p"), QStringLiteral("v"), true, false));
}

}  // namespace
}  // namespace kivo
