// The demo chat's message translation route and the me record's flag.
#include "workspace/demo_chat.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

class WorkspaceChatTranslate : public testing::SignedInWorkspace {};

TEST_F(WorkspaceChatTranslate, TranslatesReadableMessagesAndRefusesTheRest) {
  DemoChat* chat = DemoChat::of(server);
  const qint64 known = chat->addMessage(12, 2, QStringLiteral("Done, two small fixes."));
  const qint64 other = chat->addMessage(12, 2, QStringLiteral("See you at noon"));
  const qint64 blank = chat->addMessage(12, 2, QString());
  const qint64 gone = chat->addMessage(12, 2, QStringLiteral("oops"));
  chat->deleteMessage(gone);
  const qint64 hidden = chat->addMessage(14, 2, QStringLiteral("Finance only"));
  const auto path = [](qint64 id) { return QStringLiteral("/api/v1/chat/messages/%1/translation").arg(id); };

  const auto translated = call({"GET", path(known)});
  ASSERT_EQ(translated.status, 200) << translated.body.constData();
  EXPECT_EQ(translated.json().value("text").toString(), QStringLiteral("Erledigt, zwei kleine Korrekturen."));
  EXPECT_EQ(translated.json().value("target_language").toString(), QStringLiteral("de"));
  EXPECT_EQ(call({"GET", path(other)}).json().value("text").toString(), QStringLiteral("[de] See you at noon"));
  EXPECT_EQ(call({"GET", path(blank)}).json().value("text").toString(), QString());

  EXPECT_EQ(call({"GET", path(gone)}).status, 422);
  EXPECT_EQ(call({"GET", path(hidden)}).status, 403);
  EXPECT_EQ(call({"GET", path(999999)}).status, 404);
  EXPECT_TRUE(server.meRecord(1).value("settings").toObject().value("translation").toObject().value("available").toBool());
}

}  // namespace
}  // namespace kivo::workspace
