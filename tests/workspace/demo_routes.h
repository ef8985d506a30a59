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

// GET /api/v1/i18n, GET /api/v1/i18n/{code} (demo_i18n.h).
void installDemoI18n(WorkspaceServer& server);

// Chat messages and thread replies (demo_chat.h): POST and GET
// /api/v1/chat/conversations/{id}/messages, POST /api/v1/chat/messages/{id}/replies,
// GET /api/v1/chat/messages/{id}/thread.
void installDemoChat(WorkspaceServer& server);

}  // namespace kivo::workspace
