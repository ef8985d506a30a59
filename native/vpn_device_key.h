#pragma once
// The device's VPN key: a Curve25519 (X25519) key pair, WireGuard style.
// The private key is made here, kept in the secret store as its 44-character
// standard base64 text and handed only to the tunnel as a start option; the
// app logic only ever sees the public key derived from it.
//
// Every secret-store call is asynchronous and bounded on the clock, and
// answers on the UI thread. A read that fails leaves the stored key alone;
// only a read that succeeds and finds an unusable value (not UTF-8, not
// strict base64, not 32 bytes) makes a new key. A new key replaces the
// stored one in a single write, so a failed write keeps the old key.
#include "native/native_export.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {
class Clock;
}

namespace kivo::native {

// The one secret-store item that holds the device's private key.
class KIVO_NATIVE_EXPORT VpnKeyStore {
 public:
  enum class Outcome { Found, Missing, Failed };
  struct ReadResult {
    Outcome outcome = Outcome::Failed;
    QByteArray value;  // the stored bytes when found
  };
  using ReadDone = std::function<void(ReadResult)>;
  using WriteDone = std::function<void(bool written)>;

  virtual ~VpnKeyStore();
  // Each call answers its callback at most once, on the UI thread; a hung
  // store may never answer (VpnDeviceKey bounds every call).
  virtual void read(ReadDone done) = 0;
  // Replaces the stored value in one operation.
  virtual void write(const QByteArray& value, WriteDone done) = 0;
};

// The item in the system keychain (QtKeychain over Secret Service), service
// "<applicationId>.vpn", key "device-key"; the plain-text fallback is off.
class KIVO_NATIVE_EXPORT KeychainVpnKeyStore final : public VpnKeyStore {
 public:
  static QString service();
  static QString key();

  void read(ReadDone done) override;
  void write(const QByteArray& value, WriteDone done) override;
};

class KIVO_NATIVE_EXPORT VpnDeviceKey {
 public:
  // The bound on each secret-store call.
  static constexpr std::chrono::milliseconds kCallBound{15'000};
  // The key text, or none when the key could not be read, made or stored.
  using Done = std::function<void(std::optional<QString> privateKey)>;

  explicit VpnDeviceKey(std::shared_ptr<VpnKeyStore> store = {}, Clock* clock = nullptr);

  // The stored private key text; a new key is made and stored when none is
  // stored or the stored one is unusable.
  void privateKey(Done done) const;
  // Makes a new key, stores it in place of the old one and gives its text.
  void resetKey(Done done) const;

  // A new private key: 32 bytes from the library's secure random, as
  // standard base64 text. Empty when the library fails.
  static QString makePrivateKey();
  // Whether stored bytes are a usable private key text.
  static bool usable(const QByteArray& stored);
  // The public key (standard base64 of 32 bytes) of a private key text, or
  // none when the text is not strict base64 of exactly 32 bytes.
  static std::optional<QString> publicKeyOf(const QString& privateKey);

 private:
  std::shared_ptr<VpnKeyStore> store_;
  Clock* clock_;
};

}  // namespace kivo::native
