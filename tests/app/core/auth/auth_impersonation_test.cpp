// Impersonation against the test workspace: start, the borrowed token
// refreshed before it expires (on the fake clock), retries, the server's
// end with the notice, and leaving.
#include "auth_test_support.h"

#include "core/auth/account_id.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "workspace/demo_impersonation.h"

namespace kivo::auth_test {

using std::chrono::minutes;
using std::chrono::seconds;
using workspace::Reply;

class ImpersonationTest : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    server.demo().user(1)->gates.append(QStringLiteral("impersonate-users"));
    demo = workspace::installDemoImpersonation(server);
    demo->now = [this] { return clock.now(); };
    c = ready();
    ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
    own = c->session();
  }
  QString borrowedToken() { return c->impersonation()->client()->token(); }
  int requests(const QString& path) { return server.journal("POST", path).size(); }

  std::shared_ptr<workspace::DemoImpersonation> demo;
  std::unique_ptr<AuthController> c;
  Session* own = nullptr;
  const QString refreshPath = "/api/v1/auth/device/impersonate/refresh";
  const QString leavePath = "/api/v1/auth/device/impersonate/leave";
};

TEST_F(ImpersonationTest, StartShowsTheBorrowedSessionAndStopReturns) {
  await(c->impersonate(2));
  const Impersonation* imp = c->impersonation();
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->accountId, auth::accountId(address, 1));
  EXPECT_EQ(c->session(), imp->session());
  EXPECT_EQ(imp->target().value(QLatin1String("id")).toInteger(), 2);
  EXPECT_EQ(imp->impersonator.value(QLatin1String("name")).toString(), "Dana Demo");
  EXPECT_EQ(imp->session()->scope(), auth::impersonationScope(address, 1, 2));
  ASSERT_TRUE(imp->expiresAt.has_value());
  EXPECT_EQ(c->activeId(), auth::accountId(address, 1));
  EXPECT_EQ(registryIds(), QStringList{auth::accountId(address, 1)}) << "nothing of the loan is saved";
  const QString token = borrowedToken();
  EXPECT_EQ(server.tokenUser(token), 2);

  await(c->impersonate(1));
  EXPECT_EQ(requests("/api/v1/auth/device/impersonate/1"), 0) << "no second impersonation";

  await(c->stopImpersonating());
  EXPECT_EQ(c->impersonation(), nullptr);
  EXPECT_EQ(c->session(), own);
  EXPECT_TRUE(c->impersonationNotice().isEmpty());
  EXPECT_EQ(requests(leavePath), 1);
  EXPECT_FALSE(server.isTokenValid(token));

  await(c->impersonate(2));
  EXPECT_NE(c->impersonation(), nullptr) << "a new one starts after the stop";
}

TEST_F(ImpersonationTest, TokenIsRefreshedBeforeItExpires) {
  await(c->impersonate(2));
  const QString first = borrowedToken();
  Session* borrowed = c->session();
  // A request sent with the old token and refused after the refresh does
  // not end the impersonation.
  server.script("GET", "/api/v1/slow", Reply::error(401, "Unauthenticated.").withDelay(300));
  auto slow = c->impersonation()->client()->request("/api/v1/slow");
  ASSERT_TRUE(test::spinUntil([&] { return server.pendingScripts() == 0; }));
  clock.advance(minutes(8) + seconds(59));
  EXPECT_EQ(requests(refreshPath), 0);
  clock.advance(seconds(1));  // 10-minute token: refreshed after 9 minutes
  ASSERT_TRUE(test::spinUntil([&] { return borrowedToken() != first; }));
  EXPECT_EQ(requests(refreshPath), 1);
  EXPECT_FALSE(server.isTokenValid(first));
  EXPECT_EQ(server.tokenUser(borrowedToken()), 2);
  EXPECT_EQ(c->session(), borrowed) << "the borrowed session keeps serving";
  EXPECT_TRUE(test::awaitFailure(std::move(slow)));
  await(c->flush());
  EXPECT_EQ(c->session(), borrowed);
  EXPECT_TRUE(c->impersonationNotice().isEmpty());

  // The next one is scheduled from the new expiry.
  const QString second = borrowedToken();
  clock.advance(minutes(9));
  ASSERT_TRUE(test::spinUntil([&] { return borrowedToken() != second; }));
  EXPECT_EQ(requests(refreshPath), 2);
  EXPECT_NE(c->impersonation(), nullptr);
}

