#include "core/auth/credentials_keychain.h"

#include <kivo/channel.h>
#include <qt6keychain/keychain.h>

namespace kivo {

namespace credentials_keychain_detail {

std::exception_ptr keychainFailure(const QKeychain::Job& job) {
  return std::make_exception_ptr(
      channel::ChannelError(QStringLiteral("keychain"), job.errorString(), int(job.error())));
}

// Prepares a job that deletes itself once finished; the entry's value never
// reaches a log. A job that never finishes is left running: the platform
// call cannot be cancelled.
template <typename JobType>
JobType* makeJob(const QString& service, const QString& key) {
  auto* job = new JobType(service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

}  // namespace credentials_keychain_detail

KeychainSecureStore::Services KeychainSecureStore::defaultServices() {
  return Services{channel::applicationId(), QString()};
}

KeychainSecureStore::KeychainSecureStore(Services services) : services_(std::move(services)) {}

const QString& KeychainSecureStore::service(Configuration configuration) const {
  return configuration == Configuration::Primary ? services_.primary : services_.legacy;
}

void KeychainSecureStore::read(Configuration configuration, const QString& key, Done done) {
  auto* job = credentials_keychain_detail::makeJob<QKeychain::ReadPasswordJob>(service(configuration), key);
  QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
    switch (job->error()) {
      case QKeychain::NoError:
        done(Result{job->textData(), nullptr});
        break;
      case QKeychain::EntryNotFound:
        done(Result{std::nullopt, nullptr});
        break;
      default:
        done(Result{std::nullopt, credentials_keychain_detail::keychainFailure(*job)});
        break;
    }
  });
  job->start();
}

void KeychainSecureStore::write(Configuration configuration, const QString& key, const QString& value,
                                Done done) {
  auto* job = credentials_keychain_detail::makeJob<QKeychain::WritePasswordJob>(service(configuration), key);
  job->setTextData(value);
  QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
    done(Result{std::nullopt, job->error() == QKeychain::NoError
                                  ? nullptr
                                  : credentials_keychain_detail::keychainFailure(*job)});
  });
  job->start();
}

void KeychainSecureStore::remove(Configuration configuration, const QString& key, Done done) {
  auto* job = credentials_keychain_detail::makeJob<QKeychain::DeletePasswordJob>(service(configuration), key);
  QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
    const bool gone = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    done(Result{std::nullopt, gone ? nullptr : credentials_keychain_detail::keychainFailure(*job)});
  });
  job->start();
}

}  // namespace kivo
