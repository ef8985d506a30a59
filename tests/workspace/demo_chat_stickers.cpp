// The workspace's stickers and sticker messages (demo_chat_stickers.h).
#include "workspace/demo_chat_stickers.h"

#include <QJsonObject>
#include <QPointer>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_stickers_detail {

constexpr char kStickersObjectName[] = "kivo-demo-stickers";

QJsonObject demoSticker(qint64 id, const QString& name, const QString& file, const QString& category) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("url"), QStringLiteral("/storage/stickers/") + file + QStringLiteral(".png?w=160&h=160")},
                     {QStringLiteral("category"), category}};
}

QJsonArray demoStickerSet() {
  const QString greetings = QStringLiteral("Greetings");
  const QString moods = QStringLiteral("Moods");
  const QString work = QStringLiteral("Work");
  return QJsonArray{demoSticker(1, QStringLiteral("Hello"), QStringLiteral("hello"), greetings),
                    demoSticker(2, QStringLiteral("Thumbs up"), QStringLiteral("thumbs-up"), moods),
                    demoSticker(3, QStringLiteral("Party"), QStringLiteral("party"), moods),
                    demoSticker(4, QStringLiteral("Good morning"), QStringLiteral("good-morning"), greetings),
                    demoSticker(5, QStringLiteral("Coffee break"), QStringLiteral("coffee"), work),
                    demoSticker(6, QStringLiteral("Deadline"), QStringLiteral("deadline"), work),
                    demoSticker(7, QStringLiteral("Kivo"), QStringLiteral("kivo"), QString()),
                    demoSticker(8, QStringLiteral("See you"), QStringLiteral("see-you"), greetings)};
}

}  // namespace demo_chat_stickers_detail

DemoStickers::DemoStickers(WorkspaceServer* server)
    : QObject(server), stickers(demo_chat_stickers_detail::demoStickerSet()) {
  setObjectName(QString::fromLatin1(demo_chat_stickers_detail::kStickersObjectName));
}

DemoStickers& DemoStickers::of(WorkspaceServer& server) {
  if (auto* existing = server.findChild<DemoStickers*>(
          QString::fromLatin1(demo_chat_stickers_detail::kStickersObjectName), Qt::FindDirectChildrenOnly))
    return *existing;
  return *new DemoStickers(&server);
}

void installDemoChatStickers(WorkspaceServer& server) {
  const QPointer<DemoStickers> stickers(&DemoStickers::of(server));
  const QPointer<DemoChat> chat(DemoChat::of(server));
  server.route("GET", QStringLiteral("/api/v1/chat/stickers"), [stickers](const Request&) {
    if (!stickers) return Reply::error(503, QStringLiteral("Stickers are not available."));
    return Reply::json(QJsonObject{{QStringLiteral("stickers"), stickers->stickers}});
  });
  server.route("POST", QStringLiteral("/api/v1/chat/conversations/{id}/stickers"), [stickers, chat](const Request& r) {
    if (!stickers || !chat) return Reply::error(503, QStringLiteral("Stickers are not available."));
    const qint64 conversationId = r.param(QStringLiteral("id")).toLongLong();
    const QList<DemoConversation> conversations = chat->conversations();
    const auto found = std::find_if(conversations.cbegin(), conversations.cend(),
                                    [conversationId](const DemoConversation& c) { return c.id == conversationId; });
    if (found == conversations.cend()) return Reply::error(404, QStringLiteral("Not found."));
    if (!found->members.contains(r.userId)) return Reply::error(403, QStringLiteral("This action is unauthorized."));
    const QJsonValue id = r.json().value(QStringLiteral("sticker_id"));
    QJsonObject sticker;
    for (const QJsonValue& entry : std::as_const(stickers->stickers)) {
      if (id.isDouble() && entry.toObject().value(QStringLiteral("id")).toInteger() == id.toInteger())
        sticker = entry.toObject();
    }
    if (sticker.isEmpty()) {
      const QString message = QStringLiteral("The selected sticker is invalid.");
      return Reply::error(422, message, {}, {{QStringLiteral("sticker_id"), QJsonArray{message}}});
    }
    stickers->posted.append(sticker.value(QStringLiteral("id")).toInteger());
    const QJsonObject extra{{QStringLiteral("type"), QStringLiteral("sticker")},
                            {QStringLiteral("sticker"), QJsonObject{{QStringLiteral("id"), sticker.value(QStringLiteral("id"))},
                                                                    {QStringLiteral("name"), sticker.value(QStringLiteral("name"))},
                                                                    {QStringLiteral("url"), sticker.value(QStringLiteral("url"))}}}};
    const qint64 messageId = chat->addMessage(conversationId, r.userId, QString(), extra);
    return Reply::json(201, QJsonObject{{QStringLiteral("message"), chat->message(messageId)}});
  });
}

}  // namespace kivo::workspace
