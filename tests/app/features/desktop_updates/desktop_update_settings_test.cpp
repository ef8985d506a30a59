// The desktop-update row of the profile panel over a scripted plug-in, and
// its registration under its module name.
#include "features/desktop_updates/desktop_update_settings.h"

#include "../../ui/kit_test_support.h"
#include "../../ui/root/desktop_updates_rig.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "features/feature_modules.h"
#include "ui/kit/controls.h"
#include "ui/kit/list_tile.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/module_registry.h"

#include <QTest>

namespace kivo::features {
namespace {

using kivo::test::DesktopUpdatesRig;

class DesktopUpdateSettingsTest : public ui::test::KitTest {
 protected:
  DesktopUpdatesRig rig;
};

TEST_F(DesktopUpdateSettingsTest, ShowsThePhaseAndTheButtonThatFitsIt) {
  struct Case {
    const char* phase;
    QString error;
    QString status;  // empty: the row is hidden
    QString button;
    bool enabled;
  };
  const QString check = QStringLiteral("desktopUpdates.check");
  const QList<Case> cases = {
      {"unavailable", {}, {}, {}, false},
      {"idle", {}, QStringLiteral("Updates download automatically. Restart when you’re ready."), check, true},
      {"checking", {}, QStringLiteral("Checking for updates…"), check, false},
      {"current", {}, QStringLiteral("You’re up to date."), check, true},
      {"downloading", {}, QStringLiteral("Downloading Kivo 2.0 in the background…"), check, false},
      {"verifying", {}, QStringLiteral("Verifying the downloaded update…"), check, false},
      {"available", {}, QStringLiteral("Kivo 2.0 is available."), QStringLiteral("desktopUpdates.review"), true},
      {"ready", {}, QStringLiteral("Kivo 2.0 is ready to install."), QStringLiteral("desktopUpdates.restart"), true},
      {"restarting", {}, QStringLiteral("Saving your work…"), check, false},
      {"error", {}, QStringLiteral("Updates download automatically. Restart when you’re ready."), check, true},
      {"error", QStringLiteral("Could not update Kivo. Your current version is unchanged. Try again later."),
       QStringLiteral("The update could not be installed. Your current version is unchanged. Try again later."), check, true},
      {"ready", QStringLiteral("desktopUpdates.waitUploads"),
       QStringLiteral("Wait for your uploads to finish before restarting to update."), QStringLiteral("desktopUpdates.restart"), true},
  };
  DesktopUpdateSettings row(&rig.updates);
  layoutAt(&row, QSize(560, 80));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.phase) + " " + c.error.toStdString());
    rig.publish(QLatin1String(c.phase), QStringLiteral("2.0"), c.error);
    EXPECT_EQ(row.isVisible(), !c.status.isEmpty());
    if (c.status.isEmpty()) continue;
    EXPECT_EQ(row.tile()->params().title, QStringLiteral("Desktop updates"));
    EXPECT_EQ(row.status(), c.status);
    EXPECT_EQ(row.button()->textKey(), c.button);
    EXPECT_EQ(row.button()->isEnabled(), c.enabled);
  }
}

TEST_F(DesktopUpdateSettingsTest, TheButtonChecksOrInstalls) {
  DesktopUpdateSettings row(&rig.updates);
  layoutAt(&row, QSize(560, 80));
  struct Case {
    const char* phase;
    QString call;
  };
  for (const Case& c : QList<Case>{{"current", QStringLiteral("check")},
                                   {"ready", QStringLiteral("install")},
                                   {"available", QStringLiteral("install")}}) {
    SCOPED_TRACE(c.phase);
    rig.publish(QLatin1String(c.phase));
    rig.calls.clear();
    QTest::mouseClick(row.button(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.calls, QStringList{c.call});
  }
}

TEST_F(DesktopUpdateSettingsTest, IsRegisteredUnderItsModuleName) {
  ui::ModuleRegistry registry;
  registerModules(registry);
  ui::DesktopHost host(std::make_shared<MemoryStore>(), nullptr, &rig.messenger, {false, &rig.clock});
  ui::ModuleContext context;
  context.desktop = &host;
  std::unique_ptr<QWidget> made(registry.create(QStringLiteral("DesktopUpdateSettings"), context));
  auto* row = qobject_cast<DesktopUpdateSettings*>(made.get());
  ASSERT_NE(row, nullptr);
  // The row follows the host's own DesktopUpdates.
  EXPECT_TRUE(row->isHidden());
}

}  // namespace
}  // namespace kivo::features
