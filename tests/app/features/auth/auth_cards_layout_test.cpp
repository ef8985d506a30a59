// The restore card and the deferred-restore notice of the sign-in card as
// users see them, at text scale 1 and 1.5: long texts are shown whole, and
// the notice's text and its link start at the card's edge.
#include "core/i18n/translations.h"
#include "features/auth/login_screen.h"
#include "features/auth/restore_accounts_screen.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/root/kivo_app.h"
#include "../../ui/kit_test_support.h"
#include "../../ui/root/root_test_support.h"
#include "../../ui/wrapped_text_support.h"

#include <gtest/gtest.h>

namespace kivo::features {
namespace {

using root_test::AuthRig;
using root_test::meRecord;

// Nothing listens there; a saved account without its token stops the restore.
const QString kWorkspace = QStringLiteral("http://127.0.0.1:1");

class AuthCardsLayoutTest : public ui::test::KitTest {
 protected:
  // The root view over an account saved without its device token.
  static std::unique_ptr<ui::KivoApp> blockedRestore(AuthRig& rig, QSize size) {
    rig.saveAccount(kWorkspace, meRecord(5, QStringLiteral("Ada Admin")), {});
    auto app = std::make_unique<ui::KivoApp>(rig.auth.get(), nullptr, &Translations::english(), ui::ThemeMode::Light,
                                             rig.store, kWorkspace);
    layoutAt(app.get(), size);
    rig.restore();
    ui::test::settle();
    return app;
  }
};

TEST_F(AuthCardsLayoutTest, TheRestoreCardShowsItsWholeMessage) {
  for (QSize window : {QSize(1200, 800), QSize(420, 700)}) {
    for (double scale : {1.0, 1.5}) {
      SCOPED_TRACE(QStringLiteral("%1 wide at %2").arg(window.width()).arg(scale).toStdString());
      ui::LayoutEnvironment::instance()->setTextScale(scale);
      AuthRig rig;
      auto app = blockedRestore(rig, window);
      ASSERT_EQ(app->screen(), ui::KivoApp::Screen::RestoreAccounts);
      auto* message = app->screenWidget()->findChild<ui::Label*>(QStringLiteral("restore-message"));
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->fullText(), Translations::english()(QStringLiteral("identity.restoreBlocked")));
      EXPECT_GE(ui::test::expectWrappedTextsFit(app->screenWidget()), 3);
    }
  }
}

TEST_F(AuthCardsLayoutTest, TheDeferredRestoreNoticeAndItsLinkStartAtTheFieldsEdge) {
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    AuthRig rig;
    auto app = blockedRestore(rig, QSize(1200, 800));
    kivo::test::await(rig.auth->skipRestore());
    ui::test::settle();
    auto* login = qobject_cast<LoginScreen*>(app->screenWidget());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->deferredNotice()->isVisibleTo(login));
    QWidget* card = login->findChild<QWidget*>(QStringLiteral("login-card"));
    const int edge = login->workspaceInput()->frame()->mapTo(card, QPoint(0, 0)).x();
    auto* text = login->findChild<ui::Label*>(QStringLiteral("deferred-restore-text"));
    EXPECT_EQ(text->mapTo(card, QPoint(0, 0)).x(), edge);
    ui::KitButton* link = login->deferredNotice()->restoreButton();
    EXPECT_EQ(link->mapTo(card, link->contentRect().topLeft().toPoint()).x(), edge);
    ui::test::expectWrappedTextsFit(card);
  }
}

}  // namespace
}  // namespace kivo::features
