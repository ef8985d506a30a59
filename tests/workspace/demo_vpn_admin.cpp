// The demo VPN's administration routes (see demo_vpn_admin.h).
#include "workspace/demo_vpn_admin.h"

#include <optional>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace demo_vpn_admin_detail {

const DemoUser* findUser(const WorkspaceServer& server, qint64 id) {
  for (const DemoUser& u : server.demo().users)
    if (u.id == id) return &u;
  return nullptr;
}

bool holds(const QString& text, const QString& q) { return text.contains(q, Qt::CaseInsensitive); }

QJsonObject clusterRow(const DemoVpnAdmin& vpn, const DemoVpnAdminCluster& c) {
  QJsonArray ids;
  for (qint64 id : c.serverIds) ids.append(id);
  int assigned = 0;
  for (const DemoVpnAdminAssignment& a : vpn.assignments)
    if (a.kind == u"cluster" && a.targetId == c.id) ++assigned;
  return {{"id", c.id},
          {"name", c.name},
          {"description", c.description.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.description)},
          {"country_code", c.countryCode.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.countryCode)},
          {"servers_count", c.serverIds.size()},
          {"assignments_count", assigned},
          {"is_active", c.active},
          {"server_ids", ids}};
}

QJsonObject serverRow(const DemoVpnAdmin& vpn, const DemoVpnAdminServer& s) {
  QJsonArray clusters;
  for (const DemoVpnAdminCluster& c : vpn.clusters)
    if (c.serverIds.contains(s.id)) clusters.append(c.name);
  return {{"id", s.id},
          {"label", s.label()},
          {"display_name", s.displayName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s.displayName)},
          {"city", s.city},
          {"country_code", s.countryCode},
          {"endpoint", s.endpoint.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s.endpoint)},
          {"clusters", clusters},
          {"connected", s.connected},
          {"status", s.status},
          {"server", s.itServerId ? QJsonValue(QJsonObject{{"id", s.itServerId}, {"name", s.serverName}})
                                  : QJsonValue(QJsonValue::Null)}};
}

QString targetName(DemoVpnAdmin& vpn, const DemoVpnAdminAssignment& a) {
  if (a.kind == u"cluster") {
    const DemoVpnAdminCluster* c = vpn.cluster(a.targetId);
    return c ? c->name : QString();
  }
  const DemoVpnAdminServer* s = vpn.server(a.targetId);
  return s ? s->label() : QString();
}

QString textOrEmpty(const QJsonValue& v) { return v.isString() ? v.toString().trimmed() : QString(); }

// Checks and applies a cluster body; a refusal when it is not acceptable.
std::optional<Reply> applyCluster(DemoVpnAdmin& vpn, DemoVpnAdminCluster& c, const QJsonObject& body) {
  const QString name = textOrEmpty(body.value("name"));
  if (name.isEmpty())
    return Reply::error(422, QStringLiteral("business.actions.required"), "validation_failed",
                        QJsonObject{{"name", QJsonArray{"business.actions.required"}}});
  for (const DemoVpnAdminCluster& other : vpn.clusters)
    if (other.id != c.id && other.name.compare(name, Qt::CaseInsensitive) == 0)
      return Reply::error(409, QStringLiteral("it.errors.vpn_cluster_name_taken"), "vpn_cluster_name_taken");
  QList<qint64> ids;
  for (const QJsonValue& v : body.value("servers").toArray()) {
    if (!vpn.server(v.toInteger()))
      return Reply::error(422, QStringLiteral("it.errors.vpn_server_missing"), "vpn_server_missing");
    ids.append(v.toInteger());
  }
  c.name = name;
  c.description = textOrEmpty(body.value("description"));
  c.countryCode = textOrEmpty(body.value("country_code"));
  c.active = body.value("is_active").toBool(true);
  c.serverIds = ids;
  return std::nullopt;
}

}  // namespace demo_vpn_admin_detail

