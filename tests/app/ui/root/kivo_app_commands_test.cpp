// The root view's command and watermark layers: the registry loaded from the
// app's store, the home screen answering its commands, the zoom keys, and the
// session's watermark over the content.
#include "ui/root/call_layer.h"
#include "ui/root/kivo_app.h"

#include "../kit_test_support.h"
#include "core/i18n/translations.h"
#include "root_test_support.h"
#include "ui/kit/environment.h"
#include "core/session/session.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/workspace_command_root.h"
#include "ui/shell/workspace_commands.h"
#include "ui/shell/workspace_watermark.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace kivo::ui {
namespace {

using root_test::AuthRig;
using root_test::meRecord;

const QString kUnreachable = QStringLiteral("http://127.0.0.1:1");

class KivoAppCommandsTest : public test::KitTest {
 protected:
  std::unique_ptr<KivoApp> makeApp(AuthRig& rig) {
    auto app = std::make_unique<KivoApp>(rig.auth.get(), nullptr, &Translations::english(), ThemeMode::Light,
                                         rig.store);
    layoutAt(app.get(), QSize(1200, 800));
    return app;
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
  }
};

TEST_F(KivoAppCommandsTest, TheHomeScreenAnswersTheRootsCommandsAndZoomScalesTheText) {
  AuthRig rig;
  rig.saveAccount(kUnreachable, meRecord(7, QStringLiteral("Sam Signed")), QStringLiteral("t-7"));
  kivo::test::await(rig.store->write(QStringLiteral("kivo.desktop.scale"), QStringLiteral("1.2")));
  auto app = makeApp(rig);
  rig.restore();
  settle();
  ASSERT_EQ(app->screen(), KivoApp::Screen::Home);
  EXPECT_DOUBLE_EQ(app->commands()->scale(), 1.2);
  EXPECT_DOUBLE_EQ(LayoutEnvironment::instance()->textScale(), 1.2);
  ASSERT_NE(app->commandRoot()->menuBar(), nullptr);

  auto* home = qobject_cast<HomeScreen*>(app->screenWidget());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(CommandScope::maybeOf(home), app->commands());
  EXPECT_TRUE(app->commands()->targets().contains(home->commandTarget()));
  // Ctrl+, goes to the user's own page.
  ASSERT_TRUE(app->commands()->enabled(WorkspaceCommand::Settings));
  QApplication::setActiveWindow(app.get());
  QTest::keyClick(app.get(), Qt::Key_Comma, Qt::ControlModifier);
  settle();
  EXPECT_EQ(home->state()->page(), HomeState::MePage);

  // Ctrl+- scales the text down and stores the new scale.
  QTest::keyClick(app.get(), Qt::Key_Minus, Qt::ControlModifier);
  settle();
  EXPECT_DOUBLE_EQ(app->commands()->scale(), 1.1);
  EXPECT_DOUBLE_EQ(LayoutEnvironment::instance()->textScale(), 1.1);
  EXPECT_EQ(kivo::test::await(rig.store->read(QStringLiteral("kivo.desktop.scale"))), QStringLiteral("1.1"));
  app.reset();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(LayoutEnvironment::instance()->textScale(), 1.0);
}

TEST_F(KivoAppCommandsTest, TheWatermarkLiesOverTheSignedInContentAndGoesWithTheSession) {
  AuthRig rig;
  QCborMap me = meRecord(7, QStringLiteral("Sam Signed"));
  QCborMap watermark;
  watermark.insert(QStringLiteral("enabled"), true);
  watermark.insert(QStringLiteral("text"), QStringLiteral("Internal"));
  QCborMap settings;
  settings.insert(QStringLiteral("watermark"), watermark);
  me.insert(QStringLiteral("settings"), settings);
  rig.saveAccount(kUnreachable, me, QStringLiteral("t-7"));
  auto app = makeApp(rig);
  EXPECT_EQ(app->watermark(), nullptr);  // the splash has none
  rig.restore();
  settle();
  WorkspaceWatermark* view = app->watermark();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->lines(), (QStringList{QStringLiteral("Internal"), QStringLiteral("Sam Signed")}));
  EXPECT_TRUE(view->isVisible());
  // Over the content and the call and meeting overlays of the call layer.
  EXPECT_EQ(view->parentWidget(), app->callLayer());
  EXPECT_EQ(view->geometry(), app->callLayer()->rect());
  EXPECT_EQ(app->callLayer()->children().last(), view);

  (void)kivo::test::awaitFailure(rig.auth->signOut());
  settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(app->screen(), KivoApp::Screen::SignIn);
  EXPECT_EQ(app->watermark(), nullptr);
}

}  // namespace
}  // namespace kivo::ui
