#pragma once
// Notification actions carried out without a running hub, from the payload
// alone: the account is found in the registry "kivo.accounts.v1" of the
// preferences (reloaded first: another process may have written them), its
// token in the secure store, and a client of its own is made for the one
// request. A decline is posted, an answer and a tap are left for the hub's
// next start ("kivo.pending-call", "kivo.pending-notification"), a mark-read
// is posted, and a reply is stored under the account scope +
// "notification-reply:" + its reference before it is posted, so that a
// failed send survives for the session's import into its outbox.
//
// Phones deliver actions this way; the desktop hands every response to the
// hub, so nothing installs this handler here. It never fails towards its
// caller: every failure ends the handling quietly. Logs carry no reply text
// and no token.
#include "app_export.h"

#include <QCborMap>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/credentials.h"
#include "core/native_notifications/notification_facility.h"

namespace kivo {

class ApiClient;
class Clock;
class Store;

// An account found for a background action. The caller closes the client.
struct KIVO_APP_EXPORT BackgroundAccount {
  std::unique_ptr<ApiClient> client;
  QCborMap record;                    // the registry's entry ("id", "base", "me")
  std::shared_ptr<Store> preferences;
};

class KIVO_APP_EXPORT BackgroundNotificationActions {
 public:
  static constexpr char kPendingNotificationKey[] = "kivo.pending-notification";
  static constexpr char kPendingCallKey[] = "kivo.pending-call";
  static constexpr char kReplyKeyInfix[] = "notification-reply:";

  struct Options {
    Options() {}
    // The preferences file (empty: PreferencesStore::defaultFilePath()).
    QString preferencesPath;
    // The secure store of device tokens (none: the system keychain).
    std::optional<Credentials> credentials;
    Clock* clock = nullptr;  // the clients' limits and "created_at"
  };

  explicit BackgroundNotificationActions(Options options = Options());

  // The platform's background response handler.
  QCoro::Task<> notificationActionBackground(NotificationResponse response);
  // "read" or "reply" (with `input`) of a chat notification's payload.
  QCoro::Task<> handleBackgroundNotificationAction(QCborMap payload, QString action, QString input);
  // The account a payload belongs to, with a client holding its token;
  // none when the payload has no target, the registry lacks the account
  // (or holds it twice) or no token is stored.
  QCoro::Task<std::optional<BackgroundAccount>> backgroundAccount(QCborMap payload);

  // Loads the stored language into the current translations while they are
  // still the built-in English (a start without the app's start-up), from
  // the preferences wrapped in the cache store (of `supportFolder`; empty:
  // the application-support folder) when that opens. Any failure leaves
  // English.
  static QCoro::Task<> loadNotificationLanguage(QString preferencesPath = {}, QString supportFolder = {});

 private:
  QCoro::Task<std::shared_ptr<Store>> preferences();
  QCoro::Task<> writePending(const char* key, QCborMap payload);

  Options options_;
};

}  // namespace kivo
