#pragma once
// The demo organisation: every value the test workspace serves lives here, so
// tests and the `kivo-workspace` program agree on one set of test data.
// These are test credentials for a local test server, not secrets.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivo::workspace {

struct DemoUser {
  qint64 id = 0;
  QString name;
  QString username;  // what the sign-in form takes
  QString email;
  QString password;
  QString twoFactorCode;  // empty: no two-factor challenge at sign-in
  QString title;
  bool mustChangePassword = false;
  QStringList gates;  // the me record's "gates"
  // The me record's "modules" for this user; none: the organisation's.
  std::optional<QStringList> modules;
  // The me record's "preferences" → "desktop" (the sidebar arrangement,
  // changed by PUT /api/v1/me/preferences/desktop); none: the record has no
  // "preferences".
  std::optional<QJsonObject> desktopPreferences;
};

struct DemoData {
  QString organisation;
  QString brand;              // the me record's "brand"; empty leaves it out
  QStringList modules;        // the me record's "modules"
  bool sendModules = true;    // false leaves "modules" out (every module enabled) for users without their own
  bool advertiseRealtime = true;  // false leaves "settings"."realtime" out
  bool callsAvailable = false;
  // The me record's "settings"."translation"."available": messages may be
  // translated (GET /api/v1/chat/messages/{id}/translation).
  bool translationAvailable = true;
  // The me record's "settings"."currencies" (code → {"symbol", "name"}); any
  // other value is sent as it is (bad data); undefined leaves it out.
  QJsonValue currencies = QJsonValue::Undefined;
  // The me record's "settings"."watermark" (enabled, text, include_email,
  // include_datetime); undefined leaves it out.
  QJsonValue watermark = QJsonValue::Undefined;
  // The me record's "whats_new_unread": announcements the user has not read.
  int whatsNewUnread = 0;
  QList<DemoUser> users;

  DemoUser* user(qint64 id);
  const DemoUser* user(qint64 id) const;
  DemoUser* userByUsername(const QString& username);  // case-insensitive, trimmed

  // The standard demo organisation:
  //  user 1 "Dana Demo", username "demo@kivo.test", password "demo-password";
  //  user 2 "Tariq Twofactor", username "2fa@kivo.test", password
  //  "demo-password", two-factor code "123456";
  //  user 3 "Mira Manager", username "manager@kivo.test", password
  //  "demo-password": her own modules (no moments or discussions, the
  //  self-service modules of leave, payslips and expenses), finance, HR,
  //  sales and code rights, and a sidebar arrangement on the server;
  //  user 4 "Lee Limited", username "limited@kivo.test", password
  //  "demo-password": only the chat module and no rights;
  //  user 5 "Sam Second", username "second@kivo.test", password
  //  "demo-password", no two-factor step: the second ordinary account.
  // Users 1, 2 and 5 share the organisation's modules and hold the same rights.
  // The currencies: MYR, USD, EUR, IDR, and two that only the directory
  // describes: PKR ("Pakistani Rupee", written like INR) and XAF.
  static DemoData standard();
};

}  // namespace kivo::workspace
