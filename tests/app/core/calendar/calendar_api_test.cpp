// The calendar client against the test workspace server: the requests each
// operation sends (paths, query, bodies, scopes), what it reads back, and
// the checks that refuse a write before anything is sent.
#include "core/calendar/calendar_api.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/business/business_write.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace kivo {
namespace {

using test::await;
using workspace::Reply;
using workspace::Request;

class CalendarApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1));
    api = std::make_unique<CalendarApi>(client.get());
  }
  // Answers `method` on `pattern` with `reply` (the request is journalled).
  void answer(const QByteArray& method, const QString& pattern, const QJsonObject& reply = {}) {
    server.route(method, pattern, [reply](const Request&) { return Reply::json(reply); });
  }
  QString failureKey(QCoro::Task<QCborMap> task) {
    try {
      await(std::move(task));
    } catch (const FormatError& e) {
      return e.message();
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  }
  static QCborMap cbor(const char* json) {
    return QCborValue::fromJsonValue(QJsonDocument::fromJson(QByteArray(json)).object()).toMap();
  }

  workspace::WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<CalendarApi> api;
  BusinessWrite write;
};

TEST_F(CalendarApiTest, ReadsSendTheirQueriesAndReadTheirReplies) {
  EXPECT_EQ(CalendarApi::query(QStringLiteral("/users"), {{QStringLiteral("q"), QStringLiteral("a&b c+d")}}),
            QStringLiteral("/api/v1/meetings/users?q=a%26b%20c%2Bd"));
  EXPECT_EQ(CalendarApi::query(QStringLiteral("/calendars")), QStringLiteral("/api/v1/meetings/calendars"));

  answer("GET", QStringLiteral("/api/v1/meetings"), QJsonObject{{"events", QJsonArray{}}});
  const QDateTime from(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC);
  await(api->list(from, from.addDays(7)));
  const Request listed = server.lastRequest();
  EXPECT_EQ(listed.query(QStringLiteral("from")), QStringLiteral("2025-03-03T00:00:00.000Z"));
  EXPECT_EQ(listed.query(QStringLiteral("to")), QStringLiteral("2025-03-10T00:00:00.000Z"));

  answer("GET", QStringLiteral("/api/v1/meetings/{id}"), QJsonObject{{"event", QJsonObject{{"id", 7}}}});
  EXPECT_EQ(await(api->detail(7)).value(QStringLiteral("id")).toInteger(), 7);
  answer("GET", QStringLiteral("/api/v1/meetings/{id}"), QJsonObject{});
  EXPECT_TRUE(await(api->detail(7)).isEmpty());

  answer("GET", QStringLiteral("/api/v1/meetings/users"),
         QJsonObject{{"users", QJsonArray{QJsonObject{{"label", "Ada"}, {"value", 3}}, 5}}});
  const QList<QCborMap> users = await(api->users(QStringLiteral("ad")));
  ASSERT_EQ(users.size(), 2);
  EXPECT_EQ(users[0].value(QStringLiteral("label")).toString(), QStringLiteral("Ada"));
  EXPECT_TRUE(users[1].isEmpty());

  answer("GET", QStringLiteral("/api/v1/meetings/rooms/availability"), QJsonObject{{"rooms", QJsonArray{}}});
  await(api->rooms(from, from.addSecs(3600), 6, 9));
  EXPECT_EQ(server.lastRequest().rawQuery,
            QByteArray("from=2025-03-03T00%3A00%3A00.000Z&to=2025-03-03T01%3A00%3A00.000Z&ignore_event_id=9&capacity=6"));
  await(api->rooms(from, from.addSecs(3600)));
  EXPECT_FALSE(server.lastRequest().hasQuery(QStringLiteral("capacity")));
  EXPECT_FALSE(server.lastRequest().hasQuery(QStringLiteral("ignore_event_id")));
}

