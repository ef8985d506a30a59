#include "ui/calls/call_scope.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/calls/call_controller.h"

namespace kivo::ui {
namespace {

class CallScopeTest : public kivo::test::SessionFixture {};

TEST_F(CallScopeTest, ViewsFindTheNearestControllerAndNoneOutsideOrWhenItWent) {
  auto session = makeSession();
  QWidget root;
  auto* page = new QWidget(&root);
  auto* button = new QWidget(page);
  QWidget outside;
  auto controller = std::make_unique<CallController>(session.get());
  auto* scope = new CallScope(&root, controller.get());
  EXPECT_EQ(CallScope::maybeOf(button), controller.get());
  EXPECT_EQ(CallScope::maybeOf(&outside), nullptr);
  int changes = 0;
  QObject::connect(scope, &CallScope::changed, [&] { ++changes; });
  scope->setController(controller.get());
  EXPECT_EQ(changes, 0);
  controller.reset();
  EXPECT_EQ(CallScope::maybeOf(button), nullptr);
  kivo::test::await(session->close());
}

}  // namespace
}  // namespace kivo::ui
