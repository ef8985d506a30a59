#include "native/vpn_device_key.h"

#include <kivo/base64.h>
#include <kivo/channel.h>
#include <kivo/clock.h>
#include <openssl/evp.h>
#include <qt6keychain/keychain.h>

#include <QObject>
#include <QPointer>

namespace kivo::native {

VpnKeyStore::~VpnKeyStore() = default;

namespace vpn_device_key_detail {

constexpr qsizetype kKeyBytes = 32;

// Answers `finish` once: with the store's answer, or with `timedOut` when
// the bound passes first. The timer is the UI thread's and goes once used.
template <typename Result>
std::function<void(Result)> bounded(Clock* clock, std::function<void(Result)> finish, Result timedOut) {
  struct State {
    bool answered = false;
    QPointer<Timer> timer;
    std::function<void(Result)> finish;
  };
  auto state = std::make_shared<State>();
  state->finish = std::move(finish);
  Timer* timer = clock->createTimer();
  state->timer = timer;
  QObject::connect(timer, &Timer::timeout, timer, [state, timedOut] {
    if (state->answered) return;
    state->answered = true;
    if (state->timer) state->timer->deleteLater();
    state->finish(timedOut);
  });
  timer->start(VpnDeviceKey::kCallBound);
  return [state](Result result) {
    if (state->answered) return;
    state->answered = true;
    if (state->timer) {
      state->timer->stop();
      state->timer->deleteLater();
    }
    state->finish(std::move(result));
  };
}

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// Wipes a buffer that held private key bytes.
void wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

}  // namespace vpn_device_key_detail

// ------------------------------------------------------------ keychain item

QString KeychainVpnKeyStore::service() { return channel::applicationId() + QStringLiteral(".vpn"); }
QString KeychainVpnKeyStore::key() { return QStringLiteral("device-key"); }

void KeychainVpnKeyStore::read(ReadDone done) {
  auto* job = new QKeychain::ReadPasswordJob(service());
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key());
  QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
    switch (job->error()) {
      case QKeychain::NoError:
        done(ReadResult{Outcome::Found, job->textData().toUtf8()});
        break;
      case QKeychain::EntryNotFound:
        done(ReadResult{Outcome::Missing, {}});
        break;
      default:
        done(ReadResult{Outcome::Failed, {}});
        break;
    }
  });
  job->start();
}

void KeychainVpnKeyStore::write(const QByteArray& value, WriteDone done) {
  auto* job = new QKeychain::WritePasswordJob(service());
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key());
  job->setTextData(QString::fromUtf8(value));
  QObject::connect(job, &QKeychain::Job::finished, job,
                   [job, done = std::move(done)] { done(job->error() == QKeychain::NoError); });
  job->start();
}

// ------------------------------------------------------------ device key

VpnDeviceKey::VpnDeviceKey(std::shared_ptr<VpnKeyStore> store, Clock* clock)
    : store_(store ? std::move(store) : std::make_shared<KeychainVpnKeyStore>()),
      clock_(clock ? clock : Clock::instance()) {}

void VpnDeviceKey::privateKey(Done done) const {
  auto store = store_;
  Clock* clock = clock_;
  auto answer = [store, clock, done = std::move(done)](VpnKeyStore::ReadResult result) {
    switch (result.outcome) {
      case VpnKeyStore::Outcome::Failed:
        // The store could not say what it holds: keep whatever is there.
        done(std::nullopt);
        return;
      case VpnKeyStore::Outcome::Found:
        if (usable(result.value)) {
          done(QString::fromLatin1(result.value));
          return;
        }
        break;
      case VpnKeyStore::Outcome::Missing:
        break;
    }
    VpnDeviceKey(store, clock).resetKey(done);
  };
  store->read(vpn_device_key_detail::bounded<VpnKeyStore::ReadResult>(clock, std::move(answer), {}));
}

void VpnDeviceKey::resetKey(Done done) const {
  const QString text = makePrivateKey();
  if (text.isEmpty()) {
    done(std::nullopt);
    return;
  }
  auto answer = [text, done = std::move(done)](bool written) {
    if (written) {
      done(text);
    } else {
      done(std::nullopt);
    }
  };
  store_->write(text.toLatin1(), vpn_device_key_detail::bounded<bool>(clock_, std::move(answer), false));
}

QString VpnDeviceKey::makePrivateKey() {
  std::unique_ptr<EVP_PKEY_CTX, vpn_device_key_detail::PkeyContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1) return {};
  EVP_PKEY* made = nullptr;
  if (EVP_PKEY_keygen(context.get(), &made) != 1) return {};
  vpn_device_key_detail::Pkey key(made);
  QByteArray raw(vpn_device_key_detail::kKeyBytes, '\0');
  size_t length = size_t(raw.size());
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
      length != size_t(vpn_device_key_detail::kKeyBytes)) {
    vpn_device_key_detail::wipe(raw);
    return {};
  }
  const QString text = QString::fromLatin1(raw.toBase64());
  vpn_device_key_detail::wipe(raw);
  return text;
}

bool VpnDeviceKey::usable(const QByteArray& stored) {
  std::optional<QByteArray> raw = base64::decodeStrict(stored);
  const bool ok = raw && raw->size() == vpn_device_key_detail::kKeyBytes;
  if (raw) vpn_device_key_detail::wipe(*raw);
  return ok;
}

std::optional<QString> VpnDeviceKey::publicKeyOf(const QString& privateKey) {
  std::optional<QByteArray> raw = base64::decodeStrict(privateKey.toUtf8());
  if (!raw) return std::nullopt;
  if (raw->size() != vpn_device_key_detail::kKeyBytes) {
    vpn_device_key_detail::wipe(*raw);
    return std::nullopt;
  }
  vpn_device_key_detail::Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(raw->constData()), size_t(raw->size())));
  vpn_device_key_detail::wipe(*raw);
  if (!key) return std::nullopt;
  QByteArray pub(vpn_device_key_detail::kKeyBytes, '\0');
  size_t length = size_t(pub.size());
  if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pub.data()), &length) != 1 ||
      length != size_t(vpn_device_key_detail::kKeyBytes))
    return std::nullopt;
  return QString::fromLatin1(pub.toBase64());
}

}  // namespace kivo::native