TEST_F(ImpersonationTest, UnreachableRefreshRetriesEvery15Seconds) {
  demo->lifetimeSeconds = 100;
  await(c->impersonate(2));
  // Every refresh is cut off (the network client may resend a cut request
  // once, so attempts are counted by time, not by requests).
  server.script("POST", refreshPath, Reply::drop(), 100);
  // A request that is due is waited for; a quiet spell then lets a resent
  // copy of a cut request arrive before the next count.
  const auto settle = [] { test::spinUntil([] { return false; }, 300); };
  const auto arrives = [&](int before) { return test::spinUntil([&] { return requests(refreshPath) > before; }); };
  clock.advance(seconds(49));
  settle();
  EXPECT_EQ(requests(refreshPath), 0);
  clock.advance(seconds(1));  // 100-second token: after 50 s
  EXPECT_TRUE(arrives(0));
  settle();
  int seen = requests(refreshPath);
  for (int retry = 1; retry <= 3; ++retry) {
    clock.advance(seconds(14));
    settle();
    EXPECT_EQ(requests(refreshPath), seen) << "not before 15 s, retry " << retry;
    clock.advance(seconds(1));
    EXPECT_TRUE(arrives(seen)) << "retry " << retry;
    settle();
    seen = requests(refreshPath);
  }
  EXPECT_NE(c->impersonation(), nullptr) << "still running after failed refreshes";
  EXPECT_TRUE(c->impersonationNotice().isEmpty());
}

TEST_F(ImpersonationTest, RefusedRefreshOrRejectedTokenEndsWithTheNotice) {
  await(c->impersonate(2));
  server.script("POST", refreshPath, Reply::json(QJsonObject{{"token", ""}}));
  clock.advance(minutes(9));
  ASSERT_TRUE(test::spinUntil([&] { return !c->impersonationNotice().isEmpty(); }));
  EXPECT_EQ(c->impersonationNotice(), AuthController::kSessionEndedNotice);
  EXPECT_EQ(c->impersonation(), nullptr);
  EXPECT_EQ(c->session(), own);
  c->dismissImpersonationNotice();
  EXPECT_TRUE(c->impersonationNotice().isEmpty());

  // A 401 on the borrowed client.
  await(c->impersonate(2));
  server.revokeToken(borrowedToken());
  EXPECT_TRUE(test::awaitFailure(c->impersonation()->client()->request("/api/v1/approvals")));
  ASSERT_TRUE(test::spinUntil([&] { return !c->impersonationNotice().isEmpty(); }));
  EXPECT_EQ(c->impersonation(), nullptr);
  EXPECT_EQ(c->session(), own);
  EXPECT_EQ(c->accounts().size(), 1) << "the own account stays";
}

TEST_F(ImpersonationTest, WithoutExpiryOrImpersonatorNoRefreshAndTheOwnUserIsNamed) {
  demo->lifetimeSeconds = 0;
  demo->sendImpersonator = false;
  await(c->impersonate(2));
  ASSERT_NE(c->impersonation(), nullptr);
  EXPECT_FALSE(c->impersonation()->expiresAt.has_value());
  EXPECT_EQ(c->impersonation()->impersonator.value(QLatin1String("id")).toInteger(), 1);
  EXPECT_EQ(c->impersonation()->impersonator.value(QLatin1String("name")).toString(), "Dana Demo");
  clock.advance(minutes(60));
  EXPECT_EQ(requests(refreshPath), 0);
}

TEST_F(ImpersonationTest, FailedStartLeavesAndChangesNothing) {
  server.script("GET", "/api/v1/me", Reply::error(500, "Server error."));
  EXPECT_TRUE(test::awaitFailure(c->impersonate(2)));
  EXPECT_EQ(c->impersonation(), nullptr);
  EXPECT_EQ(c->session(), own);
  EXPECT_EQ(requests(leavePath), 1);
  EXPECT_TRUE(demo->tokens.isEmpty());

  server.demo().user(1)->gates.clear();
  EXPECT_TRUE(test::awaitFailure(c->impersonate(2)));
  EXPECT_EQ(c->impersonation(), nullptr);
}

TEST_F(ImpersonationTest, SwitchingOrSigningOutTheOwnAccountEndsItWithoutNotice) {
  ASSERT_FALSE(await(c->signIn(address, "2fa@kivo.test", "demo-password")));
  ASSERT_TRUE(await(c->verifyTwoFactor("123456")));
  await(c->switchAccount(auth::accountId(address, 1)));
  await(c->impersonate(2));
  ASSERT_NE(c->impersonation(), nullptr);

  // Signing out another account: the impersonation goes on.
  await(c->signOut(auth::accountId(address, 2)));
  EXPECT_NE(c->impersonation(), nullptr);
  EXPECT_EQ(c->session(), c->impersonation()->session());

  // Switching to the active account ends it and changes nothing else.
  await(c->switchAccount(auth::accountId(address, 1)));
  EXPECT_EQ(c->impersonation(), nullptr);
  EXPECT_TRUE(c->impersonationNotice().isEmpty());
  EXPECT_EQ(c->session(), own);
  EXPECT_EQ(requests(leavePath), 1);

  await(c->impersonate(2));
  await(c->leaveOnQuit());
  EXPECT_EQ(requests(leavePath), 2);
  await(c->signOut());
  EXPECT_EQ(c->impersonation(), nullptr);
  EXPECT_EQ(c->session(), nullptr);
}

}  // namespace kivo::auth_test
