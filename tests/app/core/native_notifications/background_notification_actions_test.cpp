// Notification actions carried out without a hub, against the test
// workspace server: the account found from the registry in the preferences
// and its token in the secure store, replies stored before they are sent
// (and imported into the session's outbox after a failed send), the read
// mark, the decline, and the pending tap and answer left for the hub.
#include "core/native_notifications/background_notification_actions.h"

#include "app/core/auth/auth_test_support.h"

#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/outbox/outbox.h"
#include "core/session/session.h"
#include "core/storage/preferences_store.h"
#include "support/test_support.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>

#include <QJsonDocument>
#include <QTemporaryDir>

namespace kivo::background_actions_test {

using kivo::test::await;

QCborMap cbor(const QByteArray& text) { return json::decode(text)->toMap(); }

class BackgroundActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.demo().advertiseRealtime = false;
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(folder.isValid());
    tokens->entries[Credentials::key(QStringLiteral("acc-1"))] = server.issueToken(1);
    writeRegistry({account(QStringLiteral("acc-1"))});
    BackgroundNotificationActions::Options options;
    options.preferencesPath = path();
    options.credentials = Credentials(tokens, &clock);
    options.clock = &clock;
    actions = std::make_unique<BackgroundNotificationActions>(options);
  }

  QString path() const { return folder.filePath(QStringLiteral("preferences.json")); }
  QString base() const { return server.baseUrl().toString(); }
  QString account(const QString& id) const {
    return QStringLiteral(R"({"id": "%1", "base": "%2", "me": %3})")
        .arg(id, base(), QString::fromUtf8(QJsonDocument(server.meRecord(1)).toJson(QJsonDocument::Compact)));
  }
  void writeRegistry(const QStringList& accounts) {
    PreferencesStore store(path());
    await(store.write(QStringLiteral("kivo.accounts.v1"),
                      QStringLiteral(R"({"accounts": [%1], "active": "acc-1"})").arg(accounts.join(QLatin1Char(',')))));
  }
  std::optional<QString> stored(const QString& key) {
    PreferencesStore store(path());
    await(store.keys(QString()));  // reloads the file
    return await(store.read(key));
  }
  QStringList replyKeys() {
    PreferencesStore store(path());
    return await(store.keys(Session::accountScope(base(), 1) + QStringLiteral("notification-reply:")));
  }
  QList<workspace::Request> posts(const QString& path) { return server.journal("POST", path); }

  FakeClock clock;
  workspace::WorkspaceServer server;
  QTemporaryDir folder;
  std::shared_ptr<auth_test::MemorySecureStore> tokens = std::make_shared<auth_test::MemorySecureStore>();
  std::unique_ptr<BackgroundNotificationActions> actions;
  const QByteArray chatPayload = R"({"workspace_id": "ws-demo", "to_user_id": 1, "conversation_id": 12, "message_id": 7})";
};

TEST_F(BackgroundActionsTest, FindsTheAccountOnlyWithOneRecordAndAToken) {
  std::optional<BackgroundAccount> found = await(actions->backgroundAccount(cbor(chatPayload)));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->client->workspace(), base());
  EXPECT_EQ(found->client->token(), tokens->entries.begin()->second);
  EXPECT_EQ(JsonValues::text(found->record, QStringLiteral("id")), QStringLiteral("acc-1"));
  found->client->close();

  EXPECT_FALSE(await(actions->backgroundAccount(cbor(R"({"workspace_id": "ws-demo", "to_user_id": 2, "conversation_id": 12})"))));
  EXPECT_FALSE(await(actions->backgroundAccount(cbor(R"({"to_user_id": 1, "conversation_id": 12})"))));
  writeRegistry({account(QStringLiteral("acc-1")), account(QStringLiteral("acc-2"))});
  EXPECT_FALSE(await(actions->backgroundAccount(cbor(chatPayload))));
  writeRegistry({account(QStringLiteral("acc-1"))});
  tokens->entries.clear();
  EXPECT_FALSE(await(actions->backgroundAccount(cbor(chatPayload))));
}

