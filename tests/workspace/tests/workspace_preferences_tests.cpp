// The demo users' me records and the desktop preferences route: what a PUT
// stores, and the first answer replayed for a repeated Idempotency-Key.
#include <QJsonArray>

#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::jsonBytes;

const QString kDesktop = QStringLiteral("/api/v1/me/preferences/desktop");

class WorkspacePreferences : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()) << qPrintable(server.errorString()); }

  testing::HttpResult put(qint64 user, const QJsonObject& body, const QByteArray& key = {}) {
    HttpCall c{"PUT", kDesktop, jsonBytes(body), {}, server.issueToken(user)};
    if (!key.isEmpty()) c.headers.append({"Idempotency-Key", key});
    return testing::send(nam, server.baseUrl(), c);
  }
  QJsonObject desktopOf(qint64 user) const {
    return server.meRecord(user).value("preferences").toObject().value("desktop").toObject();
  }

  WorkspaceServer server;
  QNetworkAccessManager nam;
};

TEST_F(WorkspacePreferences, DemoUsersDifferInModulesRightsAndArrangement) {
  const QJsonObject dana = server.meRecord(1);
  EXPECT_FALSE(dana.contains("preferences"));
  EXPECT_TRUE(dana.value("modules").toArray().contains("moments"));
  const QJsonObject mira = server.meRecord(3);
  EXPECT_FALSE(mira.value("modules").toArray().contains("moments"));
  EXPECT_TRUE(mira.value("modules").toArray().contains("my.leave"));
  EXPECT_TRUE(mira.value("gates").toArray().contains("manage-journal-entries"));
  EXPECT_EQ(desktopOf(3).value("start_page").toString(), "finance");
  const QJsonObject lee = server.meRecord(4);
  EXPECT_EQ(lee.value("modules").toArray(), QJsonArray{"chat"});
  EXPECT_EQ(lee.value("gates").toArray(), QJsonArray());
  server.demo().sendModules = false;
  EXPECT_FALSE(server.meRecord(1).contains("modules"));
  EXPECT_TRUE(server.meRecord(4).contains("modules")) << "a user's own modules are always sent";
}

TEST_F(WorkspacePreferences, APutStoresTheArrangementAndARepeatedKeyGetsTheFirstAnswer) {
  const QJsonObject first{{"nav_order", QJsonArray{"mail", "chat"}}, {"nav_hidden", QJsonArray{"files"}},
                          {"start_page", "mail"}};
  const auto stored = put(1, first, "key-1");
  ASSERT_EQ(stored.status, 200) << stored.body.constData();
  EXPECT_EQ(stored.json().value("preferences").toObject().value("desktop").toObject(), first);
  EXPECT_EQ(desktopOf(1), first);

  const QJsonObject second{{"nav_order", QJsonArray{"chat"}}, {"nav_hidden", QJsonArray{}}, {"start_page", QJsonValue()}};
  const auto replayed = put(1, second, "key-1");
  EXPECT_EQ(replayed.status, 200);
  EXPECT_EQ(replayed.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(replayed.body, stored.body);
  EXPECT_EQ(desktopOf(1), first) << "the repeated write is not done again";

  // Keys belong to their user; another key is another write.
  EXPECT_TRUE(put(3, second, "key-1").header("Idempotent-Replayed").isEmpty());
  EXPECT_TRUE(put(1, second, "key-2").header("Idempotent-Replayed").isEmpty());
  EXPECT_EQ(desktopOf(1), second);
}

TEST_F(WorkspacePreferences, ARefusedPutIsNotKeptForItsKey) {
  const auto refused = put(1, {{"nav_order", QJsonArray{"mail", 3}}}, "key-1");
  EXPECT_EQ(refused.status, 422);
  EXPECT_FALSE(refused.json().value("errors").toObject().value("nav_order").toArray().isEmpty());
  EXPECT_EQ(put(1, {{"start_page", 5}}, "key-1").status, 422);
  const auto accepted = put(1, {{"start_page", "chat"}}, "key-1");
  ASSERT_EQ(accepted.status, 200);
  EXPECT_EQ(desktopOf(1), (QJsonObject{{"nav_order", QJsonArray()}, {"nav_hidden", QJsonArray()}, {"start_page", "chat"}}));
}

}  // namespace
}  // namespace kivo::workspace
