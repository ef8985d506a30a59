// QR sign-in on the sign-in screen, on a fake clock against the test
// workspace: the code is asked for 600 ms after the address stops changing
// and only while the screen is wide; a password sign-in abandons it; the
// panel follows the controller; and a code approved by a second signed-in
// client makes its account active in the root view.
#include "features/auth/login_screen.h"

#include "core/api/api_client.h"
#include "core/auth/account_id.h"
#include "core/i18n/translations.h"
#include "core/qr_signin/qr_signin_controller.h"
#include "features/auth/login_state.h"
#include "features/qr_signin_panel/qr_signin_panel.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/kit/text_field.h"
#include "ui/media/qr_code_view.h"
#include "ui/theme/icons.h"
#include "ui/root/kivo_app.h"
#include "workspace/demo_qr_signin.h"
#include "workspace/workspace_server.h"
#include "../../ui/root/root_test_support.h"

#include <QApplication>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo::features {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

const QString kStart = QStringLiteral("/api/v1/auth/qr/start");

class LoginQrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    address = server.baseUrl().toString();
    auth = std::make_unique<AuthController>(store, Credentials(keychain, &clock), [] { return noop(); }, &clock);
    test::await(auth->restore());
  }
  void TearDown() override {
    screen.reset();
    app.reset();
    auth->dispose();
  }
  static QCoro::Task<> noop() { co_return; }

  void show(int width, const QString& suggested = {}, std::function<void()> onCancel = {}) {
    screen = std::make_unique<LoginScreen>(auth.get(), suggested, std::move(onCancel));
    screen->resize(width, 800);
    screen->show();
    QApplication::processEvents();  // the frame after which a wide screen asks for a code
    QApplication::processEvents();
  }
  int starts() const { return int(server.journal("POST", kStart).size()); }
  QrSignInController* qr() const { return screen->state()->qr(); }
  void type(const QString& text) {
    QWidget* editor = screen->workspaceInput()->focus();
    editor->setFocus();
    QTest::keyClicks(editor, text);
  }
  bool codeShown() {
    return test::spinUntil([&] { return qr()->phase() == QrSignInPhase::pending; });
  }

  FakeClock clock;
  workspace::WorkspaceServer server;
  QString address;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::shared_ptr<root_test::MemorySecureStore> keychain = std::make_shared<root_test::MemorySecureStore>();
  std::unique_ptr<AuthController> auth;
  std::unique_ptr<LoginScreen> screen;
  std::unique_ptr<ui::KivoApp> app;
};

TEST_F(LoginQrTest, AWideScreenAsksForOneCodeOnceTypingStops) {
  show(1200);
  EXPECT_TRUE(screen->qrPanel()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->titleLabel()->fullText(), QStringLiteral("Kivo"));
  // No address yet: the panel asks for one and offers nothing.
  EXPECT_EQ(qr()->phase(), QrSignInPhase::idle);
  EXPECT_EQ(screen->qrPanel()->hint()->fullText(),
            QStringLiteral("Enter your workspace address to load a sign-in code."));
  EXPECT_FALSE(screen->qrPanel()->generateButton()->isEnabled());

  type(address.left(10));
  clock.advance(500ms);
  type(address.mid(10));
  clock.advance(500ms);
  EXPECT_EQ(starts(), 0) << "every keystroke restarts the wait";
  clock.advance(100ms);
  ASSERT_TRUE(codeShown());
  EXPECT_EQ(starts(), 1);
  EXPECT_TRUE(screen->qrPanel()->code()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->qrPanel()->code()->text(), qr()->payload());
  EXPECT_EQ(screen->qrPanel()->code()->size(), QSize(216, 216));
  EXPECT_GT(screen->qrPanel()->code()->moduleCount(), 20);
  EXPECT_EQ(screen->qrPanel()->code()->accessibleName(),
            QStringLiteral("Scan this code with Kivo mobile to sign in to this workspace"));
  EXPECT_EQ(screen->qrPanel()->expiresIn()->fullText(), QStringLiteral("Code expires in 120s"));
  EXPECT_EQ(screen->qrPanel()->generateButton()->textKey(), QStringLiteral("identity.qrRefresh"));

  // An edit drops the code at once; spaces alone ask for none.
  screen->workspaceInput()->lineEdit()->selectAll();
  type(QStringLiteral("   "));
  EXPECT_EQ(qr()->phase(), QrSignInPhase::idle);
  clock.advance(1000ms);
  EXPECT_EQ(starts(), 1);
  EXPECT_FALSE(screen->qrPanel()->generateButton()->isEnabled());
}

