// Screenshots of the library screen for review, written only when
// KIVO_SHOTS_DIR names a folder (run under Xvfb): the "mine" root with a
// selection and the cursor, a nested folder with its breadcrumb, the grid,
// search everywhere with its hits, the recycle bin and the keyboard help,
// each at text scale 1.0 and 1.5.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/core/session/session_test_support.h"
#include "core/library/files_controller.h"
#include "features/library/files_list_view.h"
#include "features/library/files_screen.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_layer.h"
#include "ui/theme/theme.h"

namespace kivo::files_screen_shots {
namespace {

using test::await;

class FilesScreenShots : public test::SessionFixture {};

TEST_F(FilesScreenShots, Library) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
  auto session = makeSession();
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    QWidget window;
    window.resize(1240, 840);
    auto* host = new ui::MessageBarHost(&window);
    host->setGeometry(window.rect());
    auto* nav = new ui::Navigator(host);
    nav->setGeometry(host->rect());
    window.show();
    library::FilesScreen::Params params;
    params.session = session.get();
    params.clock = &clock;
    auto* screen = new library::FilesScreen(std::move(params));
    nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("files")));
    const auto idle = [&] {
      test::spinUntil([&] { return !screen->controller()->loading() && !screen->controller()->busy(); });
      for (int i = 0; i < 5; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
      }
      clock.advance(std::chrono::milliseconds(400));
      QApplication::processEvents();
    };
    const auto shot = [&](const QString& name) {
      idle();
      window.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, QString::number(scale, 'f', 1)));
    };
    idle();
    screen->controller()->selectOnly({"files:2", "files:4"});
    screen->listView()->setFocus();
    QTest::keyClick(screen->listView(), Qt::Key_Down);
    QTest::keyClick(screen->listView(), Qt::Key_Down);
    shot("library-mine");
    screen->controller()->selectOnly({});
    screen->navigate("mine", 1);
    idle();
    screen->navigate("mine", 4);
    shot("library-folder");
    screen->navigate("mine");
    idle();
    screen->setGrid(true);
    shot("library-grid");
    screen->setGrid(false);
    screen->toggleSearch();
    idle();
    await(screen->controller()->search("re", true));
    shot("library-search-everywhere");
    screen->navigate("recycle");
    idle();
    screen->controller()->selectOnly({"files:19"});
    shot("library-recycle");
    screen->showKeys();
    shot("library-keys");
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
  await(session->close());
}

}  // namespace
}  // namespace kivo::files_screen_shots
