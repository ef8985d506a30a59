// Approving a QR sign-in from a signed-in session, against the test
// workspace's real QR routes: the code and expiry rules, the look-up and its
// countdown on the fake clock, decisions and their uncertain outcome, and the
// whole road with the sign-in side (one AuthController shows a code, another
// approves it, the first signs in).
#include "core/qr_approval/qr_approval.h"

#include "core/auth/account_id.h"
#include "core/auth/workspace_account.h"
#include "core/qr_signin/qr_signin_controller.h"
#include "core/session/session.h"
#include "workspace/demo_qr_signin.h"

#include <QJsonObject>
#include <QSignalSpy>

#include "../auth/auth_test_support.h"

namespace kivo::auth_test {
namespace {

using workspace::DemoQrSignIn;
using workspace::Reply;
using namespace std::chrono_literals;

const QString kLookup = QStringLiteral("/api/v1/auth/qr/{token}");
const QString kApprove = QStringLiteral("/api/v1/auth/qr/{token}/approve");

TEST(QrApprovalRules, TheCodeMustBeTheWholeTrimmedTextWithAValidToken) {
  const QString t32(32, QLatin1Char('a'));
  const QString t256(256, QLatin1Char('Z'));
  const struct {
    QString text;
    std::optional<QString> token;
  } cases[] = {
      {QStringLiteral("KIVO-LOGIN:") + t32, t32},
      {QStringLiteral("KIVO-LOGIN:") + t256, t256},
      {QStringLiteral("  KIVO-LOGIN:aB_-") + t32.left(28) + QStringLiteral("\n"), QStringLiteral("aB_-") + t32.left(28)},
      {QStringLiteral("kivo-login:") + t32, std::nullopt},
      {QStringLiteral("KIVO-LOGIN:") + t32.left(31), std::nullopt},
      {QStringLiteral("KIVO-LOGIN:") + QString(257, QLatin1Char('a')), std::nullopt},
      {QStringLiteral("KIVO-LOGIN:") + t32.left(31) + QStringLiteral("."), std::nullopt},
      {QStringLiteral("KIVO-LOGIN:") + t32 + QStringLiteral(" x"), std::nullopt},
      {QStringLiteral("https://evil.example/KIVO-LOGIN:") + t32, std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(qr_approval::kivoLoginToken(c.text), c.token);
  }
}

TEST(QrApprovalRules, ExpiryIsTheFloorOfAFiniteNumberElseZero) {
  const struct {
    QCborValue value;
    qint64 seconds;
  } cases[] = {
      {600, 600}, {601, 601}, {90.9, 90}, {QStringLiteral("45"), 45}, {QStringLiteral("12.7"), 12}, {0, 0},
      {-3.5, -4}, {QStringLiteral("soon"), 0}, {QCborValue(), 0}, {qInf(), 0},
  };
  for (const auto& c : cases) {
    QCborMap reply;
    if (!c.value.isUndefined()) reply.insert(QStringLiteral("expires_in"), c.value);
    EXPECT_EQ(qr_approval::qrExpirySeconds(reply), c.seconds) << c.value.toDiagnosticNotation().toStdString();
  }
  EXPECT_EQ(qr_approval::qrExpirySeconds(QCborMap()), 0);
}

class QrApprovalTest : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    approver = ready();
    ASSERT_TRUE(await(approver->signIn(address, QStringLiteral("demo@kivo.test"), QStringLiteral("demo-password"))));
    session = approver->account(*approver->activeId())->session();
    approval = std::make_unique<QrApproval>(session, nullptr, &clock);
  }
  void TearDown() override {
    approval.reset();
    approver->dispose();
  }
  // A code started by a device that is not signed in.
  QString startCode() {
    ApiClient device(address, QString(), {}, &clock);
    const QCborMap started = await(device.request(QStringLiteral("/api/v1/auth/qr/start"), QStringLiteral("POST"),
                                                  QCborMap{{QStringLiteral("device_name"), QStringLiteral("Laptop")}}));
    return started.value(QStringLiteral("payload")).toString();
  }
  void scan(const QString& text) { await(approval->scan(text)); }
  // Requests of that method whose path ends with `suffix` under the QR routes.
  QList<workspace::Request> sent(const QByteArray& method, const QString& suffix) const {
    QList<workspace::Request> out;
    for (const auto& r : server.journal())
      if (r.method == method && r.path.startsWith(QLatin1String("/api/v1/auth/qr/")) && r.path.endsWith(suffix) &&
          !r.path.endsWith(QLatin1String("/start")))
        out.append(r);
    return out;
  }

