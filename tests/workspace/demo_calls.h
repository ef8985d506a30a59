#pragma once
// Demo chat calls: calls that ring a user, are accepted, declined or left.
//   GET  /api/v1/chat/calls/incoming     {"data": [the user's ringing calls, oldest first]}
//   GET  /api/v1/chat/calls/{id}         {"call": the call}; 404 unknown or not the user's
//   POST /api/v1/chat/calls/{id}/accept  ringing → "active"; {"call", "join": {"url", "token"}};
//                                        409 when it no longer rings
//   POST /api/v1/chat/calls/{id}/decline ringing → "declined"; {"call"}; 409 when it no longer rings
//   POST /api/v1/chat/calls/{id}/leave   active → "ended"; {"call"}; 409 when not active
//   POST /api/v1/meetings/{id}/join      {"url", "token", "join": {"url", "token"}}
//                                        of a calendar meeting's room
// `ring` announces "call.incoming", `cancel` "call.cancelled" and `end`
// "call.ended" on the callee's "private-chat.user.<id>" channel.
#include <QJsonObject>
#include <QList>
#include <QObject>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoCalls : public QObject {
  Q_OBJECT
 public:
  explicit DemoCalls(WorkspaceServer* server);
  static DemoCalls* of(WorkspaceServer& server);

  // A call ringing `userId`: `call` gets an "id" and "call_id" (and
  // "status" "ringing", "kind" "audio", "title" "Call", "conversation_id" 1
  // unless given); returns it as stored.
  QJsonObject ring(qint64 userId, QJsonObject call);
  // The caller hangs up before it was answered ("cancelled").
  void cancel(qint64 callId);
  // The call ends on the other side ("ended").
  void end(qint64 callId);
  // The stored call; empty when unknown.
  QJsonObject call(qint64 callId) const;

 private:
  friend void installDemoCalls(WorkspaceServer& server);

  struct DemoCall {
    qint64 userId = 0;
    QJsonObject call;
  };
  Reply incoming(const Request& request) const;
  Reply show(const Request& request) const;
  Reply change(const Request& request, const QString& from, const QString& to);
  DemoCall* find(qint64 userId, qint64 callId);
  void announce(const DemoCall& call, const QString& event);

  WorkspaceServer* m_server;
  QList<DemoCall> m_calls;
  qint64 m_lastId = 0;
};

}  // namespace kivo::workspace
