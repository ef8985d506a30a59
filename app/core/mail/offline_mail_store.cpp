#include "core/mail/offline_mail_store.h"

#include "core/storage/store.h"

namespace kivo {

struct OfflineMailStore::State {
  std::shared_ptr<Store> store;
  QString prefix;
  Clock* clock = nullptr;
};

OfflineMailStore::OfflineMailStore(std::shared_ptr<Store> store, QString scope, Clock* clock, QObject* parent)
    : AccountService(AccountServiceKind::OfflineMail, parent), d(std::make_shared<State>()) {
  d->store = std::move(store);
  d->prefix = scope + QStringLiteral("offline-mail:v2");
  d->clock = clock;
}

OfflineMailStore::~OfflineMailStore() = default;

QCoro::Task<std::optional<QCborMap>> OfflineMailStore::read(QString) { co_return std::nullopt; }
QCoro::Task<> OfflineMailStore::save(QString, QCborMap) { co_return; }
QCoro::Task<> OfflineMailStore::remove(QString) { co_return; }
QCoro::Task<> OfflineMailStore::clear() { co_return; }
QCoro::Task<QList<QCborMap>> OfflineMailStore::messages() { co_return QList<QCborMap>{}; }
QCoro::Task<std::optional<QByteArray>> OfflineMailStore::attachment(qint64, std::optional<QString>) {
  co_return std::nullopt;
}
QCoro::Task<> OfflineMailStore::saveAttachment(qint64, qint64, std::optional<QString>, QByteArray) { co_return; }
QCoro::Task<> OfflineMailStore::retainMailboxes(QSet<qint64>) { co_return; }
QCoro::Task<> OfflineMailStore::close() { co_return; }

QString OfflineMailStore::indexKey() const { return d->prefix + QStringLiteral(":index"); }

QString OfflineMailStore::entryKey(const QString& path) const {
  return d->prefix + QStringLiteral(":entry:") +
         QString::fromLatin1(path.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString OfflineMailStore::attachmentKey(qint64 messageId, const std::optional<QString>& partId) {
  return QStringLiteral("attachment:") + QString::number(messageId) + QLatin1Char(':') +
         (partId ? *partId : QStringLiteral("original"));
}

}  // namespace kivo
