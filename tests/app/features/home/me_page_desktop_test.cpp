// The me page's desktop part: the start-at-login row and the update row
// (built by name, so each area's own view takes its place), and the quit
// button shown where there is no tray.
#include "features/home/me_page.h"

#include "core/storage/memory_store.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/module_placeholder.h"

#include <kivo/clock.h>

#include <gtest/gtest.h>
#include <QLayout>
#include <QMainWindow>
#include <QTest>

namespace kivo::features::me_page_desktop_test {

TEST(MePageDesktop, PlacesTheDesktopSettingsAndQuitsWithoutATray) {
  FakeClock clock;
  QMainWindow window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  ui::DesktopHost::Options options;
  options.tray = false;
  options.clock = &clock;
  ui::DesktopHost desktop(std::make_shared<MemoryStore>(), &window, nullptr, options);
  desktop.quitApplication = false;
  test::await(desktop.initialize());

  MePage::Params params;
  params.desktop = &desktop;
  auto* page = new MePage(params);
  window.setCentralWidget(page);
  ASSERT_NE(page->desktopSettings(), nullptr);
  QLayout* rows = page->desktopSettings()->layout();
  ASSERT_EQ(rows->count(), 2);
  QStringList names;
  for (int i = 0; i < rows->count(); ++i) {
    auto* placeholder = qobject_cast<ui::ModulePlaceholder*>(rows->itemAt(i)->widget());
    // The areas' own views where an earlier test registered them.
    names << (placeholder ? placeholder->name()
                          : QString::fromLatin1(rows->itemAt(i)->widget()->metaObject()->className()).section(u':', -1));
  }
  EXPECT_EQ(names, (QStringList{QStringLiteral("StartAtLoginSettings"), QStringLiteral("DesktopUpdateSettings")}));

  ASSERT_NE(page->quitButton(), nullptr);
  EXPECT_TRUE(page->quitButton()->isVisibleTo(page));
  EXPECT_EQ(page->quitButton()->params().label, QStringLiteral("Quit Kivo"));
  QTest::mouseClick(page->quitButton(), Qt::LeftButton);
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !window.isVisible(); }));
  EXPECT_TRUE(desktop.quitting());
}

TEST(MePageDesktop, OffTheDesktopHostThereAreNoDesktopRows) {
  MePage page(MePage::Params{});
  EXPECT_EQ(page.desktopSettings(), nullptr);
  EXPECT_EQ(page.quitButton(), nullptr);
}

}  // namespace kivo::features::me_page_desktop_test
