#include "workspace/demo_routes.h"

#include "workspace/demo_document_versions.h"
#include "workspace/demo_impersonation.h"
#include "workspace/demo_media.h"
#include "workspace/demo_vpn.h"
#include "workspace/demo_vpn_admin.h"

namespace kivo::workspace {

void installDemoRoutes(WorkspaceServer& server) {
  installDemoAuth(server);
  installDemoQrSignIn(server);
  installDemoBroadcasting(server);
  installDemoI18n(server);
  installDemoFiles(server);
  installDemoLibrary(server);
  installDemoDocumentVersions(server);
  // Chunked uploads.
  installDemoLibraryUploads(server);
  installDemoChatUploads(server);
  installDemoChat(server);
  installDemoChatRows(server);
  installDemoChatConversation(server);
  installDemoChatStickers(server);
  installDemoChatComposerMedia(server);
  installDemoChatActions(server);
  installDemoChatReceipts(server);
  installDemoChatSearch(server);
  installDemoChatPresence(server);
  installDemoChatTranslate(server);
  installDemoCalls(server);
  installDemoMail(server);
  installDemoApprovals(server);
  installDemoImpersonation(server);
  installDemoImages(server);
  installDemoPeople(server);
  installDemoProfile(server);
  installDemoPreferences(server);
  installDemoNotifications(server);
  installDemoAlerts(server);
  installDemoHub(server);
  installDemoCalendar(server);
  installDemoMyActivities(server);
  installDemoInfoChanges(server);
  installDemoRelations(server);
  installDemoLinks(server);
  installDemoSearch(server);
  installDemoVpn(server);
  installDemoVpnAdmin(server);
  installDemoMedia(server);
}

}  // namespace kivo::workspace
