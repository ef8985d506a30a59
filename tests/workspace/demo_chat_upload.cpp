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
  // Sticker posts are the stickers area's (demo_chat_stickers.cpp).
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