TEST_F(LoginQrTest, ANarrowScreenNeverAsksAndWideningDoes) {
  show(600, address);
  EXPECT_FALSE(screen->qrPanel()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->titleLabel()->fullText(), QStringLiteral("Kivo Mobile"));
  type(QStringLiteral("/"));
  clock.advance(2000ms);
  EXPECT_EQ(starts(), 0);

  screen->resize(780, 800);
  QApplication::processEvents();
  ASSERT_TRUE(codeShown()) << "widening with an address asks after the next frame";
  EXPECT_EQ(starts(), 1);
  EXPECT_EQ(qr()->workspace(), address);
  // Less than 800 for the body: the QR column takes 232, else 280.
  EXPECT_EQ(screen->qrPanel()->width(), LoginScreen::kQrColumnTight);
  screen->resize(1000, 800);
  QApplication::processEvents();
  EXPECT_EQ(screen->qrPanel()->width(), LoginScreen::kQrColumn);

  screen->resize(650, 800);
  QApplication::processEvents();
  EXPECT_EQ(qr()->phase(), QrSignInPhase::idle);
  EXPECT_FALSE(qr()->ticking());
  // A width that crosses back before the frame does nothing.
  screen->resize(900, 800);
  screen->resize(620, 800);
  QApplication::processEvents();
  EXPECT_EQ(starts(), 1);
}

TEST_F(LoginQrTest, SigningInWithThePasswordAbandonsTheCode) {
  show(1200, address);
  ASSERT_TRUE(codeShown());
  const quint64 generation = qr()->generation();
  screen->state()->username()->setText(QStringLiteral("demo@kivo.test"));
  screen->state()->password()->setText(QStringLiteral("demo-password"));
  QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
  EXPECT_EQ(qr()->phase(), QrSignInPhase::idle);
  EXPECT_GT(qr()->generation(), generation);
  ASSERT_TRUE(test::spinUntil([&] { return auth->activeId().has_value(); }, 10000));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/auth/login")).size(), 1);
}

TEST_F(LoginQrTest, WhileASignInRunsEveryControlIsDisabledAndEnterDoesNothing) {
  bool cancelled = false;
  show(1200, address, [&] { cancelled = true; });
  ASSERT_TRUE(codeShown());
  server.script("POST", QStringLiteral("/api/v1/auth/login"),
                Reply::error(422, "These credentials do not match our records.").withDelay(300));
  screen->state()->username()->setText(QStringLiteral("demo@kivo.test"));
  screen->state()->password()->setText(QStringLiteral("nope"));
  QTest::keyClick(screen->passwordInput()->focus(), Qt::Key_Return);
  ASSERT_TRUE(auth->busy());
  for (QWidget* w : std::initializer_list<QWidget*>{
           screen->workspaceInput()->lineEdit(), screen->usernameInput()->lineEdit(),
           screen->passwordInput()->lineEdit(), screen->signInButton(), screen->cancelButton(),
           screen->qrPanel()->generateButton()})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(screen->signInButton()->textKey(), QStringLiteral("identity.signingIn"));
  QTest::keyClick(screen->passwordInput()->focus(), Qt::Key_Return);
  QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(cancelled);
  ASSERT_TRUE(test::spinUntil([&] { return !auth->busy(); }));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/auth/login")).size(), 1);
  EXPECT_TRUE(screen->cancelButton()->isEnabled());
  QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(cancelled);
}

