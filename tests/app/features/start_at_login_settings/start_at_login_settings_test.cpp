// The start-at-login block driven with real clicks, over StartAtLogin and a
// scripted host end of "/native".
#include "features/start_at_login_settings/start_at_login_settings.h"

#include "core/start_at_login/start_at_login.h"
#include "ui/kit/controls.h"
#include "ui/kit/list_tile.h"

#include <kivo/channel.h>

#include <QTest>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo::features {
namespace {

class StartAtLoginSettingsTest : public ::testing::Test {
 protected:
  StartAtLoginSettingsTest() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) {
      calls << call;
      if (!failure.isEmpty()) reply.error(failure, QStringLiteral("refused"));
      else reply.success(status);
    });
  }
  void showBlock() {
    block = std::make_unique<StartAtLoginSettings>(&login);
    block->resize(400, 200);
    block->show();
    ASSERT_TRUE(test::spinUntil([&] { return !calls.isEmpty() && !login.busy(); }));
  }
  bool shown(QWidget* w) const { return w->isVisibleTo(block.get()); }

  channel::Messenger messenger;
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host};
  StartAtLogin login{&messenger, StartAtLogin::Platform::NativeChannel};
  std::unique_ptr<StartAtLoginSettings> block;
  QList<channel::MethodCall> calls;
  QString status = QStringLiteral("disabled");
  QString failure;
};

TEST_F(StartAtLoginSettingsTest, RefreshesOnceWhenShownAndTurnsOn) {
  showBlock();
  EXPECT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].method, QStringLiteral("getStartAtLogin"));
  ASSERT_TRUE(shown(block->switchRow()));
  EXPECT_FALSE(block->switchRow()->isChecked());
  EXPECT_EQ(block->switchRow()->params().title, QStringLiteral("Start at login"));
  EXPECT_EQ(block->switchRow()->params().subtitle, QStringLiteral("Open Kivo when you sign in to this computer."));
  EXPECT_FALSE(shown(block->errorRow()));

  status = QStringLiteral("enabled");
  QTest::mouseClick(block->switchRow(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return calls.size() == 2 && !login.busy(); }));
  EXPECT_EQ(calls[1].arguments, QVariant(QVariantMap{{QStringLiteral("enabled"), true}}));
  EXPECT_TRUE(block->switchRow()->isChecked());
  block->hide();
  block->show();
  EXPECT_EQ(calls.size(), 2) << "one refresh per block";
}

TEST_F(StartAtLoginSettingsTest, AwaitingApprovalIsOnAndTurningOffSendsFalse) {
  status = QStringLiteral("requiresApproval");
  showBlock();
  EXPECT_TRUE(block->switchRow()->isChecked());
  EXPECT_EQ(block->switchRow()->params().subtitle, QStringLiteral("Waiting for approval in your system settings."));
  status = QStringLiteral("disabled");
  QTest::mouseClick(block->switchRow(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return calls.size() == 2 && !login.busy(); }));
  EXPECT_EQ(calls[1].arguments, QVariant(QVariantMap{{QStringLiteral("enabled"), false}}));
  EXPECT_FALSE(block->switchRow()->isChecked());
}

TEST_F(StartAtLoginSettingsTest, AFailureShowsRetryWhichClearsIt) {
  showBlock();
  failure = QStringLiteral("start_at_login");
  QTest::mouseClick(block->switchRow(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return calls.size() == 2 && !login.busy(); }));
  EXPECT_FALSE(block->switchRow()->isChecked()) << "the status stays as it was";
  ASSERT_TRUE(shown(block->errorRow()));
  EXPECT_EQ(block->errorRow()->params().title, QStringLiteral("Start at login could not be changed."));

  failure.clear();
  QTest::mouseClick(block->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return calls.size() == 3 && !login.busy(); }));
  EXPECT_EQ(calls[2].method, QStringLiteral("getStartAtLogin"));
  EXPECT_FALSE(shown(block->errorRow()));
}

TEST_F(StartAtLoginSettingsTest, UnsupportedTakesNoRoomUnlessAFailureIsPending) {
  status = QStringLiteral("unsupported");
  showBlock();
  EXPECT_FALSE(shown(block->switchRow()));
  EXPECT_FALSE(shown(block->errorRow()));
  EXPECT_EQ(block->sizeHint().height(), 0);

  failure = QStringLiteral("start_at_login");
  QTest::mouseClick(block->switchRow(), Qt::LeftButton);  // hidden: nothing happens
  login.refresh();
  ASSERT_TRUE(test::spinUntil([&] { return calls.size() == 2 && !login.busy(); }));
  EXPECT_FALSE(shown(block->switchRow()));
  EXPECT_TRUE(shown(block->errorRow()));
}

}  // namespace
}  // namespace kivo::features
