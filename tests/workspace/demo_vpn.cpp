// The demo VPN's client routes (see demo_vpn.h).
#include "workspace/demo_vpn.h"

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_vpn_detail {

QJsonObject server(qint64 id, const char* name, const char* city, const char* country, bool online, int load) {
  return {{"id", id},           {"name", name},     {"city", city},
          {"country_code", country}, {"online", online}, {"load", QString::number(load)}};
}

bool usableKey(const QString& key) {
  const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded && decoded.decoded.size() == 32 && decoded.decoded.toBase64() == key.toLatin1();
}

QJsonObject deviceRecord(const DemoVpnDevice& d) {
  return {{"id", d.id}, {"name", d.name}, {"platform", d.platform}, {"revoked", d.revoked}};
}

QJsonObject findAssignment(const DemoVpn& vpn, const QString& key) {
  for (const QJsonValue& a : vpn.assignments)
    if (a.toObject().value("key").toString() == key) return a.toObject();
  return {};
}

QJsonObject sessionRecord(const DemoVpn& vpn, const DemoVpnSession& s, const QDateTime& at) {
  const QJsonObject assignment = findAssignment(vpn, s.assignment);
  QJsonObject chosen;
  for (const QJsonValue& v : assignment.value("servers").toArray())
    if (v.toObject().value("id").toInteger() == s.serverId) chosen = v.toObject();
  return {{"id", s.id},
          {"server", QJsonObject{{"name", chosen.value("name")}, {"country_code", chosen.value("country_code")}}},
          {"connected_at", at.toUTC().toString(Qt::ISODate)}};
}

Reply registerDevice(DemoVpn& vpn, const Request& request) {
  const QJsonObject body = request.json();
  const QString key = body.value("public_key").toString();
  if (!usableKey(key)) return Reply::error(422, QStringLiteral("The public key is not valid."), "invalid_key");
  ++vpn.registrations;
  for (DemoVpnDevice& d : vpn.devices) {
    if (d.deleted || d.publicKey != key) continue;
    if (d.revoked) return Reply::error(403, QStringLiteral("This device was revoked."), "device_revoked");
    if (d.userId == request.userId) return Reply::json(200, QJsonObject{{"device", deviceRecord(d)}});
  }
  DemoVpnDevice d;
  d.id = vpn.nextDeviceId++;
  d.userId = request.userId;
  d.publicKey = key;
  d.name = body.value("name").toString();
  d.platform = body.value("platform").toString();
  vpn.devices.append(d);
  return Reply::json(201, QJsonObject{{"device", deviceRecord(d)}});
}

Reply overview(DemoVpn& vpn, const Request& request) {
  const DemoVpnDevice* device = vpn.device(request.query("device").toLongLong());
  const bool mine = device && device->userId == request.userId;
  QJsonValue session = QJsonValue::Null;
  if (mine) {
    for (const DemoVpnSession& s : vpn.sessions)
      if (s.open && s.deviceId == device->id) session = sessionRecord(vpn, s, vpn.now());
  }
  return Reply::json(QJsonObject{{"device", mine ? QJsonValue(deviceRecord(*device)) : QJsonValue(QJsonValue::Null)},
                                 {"assignments", vpn.assignments},
                                 {"session", session}});
}

Reply connect(DemoVpn& vpn, const Request& request) {
  const QJsonObject body = request.json();
  vpn.connects.append(body);
  const DemoVpnDevice* device = vpn.device(body.value("device_id").toInteger());
  if (!device || device->userId != request.userId)
    return Reply::error(404, QStringLiteral("This device is not known."), "unknown_device");
  if (device->revoked) return Reply::error(403, QStringLiteral("This device was revoked."), "device_revoked");
  if (vpn.provisioning > 0) {
    --vpn.provisioning;
    return Reply::error(409, QStringLiteral("The servers are still adding this device."), "provisioning");
  }
  const QString key = body.value("assignment").toString();
  const QJsonObject assignment = findAssignment(vpn, key);
  if (assignment.isEmpty())
    return Reply::error(422, QStringLiteral("This assignment does not exist."), "vpn_assignment_missing");
  // The chosen server, else the least busy one that is up.
  QJsonObject chosen;
  const qint64 wanted = body.value("server_id").toInteger();
  for (const QJsonValue& v : assignment.value("servers").toArray()) {
    const QJsonObject s = v.toObject();
    if (!s.value("online").toBool()) continue;
    if (wanted ? s.value("id").toInteger() == wanted
               : chosen.isEmpty() || s.value("load").toString().toInt() < chosen.value("load").toString().toInt())
      chosen = s;
  }
  if (chosen.isEmpty()) return Reply::error(422, QStringLiteral("No server is up."), "vpn_server_missing");
  for (DemoVpnSession& s : vpn.sessions)
    if (s.deviceId == device->id) s.open = false;
  DemoVpnSession s;
  s.id = vpn.nextSessionId++;
  s.deviceId = device->id;
  s.assignment = key;
  s.serverId = chosen.value("id").toInteger();
  vpn.sessions.append(s);
  const QJsonObject tunnel{{"endpoint", QStringLiteral("%1.vpn.kivo.test:51820").arg(chosen.value("id").toInteger())},
                           {"address", QStringLiteral("10.77.0.%1/32").arg(device->id + 1)},
                           {"dns", QJsonArray{"10.77.0.1"}},
                           {"peer_public_key", QStringLiteral("c2VydmVyLWtleS1vZi10aGUtZGVtby12cG4tIS0hLQ==")},
                           {"allowed_ips", QJsonArray{"10.0.0.0/8"}},
                           {"persistent_keepalive", 25},
                           {"mtu", 1420}};
  return Reply::json(QJsonObject{{"session", sessionRecord(vpn, s, vpn.now())}, {"tunnel", tunnel}});
}

Reply heartbeat(DemoVpn& vpn, const Request& request) {
  DemoVpnSession* s = vpn.session(request.paramInt("id"));
  if (!s || !s->open || findAssignment(vpn, s->assignment).isEmpty()) {
    if (s) s->open = false;
    return Reply::error(410, QStringLiteral("This VPN session has ended."), "session_ended");
  }
  const QJsonObject body = request.json();
  ++s->heartbeats;
  s->rxBytes = body.value("rx_bytes").toInteger();
  s->txBytes = body.value("tx_bytes").toInteger();
  return Reply::json(QJsonObject{{"ok", true}});
}

}  // namespace demo_vpn_detail

