// Demo sign-in: password sign-in with an optional two-factor challenge, the me
// record and sign-out.
#include <QJsonArray>
#include <QRandomGenerator>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace {

struct Challenge {
  qint64 userId = 0;
  QString deviceName;
  int failures = 0;
};

constexpr int kMaxCodeFailures = 5;

Reply fieldRequired(const QString& field) {
  const QString message = QStringLiteral("The %1 field is required.").arg(QString(field).replace(QLatin1Char('_'), QLatin1Char(' ')));
  return Reply::error(422, message, {}, {{field, QJsonArray{message}}});
}

QString newChallenge() {
  QString out;
  for (int i = 0; i < 4; ++i) out += QString::number(QRandomGenerator::system()->generate64(), 36);
  return out;
}

}  // namespace

void installDemoAuth(WorkspaceServer& server) {
  auto challenges = std::make_shared<QHash<QString, Challenge>>();
  WorkspaceServer* s = &server;

  server.route("POST", QStringLiteral("/api/v1/auth/login"), [s, challenges](const Request& request) {
    const QJsonObject body = request.fields();
    const QString username = body.value(QStringLiteral("username")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    const QString device = body.value(QStringLiteral("device_name")).toString();
    if (username.isEmpty()) return fieldRequired(QStringLiteral("username"));
    if (password.isEmpty()) return fieldRequired(QStringLiteral("password"));
    if (device.trimmed().isEmpty()) return fieldRequired(QStringLiteral("device_name"));
    const DemoUser* user = s->demo().userByUsername(username);
    if (!user || user->password != password) {
      const QString message = QStringLiteral("These credentials do not match our records.");
      return Reply::error(422, message, {}, {{QStringLiteral("username"), QJsonArray{message}}});
    }
    if (!user->twoFactorCode.isEmpty()) {
      const QString challenge = newChallenge();
      challenges->insert(challenge, {user->id, device, 0});
      return Reply::json(200, QJsonObject{{QStringLiteral("two_factor_required"), true},
                                          {QStringLiteral("challenge"), challenge}});
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("token"), s->issueToken(user->id, device)},
                                        {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
  }, Access::Public);

  server.route("POST", QStringLiteral("/api/v1/auth/two-factor/challenge"), [s, challenges](const Request& request) {
    const QJsonObject body = request.fields();
    const QString challenge = body.value(QStringLiteral("challenge")).toString();
    const QString code = body.value(QStringLiteral("code")).toVariant().toString().trimmed();
    const auto it = challenges->find(challenge);
    if (challenge.isEmpty() || it == challenges->end())
      return Reply::error(422, QStringLiteral("This sign-in attempt has expired. Please sign in again."),
                          QStringLiteral("invalid_challenge"));
    if (code.isEmpty()) return fieldRequired(QStringLiteral("code"));
    const DemoUser* user = s->demo().user(it->userId);
    if (!user) {
      challenges->erase(it);
      return Reply::error(422, QStringLiteral("This sign-in attempt has expired. Please sign in again."),
                          QStringLiteral("invalid_challenge"));
    }
    if (code != user->twoFactorCode) {
      if (++it->failures >= kMaxCodeFailures) {
        challenges->erase(it);
        return Reply::error(422, QStringLiteral("Too many wrong codes. Please sign in again."),
                            QStringLiteral("invalid_challenge"));
      }
      return Reply::error(422, QStringLiteral("The two-factor code is not valid."), QStringLiteral("invalid_code"),
                          {{QStringLiteral("code"), QJsonArray{QStringLiteral("The two-factor code is not valid.")}}});
    }
    const Challenge done = *it;
    challenges->erase(it);
    return Reply::json(200, QJsonObject{{QStringLiteral("token"), s->issueToken(done.userId, done.deviceName)},
                                        {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
  }, Access::Public);

  server.route("GET", QStringLiteral("/api/v1/me"), [s](const Request& request) {
    const QJsonObject me = s->meRecord(request.userId);
    if (me.isEmpty()) return Reply::error(401, QStringLiteral("Unauthenticated."));
    return Reply::json(200, me);
  });

  server.route("POST", QStringLiteral("/api/v1/auth/logout"), [s](const Request& request) {
    s->revokeToken(request.bearerToken());
    return Reply::empty(204);
  });
}

}  // namespace kivo::workspace
