// Demo chat search: the messages, people and open groups a user can find.
//   GET /api/v1/chat/search?q=&conversation_id=  {"results": messages whose
//       body contains the query (case-insensitive), newest first, at most 30,
//       from the user's conversations (or that one; 403 when not a member),
//       each with "conversation_title"}; 422 for a blank query
//   GET /api/v1/chat/people?include_self=1&q=     {"people": users whose name
//       or e-mail contains the query, at most 25, the user only with
//       include_self=1}
//   GET /api/v1/chat/channels/open                {"channels": the open groups
//       with "name", "topic", "member_count" and "is_member"}
#include <QJsonArray>

#include "workspace/demo_chat.h"
#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_chat_search_detail {

constexpr int kMessageResults = 30;
constexpr int kPeopleResults = 25;

struct OpenGroup {
  qint64 id;
  const char* name;
  const char* topic;
  int memberCount;
};

// General and Product are conversations of user 1 too; the others are open
// to join.
const OpenGroup kOpenGroups[] = {
    {12, "General", "Announcements for everyone", 2},
    {16, "Product", "Roadmap and releases", 2},
    {30, "Design", "Reviews of screens and flows", 6},
    {31, "Design team", "Weekly design sync", 4},
    {32, "Web design", "The public site", 3},
    {33, "Random", "Design memes and everything else", 9},
};

Reply chatSearchUnavailable() { return Reply::error(503, QStringLiteral("Chat is not available.")); }

}  // namespace demo_chat_search_detail

using namespace demo_chat_search_detail;

void installDemoChatSearch(WorkspaceServer& server) {
  WorkspaceServer* s = &server;
  server.route("GET", QStringLiteral("/api/v1/chat/search"), [s](const Request& request) {
    DemoChat* chat = DemoChat::of(*s);
    if (!chat) return chatSearchUnavailable();
    const QString query = request.query(QStringLiteral("q")).trimmed();
    if (query.isEmpty())
      return Reply::error(422, QStringLiteral("The q field is required."), {},
                          {{QStringLiteral("q"), QJsonArray{QStringLiteral("The q field is required.")}}});
    const qint64 only =
        request.hasQuery(QStringLiteral("conversation_id")) ? request.query(QStringLiteral("conversation_id")).toLongLong() : 0;
    QHash<qint64, QString> titles;
    for (const DemoConversation& c : chat->conversations()) {
      if (!c.members.contains(request.userId)) continue;
      if (only > 0 && c.id != only) continue;
      titles.insert(c.id, c.title);
    }
    if (only > 0 && titles.isEmpty()) return Reply::error(403, QStringLiteral("This action is unauthorized."));
    QJsonArray results;
    const QList<QJsonObject> all = chat->allMessages();
    for (auto it = all.crbegin(); it != all.crend() && results.size() < kMessageResults; ++it) {
      const qint64 conversationId = it->value(QStringLiteral("conversation_id")).toInteger();
      if (!titles.contains(conversationId)) continue;
      if (!it->value(QStringLiteral("body")).toString().contains(query, Qt::CaseInsensitive)) continue;
      QJsonObject hit = *it;
      hit.insert(QStringLiteral("conversation_title"), titles.value(conversationId));
      results.append(hit);
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("results"), results}});
  });

  server.route("GET", QStringLiteral("/api/v1/chat/people"), [s](const Request& request) {
    const QString query = request.query(QStringLiteral("q")).trimmed();
    const bool withSelf = request.query(QStringLiteral("include_self")) == QLatin1String("1");
    QJsonArray people;
    for (const DemoUser& user : s->demo().users) {
      if (people.size() >= kPeopleResults) break;
      if (user.id == request.userId && !withSelf) continue;
      if (!query.isEmpty() && !user.name.contains(query, Qt::CaseInsensitive) &&
          !user.email.contains(query, Qt::CaseInsensitive))
        continue;
      people.append(QJsonObject{{QStringLiteral("id"), user.id},
                                {QStringLiteral("name"), user.name},
                                {QStringLiteral("email"), user.email},
                                {QStringLiteral("avatar_url"), QJsonValue::Null}});
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("people"), people}});
  });

  server.route("GET", QStringLiteral("/api/v1/chat/channels/open"), [s](const Request& request) {
    DemoChat* chat = DemoChat::of(*s);
    if (!chat) return chatSearchUnavailable();
    QJsonArray channels;
    for (const OpenGroup& group : kOpenGroups) {
      bool member = false;
      for (const DemoConversation& c : chat->conversations())
        if (c.id == group.id) member = c.members.contains(request.userId);
      channels.append(QJsonObject{{QStringLiteral("id"), group.id},
                                  {QStringLiteral("name"), QString::fromUtf8(group.name)},
                                  {QStringLiteral("topic"), QString::fromUtf8(group.topic)},
                                  {QStringLiteral("member_count"), group.memberCount},
                                  {QStringLiteral("is_member"), member}});
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("channels"), channels}});
  });
}

}  // namespace kivo::workspace