DemoVpnAdmin::DemoVpnAdmin() {
  servers = {
      {11, QStringLiteral("sto-wg-01"), 501, QStringLiteral("Stockholm 1"), QStringLiteral("Stockholm"),
       QStringLiteral("SE"), QStringLiteral("sto1.vpn.kivo.test:51820"), QStringLiteral("online"), 4},
      {12, QStringLiteral("fra-wg-01"), 502, QString(), QStringLiteral("Frankfurt"), QStringLiteral("DE"),
       QStringLiteral("fra1.vpn.kivo.test:51820"), QStringLiteral("offline"), 0},
      {21, QStringLiteral("lon-office-gw"), 0, QStringLiteral("London office"), QStringLiteral("London"),
       QStringLiteral("GB"), QString(), QStringLiteral("not_installed"), 0},
  };
  clusters = {
      {1, QStringLiteral("Europe"), QStringLiteral("Nordics and Germany"), QStringLiteral("SE"), true, {11, 12}},
      {2, QStringLiteral("Lab"), QString(), QString(), false, {}},
  };
  assignments = {
      {31, 1, QStringLiteral("cluster"), 1, QStringLiteral("2026-03-02T09:15:00Z")},
      {32, 3, QStringLiteral("server"), 21, QStringLiteral("2026-03-04T16:40:00Z")},
  };
  devices = {
      QJsonObject{{"id", 41},
                  {"name", "dana-laptop"},
                  {"platform", "linux"},
                  {"user", QJsonObject{{"id", 1}, {"name", "Dana Demo"}}},
                  {"servers", 2},
                  {"revoked", false},
                  {"last_connected_at", "2026-03-05T08:00:00Z"},
                  {"can", QJsonObject{{"revoke", true}}}},
      QJsonObject{{"id", 42},
                  {"name", "Mira's phone"},
                  {"platform", "ios"},
                  {"user", QJsonObject{{"id", 3}, {"name", "Mira Manager"}}},
                  {"servers", 1},
                  {"revoked", true},
                  {"last_connected_at", QJsonValue::Null},
                  {"can", QJsonObject{{"revoke", false}}}},
  };
  sessions = {
      QJsonObject{{"user", QJsonObject{{"name", "Dana Demo"}}},
                  {"device", QJsonObject{{"name", "dana-laptop"}}},
                  {"server", QJsonObject{{"label", "Stockholm 1"}}},
                  {"cluster", QJsonObject{{"name", "Europe"}}},
                  {"connected_at", "2026-03-05T08:00:00Z"},
                  {"rx_bytes", 1536},
                  {"tx_bytes", "5368709120"}},
  };
}

DemoVpnAdminCluster* DemoVpnAdmin::cluster(qint64 id) {
  for (DemoVpnAdminCluster& c : clusters)
    if (c.id == id) return &c;
  return nullptr;
}

DemoVpnAdminServer* DemoVpnAdmin::server(qint64 id) {
  for (DemoVpnAdminServer& s : servers)
    if (s.id == id) return &s;
  return nullptr;
}

