// The demo chat's composer media routes (installDemoChatComposerMedia): a sticker
// posted to a conversation and the transcription of a dictated clip.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>

#include "workspace/demo_chat.h"
#include "workspace/demo_files.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_upload_detail {

const QString kTranscript = QStringLiteral("Let's move the launch review to Thursday at ten.");

Reply demoChatUploadInvalid(const QString& field, const QString& message) {
  return Reply::error(422, message, {}, {{field, QJsonArray{message}}});
}

}  // namespace demo_chat_upload_detail

void installDemoChatComposerMedia(WorkspaceServer& server) {
  const QPointer<WorkspaceServer> host(&server);
  server.route("POST", QStringLiteral("/api/v1/chat/conversations/{id}/stickers"), [host](const Request& r) {
    DemoChat* chat = host ? DemoChat::of(*host) : nullptr;
    if (!chat) return Reply::error(503, QStringLiteral("Chat is not available."));
    const qint64 id = r.paramInt(QStringLiteral("id"));
    const QList<DemoConversation> conversations = chat->conversations();
    const auto it = std::find_if(conversations.cbegin(), conversations.cend(),
                                 [id](const DemoConversation& c) { return c.id == id; });
    if (it == conversations.cend()) return Reply::error(404, QStringLiteral("Not found."));
    if (!it->members.contains(r.userId)) return Reply::error(403, QStringLiteral("This action is unauthorized."));
    const QJsonValue sticker = r.json().value(QStringLiteral("sticker_id"));
    if (!sticker.isDouble() || sticker.toInteger() < 1)
      return demo_chat_upload_detail::demoChatUploadInvalid(QStringLiteral("sticker_id"),
                                                            QStringLiteral("The sticker id field is required."));
    const qint64 stickerId = sticker.toInteger();
    const QJsonObject extra{
        {QStringLiteral("type"), QStringLiteral("sticker")},
        {QStringLiteral("sticker"),
         QJsonObject{{QStringLiteral("id"), stickerId},
                     {QStringLiteral("name"), QStringLiteral("Sticker %1").arg(stickerId)},
                     {QStringLiteral("url"), QStringLiteral("/storage/stickers/party.png?w=160&h=160")}}}};
    const qint64 messageId = chat->addMessage(id, r.userId, QString(), extra);
    return Reply::json(201, QJsonObject{{QStringLiteral("message"), chat->message(messageId)}});
  });
  // A clip under the form field "audio" answers {"text"}; an empty clip has
  // nothing to say.
  server.route("POST", QStringLiteral("/api/v1/chat/transcribe"), [](const Request& r) {
    const std::optional<QList<DemoFormPart>> parts = parseDemoForm(r);
    if (!parts) return Reply::error(400, QStringLiteral("The request is not a valid multipart form."));
    const auto audio = std::find_if(parts->cbegin(), parts->cend(),
                                    [](const DemoFormPart& p) { return p.isFile && p.name == QStringLiteral("audio"); });
    if (audio == parts->cend())
      return demo_chat_upload_detail::demoChatUploadInvalid(QStringLiteral("audio"),
                                                            QStringLiteral("The audio field is required."));
    return Reply::json(QJsonObject{
        {QStringLiteral("text"), audio->content.isEmpty() ? QString() : demo_chat_upload_detail::kTranscript}});
  });
}

}  // namespace kivo::workspace
