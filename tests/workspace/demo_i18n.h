#pragma once
// The languages of the demo workspace: GET /api/v1/i18n lists them with the
// hash of each table, GET /api/v1/i18n/{code} serves one table (nested
// objects of key to text, as the real server sends them). Both are public.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace kivo::workspace {

class WorkspaceServer;

struct DemoLocale {
  QString code;
  QString name;               // empty: the listing leaves "name" out
  QJsonObject translations;   // the table as served
};

// English (newer texts for a few keys and one key the app does not carry)
// and German.
QList<DemoLocale> standardDemoLocales();

// Serves `locales` from now on (the routes are installed anew).
void setDemoLocales(WorkspaceServer& server, const QList<DemoLocale>& locales);

// The hash the listing gives a table: derived from its content, so any
// change of a table changes its hash.
QString demoLocaleHash(const QJsonObject& translations);

}  // namespace kivo::workspace
