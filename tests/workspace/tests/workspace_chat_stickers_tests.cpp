// The workspace's stickers: the list, and a sticker posted to a
// conversation as a sticker message (members only, a known sticker only).
#include <QJsonArray>

#include "workspace/demo_chat.h"
#include "workspace/demo_chat_stickers.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::HttpResult;
using testing::jsonBytes;

class WorkspaceChatStickers : public testing::SignedInWorkspace {};

TEST_F(WorkspaceChatStickers, ListsTheStickersInTheirOrder) {
  const HttpResult list = call({"GET", QStringLiteral("/api/v1/chat/stickers")});
  ASSERT_EQ(list.status, 200);
  const QJsonArray stickers = list.json().value("stickers").toArray();
  ASSERT_EQ(stickers.size(), 8);
  const QJsonObject first = stickers.first().toObject();
  EXPECT_EQ(first.value("id").toInteger(), 1);
  EXPECT_EQ(first.value("name").toString(), QStringLiteral("Hello"));
  EXPECT_EQ(first.value("category").toString(), QStringLiteral("Greetings"));
  EXPECT_TRUE(first.value("url").toString().startsWith(QStringLiteral("/storage/stickers/")));
  // The picture behind it is served.
  EXPECT_EQ(call({"GET", first.value("url").toString()}).status, 200);
  EXPECT_EQ(call({"GET", QStringLiteral("/api/v1/chat/stickers"), {}, {}, QStringLiteral("bad-token")}).status, 401);
}

TEST_F(WorkspaceChatStickers, APostedStickerBecomesAStickerMessageOfTheCaller) {
  const HttpResult posted = call({"POST", QStringLiteral("/api/v1/chat/conversations/12/stickers"),
                                  jsonBytes({{QStringLiteral("sticker_id"), 3}})});
  ASSERT_EQ(posted.status, 201);
  const QJsonObject message = posted.json().value("message").toObject();
  EXPECT_EQ(message.value("type").toString(), QStringLiteral("sticker"));
  EXPECT_EQ(message.value("sticker").toObject().value("name").toString(), QStringLiteral("Party"));
  EXPECT_EQ(message.value("author").toObject().value("id").toInteger(), 1);
  const QList<QJsonObject> timeline = DemoChat::of(server)->messages(12);
  EXPECT_EQ(timeline.last().value("id"), message.value("id"));
  EXPECT_EQ(DemoStickers::of(server).posted, QList<qint64>{3});

  const struct {
    const char* name;
    QString path;
    QJsonObject body;
    int status;
  } refused[] = {
      {"unknown sticker", QStringLiteral("/api/v1/chat/conversations/12/stickers"), {{"sticker_id", 99}}, 422},
      {"no sticker", QStringLiteral("/api/v1/chat/conversations/12/stickers"), {}, 422},
      {"sticker id as text", QStringLiteral("/api/v1/chat/conversations/12/stickers"), {{"sticker_id", "3"}}, 422},
      {"not a member", QStringLiteral("/api/v1/chat/conversations/14/stickers"), {{"sticker_id", 3}}, 403},
      {"unknown conversation", QStringLiteral("/api/v1/chat/conversations/999/stickers"), {{"sticker_id", 3}}, 404},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(call({"POST", r.path, jsonBytes(r.body)}).status, r.status);
  }
  EXPECT_EQ(DemoStickers::of(server).posted, QList<qint64>{3});
}

}  // namespace
}  // namespace kivo::workspace
