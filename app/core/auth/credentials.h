#pragma once
// The secure store of account secrets (above all each account's device
// token) over the platform's credential store. Every platform call is bounded
// so that a locked or unresponsive keychain cannot stall sign-in or start-up,
// and entries left by earlier versions of the app are moved into the current
// configuration on first read.
//
// Secrets read here go to a REST client only: never log, show or copy them
// into another store.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class Clock;

// One platform credential store with its two configurations. Each call
// starts one platform operation and answers `done` at most once, on the UI
// thread, possibly before the call returns; a hung platform may never answer.
class KIVO_APP_EXPORT SecureStore {
 public:
  enum class Configuration {
    Primary,  // the current store: every read, write and delete
    Legacy,   // where earlier versions kept their entries: read and delete
  };

  struct Result {
    std::optional<QString> value;  // a read's stored text; none when absent
    std::exception_ptr error;      // the platform's own failure, passed on unchanged
  };
  using Done = std::function<void(Result)>;

  virtual ~SecureStore() = default;

  virtual void read(Configuration configuration, const QString& key, Done done) = 0;
  virtual void write(Configuration configuration, const QString& key, const QString& value, Done done) = 0;
  // Deleting an entry that does not exist succeeds.
  virtual void remove(Configuration configuration, const QString& key, Done done) = 0;
};

class KIVO_APP_EXPORT Credentials {
 public:
  // The bound on each single platform call.
  static constexpr std::chrono::milliseconds kCallBound{15'000};

  // "kivo.device-token" without an account, else "kivo.device-token." and the
  // account text unchanged.
  static QString key(const std::optional<QString>& account = std::nullopt);

  // Over the system keychain (KeychainSecureStore).
  explicit Credentials(Clock* clock = nullptr);
  // Over `store`; timers come from `clock` (Clock::instance() when null).
  explicit Credentials(std::shared_ptr<SecureStore> store, Clock* clock = nullptr);

  // The stored text, or none when neither configuration has the entry. An
  // entry only the legacy configuration holds is copied into the primary
  // one and read back first (a mismatch fails with
  // "system.storage.verifyFailed"); the legacy copy stays until `clear`.
  QCoro::Task<std::optional<QString>> read(std::optional<QString> account = std::nullopt) const;
  // Stores `value` unchanged in the primary configuration.
  QCoro::Task<void> write(QString value, std::optional<QString> account = std::nullopt) const;
  // Deletes the entry from the primary and then the legacy configuration; a
  // missing entry is not a failure.
  QCoro::Task<void> clear(std::optional<QString> account = std::nullopt) const;

  // Failures: a platform call that does not answer within kCallBound throws
  // FormatError("system.storage.secureLocked"); the platform's own failures
  // are rethrown as they came (KeychainSecureStore: channel::ChannelError).
  // Operations hold only shared state once started: the Credentials object
  // may go away while they run.

 private:
  std::shared_ptr<SecureStore> store_;
  Clock* clock_;
};

}  // namespace kivo
