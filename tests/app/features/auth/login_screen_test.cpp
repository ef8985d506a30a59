// The sign-in screen driven with real key and mouse events against the test
// workspace on loopback, inside the root view: a password user and a
// two-factor user land on the home placeholder; a wrong password shows the
// workspace's message.
#include "features/auth/login_screen.h"

#include "core/i18n/translations.h"
#include "features/home/home_screen.h"
#include "ui/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/text_field.h"
#include "ui/notices.h"
#include "ui/root/kivo_app.h"
#include "workspace/workspace_server.h"
#include "../../ui/root/root_test_support.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace kivo::features {
namespace {

using root_test::AuthRig;
using ui::KivoApp;

class LoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    ASSERT_TRUE(server.listen());
    app = std::make_unique<KivoApp>(rig.auth.get(), nullptr, &Translations::english(), ui::ThemeMode::Light,
                                    rig.store, server.baseUrl().toString());
    app->resize(1200, 800);
    app->show();
    rig.restore();
    QApplication::processEvents();
    ASSERT_EQ(app->screen(), KivoApp::Screen::SignIn);
    login = qobject_cast<LoginScreen*>(app->screenWidget());
    ASSERT_NE(login, nullptr);
  }

  static void type(ui::KivoInput* input, const QString& text) {
    QWidget* editor = input->focus();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(10, editor->height() / 2));
    QTest::keyClicks(editor, text);
  }
  static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

  bool reachesHome() {
    return kivo::test::spinUntil([&] { return app->screen() == KivoApp::Screen::Home; }, 10000);
  }

  workspace::WorkspaceServer server;
  AuthRig rig;
  std::unique_ptr<KivoApp> app;
  LoginScreen* login = nullptr;
};

TEST_F(LoginScreenTest, TheSuggestedWorkspaceIsFilledIn) {
  EXPECT_EQ(login->workspaceInput()->lineEdit()->text(), server.baseUrl().toString());
  EXPECT_FALSE(login->errorNotice()->isVisibleTo(login));
}

TEST_F(LoginScreenTest, APasswordUserSignsInAndLandsOnTheHomePlaceholder) {
  type(login->usernameInput(), QStringLiteral("demo@kivo.test"));
  type(login->passwordInput(), QStringLiteral("demo-password"));
  click(login->signInButton());
  ASSERT_TRUE(reachesHome());
  auto* home = qobject_cast<HomeScreen*>(app->screenWidget());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->nameLabel()->fullText(), QStringLiteral("Dana Demo"));
  EXPECT_TRUE(home->detailLabel()->fullText().contains(QStringLiteral("demo@kivo.test")));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/auth/login")).size(), 1);
}

TEST_F(LoginScreenTest, EnterInThePasswordFieldSignsIn) {
  type(login->usernameInput(), QStringLiteral("demo@kivo.test"));
  type(login->passwordInput(), QStringLiteral("demo-password"));
  QTest::keyClick(login->passwordInput()->focus(), Qt::Key_Return);
  EXPECT_TRUE(reachesHome());
}

TEST_F(LoginScreenTest, ATwoFactorUserAnswersTheChallengeAndLandsOnTheHomePlaceholder) {
  type(login->usernameInput(), QStringLiteral("2fa@kivo.test"));
  type(login->passwordInput(), QStringLiteral("demo-password"));
  click(login->signInButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return login->twoFactorShown() && !rig.auth->busy(); }, 10000));
  EXPECT_TRUE(login->codeInput()->isVisibleTo(login));
  EXPECT_FALSE(login->errorNotice()->isVisibleTo(login));
  // The code field gets the whole height it asks for.
  QApplication::processEvents();
  EXPECT_GE(login->codeInput()->height(), login->codeInput()->sizeHint().height());
  EXPECT_GE(login->codeInput()->frame()->height(), login->codeInput()->frame()->minimumHeight());

  // A wrong code keeps the two-factor form, clears the field and shows why.
  type(login->codeInput(), QStringLiteral("000000"));
  click(login->verifyButton());
  ASSERT_TRUE(kivo::test::spinUntil(
      [&] { return !rig.auth->busy() && !rig.auth->error().isEmpty() && login->codeInput()->lineEdit()->text().isEmpty(); },
      10000));
  EXPECT_TRUE(login->twoFactorShown());
  EXPECT_TRUE(login->twoFactorErrorNotice()->isVisibleTo(login));

  type(login->codeInput(), QStringLiteral("123456"));
  QTest::keyClick(login->codeInput()->focus(), Qt::Key_Return);
  ASSERT_TRUE(reachesHome());
  EXPECT_EQ(qobject_cast<HomeScreen*>(app->screenWidget())->nameLabel()->fullText(), QStringLiteral("Tariq Twofactor"));
}

TEST_F(LoginScreenTest, BackLeavesTheTwoFactorFormWithTheEntriesKept) {
  type(login->usernameInput(), QStringLiteral("2fa@kivo.test"));
  type(login->passwordInput(), QStringLiteral("demo-password"));
  click(login->signInButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return login->twoFactorShown() && !rig.auth->busy(); }, 10000));
  click(login->backButton());
  EXPECT_FALSE(login->twoFactorShown());
  EXPECT_TRUE(login->passwordInput()->isVisibleTo(login));
  EXPECT_EQ(login->usernameInput()->lineEdit()->text(), QStringLiteral("2fa@kivo.test"));
}

TEST_F(LoginScreenTest, AWrongPasswordShowsTheWorkspacesMessageAndStaysOnTheForm) {
  type(login->usernameInput(), QStringLiteral("demo@kivo.test"));
  type(login->passwordInput(), QStringLiteral("not-the-password"));
  click(login->signInButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !rig.auth->busy() && !rig.auth->error().isEmpty(); }, 10000));
  EXPECT_EQ(app->screen(), KivoApp::Screen::SignIn);
  EXPECT_TRUE(login->errorNotice()->isVisibleTo(login));
  EXPECT_FALSE(login->errorNotice()->shownText().isEmpty());
  EXPECT_TRUE(login->signInButton()->isEnabled());
}

TEST_F(LoginScreenTest, EmptyFieldsAskForTheCredentials) {
  click(login->signInButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !rig.auth->busy() && !rig.auth->error().isEmpty(); }, 5000));
  EXPECT_EQ(login->errorNotice()->shownText(), QStringLiteral("Enter your username and password."));
}

}  // namespace
}  // namespace kivo::features