TEST_F(CalendarApiTest, SaveAddsTheScopeToACopyOfTheBodyOnUpdatesOnly) {
  answer("POST", QStringLiteral("/api/v1/meetings"), QJsonObject{{"event", QJsonObject{{"id", 1}}}});
  answer("PUT", QStringLiteral("/api/v1/meetings/{id}"), QJsonObject{{"warning", "Room busy"}});
  const QCborMap body = cbor(R"({"title": "Review"})");

  await(api->save(write, body));
  EXPECT_EQ(server.lastRequest().method, QByteArray("POST"));
  EXPECT_EQ(server.lastRequest().json(), (QJsonObject{{"title", "Review"}}));
  EXPECT_FALSE(server.lastRequest().header("Idempotency-Key").isEmpty());

  const QCborMap occurrence = cbor(R"({"id": 42, "is_recurring": true, "occurrence_start": "2025-03-05T09:00:00Z"})");
  BusinessWrite update;
  const QCborMap reply = await(api->save(update, body, occurrence, QStringLiteral("occurrence")));
  EXPECT_EQ(reply.value(QStringLiteral("warning")).toString(), QStringLiteral("Room busy"));
  EXPECT_EQ(server.lastRequest().method, QByteArray("PUT"));
  EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/v1/meetings/42"));
  EXPECT_EQ(server.lastRequest().json(), (QJsonObject{{"title", "Review"}, {"scope", "occurrence"},
                                                     {"occurrence_start", "2025-03-05T09:00:00Z"}}));
  EXPECT_EQ(body, cbor(R"({"title": "Review"})"));

  // An occurrence write of a plain event is refused before anything is sent.
  const qsizetype before = server.journal().size();
  BusinessWrite refused;
  EXPECT_EQ(failureKey(api->save(refused, body, cbor(R"({"id": 5})"), QStringLiteral("occurrence"))),
            QStringLiteral("calendar.error.occurrence"));
  EXPECT_EQ(server.journal().size(), before);
}

TEST_F(CalendarApiTest, RemoveRespondJoinAndMeetNow) {
  answer("DELETE", QStringLiteral("/api/v1/meetings/{id}"));
  answer("POST", QStringLiteral("/api/v1/meetings/{id}/cancel"));
  answer("POST", QStringLiteral("/api/v1/meetings/{id}/respond"));
  answer("POST", QStringLiteral("/api/v1/meetings/{id}/join"), QJsonObject{});
  answer("POST", QStringLiteral("/api/v1/meetings/meet-now"),
         QJsonObject{{"event", QJsonObject{{"id", 9}}}, {"join", QJsonObject{{"url", "wss://m"}, {"token", "t"}}}});

  const QCborMap occurrence = cbor(R"({"id": 42, "is_recurring": true, "occurrence_start": "2025-03-05T09:00:00+01:00"})");
  await(api->remove(write, occurrence, QStringLiteral("occurrence")));
  Request sent = server.lastRequest();
  EXPECT_EQ(sent.method, QByteArray("DELETE"));
  EXPECT_EQ(sent.path, QStringLiteral("/api/v1/meetings/42"));
  EXPECT_EQ(sent.rawQuery, QByteArray("scope=occurrence&occurrence_start=2025-03-05T09%3A00%3A00%2B01%3A00"));
  EXPECT_EQ(sent.query(QStringLiteral("occurrence_start")), QStringLiteral("2025-03-05T09:00:00+01:00"));
  EXPECT_EQ(sent.json(), QJsonObject{});

  BusinessWrite cancel;
  await(api->remove(cancel, occurrence, QStringLiteral("series"), true));
  sent = server.lastRequest();
  EXPECT_EQ(sent.path, QStringLiteral("/api/v1/meetings/42/cancel"));
  EXPECT_EQ(sent.json(), (QJsonObject{{"scope", "series"}}));

  const qsizetype before = server.journal().size();
  BusinessWrite respond;
  EXPECT_EQ(failureKey(api->respond(respond, 42, QStringLiteral("maybe"))), QStringLiteral("calendar.error.response"));
  EXPECT_EQ(server.journal().size(), before);
  await(api->respond(respond, 42, QStringLiteral("tentative")));
  EXPECT_EQ(server.lastRequest().json(), (QJsonObject{{"response", "tentative"}}));

  BusinessWrite join;
  EXPECT_TRUE(await(api->join(join, 42)).isEmpty());  // no "join" reads as an empty bundle
  BusinessWrite meet;
  const QCborMap meeting = await(api->meetNow(meet, QStringLiteral("Instant meeting")));
  EXPECT_EQ(server.lastRequest().json(), (QJsonObject{{"title", "Instant meeting"}}));
  EXPECT_EQ(meeting.value(QStringLiteral("join")).toMap().value(QStringLiteral("token")).toString(), QStringLiteral("t"));
}

}  // namespace
}  // namespace kivo
