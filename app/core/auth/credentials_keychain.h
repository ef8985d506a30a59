#pragma once
// The system keychain as a SecureStore, through QtKeychain (Secret Service on
// Linux, the Credential Manager on Windows, the keychain on macOS).
//
// The two configurations are two keychain services: the primary one is the
// application identifier, the legacy one QtKeychain's default (empty)
// service. The plain-text fallback of QtKeychain is never used.
#include "app_export.h"
#include "core/auth/credentials.h"

namespace kivo {

class KIVO_APP_EXPORT KeychainSecureStore final : public SecureStore {
 public:
  struct Services {
    QString primary;
    QString legacy;
  };
  // The application identifier and the empty service.
  static Services defaultServices();

  explicit KeychainSecureStore(Services services = defaultServices());

  // A platform failure is a channel::ChannelError with the code "keychain",
  // the keychain's message and, as details, its numeric error code.
  void read(Configuration configuration, const QString& key, Done done) override;
  void write(Configuration configuration, const QString& key, const QString& value, Done done) override;
  void remove(Configuration configuration, const QString& key, Done done) override;

  const Services& services() const { return services_; }

 private:
  const QString& service(Configuration configuration) const;

  Services services_;
};

}  // namespace kivo