std::shared_ptr<DemoVpnAdmin> installDemoVpnAdmin(WorkspaceServer& server, std::shared_ptr<DemoVpnAdmin> state) {
  using namespace demo_vpn_admin_detail;
  if (!state) state = std::make_shared<DemoVpnAdmin>();
  std::shared_ptr<DemoVpnAdmin> vpn = state;
  WorkspaceServer* host = &server;
  const QString base = QStringLiteral("/api/v1/it/vpn");

  server.route("GET", base, [vpn](const Request&) {
    QJsonArray clusters, servers;
    for (const DemoVpnAdminCluster& c : vpn->clusters) clusters.append(clusterRow(*vpn, c));
    for (const DemoVpnAdminServer& s : vpn->servers) servers.append(serverRow(*vpn, s));
    return Reply::json(QJsonObject{{"clusters", clusters}, {"servers", servers}});
  });
  server.route("GET", base + QStringLiteral("/assignments"), [vpn, host](const Request& request) {
    const QString q = request.query(QStringLiteral("q")).trimmed();
    QJsonArray rows;
    for (const DemoVpnAdminAssignment& a : vpn->assignments) {
      const DemoUser* user = findUser(*host, a.userId);
      const QString name = user ? user->name : QString();
      const QString email = user ? user->email : QString();
      if (!q.isEmpty() && !holds(name, q) && !holds(email, q)) continue;
      rows.append(QJsonObject{{"id", a.id},
                              {"user", QJsonObject{{"id", a.userId}, {"name", name}, {"email", email}}},
                              {"kind", a.kind},
                              {"target", QJsonObject{{"id", a.targetId}, {"name", targetName(*vpn, a)}}},
                              {"created_at", a.createdAt}});
    }
    return Reply::json(QJsonObject{{"rows", rows}});
  });
  server.route("GET", base + QStringLiteral("/devices"), [vpn](const Request& request) {
    const QString q = request.query(QStringLiteral("q")).trimmed();
    QJsonArray rows;
    for (const QJsonValue& v : vpn->devices) {
      const QJsonObject d = v.toObject();
      if (!q.isEmpty() && !holds(d.value("user").toObject().value("name").toString(), q) &&
          !holds(d.value("name").toString(), q))
        continue;
      rows.append(d);
    }
    return Reply::json(QJsonObject{{"rows", rows}});
  });
  server.route("GET", base + QStringLiteral("/sessions"),
               [vpn](const Request&) { return Reply::json(QJsonObject{{"rows", vpn->sessions}}); });
  server.route("GET", base + QStringLiteral("/users"), [host](const Request& request) {
    const QString q = request.query(QStringLiteral("q")).trimmed();
    QJsonArray rows;
    for (const DemoUser& u : host->demo().users)
      if (!q.isEmpty() && (holds(u.name, q) || holds(u.email, q)))
        rows.append(QJsonObject{{"id", u.id}, {"name", u.name}, {"email", u.email}});
    return Reply::json(QJsonObject{{"rows", rows}});
  });

  server.route("POST", base + QStringLiteral("/clusters"), [vpn](const Request& request) {
    DemoVpnAdminCluster c;
    c.id = vpn->nextId;
    if (auto refusal = applyCluster(*vpn, c, request.json())) return *refusal;
    ++vpn->nextId;
    vpn->clusters.append(c);
    return Reply::json(201, QJsonObject{{"cluster", clusterRow(*vpn, c)}});
  });
  server.route("PUT", base + QStringLiteral("/clusters/{id}"), [vpn](const Request& request) {
    DemoVpnAdminCluster* c = vpn->cluster(request.paramInt("id"));
    if (!c) return Reply::error(404, QStringLiteral("Not found."), "not_found");
    DemoVpnAdminCluster edited = *c;
    if (auto refusal = applyCluster(*vpn, edited, request.json())) return *refusal;
    *c = edited;
    return Reply::json(QJsonObject{{"cluster", clusterRow(*vpn, *c)}});
  });
  server.route("DELETE", base + QStringLiteral("/clusters/{id}"), [vpn](const Request& request) {
    const qint64 id = request.paramInt("id");
    if (!vpn->cluster(id)) return Reply::error(404, QStringLiteral("Not found."), "not_found");
    vpn->clusters.removeIf([id](const DemoVpnAdminCluster& c) { return c.id == id; });
    vpn->assignments.removeIf(
        [id](const DemoVpnAdminAssignment& a) { return a.kind == u"cluster" && a.targetId == id; });
    return Reply::json(QJsonObject{{"ok", true}});
  });
  server.route("PUT", base + QStringLiteral("/servers/{id}"), [vpn](const Request& request) {
    DemoVpnAdminServer* s = vpn->server(request.paramInt("id"));
    if (!s) return Reply::error(404, QStringLiteral("Not found."), "not_found");
    const QJsonObject body = request.json();
    s->displayName = textOrEmpty(body.value("display_name"));
    s->countryCode = textOrEmpty(body.value("country_code"));
    s->city = textOrEmpty(body.value("city"));
    return Reply::json(QJsonObject{{"server", serverRow(*vpn, *s)}});
  });
  server.route("POST", base + QStringLiteral("/assignments"), [vpn, host](const Request& request) {
    const QJsonObject body = request.json();
    const QStringList target = body.value("target").toString().split(u':');
    const qint64 targetId = target.size() == 2 ? target[1].toLongLong() : 0;
    const bool exists = target.size() == 2 && ((target[0] == u"cluster" && vpn->cluster(targetId)) ||
                                               (target[0] == u"server" && vpn->server(targetId)));
    if (!exists) return Reply::error(422, QStringLiteral("it.errors.vpn_target_missing"), "vpn_target_missing");
    const qint64 userId = body.value("user_id").toInteger();
    if (!findUser(*host, userId)) return Reply::error(422, QStringLiteral("it.vpn.form.pick_person"), "user_missing");
    DemoVpnAdminAssignment a{vpn->nextId++, userId, target[0], targetId, QStringLiteral("2026-03-06T10:00:00Z")};
    vpn->assignments.append(a);
    return Reply::json(201, QJsonObject{{"assignment", QJsonObject{{"id", a.id}}}});
  });
  server.route("DELETE", base + QStringLiteral("/assignments/{id}"), [vpn](const Request& request) {
    const qint64 id = request.paramInt("id");
    if (vpn->assignments.removeIf([id](const DemoVpnAdminAssignment& a) { return a.id == id; }) == 0)
      return Reply::error(404, QStringLiteral("Not found."), "not_found");
    return Reply::json(QJsonObject{{"ok", true}});
  });
  server.route("POST", base + QStringLiteral("/devices/{id}/revoke"), [vpn](const Request& request) {
    const qint64 id = request.paramInt("id");
    for (qsizetype i = 0; i < vpn->devices.size(); ++i) {
      QJsonObject d = vpn->devices.at(i).toObject();
      if (d.value("id").toInteger() != id) continue;
      d.insert("revoked", true);
      d.insert("can", QJsonObject{{"revoke", false}});
      vpn->devices.replace(i, d);
      return Reply::json(QJsonObject{{"ok", true}});
    }
    return Reply::error(404, QStringLiteral("Not found."), "not_found");
  });
  return state;
}

}  // namespace kivo::workspace