DemoVpn::DemoVpn() {
  using demo_vpn_detail::server;
  assignments = {
      QJsonObject{{"key", "cluster:1"},
                  {"name", "Europe"},
                  {"country_code", "SE"},
                  {"servers", QJsonArray{server(11, "Stockholm 1", "Stockholm", "SE", true, 4),
                                         server(12, "Frankfurt 1", "Frankfurt", "DE", true, 9),
                                         server(13, "Paris 1", "Paris", "FR", false, 0)}}},
      QJsonObject{{"key", "server:21"},
                  {"name", "Office gateway"},
                  {"country_code", "GB"},
                  {"servers", QJsonArray{server(21, "London office", "London", "GB", true, 2)}}},
  };
}

DemoVpnDevice* DemoVpn::device(qint64 id) {
  for (DemoVpnDevice& d : devices)
    if (d.id == id && !d.deleted) return &d;
  return nullptr;
}

DemoVpnSession* DemoVpn::session(qint64 id) {
  for (DemoVpnSession& s : sessions)
    if (s.id == id) return &s;
  return nullptr;
}

void DemoVpn::revokeKey(const QString& publicKey) {
  for (DemoVpnDevice& d : devices)
    if (d.publicKey == publicKey) d.revoked = true;
}

void DemoVpn::removeAssignment(const QString& key) {
  for (qsizetype i = assignments.size() - 1; i >= 0; --i)
    if (assignments.at(i).toObject().value("key").toString() == key) assignments.removeAt(i);
}

std::shared_ptr<DemoVpn> installDemoVpn(WorkspaceServer& server, std::shared_ptr<DemoVpn> state) {
  using namespace demo_vpn_detail;
  if (!state) state = std::make_shared<DemoVpn>();
  std::shared_ptr<DemoVpn> vpn = state;
  server.route("POST", QStringLiteral("/api/v1/vpn/devices"),
               [vpn](const Request& request) { return registerDevice(*vpn, request); });
  server.route("GET", QStringLiteral("/api/v1/vpn"), [vpn](const Request& request) { return overview(*vpn, request); });
  server.route("POST", QStringLiteral("/api/v1/vpn/connect"),
               [vpn](const Request& request) { return demo_vpn_detail::connect(*vpn, request); });
  server.route("POST", QStringLiteral("/api/v1/vpn/sessions/{id}/heartbeat"),
               [vpn](const Request& request) { return heartbeat(*vpn, request); });
  server.route("POST", QStringLiteral("/api/v1/vpn/sessions/{id}/disconnect"), [vpn](const Request& request) {
    if (DemoVpnSession* s = vpn->session(request.paramInt("id"))) s->open = false;
    return Reply::json(QJsonObject{{"ok", true}});
  });
  server.route("DELETE", QStringLiteral("/api/v1/vpn/devices/{id}"), [vpn](const Request& request) {
    DemoVpnDevice* d = vpn->device(request.paramInt("id"));
    if (!d || d->userId != request.userId)
      return Reply::error(404, QStringLiteral("This device is not known."), "unknown_device");
    d->deleted = true;
    for (DemoVpnSession& s : vpn->sessions)
      if (s.deviceId == d->id) s.open = false;
    return Reply::json(QJsonObject{{"ok", true}});
  });
  return state;
}

}  // namespace kivo::workspace
