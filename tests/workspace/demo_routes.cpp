#include "workspace/demo_routes.h"

namespace kivo::workspace {

void installDemoRoutes(WorkspaceServer& server) {
  installDemoAuth(server);
  installDemoBroadcasting(server);
  installDemoImages(server);
  installDemoPeople(server);
}

}  // namespace kivo::workspace
