#pragma once
// QR sign-in on the demo workspace: one shared state behind both sides, so
// that a device that is not signed in and a signed-in client meet only
// through the real endpoints. Kept per server (a child object).
//
// Routes (installDemoQrSignIn):
//   POST /api/v1/auth/qr/start (public)          {"token" (48 letters, digits,
//        "_" and "-"), "payload": "KIVO-LOGIN:" + token, "expires_in"}
//   POST /api/v1/auth/qr/{token}/claim (public)  body {"device_name"} (422
//        when blank) → {"status": "pending" | "rejected" | "expired"} or,
//        once approved, {"status": "approved", "token": a device token of
//        the approving user under that device name}; an approved, rejected
//        or expired code is answered once and then forgotten (404)
//   GET  /api/v1/auth/qr/{token}                 {"workspace" (the
//        organisation), "browser" (the User-Agent of the start request),
//        "ip", "expires_in" (seconds left, whole)}; 404 unknown, 410 expired
//   POST /api/v1/auth/qr/{token}/approve|reject  {"ok": true}; 404 unknown,
//        410 expired, 409 already decided
// Codes expire after `expiresIn` seconds of real time, or at once with
// `expire`.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoQrSignIn : public QObject {
  Q_OBJECT
 public:
  explicit DemoQrSignIn(WorkspaceServer* server);
  // The state installed on `server`; null when it has none.
  static DemoQrSignIn* of(WorkspaceServer& server);

  // The lifetime of new codes, in seconds.
  int expiresIn = 120;
  // The token of the code started last; empty when none.
  QString lastToken() const { return m_lastToken; }
  // Whether the code is still known (not yet answered as decided).
  bool known(const QString& token) const { return m_codes.contains(token); }
  // Makes the code run out now.
  void expire(const QString& token);

 private:
  friend void installDemoQrSignIn(WorkspaceServer& server);
  struct Code {
    QElapsedTimer age;
    qint64 lifetimeMs = 0;
    bool forcedExpiry = false;
    QString status = QStringLiteral("pending");  // "approved", "rejected"
    qint64 approvedBy = 0;
    QString browser;
    QString ip;
    bool expired() const { return forcedExpiry || age.elapsed() >= lifetimeMs; }
    qint64 secondsLeft() const { return expired() ? 0 : (lifetimeMs - age.elapsed()) / 1000; }
  };
  WorkspaceServer* m_server;
  QHash<QString, Code> m_codes;
  QString m_lastToken;
};

}  // namespace kivo::workspace
