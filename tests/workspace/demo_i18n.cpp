// Demo translations: the languages on offer and their tables.
#include "workspace/demo_i18n.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "workspace/demo_routes.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

QList<DemoLocale> standardDemoLocales() {
  DemoLocale english;
  english.code = QStringLiteral("en");
  english.name = QStringLiteral("English");
  english.translations = {
      {QStringLiteral("common"), QJsonObject{{QStringLiteral("retry"), QStringLiteral("Try again")}}},
      {QStringLiteral("demo"),
       QJsonObject{{QStringLiteral("welcome"), QStringLiteral("Welcome to {{organisation}}")}}},
  };

  DemoLocale german;
  german.code = QStringLiteral("de");
  german.name = QStringLiteral("Deutsch");
  german.translations = {
      {QStringLiteral("common"),
       QJsonObject{{QStringLiteral("cancel"), QStringLiteral("Abbrechen")},
                   {QStringLiteral("close"), QStringLiteral("Schließen")},
                   {QStringLiteral("retry"), QStringLiteral("Erneut versuchen")}}},
      {QStringLiteral("desktop"),
       QJsonObject{{QStringLiteral("tray"), QJsonObject{{QStringLiteral("open"), QStringLiteral("{{app}} öffnen")}}}}},
      {QStringLiteral("system"),
       QJsonObject{{QStringLiteral("session"),
                    QJsonObject{{QStringLiteral("ended"), QStringLiteral("Diese Sitzung ist beendet.")}}}}},
  };
  return {english, german};
}

QString demoLocaleHash(const QJsonObject& translations) {
  const QByteArray json = QJsonDocument(translations).toJson(QJsonDocument::Compact);
  return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex());
}

void setDemoLocales(WorkspaceServer& server, const QList<DemoLocale>& locales) {
  server.route("GET", QStringLiteral("/api/v1/i18n"), [locales](const Request&) {
    QJsonArray list;
    for (const DemoLocale& locale : locales) {
      QJsonObject entry{{QStringLiteral("code"), locale.code},
                        {QStringLiteral("hash"), demoLocaleHash(locale.translations)}};
      if (!locale.name.isEmpty()) entry.insert(QStringLiteral("name"), locale.name);
      list.append(entry);
    }
    return Reply::json(QJsonObject{{QStringLiteral("locales"), list}});
  }, Access::Public);

  server.route("GET", QStringLiteral("/api/v1/i18n/{code}"), [locales](const Request& request) {
    for (const DemoLocale& locale : locales) {
      if (locale.code != request.param(QStringLiteral("code"))) continue;
      return Reply::json(QJsonObject{{QStringLiteral("code"), locale.code},
                                     {QStringLiteral("hash"), demoLocaleHash(locale.translations)},
                                     {QStringLiteral("translations"), locale.translations}});
    }
    return Reply::error(404, QStringLiteral("Not found."));
  }, Access::Public);
}

void installDemoI18n(WorkspaceServer& server) { setDemoLocales(server, standardDemoLocales()); }

}  // namespace kivo::workspace
