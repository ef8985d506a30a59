// Demo QR sign-in: the code a device shows, its claim, and its approval
// from a signed-in client (demo_qr_signin.h).
#include "workspace/demo_qr_signin.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_qr_signin_detail {

constexpr char kObjectName[] = "demo-qr-signin";

QString newCodeToken() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  QString out;
  for (int i = 0; i < 48; ++i) out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(64)]);
  return out;
}

Reply unknownCode() { return Reply::error(404, QStringLiteral("This sign-in code is not valid."), QStringLiteral("qr_unknown")); }
Reply expiredCode() { return Reply::error(410, QStringLiteral("This sign-in code has expired."), QStringLiteral("qr_expired")); }

}  // namespace demo_qr_signin_detail

DemoQrSignIn::DemoQrSignIn(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(demo_qr_signin_detail::kObjectName));
}

DemoQrSignIn* DemoQrSignIn::of(WorkspaceServer& server) {
  return server.findChild<DemoQrSignIn*>(QString::fromLatin1(demo_qr_signin_detail::kObjectName),
                                         Qt::FindDirectChildrenOnly);
}

void DemoQrSignIn::expire(const QString& token) {
  const auto it = m_codes.find(token);
  if (it != m_codes.end()) it->forcedExpiry = true;
}

void installDemoQrSignIn(WorkspaceServer& server) {
  using namespace demo_qr_signin_detail;
  auto* state = new DemoQrSignIn(&server);
  WorkspaceServer* s = &server;

  server.route("POST", QStringLiteral("/api/v1/auth/qr/start"), [state](const Request& request) {
    const QString token = newCodeToken();
    DemoQrSignIn::Code code;
    code.age.start();
    code.lifetimeMs = qint64(state->expiresIn) * 1000;
    code.browser = QString::fromUtf8(request.header("User-Agent"));
    if (code.browser.isEmpty()) code.browser = QStringLiteral("Unknown device");
    code.ip = QStringLiteral("127.0.0.1");
    state->m_codes.insert(token, code);
    state->m_lastToken = token;
    return Reply::json(200, QJsonObject{{QStringLiteral("token"), token},
                                        {QStringLiteral("payload"), QStringLiteral("KIVO-LOGIN:") + token},
                                        {QStringLiteral("expires_in"), state->expiresIn}});
  }, Access::Public);

  server.route("POST", QStringLiteral("/api/v1/auth/qr/{token}/claim"), [s, state](const Request& request) {
    const QString token = request.param(QStringLiteral("token"));
    const auto it = state->m_codes.find(token);
    if (it == state->m_codes.end()) return unknownCode();
    const QString device = request.fields().value(QStringLiteral("device_name")).toString();
    if (device.trimmed().isEmpty()) {
      const QString message = QStringLiteral("The device name field is required.");
      return Reply::error(422, message, {}, {{QStringLiteral("device_name"), QJsonArray{message}}});
    }
    if (it->status == QLatin1String("approved")) {
      const qint64 user = it->approvedBy;
      state->m_codes.erase(it);
      return Reply::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("approved")},
                                          {QStringLiteral("token"), s->issueToken(user, device)}});
    }
    if (it->status == QLatin1String("rejected") || it->expired()) {
      const QString status = it->status == QLatin1String("rejected") ? it->status : QStringLiteral("expired");
      state->m_codes.erase(it);
      return Reply::json(200, QJsonObject{{QStringLiteral("status"), status}});
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")}});
  }, Access::Public);

  server.route("GET", QStringLiteral("/api/v1/auth/qr/{token}"), [s, state](const Request& request) {
    const auto it = state->m_codes.find(request.param(QStringLiteral("token")));
    if (it == state->m_codes.end()) return unknownCode();
    if (it->expired()) return expiredCode();
    return Reply::json(200, QJsonObject{{QStringLiteral("workspace"), s->demo().organisation},
                                        {QStringLiteral("browser"), it->browser},
                                        {QStringLiteral("ip"), it->ip},
                                        {QStringLiteral("expires_in"), it->secondsLeft()}});
  });

  for (const QString decision : {QStringLiteral("approve"), QStringLiteral("reject")}) {
    server.route("POST", QStringLiteral("/api/v1/auth/qr/{token}/") + decision, [state, decision](const Request& request) {
      const auto it = state->m_codes.find(request.param(QStringLiteral("token")));
      if (it == state->m_codes.end()) return unknownCode();
      if (it->expired()) return expiredCode();
      if (it->status != QLatin1String("pending"))
        return Reply::error(409, QStringLiteral("This sign-in request was already answered."), QStringLiteral("qr_decided"));
      if (decision == QLatin1String("approve")) {
        it->status = QStringLiteral("approved");
        it->approvedBy = request.userId;
      } else {
        it->status = QStringLiteral("rejected");
      }
      return Reply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });
  }
}

}  // namespace kivo::workspace
