#pragma once
// The demo VPN's administration routes (the IT console), one data model:
// clusters of WireGuard servers, assignments of people to a cluster or a
// server, the devices people registered and the sessions connected now.
//
// GET /api/v1/it/vpn: {"clusters" (with "servers_count",
//   "assignments_count", "server_ids"), "servers" (with the names of their
//   "clusters")}.
// GET /api/v1/it/vpn/assignments|devices?q=: {"rows"} of the people whose
//   name or e-mail (devices: also the device name) holds q, ignoring case;
//   GET .../sessions: {"rows"}; GET .../users?q=: {"rows"} of demo users
//   ({"id", "name", "email"}).
// POST .../clusters, PUT .../clusters/{id}: {"name", "country_code",
//   "description", "is_active", "servers"}; 409 "it.errors.vpn_cluster_name_taken"
//   for a name another cluster has (ignoring case), 422
//   "it.errors.vpn_server_missing" for a server id that does not exist.
// DELETE .../clusters/{id} (its assignments go with it); PUT
//   .../servers/{id} {"display_name", "country_code", "city"}; POST
//   .../assignments {"user_id", "target": "cluster:ID" | "server:ID"}, 422
//   "it.errors.vpn_target_missing" when the target does not exist; DELETE
//   .../assignments/{id}; POST .../devices/{id}/revoke.
// Every refusal's message is the translation key (the client shows it).
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

namespace kivo::workspace {

class WorkspaceServer;

struct DemoVpnAdminCluster {
  qint64 id = 0;
  QString name;
  QString description;
  QString countryCode;
  bool active = true;
  QList<qint64> serverIds;
};

struct DemoVpnAdminServer {
  qint64 id = 0;
  QString serverName;  // the IT server record's name
  qint64 itServerId = 0;  // 0: no IT server record
  QString displayName;
  QString city;
  QString countryCode;
  QString endpoint;
  QString status;  // the agent: "online", "offline", "not_installed", ...
  int connected = 0;
  QString label() const { return displayName.isEmpty() ? serverName : displayName; }
};

struct DemoVpnAdminAssignment {
  qint64 id = 0;
  qint64 userId = 0;
  QString kind;  // "cluster" or "server"
  qint64 targetId = 0;
  QString createdAt;
};

struct DemoVpnAdmin {
  DemoVpnAdmin();
  QList<DemoVpnAdminCluster> clusters;
  QList<DemoVpnAdminServer> servers;
  QList<DemoVpnAdminAssignment> assignments;
  QJsonArray devices;   // rows as the console reads them
  QJsonArray sessions;  // rows as the console reads them
  qint64 nextId = 100;

  DemoVpnAdminCluster* cluster(qint64 id);
  DemoVpnAdminServer* server(qint64 id);
};

// Installs the routes over `state` (a fresh one when null) and returns it.
std::shared_ptr<DemoVpnAdmin> installDemoVpnAdmin(WorkspaceServer& server, std::shared_ptr<DemoVpnAdmin> state = {});

}  // namespace kivo::workspace
