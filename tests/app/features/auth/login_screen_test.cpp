// The sign-in screen driven with real key and mouse events against the test
// workspace on loopback, inside the root view: a password user and a
// two-factor user land on the home placeholder; a wrong password shows the
// workspace's message.
#include "features/auth/login_screen.h"

#include "core/i18n/translations.h"
#include "core/api/json_values.h"
#include "ui/shell/home_screen.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/text_field.h"
#include "ui/kit/notices.h"
#include "ui/root/kivo_app.h"
#include "workspace/workspace_server.h"
#include "ui/kit/environment.h"
#include "../../ui/root/root_test_support.h"
#include "../../ui/wrapped_text_support.h"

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
  void TearDown() override { ui::LayoutEnvironment::instance()->setTextScale(1.0); }

  QWidget* card() const { return login->findChild<QWidget*>(QStringLiteral("login-card")); }
  template <typename W = QWidget>
  W* named(const char* name) const {
    return login->findChild<W*>(QString::fromLatin1(name));
  }
  // Left and right edges and height of `w` on the card.
  struct Span {
    int left, right, height;
  };
  Span on(const QWidget* w) const {
    const QPoint at = w->mapTo(card(), QPoint(0, 0));
    return {at.x(), at.x() + w->width(), w->height()};
  }
  // The same for the text of a link button.
  Span linkText(const ui::KitButton* link) const {
    const QRect content = link->contentRect().toAlignedRect();
    return {link->mapTo(card(), content.topLeft()).x(), link->mapTo(card(), content.topRight()).x() + 1,
            link->height()};
  }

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
  auto* home = qobject_cast<ui::HomeScreen*>(app->screenWidget());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(JsonValues::text(home->session()->user(), QStringLiteral("name")), QStringLiteral("Dana Demo"));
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
  EXPECT_EQ(JsonValues::text(qobject_cast<ui::HomeScreen*>(app->screenWidget())->session()->user(), QStringLiteral("name")),
            QStringLiteral("Tariq Twofactor"));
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

TEST_F(LoginScreenTest, AnAddressTheWorkspaceCannotTakeShowsItsWholeErrorAboveTheFields) {
  login->workspaceInput()->lineEdit()->clear();
  type(login->workspaceInput(), QStringLiteral("ftp://x"));
  click(login->signInButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !rig.auth->busy() && !rig.auth->error().isEmpty(); }, 5000));
  EXPECT_EQ(login->errorNotice()->shownText(),
            QStringLiteral("Enter a workspace address without credentials, query parameters or fragments."));
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    ui::test::settle();
    // Two lines at least, each whole, and the card grew to hold them.
    EXPECT_GE(ui::test::expectWrappedTextsFit(card()), 2);
  }
}

TEST_F(LoginScreenTest, FieldsTextsAndButtonsShareOneLeftEdgeAndTheFieldsOneHeight) {
  click(login->signInButton());  // an error above the fields
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !rig.auth->busy() && !rig.auth->error().isEmpty(); }, 5000));
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    ui::test::settle();
    const Span field = on(login->workspaceInput()->frame());
    const QList<const QWidget*> column = {
        login->errorNotice()->box(),          login->workspaceInput()->labelView(),
        login->workspaceInput()->frame(),     named("login-workspace-help"),
        login->usernameInput()->labelView(), login->usernameInput()->frame(),
        login->passwordInput()->labelView(), login->passwordInput()->frame(),
        login->signInButton()};
    for (const QWidget* w : column) EXPECT_EQ(on(w).left, field.left) << w->metaObject()->className();
    for (ui::KivoInput* input : {login->usernameInput(), login->passwordInput()}) {
      SCOPED_TRACE(input->objectName().toStdString());
      // The password field's suffix button adds nothing to its height.
      EXPECT_EQ(on(input->frame()).height, field.height);
      EXPECT_EQ(on(input->frame()).right, field.right);
    }
    EXPECT_EQ(on(login->signInButton()).right, field.right);
    ui::test::expectWrappedTextsFit(card());
  }
}

TEST_F(LoginScreenTest, TheTwoFactorFormsLinksLineUpWithItsTextsAndButtons) {
  type(login->usernameInput(), QStringLiteral("2fa@kivo.test"));
  type(login->passwordInput(), QStringLiteral("demo-password"));
  click(login->signInButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return login->twoFactorShown() && !rig.auth->busy(); }, 10000));
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    ui::test::settle();
    const Span field = on(login->codeInput()->frame());
    for (const QWidget* w : {named("login-two-factor-title"), named("login-two-factor-prompt"),
                             static_cast<QWidget*>(login->codeInput()->labelView()),
                             static_cast<QWidget*>(login->verifyButton())})
      EXPECT_EQ(on(w).left, field.left) << w->objectName().toStdString();
    // Links have no side padding: their text starts (or ends) at the edge.
    EXPECT_EQ(linkText(named<ui::KitButton>("login-recovery-toggle")).left, field.left);
    EXPECT_EQ(linkText(login->backButton()).right, field.right);
    EXPECT_EQ(on(login->verifyButton()).right, field.right);
    ui::test::expectWrappedTextsFit(card());
  }
}

}  // namespace
}  // namespace kivo::features
