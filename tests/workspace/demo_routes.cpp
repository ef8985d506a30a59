#include "workspace/demo_routes.h"

namespace kivo::workspace {

void installDemoRoutes(WorkspaceServer& server) {
  installDemoAuth(server);
  installDemoBroadcasting(server);
  installDemoI18n(server);
  installDemoFiles(server);
}

}  // namespace kivo::workspace
