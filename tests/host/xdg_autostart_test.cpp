#include "native/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivo::native {
namespace {

TEST(XdgAutostart, StatusFollowsTheEntrysSwitches) {
  QTemporaryDir config;
  const XdgAutostart autostart(config.path(), QStringLiteral("/usr/bin/kivo"));
  EXPECT_EQ(autostart.entryPath(), config.filePath(QStringLiteral("autostart/com.kivo.desktop.desktop")));
  EXPECT_EQ(autostart.status(), XdgAutostart::Status::Disabled);
  struct Case {
    const char* entry;
    XdgAutostart::Status expected;
  };
  using S = XdgAutostart::Status;
  const Case cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=kivo\n", S::Enabled},
      {"[Desktop Entry]\nHidden=true\n", S::Disabled},
      {"[Desktop Entry]\nHidden=false\n", S::Enabled},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", S::Disabled},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", S::Disabled},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", S::Enabled},
      // Only the entry's own group counts.
      {"[Desktop Entry]\nExec=kivo\n[Desktop Action x]\nHidden=true\n", S::Enabled},
      {"", S::Enabled},
  };
  QDir().mkpath(config.filePath(QStringLiteral("autostart")));
  for (const Case& c : cases) {
    QFile file(autostart.entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.entry);
    file.close();
    EXPECT_EQ(autostart.status(), c.expected) << c.entry;
  }
  // Switched off by the user: enabling writes our own entry again.
  QFile file(autostart.entryPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[Desktop Entry]\nHidden=true\n");
  file.close();
  EXPECT_TRUE(autostart.enable().isEmpty());
  EXPECT_EQ(autostart.status(), XdgAutostart::Status::Enabled);
  EXPECT_TRUE(autostart.disable().isEmpty());
  EXPECT_FALSE(QFile::exists(autostart.entryPath()));
  EXPECT_TRUE(autostart.disable().isEmpty()) << "nothing to remove is no failure";
}

TEST(XdgAutostart, ExecQuotesThePathByTheDesktopEntryRules) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/usr/bin/kivo", R"("/usr/bin/kivo")"},
      {"/opt/My Apps/Kivo", R"("/opt/My Apps/Kivo")"},
      {R"(/opt/"q"/kivo)", R"("/opt/\\"q\\"/kivo")"},
      {"/opt/$HOME/`x`/kivo", R"("/opt/\\$HOME/\\`x\\`/kivo")"},
      {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
      {"/opt/100%/kivo", R"("/opt/100%%/kivo")"},
      {"/opt/line\nbreak", R"("/opt/line\nbreak")"},
  };
  for (const Case& c : cases) EXPECT_EQ(XdgAutostart::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

}  // namespace
}  // namespace kivo::native
