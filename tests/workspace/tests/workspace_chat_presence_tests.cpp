// The demo chat's presence route and the peers of direct conversations.
#include <QJsonArray>

#include "workspace/demo_chat.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

class WorkspaceChatPresence : public testing::SignedInWorkspace {};

TEST_F(WorkspaceChatPresence, ListedUsersWithAStatusAnswerAndAtMost200MayBeAsked) {
  DemoChat::of(server)->setPresence(7, QStringLiteral("in a meeting"));
  // The brackets may travel encoded or not.
  const auto some = call({"GET", "/api/v1/chat/presence?user_ids%5B%5D=2&user_ids[]=4&user_ids[]=7&user_ids[]=999"});
  ASSERT_EQ(some.status, 200) << some.body.constData();
  const QJsonObject presence = some.json().value("presence").toObject();
  EXPECT_EQ(presence.keys(), QStringList({"2", "7"}));
  EXPECT_EQ(presence.value("2").toObject().value("status").toString(), "away");
  EXPECT_EQ(presence.value("7").toObject().value("status").toString(), "in a meeting");

  QString many = QStringLiteral("/api/v1/chat/presence?");
  for (int id = 1; id <= 200; ++id) many += QStringLiteral("user_ids[]=%1&").arg(id);
  EXPECT_EQ(call({"GET", many}).status, 200);
  EXPECT_EQ(call({"GET", many + QStringLiteral("user_ids[]=201")}).status, 400);
  EXPECT_EQ(call({"GET", "/api/v1/chat/presence?user_ids[]=x"}).status, 422);
}

TEST_F(WorkspaceChatPresence, DirectConversationsNameTheirPeerAndOneMayBeShownWithoutId) {
  DemoConversation direct;
  direct.id = 40;
  direct.title = QStringLiteral("Tariq");
  direct.members = {1, 2};
  direct.type = QStringLiteral("direct");
  DemoChat::of(server)->putConversation(direct);
  QHash<qint64, QJsonObject> listed;
  for (const auto& c : call({"GET", "/api/v1/chat/conversations"}).json().value("conversations").toArray())
    listed.insert(c.toObject().value("id").toInteger(), c.toObject());
  EXPECT_EQ(listed.value(40).value("peer_id").toInteger(), 2);
  EXPECT_EQ(listed.value(5).value("peer_id").toInteger(), 1) << "a self note's peer is the reader";
  EXPECT_FALSE(listed.value(12).contains("peer_id"));

  direct.shownWithoutId = true;
  DemoChat::of(server)->putConversation(direct);
  const auto shown = call({"GET", "/api/v1/chat/conversations/40"});
  ASSERT_EQ(shown.status, 200);
  EXPECT_EQ(shown.json().value("conversation").toObject().value("id").toInteger(), 0);
  EXPECT_EQ(shown.json().value("conversation").toObject().value("title").toString(), "Tariq");
}

}  // namespace
}  // namespace kivo::workspace