TEST_F(LoginQrTest, ThePanelShowsEachOutcomeWithItsTextAndButton) {
  show(1200, address);
  ASSERT_TRUE(codeShown());
  QrSignInPanel* panel = screen->qrPanel();
  struct Case {
    const char* name;
    Reply claim;
    QString title;
    QString notice;  // empty: none
    QString button;
  };
  const QList<Case> cases = {
      {"retrying", Reply::error(503, "Down."), QStringLiteral("Scan with Kivo on your phone"),
       QStringLiteral("Connection interrupted. Retrying while this code is valid…"), QStringLiteral("identity.qrRefresh")},
      {"declined", Reply::json(QJsonObject{{"status", "rejected"}}), QStringLiteral("Sign-in declined on your phone"),
       {}, QStringLiteral("identity.qrGenerate")},
      {"server message", Reply::error(403, "Devices are not allowed."), QStringLiteral("Unable to sign in"),
       QStringLiteral("Devices are not allowed."), QStringLiteral("identity.qrGenerate")},
      {"cannot finish", Reply::json(QJsonObject{{"status", "approved"}, {"token", "unknown-token"}}),
       QStringLiteral("Unable to sign in"), QStringLiteral("Approved on your phone, but sign-in could not finish. "),
       QStringLiteral("identity.qrGenerate")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (qr()->phase() != QrSignInPhase::pending) {
      QTest::mouseClick(panel->generateButton(), Qt::LeftButton);
      ASSERT_TRUE(codeShown());
    }
    server.script("POST", QStringLiteral("/api/v1/auth/qr/{token}/claim"), c.claim);
    clock.advance(5000ms);  // past the wait after a retry notice too
    ASSERT_TRUE(test::spinUntil([&] {
      return !qr()->polling() && qr()->phase() != QrSignInPhase::finishing && !auth->busy();
    }, 10000));
    EXPECT_EQ(panel->title()->fullText(), c.title);
    EXPECT_EQ(panel->notice()->isVisibleTo(panel), !c.notice.isEmpty());
    if (!c.notice.isEmpty()) {
      EXPECT_TRUE(panel->notice()->shownText().startsWith(c.notice)) << panel->notice()->shownText().toStdString();
    }
    EXPECT_EQ(panel->generateButton()->textKey(), c.button);
    EXPECT_TRUE(panel->generateButton()->isVisibleTo(panel));
    EXPECT_TRUE(panel->generateButton()->isEnabled());
    EXPECT_EQ(panel->icon()->isVisibleTo(panel), qr()->phase() != QrSignInPhase::pending);
  }
  // The reason the sign-in could not finish is in the notice.
  EXPECT_TRUE(panel->notice()->shownText().contains(QStringLiteral("Generate a new code to try again.")));
  EXPECT_GT(panel->notice()->shownText().size(),
            QStringLiteral("Approved on your phone, but sign-in could not finish.  Generate a new code to try again.").size());
}

TEST_F(LoginQrTest, SwitchingBetweenAuthenticatorAndRecoveryCodesClearsTheFieldAndChangesItsTexts) {
  show(1200);
  struct Mode {
    QString label, hint;
    bool digits;
  };
  const Mode app{QStringLiteral("Authentication code"), QStringLiteral("123 456"), true};
  const Mode recovery{QStringLiteral("Recovery code"), QStringLiteral("xxxxx-xxxxx"), false};
  for (const Mode& m : {recovery, app}) {
    screen->state()->code()->setText(QStringLiteral("12345"));
    screen->toggleRecovery();
    EXPECT_TRUE(screen->state()->code()->text().isEmpty());
    EXPECT_EQ(screen->codeInput()->params().label, m.label);
    EXPECT_EQ(screen->codeInput()->params().hint, m.hint);
    EXPECT_EQ(screen->codeInput()->lineEdit()->inputMethodHints().testFlag(Qt::ImhDigitsOnly), m.digits);
  }
}

// The whole road: the root view's sign-in screen shows a code, a second
// client signed in as the demo user approves it through the workspace's
// endpoints, and the account becomes active.
TEST_F(LoginQrTest, ACodeApprovedOnASecondClientSignsThisDeviceIn) {
  app = std::make_unique<ui::KivoApp>(auth.get(), nullptr, &Translations::english(), ui::ThemeMode::Light, store,
                                      address);
  app->resize(1280, 800);
  app->show();
  QApplication::processEvents();
  ASSERT_EQ(app->screen(), ui::KivoApp::Screen::SignIn);
  auto* login = qobject_cast<LoginScreen*>(app->screenWidget());
  ASSERT_NE(login, nullptr);
  QApplication::processEvents();
  ASSERT_TRUE(test::spinUntil([&] { return login->qrPanel()->code()->isVisibleTo(login); }));
  const QString payload = login->qrPanel()->code()->text();
  ASSERT_TRUE(payload.startsWith(QStringLiteral("KIVO-LOGIN:")));
  const QString token = payload.mid(11);

  ApiClient phone(address, server.issueToken(1, QStringLiteral("Kivo Mobile (Android)")), {}, &clock);
  const QCborMap request = test::await(phone.request(QStringLiteral("/api/v1/auth/qr/") + token));
  EXPECT_EQ(request.value(QStringLiteral("workspace")).toString(), server.demo().organisation);
  test::await(phone.request(QStringLiteral("/api/v1/auth/qr/") + token + QStringLiteral("/approve"),
                            QStringLiteral("POST"), QCborMap()));

  clock.advance(2000ms);
  ASSERT_TRUE(test::spinUntil([&] { return app->screen() == ui::KivoApp::Screen::Home; }, 10000));
  EXPECT_EQ(auth->activeId(), auth::accountId(address, 1));
  EXPECT_FALSE(workspace::DemoQrSignIn::of(server)->known(token)) << "the code is used once";
  phone.close();
}

}  // namespace
}  // namespace kivo::features
