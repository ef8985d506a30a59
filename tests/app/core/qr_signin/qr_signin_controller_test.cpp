// QR sign-in against the test workspace on loopback, paced on a fake clock:
// the start reply's checks, the claim pacing and the countdown, the retry
// after a failure that may pass, approval through a second signed-in client,
// and device tokens that arrive when they can no longer be used.
#include "core/qr_signin/qr_signin_controller.h"

#include "core/api/api_client.h"
#include "core/auth/account_id.h"
#include "workspace/demo_qr_signin.h"

#include <QJsonArray>
#include <QJsonObject>

#include "../auth/auth_test_support.h"

namespace kivo::auth_test {
namespace {

using workspace::DemoQrSignIn;
using workspace::Reply;
using namespace std::chrono_literals;

const QString kStart = QStringLiteral("/api/v1/auth/qr/start");
const QString kClaims = QStringLiteral("/api/v1/auth/qr/{token}/claim");

class QrSignInTest : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    auth = ready();
    qr = std::make_unique<QrSignInController>(auth.get(), &clock);
    // The fake time at which each claim reached the server.
    QObject::connect(&server, &workspace::WorkspaceServer::requestReceived, &server,
                     [this](const workspace::Request& r) {
                       if (r.path.endsWith(QLatin1String("/claim"))) claimTimes.append(clock.monotonicMs());
                     });
  }
  void TearDown() override {
    qr.reset();
    auth->dispose();
  }

  void showCode() {
    await(qr->start(address));
    ASSERT_EQ(qr->phase(), QrSignInPhase::pending) << qr->error().toStdString();
    shownAt = clock.monotonicMs();
  }
  // Moves the fake time on and lets a claim the ticks started end.
  void advance(std::chrono::milliseconds by) {
    clock.advance(by);
    ASSERT_TRUE(test::spinUntil([&] { return !qr->polling(); }));
  }
  // A client signed in as the demo user, as the phone would be.
  QCborMap decide(const QString& token, const QString& decision) {
    ApiClient phone(address, server.issueToken(1, QStringLiteral("Phone")), {}, &clock);
    return await(phone.request(QStringLiteral("/api/v1/auth/qr/") + token + QLatin1Char('/') + decision,
                               QStringLiteral("POST"), QCborMap()));
  }
  void scriptClaim(const Reply& reply) { server.script("POST", kClaims, reply); }

  std::unique_ptr<AuthController> auth;
  std::unique_ptr<QrSignInController> qr;
  QList<qint64> claimTimes;
  qint64 shownAt = 0;
};

