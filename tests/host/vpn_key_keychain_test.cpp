// The VPN device key against a real Secret Service (gnome-keyring) on a
// private D-Bus session bus, through QtKeychain; the keychain work runs in a
// child process (support/private_keyring.h).
#include "native/vpn_device_key.h"

#include <kivo/channel.h>

#include <gtest/gtest.h>

#include "support/private_keyring.h"
#include "support/test_support.h"

namespace kivo::native {
namespace vpn_key_keychain_test {

constexpr char kChildRootVariable[] = "KIVO_VPN_KEY_KEYCHAIN_ROOT";

class VpnKeyKeychain : public test::PrivateKeyringTest {
 protected:
  VpnKeyKeychain() : PrivateKeyringTest(kChildRootVariable) {}
};

TEST_F(VpnKeyKeychain, KeepsTheDeviceKeyInTheSystemKeychain) {
  runWithoutThenWithKeyring(QStringLiteral("VpnKeyKeychainChild"));
}

// ------------------------------------------------------------ child side

class VpnKeyKeychainChild : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::PrivateKeyring::childRoot(kChildRootVariable);
    ASSERT_FALSE(root.isEmpty());
  }

  // The key's answer, waited for on the event loop (every call is bounded).
  static std::optional<QString> finish(const std::function<void(VpnDeviceKey::Done)>& call) {
    auto result = std::make_shared<std::optional<std::optional<QString>>>();
    call([result](std::optional<QString> key) { *result = key; });
    EXPECT_TRUE(test::spinUntil([&] { return result->has_value(); }, 30000));
    return result->value_or(std::nullopt);
  }
  static VpnKeyStore::ReadResult readItem(KeychainVpnKeyStore& store) {
    auto result = std::make_shared<std::optional<VpnKeyStore::ReadResult>>();
    store.read([result](VpnKeyStore::ReadResult r) { *result = std::move(r); });
    EXPECT_TRUE(test::spinUntil([&] { return result->has_value(); }, 30000));
    return result->value_or(VpnKeyStore::ReadResult{});
  }
  static bool writeItem(KeychainVpnKeyStore& store, const QByteArray& value) {
    auto result = std::make_shared<std::optional<bool>>();
    store.write(value, [result](bool written) { *result = written; });
    EXPECT_TRUE(test::spinUntil([&] { return result->has_value(); }, 30000));
    return result->value_or(false);
  }

  QString root;
};

class NoKeyringChild final : public VpnKeyKeychainChild {
  void TestBody() override;
};
class RoundTripChild final : public VpnKeyKeychainChild {
  void TestBody() override;
};

[[maybe_unused]] const bool kChildCasesRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kChildRootVariable)) return false;
  ::testing::RegisterTest("VpnKeyKeychainChild", "NoKeyring", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> VpnKeyKeychainChild* { return new NoKeyringChild; });
  ::testing::RegisterTest("VpnKeyKeychainChild", "RoundTrip", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> VpnKeyKeychainChild* { return new RoundTripChild; });
  return true;
}();

void NoKeyringChild::TestBody() {
  KeychainVpnKeyStore store;
  EXPECT_EQ(readItem(store).outcome, VpnKeyStore::Outcome::Failed);
  const VpnDeviceKey key;
  EXPECT_EQ(finish([&](VpnDeviceKey::Done done) { key.privateKey(done); }), std::nullopt);
  EXPECT_EQ(finish([&](VpnDeviceKey::Done done) { key.resetKey(done); }), std::nullopt);
}

void RoundTripChild::TestBody() {
  KeychainVpnKeyStore store;
  EXPECT_EQ(KeychainVpnKeyStore::service(), channel::applicationId() + QStringLiteral(".vpn"));
  EXPECT_EQ(readItem(store).outcome, VpnKeyStore::Outcome::Missing);

  const VpnDeviceKey key;
  const std::optional<QString> made = finish([&](VpnDeviceKey::Done done) { key.privateKey(done); });
  ASSERT_TRUE(made);
  const VpnKeyStore::ReadResult item = readItem(store);
  EXPECT_EQ(item.outcome, VpnKeyStore::Outcome::Found);
  EXPECT_EQ(item.value, made->toLatin1());  // the 44-character text, not the raw bytes
  EXPECT_EQ(item.value.size(), 44);
  EXPECT_EQ(finish([&](VpnDeviceKey::Done done) { key.privateKey(done); }), made);

  const std::optional<QString> renewed = finish([&](VpnDeviceKey::Done done) { key.resetKey(done); });
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed, made);
  EXPECT_EQ(readItem(store).value, renewed->toLatin1());

  // An unusable item is replaced on the next read.
  ASSERT_TRUE(writeItem(store, renewed->toLatin1() + '\n'));
  const std::optional<QString> replaced = finish([&](VpnDeviceKey::Done done) { key.privateKey(done); });
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, renewed);
  EXPECT_EQ(readItem(store).value, replaced->toLatin1());

  EXPECT_TRUE(test::PrivateKeyring::nowhereInTheClear(root, replaced->toLatin1()));
}

}  // namespace vpn_key_keychain_test
}  // namespace kivo::native
