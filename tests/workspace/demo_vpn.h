#pragma once
// The demo VPN of the workspace's client side: this computer's devices, the
// assignments every user may connect to, and the sessions connects open.
//
// POST /api/v1/vpn/devices {"public_key", "name", "platform"}: 201
//   {"device"}; the same key of the same user gives the same device;
//   422 "invalid_key" when the key is not base64 of 32 bytes; 403
//   "device_revoked" for a revoked key.
// GET /api/v1/vpn?device=ID: {"device" (null when not the user's or
//   deleted), "assignments", "session" (the device's open one or null)}.
// POST /api/v1/vpn/connect {"device_id", "assignment", "server_id"?}: 409
//   "provisioning" while `provisioning` counts down, 404 "unknown_device",
//   403 "device_revoked", 422 "vpn_assignment_missing"; else {"session",
//   "tunnel"}.
// POST /api/v1/vpn/sessions/{id}/heartbeat: 410 once the session is closed
//   or its assignment was removed; POST .../disconnect closes it.
// DELETE /api/v1/vpn/devices/{id}: the device is gone.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace kivo::workspace {

class WorkspaceServer;

struct DemoVpnDevice {
  qint64 id = 0;
  qint64 userId = 0;
  QString publicKey;
  QString name;
  QString platform;
  bool revoked = false;
  bool deleted = false;
};

struct DemoVpnSession {
  qint64 id = 0;
  qint64 deviceId = 0;
  QString assignment;
  qint64 serverId = 0;
  bool open = true;
  int heartbeats = 0;
  qint64 rxBytes = 0;
  qint64 txBytes = 0;
};

struct DemoVpn {
  DemoVpn();
  // The server's idea of now (tests hand in their fake clock's time).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // What every user may connect to (records as the client reads them).
  QJsonArray assignments;
  // Connects still to be answered "provisioning".
  int provisioning = 0;
  QList<DemoVpnDevice> devices;
  QList<DemoVpnSession> sessions;
  // Every request body of POST /api/v1/vpn/connect, in order.
  QList<QJsonObject> connects;
  int registrations = 0;
  qint64 nextDeviceId = 1;
  qint64 nextSessionId = 1;

  DemoVpnDevice* device(qint64 id);
  DemoVpnSession* session(qint64 id);
  // Marks the device holding `publicKey` revoked.
  void revokeKey(const QString& publicKey);
  // Takes an assignment away (its sessions then end at the next heartbeat).
  void removeAssignment(const QString& key);
};

// Installs the routes over `state` (a fresh one when null) and returns it.
// Calling it again replaces the routes.
std::shared_ptr<DemoVpn> installDemoVpn(WorkspaceServer& server, std::shared_ptr<DemoVpn> state = {});

}  // namespace kivo::workspace
