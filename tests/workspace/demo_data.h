#pragma once
// The demo organisation: every value the test workspace serves lives here, so
// tests and the `kivo-workspace` program agree on one set of test data.
// These are test credentials for a local test server, not secrets.
#include <QList>
#include <QString>
#include <QStringList>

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
};

struct DemoData {
  QString organisation;
  QString brand;              // the me record's "brand"; empty leaves it out
  QStringList modules;        // the me record's "modules"
  bool sendModules = true;    // false leaves "modules" out (every module enabled)
  bool advertiseRealtime = true;  // false leaves "settings"."realtime" out
  bool callsAvailable = false;
  QList<DemoUser> users;

  DemoUser* user(qint64 id);
  const DemoUser* user(qint64 id) const;
  DemoUser* userByUsername(const QString& username);  // case-insensitive, trimmed

  // The standard demo organisation:
  //  user 1 "Dana Demo", username "demo@kivo.test", password "demo-password";
  //  user 2 "Tariq Twofactor", username "2fa@kivo.test", password
  //  "demo-password", two-factor code "123456".
  static DemoData standard();
};

}  // namespace kivo::workspace
