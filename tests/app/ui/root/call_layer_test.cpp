// The root view's call layer: the call side of the hub reaches the views as
// the call scope's controller, the call overlay and the meeting overlay,
// stacked over the content and under the watermark; and the updater's
// prepare action waits for a ringing or running call.
#include "ui/root/call_layer.h"

#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/communications/communications.h"
#include "core/i18n/translations.h"
#include "root_test_support.h"
#include "ui/calls/call_overlay.h"
#include "ui/calls/call_scope.h"
#include "ui/calls/meeting_overlay.h"
#include "ui/kit/navigator.h"
#include "ui/root/kivo_app.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace kivo::test::call_layer {

using ui::CallOverlay;
using ui::KivoApp;

class CallLayerTest : public ui::test::KitTest {
 protected:
  // A call desk like the hub's, with one account whose controller is
  // `controller`.
  CallDesk* addDesk(KivoApp& app) {
    CallDesk::Environment env;
    env.accounts = [this] { return QList<CallAccount>{CallAccount{QStringLiteral("a1"), nullptr, controller}}; };
    env.activeAccountId = [] { return std::optional<QString>(QStringLiteral("a1")); };
    auto* desk = new CallDesk(env, app.communications());
    controller = new CallController(nullptr, {}, desk);
    QObject::connect(controller, &CallController::changed, desk, &CallDesk::callsChanged);
    // The hub's own desk has no accounts here (nobody is signed in): the
    // layer is pointed at this one, as the root points it at the hub's.
    app.callLayer()->setDesk(desk);
    app.callLayer()->sync();
    return desk;
  }
  static QCborMap ringingCall() {
    return QCborMap{{QStringLiteral("call_id"), 5}, {QStringLiteral("title"), QStringLiteral("Ana")}};
  }

  kivo::root_test::AuthRig rig;
  QPointer<CallController> controller;
};

TEST_F(CallLayerTest, TheHubsCallsReachTheScopeAndTheOverlaysAboveTheContent) {
  KivoApp app(rig.auth.get(), nullptr, &Translations::english(), ui::ThemeMode::Light, rig.store);
  layoutAt(&app, QSize(1000, 700));
  rig.restore();
  ui::CallLayer* layer = app.callLayer();
  ASSERT_TRUE(layer);
  // The navigator and the docked windows live in the content stack.
  EXPECT_TRUE(layer->content()->isAncestorOf(app.navigator()));
  EXPECT_EQ(layer->desk(), app.communications()->desk());
  EXPECT_EQ(layer->callOverlay()->form(), CallOverlay::Form::Nothing);

  CallDesk* desk = addDesk(app);
  EXPECT_EQ(layer->desk(), desk);
  EXPECT_EQ(layer->scope()->controller(), controller.data());
  EXPECT_EQ(ui::CallScope::maybeOf(app.navigator()), controller.data());

  controller->setIncomingCall(ringingCall());
  EXPECT_EQ(layer->callOverlay()->controller(), controller.data());
  EXPECT_EQ(layer->callOverlay()->form(), CallOverlay::Form::Card);
  // The ringing card covers the app: a press in the window reaches it.
  const QPoint middle = layer->rect().center();
  QWidget* hit = layer->childAt(middle);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit == layer->callOverlay() || layer->callOverlay()->isAncestorOf(hit));

  controller->setIncomingCall(std::nullopt);
  EXPECT_EQ(layer->callOverlay()->form(), CallOverlay::Form::Nothing);
  EXPECT_FALSE(layer->meetingOverlay()->isVisible());
}

TEST_F(CallLayerTest, TheUpdaterWaitsForARingingCall) {
  KivoApp app(rig.auth.get(), nullptr, &Translations::english(), ui::ThemeMode::Light, rig.store);
  layoutAt(&app, QSize(1000, 700));
  rig.restore();
  addDesk(app);
  EXPECT_EQ(test::awaitFailure(app.restartGuard()), nullptr);
  controller->setIncomingCall(ringingCall());
  const std::exception_ptr failure = test::awaitFailure(app.restartGuard());
  ASSERT_NE(failure, nullptr);
  try {
    std::rethrow_exception(failure);
  } catch (const KeyedStateError& e) {
    EXPECT_EQ(e.key(), QStringLiteral("desktopUpdates.finishCall"));
  }
  controller->setIncomingCall(std::nullopt);
  EXPECT_EQ(test::awaitFailure(app.restartGuard()), nullptr);
}

}  // namespace kivo::test::call_layer
