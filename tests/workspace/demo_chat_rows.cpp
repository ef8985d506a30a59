// Demo chat inbox row actions, over the demo chat's conversations:
//   POST /api/v1/chat/conversations/{id}/favorite   flips "favorite"
//   POST /api/v1/chat/conversations/{id}/mute       flips "muted"
//   POST /api/v1/chat/conversations/{id}/read       "unread", "mentions" and
//        "thread_unread" to 0, "marked_unread" off; the user's read position
//        moves to the newest message (DemoChat::recordRead)
//   POST /api/v1/chat/conversations/{id}/unread     "marked_unread" on
//   POST /api/v1/chat/conversations/{id}/leave      the user is no longer a
//        member (the conversation goes when nobody is left)
//   POST /api/v1/chat/read-all                      "read" for every
//        conversation of the user
// Each answers {"ok": true}; a conversation the user is not a member of
// answers 403, an unknown one 404. Every change is a change of the inbox
// delta. The flags are one value per conversation, shared by its members.
#include <QJsonObject>
#include <QPointer>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_chat_rows_detail {

Reply demoRowsOk() { return Reply::json(QJsonObject{{QStringLiteral("ok"), true}}); }

// Marks a conversation read; whether anything changed.
bool demoRowsRead(DemoConversation& c) {
  const bool changed = c.unread != 0 || c.markedUnread || c.mentions != 0 || c.threadUnread != 0;
  c.unread = 0;
  c.markedUnread = false;
  c.mentions = 0;
  c.threadUnread = 0;
  return changed;
}

Reply demoRowAction(DemoChat& chat, const Request& request, const QString& action) {
  const qint64 id = request.paramInt(QStringLiteral("id"));
  for (DemoConversation c : chat.conversations()) {
    if (c.id != id) continue;
    if (!c.members.contains(request.userId)) return Reply::error(403, QStringLiteral("This action is unauthorized."));
    if (action == QLatin1String("favorite")) {
      c.favorite = !c.favorite;
    } else if (action == QLatin1String("mute")) {
      c.muted = !c.muted;
    } else if (action == QLatin1String("read")) {
      chat.recordRead(id, request.userId);
      demoRowsRead(c);
    } else if (action == QLatin1String("unread")) {
      c.markedUnread = true;
    } else if (action == QLatin1String("leave")) {
      c.members.removeAll(request.userId);
      if (c.members.isEmpty()) {
        chat.removeConversation(id);
        return demoRowsOk();
      }
    }
    chat.putConversation(c);
    return demoRowsOk();
  }
  return Reply::error(404, QStringLiteral("Not found."));
}

}  // namespace demo_chat_rows_detail

void installDemoChatRows(WorkspaceServer& server) {
  using namespace demo_chat_rows_detail;
  const QPointer<DemoChat> chat(DemoChat::of(server));
  const auto gone = [] { return Reply::error(503, QStringLiteral("Chat is not available.")); };
  for (const char* word : {"favorite", "mute", "read", "unread", "leave"}) {
    const QString action = QString::fromLatin1(word);
    server.route("POST", QStringLiteral("/api/v1/chat/conversations/{id}/") + action,
                 [chat, gone, action](const Request& r) { return chat ? demoRowAction(*chat, r, action) : gone(); });
  }
  server.route("POST", QStringLiteral("/api/v1/chat/read-all"), [chat, gone](const Request& r) {
    if (!chat) return gone();
    for (DemoConversation c : chat->conversations()) {
      if (!c.members.contains(r.userId)) continue;
      chat->recordRead(c.id, r.userId);
      if (demoRowsRead(c)) chat->putConversation(c);
    }
    return demoRowsOk();
  });
}

}  // namespace kivo::workspace