TEST_F(QrSignInTest, AStartReplyIsUsedOnlyWhenTokenPayloadAndExpiryAllHold) {
  const QString token32(32, QLatin1Char('a'));
  const QString token256(256, QLatin1Char('Z'));
  struct Case {
    const char* name;
    QString token;
    QString payload;  // "=" stands for the prefix plus the token
    QJsonValue expiresIn;
    bool valid;
  };
  const QList<Case> cases = {
      {"shortest token, least expiry", token32, "=", 1, true},
      {"longest token, most expiry", token256, "=", 600, true},
      {"expiry as text", QStringLiteral("abc_DEF-0123456789abcdefghijklmnop"), "=", QStringLiteral("90"), true},
      {"expiry 0", token32, "=", 0, false},
      {"negative expiry", token32, "=", -5, false},
      {"expiry 601", token32, "=", 601, false},
      {"decimal expiry", token32, "=", 120.5, false},
      {"missing expiry", token32, "=", QJsonValue(QJsonValue::Undefined), false},
      {"token of 31", QString(31, QLatin1Char('a')), "=", 60, false},
      {"token of 257", QString(257, QLatin1Char('a')), "=", 60, false},
      {"token with a dot", token32.left(31) + QLatin1Char('.'), "=", 60, false},
      {"token with a space", token32.left(31) + QLatin1Char(' '), "=", 60, false},
      {"payload in lower case", token32, QStringLiteral("kivo-login:") + token32, 60, false},
      {"payload with a trailing space", token32, QStringLiteral("KIVO-LOGIN:") + token32 + QLatin1Char(' '), 60, false},
      {"payload without prefix", token32, token32, 60, false},
      {"missing token", QString(), "=", 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject body;
    if (!c.token.isNull()) body.insert(QStringLiteral("token"), c.token);
    body.insert(QStringLiteral("payload"),
                c.payload == QLatin1String("=") ? QStringLiteral("KIVO-LOGIN:") + c.token : c.payload);
    if (!c.expiresIn.isUndefined()) body.insert(QStringLiteral("expires_in"), c.expiresIn);
    server.script("POST", kStart, Reply::json(body));
    await(qr->start(address));
    if (c.valid) {
      EXPECT_EQ(qr->phase(), QrSignInPhase::pending);
      EXPECT_EQ(qr->payload(), QStringLiteral("KIVO-LOGIN:") + c.token);
      EXPECT_TRUE(qr->error().isEmpty());
      EXPECT_TRUE(qr->ticking());
    } else {
      EXPECT_EQ(qr->phase(), QrSignInPhase::error);
      EXPECT_EQ(qr->error(), QStringLiteral("identity.invalidReturnedQr"));
      EXPECT_TRUE(qr->payload().isEmpty());
      EXPECT_FALSE(qr->ticking());
    }
  }
  EXPECT_EQ(server.journal("POST", kStart).size(), cases.size());
}

TEST_F(QrSignInTest, AFailedStartSaysWhyAndSendsNothingForABadAddress) {
  struct Case {
    const char* name;
    std::optional<Reply> reply;
    QString address;
    QString error;
  };
  const QList<Case> cases = {
      {"no QR sign-in (404)", Reply::error(404, "Not found."), {}, QStringLiteral("identity.qrUnavailable")},
      {"no QR sign-in (405)", Reply::error(405, "Method not allowed."), {}, QStringLiteral("identity.qrUnavailable")},
      {"server message", Reply::error(403, "QR sign-in is turned off."), {}, QStringLiteral("QR sign-in is turned off.")},
      {"unreadable reply", Reply::unreadable(200), {}, {}},
      {"plain http elsewhere", std::nullopt, QStringLiteral("http://example.com"), QStringLiteral("identity.httpsRequired")},
      {"another scheme", std::nullopt, QStringLiteral("ftp://x"), QStringLiteral("identity.invalidWorkspace")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    if (c.reply) server.script("POST", kStart, *c.reply);
    await(qr->start(c.address.isEmpty() ? address : c.address));
    EXPECT_EQ(qr->phase(), QrSignInPhase::error);
    if (!c.error.isEmpty()) {
      EXPECT_EQ(qr->error(), c.error);
    }
    EXPECT_FALSE(qr->error().isEmpty());
    EXPECT_EQ(server.journal("POST", kStart).size(), c.reply ? 1 : 0);
  }
  // The error offers a new attempt, which works once the workspace does.
  await(qr->start(address));
  EXPECT_EQ(qr->phase(), QrSignInPhase::pending);
}

TEST_F(QrSignInTest, ClaimsArePacedAndTheCountdownEndsTheCode) {
  DemoQrSignIn::of(server)->expiresIn = 9;
  showCode();
  EXPECT_EQ(qr->remaining(), 9);
  advance(1000ms);
  EXPECT_TRUE(claimTimes.isEmpty()) << "no claim before 2 s";
  advance(1000ms);
  ASSERT_EQ(claimTimes.size(), 1);
  EXPECT_GE(claimTimes[0] - shownAt, 2000);
  EXPECT_EQ(qr->phase(), QrSignInPhase::pending);
  const qint64 firstEnded = clock.monotonicMs();
  advance(1000ms);
  EXPECT_EQ(claimTimes.size(), 1) << "the next claim waits 2 s after the last one ended";
  advance(1000ms);
  ASSERT_EQ(claimTimes.size(), 2);
  EXPECT_GE(claimTimes[1] - firstEnded, 2000);
  // The countdown rounds up: 1,500 ms left shows 2.
  clock.advance(500ms);
  advance(3000ms);
  EXPECT_EQ(qr->remaining(), 2);
  int notices = 0;
  QObject::connect(qr.get(), &QrSignInController::changed, [&] { ++notices; });
  advance(1000ms);
  EXPECT_EQ(qr->remaining(), 1);
  EXPECT_GT(notices, 0) << "every tick redraws the countdown";
  advance(1000ms);
  advance(1000ms);
  EXPECT_EQ(qr->phase(), QrSignInPhase::expired);
  EXPECT_TRUE(qr->payload().isEmpty());
  EXPECT_FALSE(qr->ticking());
  const int claims = claimTimes.size();
  advance(5000ms);
  EXPECT_EQ(claimTimes.size(), claims);
}

TEST_F(QrSignInTest, AFailureThatMayPassKeepsTheCodeAndWaitsFiveSeconds) {
  showCode();
  scriptClaim(Reply::error(503, "Service unavailable."));
  advance(2000ms);
  ASSERT_EQ(claimTimes.size(), 1);
  EXPECT_EQ(qr->phase(), QrSignInPhase::pending);
  EXPECT_EQ(qr->error(), QStringLiteral("identity.qrRetrying"));
  EXPECT_FALSE(qr->payload().isEmpty());
  const qint64 failedAt = clock.monotonicMs();
  advance(4000ms);
  EXPECT_EQ(claimTimes.size(), 1);
  advance(1000ms);
  ASSERT_EQ(claimTimes.size(), 2);
  EXPECT_GE(claimTimes[1] - failedAt, 5000);
  EXPECT_TRUE(qr->error().isEmpty()) << "a pending answer removes the notice";

  // A code that ends while the notice shows drops it: it would speak of a
  // valid code beside "declined".
  scriptClaim(Reply::error(502, "Bad gateway."));
  advance(2000ms);
  ASSERT_EQ(qr->error(), QStringLiteral("identity.qrRetrying"));
  scriptClaim(Reply::json(QJsonObject{{"status", "rejected"}}));
  advance(5000ms);
  EXPECT_EQ(qr->phase(), QrSignInPhase::rejected);
  EXPECT_TRUE(qr->error().isEmpty());
  showCode();

  // A refusal ends the attempt with the server's message.
  scriptClaim(Reply::error(403, "This device may not sign in."));
  advance(2000ms);
  EXPECT_EQ(qr->phase(), QrSignInPhase::error);
  EXPECT_EQ(qr->error(), QStringLiteral("This device may not sign in."));
  EXPECT_FALSE(qr->ticking());
}

TEST_F(QrSignInTest, ClaimAnswersEndTheCodeAsTheyShould) {
  struct Case {
    const char* name;
    Reply reply;
    QrSignInPhase phase;
    QString error;
  };
  const QList<Case> cases = {
      {"gone (404)", Reply::error(404, "Not found."), QrSignInPhase::expired, {}},
      {"gone (410)", Reply::error(410, "Gone."), QrSignInPhase::expired, {}},
      {"expired", Reply::json(QJsonObject{{"status", "expired"}}), QrSignInPhase::expired, {}},
      {"rejected", Reply::json(QJsonObject{{"status", "rejected"}}), QrSignInPhase::rejected, {}},
      {"unknown status", Reply::json(QJsonObject{{"status", "maybe"}}), QrSignInPhase::error,
       QStringLiteral("identity.unknownSignInStatus")},
      {"approved without token", Reply::json(QJsonObject{{"status", "approved"}}), QrSignInPhase::error,
       QStringLiteral("identity.missingToken")},
      // The client reads an unreadable reply as no answer (status 0).
      {"unreadable", Reply::unreadable(200), QrSignInPhase::pending, QStringLiteral("identity.qrRetrying")},
      {"too many requests", Reply::error(429, "Slow down."), QrSignInPhase::pending,
       QStringLiteral("identity.qrRetrying")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showCode();
    scriptClaim(c.reply);
    advance(2000ms);
    EXPECT_EQ(qr->phase(), c.phase);
    if (!c.error.isEmpty()) {
      EXPECT_EQ(qr->error(), c.error);
    }
    if (c.phase == QrSignInPhase::error) {
      EXPECT_FALSE(qr->error().isEmpty());
    }
    EXPECT_EQ(qr->ticking(), c.phase == QrSignInPhase::pending);
  }
}

TEST_F(QrSignInTest, ACodeApprovedOnAnotherDeviceSignsThisOneIn) {
  showCode();
  advance(2000ms);  // a claim answered "pending"
  EXPECT_EQ(qr->phase(), QrSignInPhase::pending);
  EXPECT_EQ(decide(qr->token(), QStringLiteral("approve")).value(QStringLiteral("ok")).toBool(), true);
  clock.advance(2000ms);
  ASSERT_TRUE(test::spinUntil([&] { return qr->phase() == QrSignInPhase::complete; }, 10000))
      << qr->error().toStdString();
  EXPECT_EQ(auth->activeId(), auth::accountId(address, 1));
  const auto claims = server.journal();
  QString deviceName;
  for (const auto& r : claims) {
    if (r.path.endsWith(QLatin1String("/claim"))) {
      deviceName = r.json().value(QStringLiteral("device_name")).toString();
      EXPECT_TRUE(r.bearerToken().isEmpty());
    }
  }
  EXPECT_EQ(deviceName, QStringLiteral("Kivo Desktop (Linux)"));
  EXPECT_FALSE(qr->ticking());
}

TEST_F(QrSignInTest, ACodeDeclinedOnAnotherDeviceEndsAsRejected) {
  showCode();
  decide(qr->token(), QStringLiteral("reject"));
  advance(2000ms);
  EXPECT_EQ(qr->phase(), QrSignInPhase::rejected);
  EXPECT_FALSE(auth->activeId().has_value());
}

TEST_F(QrSignInTest, ARefreshStartsANewCodeAndTheOldOneIsNoLongerClaimed) {
  showCode();
  const QString first = qr->token();
  await(qr->start(address));
  ASSERT_EQ(qr->phase(), QrSignInPhase::pending);
  EXPECT_NE(qr->token(), first);
  advance(2000ms);
  advance(2000ms);
  for (const auto& r : server.journal()) {
    if (r.path.endsWith(QLatin1String("/claim"))) {
      EXPECT_FALSE(r.path.contains(first));
    }
  }
  EXPECT_EQ(server.journal("POST", kStart).size(), 2);
}

TEST_F(QrSignInTest, ADeviceTokenArrivingForAnAbandonedAttemptIsSignedOut) {
  for (const QString& status : {QStringLiteral("approved"), QStringLiteral("pending")}) {
    SCOPED_TRACE(status.toStdString());
    showCode();
    const QString late = server.issueToken(1, QStringLiteral("Kivo Desktop (Linux)"));
    scriptClaim(Reply::json(QJsonObject{{"status", status}, {"token", late}}).withDelay(200));
    clock.advance(2000ms);
    ASSERT_TRUE(qr->polling());
    qr->reset();  // the address was edited meanwhile
    ASSERT_TRUE(test::spinUntil([&] { return !qr->polling(); }));
    ASSERT_TRUE(test::spinUntil([&] { return !server.isTokenValid(late); }));
    const auto logouts = server.journal("POST", QStringLiteral("/api/v1/auth/logout"));
    ASSERT_FALSE(logouts.isEmpty());
    EXPECT_TRUE(logouts.last().bearerToken() == late) << "(token not printed)";
    EXPECT_EQ(qr->phase(), QrSignInPhase::idle);
    EXPECT_FALSE(auth->activeId().has_value());
  }
}

TEST_F(QrSignInTest, AClaimReplyAfterTheScreenClosedChangesNothingAndItsTokenIsSignedOut) {
  showCode();
  const QString late = server.issueToken(1, QStringLiteral("Kivo Desktop (Linux)"));
  scriptClaim(Reply::json(QJsonObject{{"status", "approved"}, {"token", late}}).withDelay(200));
  int notices = 0;
  QObject::connect(qr.get(), &QrSignInController::changed, [&] { ++notices; });
  clock.advance(2000ms);
  notices = 0;
  qr.reset();  // disposed with the screen
  ASSERT_TRUE(test::spinUntil([&] { return !server.isTokenValid(late); }));
  EXPECT_EQ(notices, 0);
  EXPECT_FALSE(auth->activeId().has_value());
}

TEST_F(QrSignInTest, NoClaimWhileAPasswordSignInRunsAndAnApprovalThenIsSignedOut) {
  showCode();
  // A password sign-in that takes a while on the server.
  server.script("POST", QStringLiteral("/api/v1/auth/login"),
                Reply::error(422, "These credentials do not match our records.").withDelay(400));
  auto signIn = auth->signIn(address, QStringLiteral("demo@kivo.test"), QStringLiteral("wrong"));
  ASSERT_TRUE(auth->busy());
  clock.advance(3000ms);
  EXPECT_TRUE(claimTimes.isEmpty());
  EXPECT_FALSE(qr->polling());
  // Starting a new code is refused meanwhile.
  const quint64 generation = qr->generation();
  await(qr->start(address));
  EXPECT_EQ(qr->generation(), generation);
  await(std::move(signIn));

  // An approval that arrives while another sign-in runs cannot be used.
  const QString handed = server.issueToken(1, QStringLiteral("Kivo Desktop (Linux)"));
  scriptClaim(Reply::json(QJsonObject{{"status", "approved"}, {"token", handed}}).withDelay(300));
  server.script("POST", QStringLiteral("/api/v1/auth/login"),
                Reply::error(422, "These credentials do not match our records.").withDelay(900));
  clock.advance(1000ms);
  ASSERT_TRUE(qr->polling());
  auto second = auth->signIn(address, QStringLiteral("demo@kivo.test"), QStringLiteral("wrong"));
  ASSERT_TRUE(test::spinUntil([&] { return !qr->polling(); }));
  EXPECT_EQ(qr->phase(), QrSignInPhase::error);
  EXPECT_EQ(qr->error(), QStringLiteral("identity.signInInProgress"));
  EXPECT_FALSE(server.isTokenValid(handed));
  await(std::move(second));
  EXPECT_FALSE(auth->activeId().has_value());
}

TEST_F(QrSignInTest, ASignInThatCannotFinishKeepsTheControllersReason) {
  showCode();
  // The handed-over token is not one the workspace knows.
  scriptClaim(Reply::json(QJsonObject{{"status", "approved"}, {"token", QStringLiteral("not-a-real-token")}}));
  clock.advance(2000ms);
  ASSERT_TRUE(test::spinUntil([&] { return !qr->polling() && qr->phase() != QrSignInPhase::finishing; }, 10000));
  EXPECT_EQ(qr->phase(), QrSignInPhase::error);
  EXPECT_EQ(qr->error(), QStringLiteral("identity.qrFinishFailed"));
  EXPECT_FALSE(qr->errorDetail().isEmpty());
  EXPECT_EQ(qr->errorDetail(), auth->error());
}

TEST_F(QrSignInTest, ResetAndDisposeStopTheTickAndNotifications) {
  showCode();
  qr->reset();
  EXPECT_EQ(qr->phase(), QrSignInPhase::idle);
  EXPECT_FALSE(qr->ticking());
  EXPECT_EQ(qr->remaining(), 0);
  EXPECT_EQ(qr->workspace(), address);
  showCode();
  int notices = 0;
  QObject::connect(qr.get(), &QrSignInController::changed, [&] { ++notices; });
  qr->dispose();
  advance(5000ms);
  EXPECT_EQ(notices, 0);
  EXPECT_FALSE(qr->ticking());
  EXPECT_TRUE(claimTimes.isEmpty());
  await(qr->start(address));
  EXPECT_EQ(server.journal("POST", kStart).size(), 2);
}

}  // namespace
}  // namespace kivo::auth_test
