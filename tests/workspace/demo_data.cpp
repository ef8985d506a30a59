#include "workspace/demo_data.h"

#include <QJsonArray>

namespace kivo::workspace {

DemoUser* DemoData::user(qint64 id) {
  for (auto& u : users)
    if (u.id == id) return &u;
  return nullptr;
}

const DemoUser* DemoData::user(qint64 id) const {
  for (const auto& u : users)
    if (u.id == id) return &u;
  return nullptr;
}

DemoUser* DemoData::userByUsername(const QString& username) {
  const QString wanted = username.trimmed();
  for (auto& u : users)
    if (u.username.compare(wanted, Qt::CaseInsensitive) == 0) return &u;
  return nullptr;
}

DemoData DemoData::standard() {
  DemoData d;
  d.organisation = QStringLiteral("Kivo Demo Organisation");
  const auto currency = [](const QString& symbol, const QString& name) {
    return QJsonObject{{QStringLiteral("symbol"), symbol}, {QStringLiteral("name"), name}};
  };
  d.currencies = QJsonObject{
      {QStringLiteral("MYR"), currency(QStringLiteral("RM"), QStringLiteral("Malaysian Ringgit"))},
      {QStringLiteral("USD"), currency(QStringLiteral("$"), QStringLiteral("US Dollar"))},
      {QStringLiteral("EUR"), currency(QStringLiteral("\u20AC"), QStringLiteral("Euro"))},
      {QStringLiteral("IDR"), currency(QStringLiteral("Rp"), QStringLiteral("Indonesian Rupiah"))},
      {QStringLiteral("PKR"), currency(QStringLiteral("Rs"), QStringLiteral("Pakistani Rupee"))},
      {QStringLiteral("XAF"), currency(QStringLiteral("FCFA"), QStringLiteral("Central African CFA Franc"))},
  };
  d.modules = {QStringLiteral("chat"),        QStringLiteral("mail"),
               QStringLiteral("projects"),    QStringLiteral("meetings"),
               QStringLiteral("moments"),     QStringLiteral("discussions"),
               QStringLiteral("files"),       QStringLiteral("approvals")};
  const QStringList gates = {QStringLiteral("view-calendar"), QStringLiteral("access-moments"),
                             QStringLiteral("access-discussions"),
                             QStringLiteral("access-helpdesk")};

  DemoUser dana;
  dana.id = 1;
  dana.name = QStringLiteral("Dana Demo");
  dana.username = QStringLiteral("demo@kivo.test");
  dana.email = QStringLiteral("demo@kivo.test");
  dana.password = QStringLiteral("demo-password");
  dana.title = QStringLiteral("Operations Lead");
  dana.gates = gates;
  d.users.append(dana);

  DemoUser tariq;
  tariq.id = 2;
  tariq.name = QStringLiteral("Tariq Twofactor");
  tariq.username = QStringLiteral("2fa@kivo.test");
  tariq.email = QStringLiteral("2fa@kivo.test");
  tariq.password = QStringLiteral("demo-password");
  tariq.twoFactorCode = QStringLiteral("123456");
  tariq.title = QStringLiteral("Finance Controller");
  tariq.gates = gates;
  d.users.append(tariq);

  DemoUser mira;
  mira.id = 3;
  mira.name = QStringLiteral("Mira Manager");
  mira.username = QStringLiteral("manager@kivo.test");
  mira.email = QStringLiteral("manager@kivo.test");
  mira.password = QStringLiteral("demo-password");
  mira.title = QStringLiteral("Head of Finance and People");
  mira.gates = {QStringLiteral("view-calendar"),        QStringLiteral("access-moments"), QStringLiteral("manage-documents"),
                QStringLiteral("manage-journal-entries"), QStringLiteral("view-employees"),
                QStringLiteral("view-sales-orders"),    QStringLiteral("use-code-harness"),
                QStringLiteral("view-leave-self"),      QStringLiteral("view-my-payslips"),
                QStringLiteral("view-expense-claims-self")};
  mira.modules = QStringList{QStringLiteral("chat"),     QStringLiteral("mail"),       QStringLiteral("projects"),
                             QStringLiteral("meetings"), QStringLiteral("files"),      QStringLiteral("approvals"),
                             QStringLiteral("my.leave"), QStringLiteral("my.payslips"), QStringLiteral("my.expenses")};
  mira.desktopPreferences = QJsonObject{
      {QStringLiteral("nav_order"), QJsonArray{QStringLiteral("finance"), QStringLiteral("chat"), QStringLiteral("hr")}},
      {QStringLiteral("nav_hidden"), QJsonArray{QStringLiteral("mail")}},
      {QStringLiteral("start_page"), QStringLiteral("finance")}};
  d.users.append(mira);

  DemoUser lee;
  lee.id = 4;
  lee.name = QStringLiteral("Lee Limited");
  lee.username = QStringLiteral("limited@kivo.test");
  lee.email = QStringLiteral("limited@kivo.test");
  lee.password = QStringLiteral("demo-password");
  lee.title = QStringLiteral("Contractor");
  lee.modules = QStringList{QStringLiteral("chat")};
  d.users.append(lee);

  // A second ordinary account (no two-factor step): signed in beside user 1
  // it is the account Alt+2 switches to.
  DemoUser sam;
  sam.id = 5;
  sam.name = QStringLiteral("Sam Second");
  sam.username = QStringLiteral("second@kivo.test");
  sam.email = QStringLiteral("second@kivo.test");
  sam.password = QStringLiteral("demo-password");
  sam.title = QStringLiteral("Project Coordinator");
  sam.gates = gates;
  d.users.append(sam);
  return d;
}

}  // namespace kivo::workspace
