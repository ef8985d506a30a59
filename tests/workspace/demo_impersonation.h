#pragma once
// Demo impersonation: an administrator (a user with the gate
// "impersonate-users") borrows a short-lived token of another user.
//
// POST /api/v1/auth/device/impersonate/{id}: {"token", "impersonator":
//   {"id", "name"}, "expires_at"} (403 without the gate or for an
//   impersonation token, 404 for an unknown or the same user);
// POST /api/v1/auth/device/impersonate/refresh (with the borrowed token):
//   {"token", "expires_at"}; the earlier borrowed token is revoked;
// POST /api/v1/auth/device/impersonate/leave (with the borrowed token): the
//   token is revoked; 204.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace kivo::workspace {

class WorkspaceServer;

struct DemoImpersonation {
  // The server's idea of now (tests hand in their fake clock's time).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // Lifetime of a borrowed token; 0 leaves "expires_at" out.
  int lifetimeSeconds = 600;
  // False leaves "impersonator" out of the start reply.
  bool sendImpersonator = true;
  // Borrowed tokens that are still valid (the token model revokes them too).
  QSet<QString> tokens;
  int refreshes = 0;
  int leaves = 0;
};

// Installs the routes over `state` (a fresh one when null) and returns it.
// Calling it again replaces the routes.
std::shared_ptr<DemoImpersonation> installDemoImpersonation(WorkspaceServer& server,
                                                            std::shared_ptr<DemoImpersonation> state = {});

}  // namespace kivo::workspace
