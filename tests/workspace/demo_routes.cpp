#include "workspace/demo_routes.h"

#include "workspace/demo_impersonation.h"

namespace kivo::workspace {

void installDemoRoutes(WorkspaceServer& server) {
  installDemoAuth(server);
  installDemoBroadcasting(server);
  installDemoI18n(server);
  installDemoFiles(server);
  installDemoChatInbox(server);
  installDemoMail(server);
  installDemoApprovals(server);
  installDemoChat(server);
  installDemoImpersonation(server);
}

}  // namespace kivo::workspace
