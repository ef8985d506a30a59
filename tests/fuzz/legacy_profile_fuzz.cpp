// The upgrade import's readers of the previous app's records: its account
// list (JSON text), the single-account form, the settings and drafts, and
// the registry already saved. Input: lines "key=value" of the previous
// app's key-value table; "registry=" is the registry already saved, "me="
// the identity the server answers with, "pending=" the unsent writes.
//
// Properties: the import either completes, marked done, or fails with one
// of the app's failures (a FormatError, ApiException or StoreException with
// a message to show), never another exception; a failed import writes
// neither the registry nor the recovery record.
#include <QCborMap>
#include <functional>
#include <kivo/clock.h>
#include <map>
#include <memory>

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/auth/credentials.h"
#include "core/storage/memory_store.h"
#include "core/storage/store.h"
#include "core/upgrade/upgrade_migration.h"
#include "fuzz_support.h"
#include "support/test_support.h"

namespace {

// Answers every call at once.
class MapSecureStore final : public kivo::SecureStore {
 public:
  void read(Configuration c, const QString& key, Done done) override {
    const auto it = entries_.find(key);
    done({c == Configuration::Legacy || it == entries_.end() ? std::nullopt : std::optional<QString>(it->second),
          nullptr});
  }
  void write(Configuration, const QString& key, const QString& value, Done done) override {
    entries_[key] = value;
    done({});
  }
  void remove(Configuration, const QString& key, Done done) override {
    entries_.erase(key);
    done({});
  }

 private:
  std::map<QString, QString> entries_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  fuzz::ensureApplication();
  static FakeClock clock;
  const QString registryKey = QStringLiteral("kivo.accounts.v1");
  LegacyProfile profile;
  auto store = std::make_shared<MemoryStore>();
  QCborMap me{{QStringLiteral("user"), QCborMap{{QStringLiteral("id"), 77}}}};
  for (const QByteArray& line : fuzz::bytes(data, size).split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    const QString key = QString::fromUtf8(line.left(equals));
    const QString value = QString::fromUtf8(line.mid(equals + 1));
    if (key == QLatin1String("registry")) {
      test::await(store->write(registryKey, value));
    } else if (key == QLatin1String("me")) {
      if (const auto decoded = json::decode(value.toUtf8()); decoded && decoded->isMap()) me = decoded->toMap();
    } else if (key == QLatin1String("pending")) {
      profile.pendingWrites = value.toLongLong();
    } else {
      profile.values.insert(key, value);
    }
  }
  const std::optional<QString> registryBefore = test::await(store->read(registryKey));

  Credentials credentials(std::make_shared<MapSecureStore>(), &clock);
  UpgradeMigration migration(
      store, credentials, [profile]() -> QCoro::Task<std::optional<LegacyProfile>> { co_return profile; },
      [me](QString, QString token) -> QCoro::Task<QCborMap> {
        if (token == QLatin1String("expired")) throw ApiException(401, "unauthenticated", "Unauthenticated.");
        co_return me;
      });
  migration.sweep = {};

  QString failure;
  try {
    test::await(migration.run());
  } catch (const FormatError& e) {
    failure = e.message();
  } catch (const ApiException& e) {
    failure = e.message();
  } catch (const StoreException& e) {
    failure = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    fuzz::fail("the import failed with another exception", QString::fromUtf8(e.what()));
  }
  const std::optional<QString> registry = test::await(store->read(registryKey));
  if (!failure.isEmpty()) {
    fuzz::check(registry == registryBefore, "a failed import changed the registry", failure);
    fuzz::check(!test::await(store->read(UpgradeMigration::kRecoveryKey)), "a failed import wrote its record",
                failure);
    return 0;
  }
  if (registry == registryBefore) return 0;  // imported before, or no profile
  const std::optional<QCborValue> saved = json::decode(registry.value_or(QString()).toUtf8());
  fuzz::check(saved && saved->isMap() && saved->toMap().value(QLatin1String("legacyImported")) == QCborValue(true),
              "a completed import is not marked done", registry.value_or(QString()));
  return 0;
}
