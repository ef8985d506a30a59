#include "workspace/demo_calls.h"

#include <QJsonArray>
#include <QPointer>

#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_calls_detail {
constexpr char kCallsObjectName[] = "kivo-demo-calls";

QString userChannel(qint64 userId) { return QStringLiteral("private-chat.user.%1").arg(userId); }
}  // namespace demo_calls_detail

DemoCalls::DemoCalls(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(demo_calls_detail::kCallsObjectName));
}

DemoCalls* DemoCalls::of(WorkspaceServer& server) {
  return server.findChild<DemoCalls*>(QString::fromLatin1(demo_calls_detail::kCallsObjectName),
                                      Qt::FindDirectChildrenOnly);
}

QJsonObject DemoCalls::ring(qint64 userId, QJsonObject call) {
  call.insert(QStringLiteral("id"), ++m_lastId);
  call.insert(QStringLiteral("call_id"), m_lastId);
  if (!call.contains(QStringLiteral("status"))) call.insert(QStringLiteral("status"), QStringLiteral("ringing"));
  if (!call.contains(QStringLiteral("kind"))) call.insert(QStringLiteral("kind"), QStringLiteral("audio"));
  if (!call.contains(QStringLiteral("title"))) call.insert(QStringLiteral("title"), QStringLiteral("Call"));
  if (!call.contains(QStringLiteral("conversation_id"))) call.insert(QStringLiteral("conversation_id"), 1);
  m_calls.append({userId, call});
  announce(m_calls.last(), QStringLiteral("call.incoming"));
  return call;
}

void DemoCalls::cancel(qint64 callId) {
  for (DemoCall& c : m_calls) {
    if (c.call.value(QStringLiteral("id")).toInteger() != callId) continue;
    c.call.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
    announce(c, QStringLiteral("call.cancelled"));
  }
}

void DemoCalls::end(qint64 callId) {
  for (DemoCall& c : m_calls) {
    if (c.call.value(QStringLiteral("id")).toInteger() != callId) continue;
    c.call.insert(QStringLiteral("status"), QStringLiteral("ended"));
    announce(c, QStringLiteral("call.ended"));
  }
}

QJsonObject DemoCalls::call(qint64 callId) const {
  for (const DemoCall& c : m_calls)
    if (c.call.value(QStringLiteral("id")).toInteger() == callId) return c.call;
  return {};
}

void DemoCalls::announce(const DemoCall& call, const QString& event) {
  m_server->pushEvent(demo_calls_detail::userChannel(call.userId), event, call.call);
}

DemoCalls::DemoCall* DemoCalls::find(qint64 userId, qint64 callId) {
  for (DemoCall& c : m_calls)
    if (c.userId == userId && c.call.value(QStringLiteral("id")).toInteger() == callId) return &c;
  return nullptr;
}

Reply DemoCalls::incoming(const Request& request) const {
  QJsonArray ringing;
  for (const DemoCall& c : m_calls)
    if (c.userId == request.userId && c.call.value(QStringLiteral("status")).toString() == QLatin1String("ringing"))
      ringing.append(c.call);
  return Reply::json(QJsonObject{{QStringLiteral("data"), ringing}});
}

Reply DemoCalls::show(const Request& request) const {
  for (const DemoCall& c : m_calls)
    if (c.userId == request.userId && c.call.value(QStringLiteral("id")).toInteger() == request.paramInt(QStringLiteral("id")))
      return Reply::json(QJsonObject{{QStringLiteral("call"), c.call}});
  return Reply::error(404, QStringLiteral("Call not found."));
}

Reply DemoCalls::change(const Request& request, const QString& from, const QString& to) {
  DemoCall* c = find(request.userId, request.paramInt(QStringLiteral("id")));
  if (!c) return Reply::error(404, QStringLiteral("Call not found."));
  if (c->call.value(QStringLiteral("status")).toString() != from)
    return Reply::error(409, QStringLiteral("The call is no longer %1.").arg(from), QStringLiteral("call_state"));
  c->call.insert(QStringLiteral("status"), to);
  QJsonObject reply{{QStringLiteral("call"), c->call}};
  if (to == QLatin1String("active")) {
    const qint64 id = c->call.value(QStringLiteral("id")).toInteger();
    reply.insert(QStringLiteral("join"),
                 QJsonObject{{QStringLiteral("url"), QStringLiteral("wss://media.invalid/call/%1").arg(id)},
                             {QStringLiteral("token"), QStringLiteral("demo-call-token-%1").arg(id)}});
  }
  return Reply::json(reply);
}

void installDemoCalls(WorkspaceServer& server) {
  DemoCalls* existing = DemoCalls::of(server);
  const QPointer<DemoCalls> calls(existing ? existing : new DemoCalls(&server));
  auto gone = [] { return Reply::error(503, QStringLiteral("Calls are not available.")); };
  server.route("GET", QStringLiteral("/api/v1/chat/calls/incoming"),
               [calls, gone](const Request& r) { return calls ? calls->incoming(r) : gone(); });
  server.route("GET", QStringLiteral("/api/v1/chat/calls/{id}"),
               [calls, gone](const Request& r) { return calls ? calls->show(r) : gone(); });
  server.route("POST", QStringLiteral("/api/v1/chat/calls/{id}/accept"), [calls, gone](const Request& r) {
    return calls ? calls->change(r, QStringLiteral("ringing"), QStringLiteral("active")) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/chat/calls/{id}/decline"), [calls, gone](const Request& r) {
    return calls ? calls->change(r, QStringLiteral("ringing"), QStringLiteral("declined")) : gone();
  });
  server.route("POST", QStringLiteral("/api/v1/chat/calls/{id}/leave"), [calls, gone](const Request& r) {
    return calls ? calls->change(r, QStringLiteral("active"), QStringLiteral("ended")) : gone();
  });
  // The room of a calendar meeting: its join address and token.
  server.route("POST", QStringLiteral("/api/v1/meetings/{id}/join"), [](const Request& r) {
    const qint64 id = r.paramInt(QStringLiteral("id"));
    if (id < 1) return Reply::error(404, QStringLiteral("Meeting not found."));
    const QJsonObject bundle{{QStringLiteral("url"), QStringLiteral("wss://media.invalid/meeting/%1").arg(id)},
                             {QStringLiteral("token"), QStringLiteral("demo-meeting-token-%1").arg(id)}};
    // The bundle both at the top (the meeting room reads it there) and
    // under "join" (the calendar client's shape).
    QJsonObject reply = bundle;
    reply.insert(QStringLiteral("join"), bundle);
    return Reply::json(reply);
  });
}

}  // namespace kivo::workspace