  std::unique_ptr<AuthController> approver;
  Session* session = nullptr;
  std::unique_ptr<QrApproval> approval;
};

TEST_F(QrApprovalTest, AMalformedCodeSaysSoAndSendsNothing) {
  server.clearJournal();
  scan(QStringLiteral("KIVO-LOGIN:short"));
  EXPECT_EQ(approval->error(), QStringLiteral("identity.invalidQr"));
  EXPECT_FALSE(approval->busy());
  EXPECT_TRUE(approval->request().isEmpty());
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(QrApprovalTest, ALookupShowsTheRequestAndCountsDownOnTheClock) {
  DemoQrSignIn::of(server)->expiresIn = 120;
  const QString code = startCode();
  scan(QStringLiteral("  ") + code + QStringLiteral("\n"));
  ASSERT_TRUE(approval->error().isEmpty()) << approval->error().toStdString();
  EXPECT_EQ(approval->token(), *qr_approval::kivoLoginToken(code));
  EXPECT_EQ(approval->request().value(QStringLiteral("workspace")).toString().isEmpty(), false);
  EXPECT_GE(approval->remaining(), 118);
  EXPECT_LE(approval->remaining(), 120);
  EXPECT_TRUE(approval->canDecide());
  EXPECT_TRUE(approval->counting());
  const auto lookups = sent("GET", QString());
  ASSERT_EQ(lookups.size(), 1);
  EXPECT_FALSE(lookups.first().bearerToken().isEmpty());

  QSignalSpy ticks(approval.get(), &QrApproval::changed);
  const int before = approval->remaining();
  clock.advance(3s);
  EXPECT_EQ(ticks.count(), 3);
  EXPECT_EQ(approval->remaining(), before - 3);
  clock.advance(std::chrono::seconds(before));
  EXPECT_EQ(approval->remaining(), 0);
  EXPECT_EQ(approval->error(), QStringLiteral("identity.expiredOtherDevice"));
  EXPECT_FALSE(approval->canDecide());
  EXPECT_FALSE(approval->counting());
}

TEST_F(QrApprovalTest, ALookupOutsideOneToSixHundredSecondsOrWithoutWorkspaceIsRefused) {
  const QString code = QStringLiteral("KIVO-LOGIN:") + QString(40, QLatin1Char('q'));
  const struct {
    const char* name;
    QJsonObject reply;
    bool valid;
  } cases[] = {
      {"600 s", {{"expires_in", 600}, {"workspace", "Demo"}}, true},
      {"601 s", {{"expires_in", 601}, {"workspace", "Demo"}}, false},
      {"90.9 s as text", {{"expires_in", "90.9"}, {"workspace", "Demo"}}, true},
      {"0 s", {{"expires_in", 0}, {"workspace", "Demo"}}, false},
      {"no expiry", {{"workspace", "Demo"}}, false},
      {"blank workspace", {{"expires_in", 60}, {"workspace", " "}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("GET", kLookup, Reply::json(200, c.reply));
    scan(code);
    EXPECT_FALSE(approval->busy());
    if (c.valid) {
      EXPECT_TRUE(approval->error().isEmpty());
      EXPECT_TRUE(approval->canDecide());
    } else {
      EXPECT_EQ(approval->error(), QStringLiteral("identity.invalidExpiredQr"));
      EXPECT_TRUE(approval->request().isEmpty());
      EXPECT_FALSE(approval->counting());
    }
  }
  server.script("GET", kLookup, Reply::json(200, QJsonObject{{"expires_in", "90.9"}, {"workspace", "Demo"}}));
  scan(code);
  EXPECT_EQ(approval->remaining(), 90);
  server.script("GET", kLookup, Reply::error(404, "Not found."));
  scan(code);
  EXPECT_EQ(approval->error(), QStringLiteral("Not found."));
  EXPECT_TRUE(approval->request().isEmpty());
}

TEST_F(QrApprovalTest, AFailureAfterSendingIsUnconfirmedNeverDeclined) {
  const QString code = startCode();
  scan(code);
  ASSERT_TRUE(approval->canDecide());
  server.script("POST", QStringLiteral("/api/v1/auth/qr/{token}/reject"), Reply::error(500, "Server error."));
  await(approval->decide(false));
  EXPECT_EQ(approval->result(), QrApproval::kUnconfirmed);
  EXPECT_EQ(approval->error(), QStringLiteral("identity.resultUnconfirmed"));
  EXPECT_FALSE(approval->busy());
  EXPECT_FALSE(approval->counting());

  // A reply without "ok" true counts as unconfirmed too.
  scan(code);
  ASSERT_TRUE(approval->result().isEmpty());
  server.script("POST", kApprove, Reply::json(200, QJsonObject{{"ok", false}}));
  await(approval->decide(true));
  EXPECT_EQ(approval->result(), QrApproval::kUnconfirmed);
}

TEST_F(QrApprovalTest, ARecheckWithoutTimeLeftEndsTheReviewWithoutSending) {
  const QString code = startCode();
  scan(code);
  ASSERT_TRUE(approval->canDecide());
  server.script("GET", kLookup, Reply::json(200, QJsonObject{{"expires_in", 0}, {"workspace", "Demo"}}));
  server.clearJournal();
  await(approval->decide(true));
  EXPECT_EQ(approval->error(), QStringLiteral("identity.expiredError"));
  EXPECT_TRUE(approval->result().isEmpty());
  EXPECT_EQ(approval->remaining(), 0);
  EXPECT_FALSE(approval->canDecide());
  EXPECT_TRUE(sent("POST", QStringLiteral("/approve")).isEmpty());
}

TEST_F(QrApprovalTest, ClosingDuringALookupDropsItsReply) {
  const QString code = startCode();
  server.script("GET", kLookup, Reply::json(200, QJsonObject{{"expires_in", 60}, {"workspace", "Demo"}}).withDelay(200));
  auto lookup = approval->scan(code);
  EXPECT_TRUE(approval->busy());
  // A second scan while one runs does nothing.
  await(approval->scan(code));
  approval->dispose();
  await(std::move(lookup));
  EXPECT_TRUE(approval->request().isEmpty());
  EXPECT_FALSE(approval->counting());
  EXPECT_TRUE(approval->token().isEmpty());
}

TEST_F(QrApprovalTest, ApprovingSignsTheOtherDeviceIn) {
  // The device that is not signed in shows a code and polls its claim.
  std::unique_ptr<AuthController> device = ready();
  QrSignInController qr(device.get(), &clock);
  await(qr.start(address));
  ASSERT_EQ(qr.phase(), QrSignInPhase::pending);

  scan(qr.payload());
  ASSERT_TRUE(approval->canDecide()) << approval->error().toStdString();
  EXPECT_EQ(approval->request().value(QStringLiteral("workspace")).toString().isEmpty(), false);
  await(approval->decide(true));
  EXPECT_EQ(approval->result(), QrApproval::kApproved);
  EXPECT_TRUE(approval->error().isEmpty());
  const auto decisions = sent("POST", QStringLiteral("/approve"));
  ASSERT_EQ(decisions.size(), 1);
  EXPECT_EQ(decisions.first().body.trimmed(), QByteArray("{}"));

  clock.advance(2000ms);
  ASSERT_TRUE(test::spinUntil([&] { return qr.phase() == QrSignInPhase::complete; }, 10000)) << qr.error().toStdString();
  EXPECT_EQ(device->activeId(), auth::accountId(address, 1));
  device->dispose();
}

}  // namespace
}  // namespace kivo::auth_test
