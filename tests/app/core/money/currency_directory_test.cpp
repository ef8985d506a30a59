// The currency directory follows the active account: the account registry
// installs its me record's "settings"."currencies" before telling its
// listeners, replaces it whole on a switch, empties it when no account is
// left, and leaves it alone once disposed.
#include "app/core/auth/auth_test_support.h"

#include "core/auth/account_id.h"
#include "core/money/currency_directory.h"
#include "core/money/money_format.h"
#include "core/session/session.h"

#include <QJsonArray>

namespace kivo::auth_test {

namespace {

QJsonObject demoCurrencyEntry(const QString& symbol, const QString& name) {
  return QJsonObject{{QStringLiteral("symbol"), symbol}, {QStringLiteral("name"), name}};
}

class CurrencyDirectoryTest : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    money::setCurrencyDirectory(std::nullopt);
  }
  void TearDown() override { money::setCurrencyDirectory(std::nullopt); }

  QStringList directoryCodes() { return money::currencyDirectory().toVariantMap().keys(); }
  bool signInTwoFactorUser(AuthController& c) {
    return !await(c.signIn(address, QStringLiteral("2fa@kivo.test"), QStringLiteral("demo-password"))) &&
           await(c.verifyTwoFactor(QStringLiteral("123456")));
  }
};

TEST_F(CurrencyDirectoryTest, FollowsTheActiveAccountAndIsInstalledBeforeListenersHear) {
  auto c = ready();
  EXPECT_TRUE(money::currencyDirectory().isEmpty()) << "nothing before the first account";
  EXPECT_EQ(money::formatMoney(QStringLiteral("12345678.5"), QStringLiteral("PKR")), QStringLiteral("PKR 12,345,679"));

  QStringList seenByListeners;
  QObject::connect(c.get(), &AuthController::changed, [&] { seenByListeners = directoryCodes(); });
  ASSERT_TRUE(await(c->signIn(address, QStringLiteral("demo@kivo.test"), QStringLiteral("demo-password"))));
  const QStringList first = {"EUR", "IDR", "MYR", "PKR", "USD", "XAF"};
  EXPECT_EQ(directoryCodes(), first);
  EXPECT_EQ(seenByListeners, first);
  EXPECT_EQ(money::formatMoney(QStringLiteral("12345678.5"), QStringLiteral("PKR")),
            QStringLiteral("PKR 1,23,45,678.50"))
      << "the workspace names PKR a rupee: Indian grouping and two digits";

  // The second account's workspace lists other currencies: a switch
  // replaces the directory whole, and switching back brings the first list.
  server.demo().currencies =
      QJsonObject{{QStringLiteral("ABC"), demoCurrencyEntry(QStringLiteral("Rp."), QStringLiteral("Test rupiah"))}};
  ASSERT_TRUE(signInTwoFactorUser(*c));
  EXPECT_EQ(directoryCodes(), QStringList{"ABC"});
  EXPECT_EQ(seenByListeners, QStringList{"ABC"});
  EXPECT_EQ(money::formatMoney(QStringLiteral("1234.5"), QStringLiteral("ABC")), QStringLiteral("ABC 1.235"));
  EXPECT_EQ(money::formatMoney(QStringLiteral("12345678.5"), QStringLiteral("PKR")), QStringLiteral("PKR 12,345,679"));

  await(c->switchAccount(auth::accountId(address, 1)));
  EXPECT_EQ(directoryCodes(), first);
  EXPECT_EQ(money::formatMoney(QStringLiteral("1234.5"), QStringLiteral("ABC")), QStringLiteral("ABC 1,234.50"));

  // With the last account gone there is no directory.
  await(c->signOut());
  await(c->signOut());
  ASSERT_EQ(c->session(), nullptr);
  EXPECT_TRUE(money::currencyDirectory().isEmpty());
}

TEST_F(CurrencyDirectoryTest, MissingOrMistypedCurrenciesInstallAnEmptyDirectory) {
  const struct {
    const char* name;
    QJsonValue currencies;
  } cases[] = {
      {"absent", QJsonValue::Undefined},
      {"a list", QJsonArray{QStringLiteral("MYR")}},
      {"a text", QStringLiteral("MYR")},
      {"null", QJsonValue::Null},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    money::setCurrencyDirectory(QCborMap{{QStringLiteral("OLD"), QCborMap()}});
    server.demo().currencies = c.currencies;
    auto controller = ready();
    ASSERT_TRUE(await(controller->signIn(address, QStringLiteral("demo@kivo.test"), QStringLiteral("demo-password"))));
    EXPECT_TRUE(money::currencyDirectory().isEmpty());
    await(controller->signOut());
  }
}

TEST_F(CurrencyDirectoryTest, ARefreshedMeRecordBringsTheNewListAndDisposalKeepsTheLast) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, QStringLiteral("demo@kivo.test"), QStringLiteral("demo-password"))));
  server.demo().currencies =
      QJsonObject{{QStringLiteral("XYZ"), demoCurrencyEntry(QStringLiteral("\u20AC"), QStringLiteral("Test euro"))}};
  clock.advance(AuthController::kProfileFresh + std::chrono::seconds(1));
  await(c->refreshProfiles());
  EXPECT_EQ(directoryCodes(), QStringList{"XYZ"});
  EXPECT_EQ(money::formatMoney(QStringLiteral("1234.5"), QStringLiteral("XYZ")), QStringLiteral("XYZ 1.234,50"));

  c->dispose();
  server.demo().currencies = QJsonObject{};
  await(c->switchAccount(auth::accountId(address, 1)));
  EXPECT_EQ(directoryCodes(), QStringList{"XYZ"});
}

}  // namespace
}  // namespace kivo::auth_test
