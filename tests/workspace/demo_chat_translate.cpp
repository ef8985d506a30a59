// Demo message translation: the server's translation of a chat message into
// the reader's language (German in the demo).
//   GET /api/v1/chat/messages/{id}/translation  {"text", "source_language",
//       "target_language"}: a known demo sentence in German, any other text
//       marked as translated ("[de] " + the text); "text" is "" for a message
//       without words (a sticker, a picture). 404 for an unknown message, 403
//       when the reader is not a member of its conversation, 422
//       "message_deleted" for a deleted one.
// Tests script other answers (a blank text, no "text", a failure) with
// WorkspaceServer::script and count requests with its journal.
#include <QHash>
#include <QJsonObject>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_chat_translate_detail {

const QHash<QString, QString>& knownSentences() {
  static const QHash<QString, QString> sentences = {
      {QStringLiteral("Landing page is live on staging."),
       QStringLiteral("Die Landingpage ist auf Staging live.")},
      {QStringLiteral("I'll take the press kit."), QStringLiteral("Ich übernehme das Pressekit.")},
      {QStringLiteral("Who is on the partner call at 3?"),
       QStringLiteral("Wer ist um 3 beim Partner-Call dabei?")},
      {QStringLiteral("Done, two small fixes."), QStringLiteral("Erledigt, zwei kleine Korrekturen.")},
      {QStringLiteral("Print order goes out tomorrow morning."),
       QStringLiteral("Der Druckauftrag geht morgen früh raus.")},
      {QStringLiteral("Let's keep the launch email under 150 words."),
       QStringLiteral("Lasst uns die Launch-Mail unter 150 Wörtern halten.")},
      {QStringLiteral("Can someone check the German translation?"),
       QStringLiteral("Kann jemand die deutsche Übersetzung prüfen?")},
  };
  return sentences;
}

QString translated(const QString& body) {
  if (body.trimmed().isEmpty()) return {};
  const auto it = knownSentences().constFind(body.trimmed());
  return it != knownSentences().constEnd() ? *it : QStringLiteral("[de] ") + body;
}

}  // namespace demo_chat_translate_detail

void installDemoChatTranslate(WorkspaceServer& server) {
  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/chat/messages/{id}/translation"), [s](const Request& request) {
    DemoChat* chat = DemoChat::of(*s);
    if (!chat) return Reply::error(503, QStringLiteral("Chat is not available."));
    const QJsonObject message = chat->message(request.paramInt(QStringLiteral("id")));
    if (message.isEmpty())
      return Reply::error(404, QStringLiteral("Message not found."), QStringLiteral("not_found"));
    const qint64 conversationId = message.value(QStringLiteral("conversation_id")).toInteger();
    bool member = false;
    for (const DemoConversation& c : chat->conversations())
      if (c.id == conversationId) member = c.members.contains(request.userId);
    if (!member) return Reply::error(403, QStringLiteral("This action is unauthorized."));
    if (message.value(QStringLiteral("deleted")).toBool())
      return Reply::error(422, QStringLiteral("The message was deleted."), QStringLiteral("message_deleted"));
    return Reply::json(QJsonObject{
        {QStringLiteral("text"),
         demo_chat_translate_detail::translated(message.value(QStringLiteral("body")).toString())},
        {QStringLiteral("source_language"), QStringLiteral("en")},
        {QStringLiteral("target_language"), QStringLiteral("de")},
    });
  });
}

}  // namespace kivo::workspace
