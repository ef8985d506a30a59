#pragma once
// Routes of the demo organisation, one installer per area. Each area lives in
// its own file (demo_auth.cpp, demo_broadcasting.cpp, ...); a new area adds
// its file, declares its installer here and calls it from installDemoRoutes
// (demo_routes.cpp). Installers use only WorkspaceServer's public API and
// keep any state of their own (pending challenges, ...) in their closures.
namespace kivo::workspace {

class WorkspaceServer;

// Every demo area. The WorkspaceServer constructor calls this for Seed::Demo.
void installDemoRoutes(WorkspaceServer& server);

// POST /api/v1/auth/login, POST /api/v1/auth/two-factor/challenge,
// GET /api/v1/me, POST /api/v1/auth/logout.
void installDemoAuth(WorkspaceServer& server);

// POST /api/v1/broadcasting/auth.
void installDemoBroadcasting(WorkspaceServer& server);

// The chat inbox with its delta, conversation message windows and their
// changes feed (demo_chat_inbox.h).
void installDemoChatInbox(WorkspaceServer& server);

// GET /api/v1/mail/rail.
void installDemoMail(WorkspaceServer& server);

// GET /api/v1/approvals.
void installDemoApprovals(WorkspaceServer& server);

}  // namespace kivo::workspace
