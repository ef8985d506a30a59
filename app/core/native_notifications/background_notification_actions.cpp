#include "core/native_notifications/background_notification_actions.h"

#include "core/api/api_client.h"
#include "core/api/api_helpers.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/notification_target/notification_target.h"
#include "core/session/session.h"
#include "core/storage/cache_storage_io.h"
#include "core/storage/preferences_store.h"

#include <kivo/clock.h>

#include <QCborArray>
#include <QDebug>
#include <QUuid>

namespace kivo {

namespace background_actions_detail {

std::optional<QCborMap> decodedMap(const QString& text) {
  const std::optional<QCborValue> decoded = json::decode(text.toUtf8());
  if (!decoded || !decoded->isMap()) return std::nullopt;
  return decoded->toMap();
}

// Closes the client when the handling ends, whatever the way out.
struct ClientCloser {
  ApiClient* client;
  ~ClientCloser() {
    if (client) client->close();
  }
};

}  // namespace background_actions_detail

using namespace background_actions_detail;

BackgroundNotificationActions::BackgroundNotificationActions(Options options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = Clock::instance();
}

QCoro::Task<std::shared_ptr<Store>> BackgroundNotificationActions::preferences() {
  auto store = std::make_shared<PreferencesStore>(options_.preferencesPath);
  // `keys` reloads the file: another process may have written it.
  co_await store->keys(QStringLiteral("kivo."));
  co_return store;
}

QCoro::Task<> BackgroundNotificationActions::writePending(const char* key, QCborMap payload) {
  const std::shared_ptr<Store> store = co_await preferences();
  co_await store->write(QString::fromLatin1(key), QString::fromUtf8(json::encode(payload)));
}

QCoro::Task<std::optional<BackgroundAccount>> BackgroundNotificationActions::backgroundAccount(QCborMap payload) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target) co_return std::nullopt;
  std::shared_ptr<Store> store = co_await preferences();
  const std::optional<QString> registryText = co_await store->read(QStringLiteral("kivo.accounts.v1"));
  const QCborMap registry = decodedMap(registryText.value_or(QStringLiteral("{}"))).value_or(QCborMap());
  const std::optional<QCborMap> record = target->account(JsonValues::list(registry, QStringLiteral("accounts")));
  if (!record) co_return std::nullopt;
  const Credentials credentials = options_.credentials ? *options_.credentials : Credentials(options_.clock);
  const std::optional<QString> token = co_await credentials.read(JsonValues::text(*record, QStringLiteral("id")));
  if (!token || token->isEmpty()) co_return std::nullopt;
  BackgroundAccount account;
  account.client = std::make_unique<ApiClient>(api::normalizeWorkspace(JsonValues::text(*record, QStringLiteral("base"))),
                                               *token, nullptr, options_.clock);
  account.record = *record;
  account.preferences = std::move(store);
  co_return account;
}

QCoro::Task<> BackgroundNotificationActions::handleBackgroundNotificationAction(QCborMap payload, QString action,
                                                                               QString input) {
  try {
    std::optional<BackgroundAccount> account = co_await backgroundAccount(payload);
    if (!account) co_return;
    const ClientCloser closer{account->client.get()};
    const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
    if (!target || target->conversationId <= 0) co_return;
    const QString conversation = QString::number(target->conversationId);
    if (action == QLatin1String("read")) {
      co_await account->client->request(QStringLiteral("/api/v1/chat/conversations/") + conversation +
                                            QStringLiteral("/read"),
                                        QStringLiteral("POST"));
      co_return;
    }
    if (action != QLatin1String("reply")) co_return;
    const QString body = input.trimmed();
    if (body.isEmpty()) co_return;
    const QString ref = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QCborMap record;
    record.insert(QStringLiteral("ref"), ref);
    record.insert(QStringLiteral("conversation_id"), target->conversationId);
    if (target->parentMessageId) record.insert(QStringLiteral("parent_id"), *target->parentMessageId);
    record.insert(QStringLiteral("body"), body);
    record.insert(QStringLiteral("created_at"), options_.clock->now().toUTC().toString(Qt::ISODateWithMs));
    const QCborMap me = JsonValues::obj(account->record, QStringLiteral("me"));
    const QString key = Session::accountScope(account->client->workspace(),
                                              JsonValues::number(JsonValues::obj(me, QStringLiteral("user")),
                                                                 QStringLiteral("id"))) +
                        QString::fromLatin1(kReplyKeyInfix) + ref;
    const std::shared_ptr<Store> store = account->preferences;
    co_await store->write(key, QString::fromUtf8(json::encode(record)));
    const QString path = target->parentMessageId
                             ? QStringLiteral("/api/v1/chat/messages/") + QString::number(*target->parentMessageId) +
                                   QStringLiteral("/replies")
                             : QStringLiteral("/api/v1/chat/conversations/") + conversation + QStringLiteral("/messages");
    QCborMap message;
    message.insert(QStringLiteral("body"), body);
    message.insert(QStringLiteral("client_ref"), ref);
    message.insert(QStringLiteral("picked"), QCborArray());
    co_await account->client->request(path, QStringLiteral("POST"), message, ref);
    co_await store->remove(key);
  } catch (...) {
    // The record of a reply that could not be sent stays for the outbox.
    qInfo().noquote() << "A notification action could not be carried out in the background";
  }
}

QCoro::Task<> BackgroundNotificationActions::notificationActionBackground(NotificationResponse response) {
  try {
    const QCborMap payload = decodedMap(response.payload.isEmpty() ? QStringLiteral("{}") : response.payload)
                                 .value_or(QCborMap());
    const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
    if (!target) co_return;
    if (response.action == QLatin1String("decline") && target->callId) {
      std::optional<BackgroundAccount> account = co_await backgroundAccount(payload);
      if (!account) co_return;
      const ClientCloser closer{account->client.get()};
      co_await account->client->request(QStringLiteral("/api/v1/chat/calls/") + QString::number(*target->callId) +
                                            QStringLiteral("/decline"),
                                        QStringLiteral("POST"));
    } else if (response.action == QLatin1String("answer") && target->callId) {
      auto write = writePending(kPendingCallKey, payload);
      co_await std::move(write);
    } else if (response.action == QLatin1String("reply") || response.action == QLatin1String("read")) {
      auto handle = handleBackgroundNotificationAction(payload, response.action, response.input);
      co_await std::move(handle);
    } else {
      auto write = writePending(kPendingNotificationKey, payload);
      co_await std::move(write);
    }
  } catch (...) {
    qInfo().noquote() << "A notification action could not be carried out in the background";
  }
}

QCoro::Task<> BackgroundNotificationActions::loadNotificationLanguage(QString preferencesPath, QString supportFolder) {
  if (&Translations::current() != &Translations::english()) co_return;
  try {
    std::shared_ptr<PreferencesStore> preferences = co_await PreferencesStore::open(preferencesPath);
    std::shared_ptr<Store> store = co_await cache_storage_io::createCacheStore(preferences, supportFolder);
    co_await Translations::loadCurrent(store);
  } catch (...) {
    // English stays.
  }
}

}  // namespace kivo