TEST_F(BackgroundActionsTest, RepliesAreSentWithTheirReferenceAndLeaveNoRecord) {
  await(actions->handleBackgroundNotificationAction(cbor(chatPayload), QStringLiteral("reply"), QStringLiteral("  Thanks  ")));
  const QList<workspace::Request> sent = posts(QStringLiteral("/api/v1/chat/conversations/12/messages"));
  ASSERT_EQ(sent.size(), 1);
  const QJsonObject body = sent[0].json();
  EXPECT_EQ(body.value(QStringLiteral("body")).toString(), QStringLiteral("Thanks"));
  EXPECT_EQ(sent[0].header("Idempotency-Key"), body.value(QStringLiteral("client_ref")).toString().toUtf8());
  EXPECT_TRUE(body.value(QStringLiteral("picked")).isArray());
  EXPECT_TRUE(replyKeys().isEmpty());

  // A thread reply goes to its parent; a reply of spaces sends and stores nothing.
  await(actions->handleBackgroundNotificationAction(
      cbor(R"({"workspace_id": "ws-demo", "to_user_id": 1, "conversation_id": 12, "message_id": 9, "parent_message_id": 7})"),
      QStringLiteral("reply"), QStringLiteral("In thread")));
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/messages/7/replies")).size(), 1);
  await(actions->handleBackgroundNotificationAction(cbor(chatPayload), QStringLiteral("reply"), QStringLiteral("   ")));
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/conversations/12/messages")).size(), 1);
  EXPECT_TRUE(replyKeys().isEmpty());
}

TEST_F(BackgroundActionsTest, AFailedReplySurvivesAndTheSessionMovesItIntoTheOutbox) {
  server.script("POST", QStringLiteral("/api/v1/chat/conversations/12/messages"),
                workspace::Reply::error(500, QStringLiteral("Down")));
  await(actions->handleBackgroundNotificationAction(cbor(chatPayload), QStringLiteral("reply"), QStringLiteral("Later")));
  const QStringList keys = replyKeys();
  ASSERT_EQ(keys.size(), 1);
  const QCborMap record = cbor(stored(keys[0])->toUtf8());
  const QString ref = JsonValues::text(record, QStringLiteral("ref"));
  EXPECT_EQ(keys[0].section(QLatin1Char(':'), -1), ref);
  EXPECT_EQ(JsonValues::number(record, QStringLiteral("conversation_id")), 12);
  EXPECT_EQ(JsonValues::text(record, QStringLiteral("body")), QStringLiteral("Later"));
  EXPECT_FALSE(record.contains(QStringLiteral("parent_id")));
  EXPECT_EQ(JsonValues::text(record, QStringLiteral("created_at")), clock.now().toUTC().toString(Qt::ISODateWithMs));

  // The account's session imports the record into its outbox, which sends it
  // with the same reference.
  auto store = std::make_shared<PreferencesStore>(path());
  auto client = std::make_unique<ApiClient>(base(), server.issueToken(1), nullptr, &clock);
  const QCborMap me = cbor(QJsonDocument(server.meRecord(1)).toJson(QJsonDocument::Compact));
  Session session(std::move(client), me, store, std::nullopt, {}, &clock);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return replyKeys().isEmpty(); }));
  const QList<QCborMap> queued = await(session.outbox()->list());
  ASSERT_EQ(queued.size(), 1);
  EXPECT_EQ(JsonValues::text(queued[0], QStringLiteral("ref")), ref);
  await(session.outbox()->flush());
  EXPECT_EQ(workspace::DemoChat::of(server)->withClientRef(ref).size(), 1);
  await(session.close());
}

TEST_F(BackgroundActionsTest, ResponsesAreCarriedOutOrLeftForTheHub) {
  const auto respond = [&](const char* action, const QByteArray& payload, const QString& input = {}) {
    await(actions->notificationActionBackground(NotificationResponse{QString::fromLatin1(action), input, QString::fromUtf8(payload)}));
  };
  const QByteArray call = R"({"workspace_id": "ws-demo", "to_user_id": 1, "conversation_id": 12, "call_id": 7})";

  respond("read", chatPayload);
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/conversations/12/read")).size(), 1);
  respond("decline", call);
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/calls/7/decline")).size(), 1);
  respond("answer", call);
  EXPECT_EQ(stored(QStringLiteral("kivo.pending-call")), QString::fromUtf8(json::encode(cbor(call))));
  respond("default", chatPayload);
  EXPECT_EQ(stored(QStringLiteral("kivo.pending-notification")), QString::fromUtf8(json::encode(cbor(chatPayload))));

  // Without the account in the registry a decline does nothing; an
  // undecodable or target-less payload is skipped.
  writeRegistry({});
  server.clearJournal();
  respond("decline", call);
  respond("default", "not json");
  respond("default", R"({"type": "chat"})");
  EXPECT_TRUE(server.journal().isEmpty());
  EXPECT_EQ(stored(QStringLiteral("kivo.pending-notification")), QString::fromUtf8(json::encode(cbor(chatPayload))));
}

}  // namespace kivo::background_actions_test
