// Translations refreshed from the test workspace server over loopback: the
// languages on offer, tables downloaded and cached by hash, and failures that
// lose nothing.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/api/api_client.h"
#include "core/i18n/text_table_json.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "core/storage/preferences_store.h"
#include "support/test_support.h"
#include "workspace/demo_i18n.h"
#include "workspace/workspace_server.h"

namespace kivo {
namespace {

using test::await;
using workspace::Reply;

class TranslationsRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    ASSERT_TRUE(server.listen());
    client = std::make_unique<ApiClient>(server.baseUrl().toString());
  }
  void TearDown() override { QLocale::setDefault(savedLocale_); }

  std::optional<QString> stored(const QString& key) { return await(store->read(key)); }
  QHash<QString, QString> storedTable(const QString& code) {
    return i18n::decodeTextTable(stored(QStringLiteral("app.i18n.") + code).value_or(QString())).value_or(QHash<QString, QString>());
  }
  qsizetype requests(const QString& path) { return server.journal("GET", path).size(); }
  static QString hashOf(const QString& code) {
    for (const auto& locale : workspace::standardDemoLocales())
      if (locale.code == code) return workspace::demoLocaleHash(locale.translations);
    return {};
  }

  workspace::WorkspaceServer server;
  std::unique_ptr<ApiClient> client;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();

 private:
  QLocale savedLocale_;
};

TEST_F(TranslationsRefreshTest, DownloadsEnglishAndTheCurrentLanguageAndShowsThem) {
  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("de")));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));  // nothing cached yet

  QSignalSpy changed(&t, &Translations::changed);
  await(t.refresh(*client));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(t.locales(), (QList<LocaleOption>{{QStringLiteral("en"), QStringLiteral("English")},
                                              {QStringLiteral("de"), QStringLiteral("Deutsch")}}));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(t(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), QStringLiteral("Kivo")}}),
            QStringLiteral("Kivo öffnen"));
  // Not in German: the server's English, then the built-in English.
  EXPECT_EQ(t(QStringLiteral("demo.welcome"), {{QStringLiteral("organisation"), QStringLiteral("Acme")}}),
            QStringLiteral("Welcome to Acme"));
  EXPECT_EQ(t(QStringLiteral("itHosting.empty")), QStringLiteral("No records to display."));

  const auto index = server.journal("GET", QStringLiteral("/api/v1/i18n"));
  ASSERT_EQ(index.size(), 1);
  EXPECT_EQ(index[0].query(QStringLiteral("app")), QStringLiteral("mobile"));
  const auto german = server.journal("GET", QStringLiteral("/api/v1/i18n/de"));
  ASSERT_EQ(german.size(), 1);
  EXPECT_EQ(german[0].query(QStringLiteral("app")), QStringLiteral("mobile"));

  EXPECT_EQ(storedTable(QStringLiteral("de")).value(QStringLiteral("system.session.ended")),
            QStringLiteral("Diese Sitzung ist beendet."));
  EXPECT_EQ(stored(QStringLiteral("app.i18n.de.hash")), hashOf(QStringLiteral("de")));
  EXPECT_EQ(storedTable(QStringLiteral("en")).value(QStringLiteral("common.retry")), QStringLiteral("Try again"));
  EXPECT_EQ(stored(QStringLiteral("app.i18n.en.hash")), hashOf(QStringLiteral("en")));

  // The cache alone shows the same texts in a later run, before any request.
  Translations later(store, QStringLiteral("app"));
  await(later.load(QStringLiteral("de")));
  EXPECT_EQ(later(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(later(QStringLiteral("demo.welcome")), QStringLiteral("Welcome to {{organisation}}"));
}

TEST_F(TranslationsRefreshTest, OnlyEnglishAndTheCurrentLanguageAreDownloaded) {
  Translations t(store, QStringLiteral("app"));
  await(t.refresh(*client));  // code "en"
  EXPECT_EQ(requests(QStringLiteral("/api/v1/i18n/en")), 1);
  EXPECT_EQ(requests(QStringLiteral("/api/v1/i18n/de")), 0);
  EXPECT_FALSE(stored(QStringLiteral("app.i18n.de")).has_value());
  EXPECT_EQ(t(QStringLiteral("common.retry")), QStringLiteral("Try again"));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
}

TEST_F(TranslationsRefreshTest, ATableIsDownloadedAgainOnlyWhenItsHashChanges) {
  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("de")));
  await(t.refresh(*client));
  server.clearJournal();

  // Unchanged hashes: one request for the whole refresh, still notified.
  QSignalSpy changed(&t, &Translations::changed);
  await(t.refresh(*client));
  EXPECT_EQ(server.journal().size(), 1);
  EXPECT_EQ(changed.count(), 1);

  // The German table changes on the server, so does its hash.
  auto locales = workspace::standardDemoLocales();
  locales[1].translations.insert(QStringLiteral("common"),
                                 QJsonObject{{QStringLiteral("cancel"), QStringLiteral("Verwerfen")}});
  workspace::setDemoLocales(server, locales);
  server.clearJournal();
  await(t.refresh(*client));
  EXPECT_EQ(requests(QStringLiteral("/api/v1/i18n/de")), 1);
  EXPECT_EQ(requests(QStringLiteral("/api/v1/i18n/en")), 0);
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Verwerfen"));
  EXPECT_EQ(t(QStringLiteral("common.close")), QStringLiteral("Close"));  // gone from the new table
  EXPECT_EQ(stored(QStringLiteral("app.i18n.de.hash")), workspace::demoLocaleHash(locales[1].translations));
}

TEST_F(TranslationsRefreshTest, ANumericHashIsNeverEqualToTheStoredOne) {
  const QJsonObject listing{{QStringLiteral("locales"),
                             QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("en")},
                                                    {QStringLiteral("name"), QStringLiteral("English")},
                                                    {QStringLiteral("hash"), 42}}}}};
  Translations t(store, QStringLiteral("app"));
  for (int run = 1; run <= 2; ++run) {
    server.script("GET", QStringLiteral("/api/v1/i18n"), Reply::json(listing));
    await(t.refresh(*client));
    EXPECT_EQ(requests(QStringLiteral("/api/v1/i18n/en")), run);
  }
  EXPECT_EQ(stored(QStringLiteral("app.i18n.en.hash")), QStringLiteral("42"));
}

TEST_F(TranslationsRefreshTest, ReadsTheOfferedLanguagesForgivingly) {
  const QJsonArray offered{
      QJsonObject{{QStringLiteral("code"), QStringLiteral("en")}, {QStringLiteral("name"), QStringLiteral("English")}},
      5,
      QStringLiteral("de"),
      QJsonObject{{QStringLiteral("code"), QStringLiteral("fr")}},
      QJsonObject{{QStringLiteral("code"), QStringLiteral("it")}, {QStringLiteral("name"), QJsonValue::Null}},
      QJsonObject{{QStringLiteral("code"), 7}, {QStringLiteral("name"), QStringLiteral("Seven")}},
  };
  Translations t(store, QStringLiteral("app"));
  server.script("GET", QStringLiteral("/api/v1/i18n"), Reply::json(QJsonObject{{QStringLiteral("locales"), offered}}));
  await(t.refresh(*client));
  EXPECT_EQ(t.locales(), (QList<LocaleOption>{{QStringLiteral("en"), QStringLiteral("English")},
                                              {QStringLiteral("fr"), QStringLiteral("fr")},
                                              {QStringLiteral("it"), QStringLiteral("it")},
                                              {QStringLiteral("7"), QStringLiteral("Seven")}}));
  // No hash: nothing downloaded.
  EXPECT_EQ(requests(QStringLiteral("/api/v1/i18n/en")), 0);

  for (const QJsonValue& reply : {QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{QStringLiteral("locales"), QJsonArray{}}}),
                                  QJsonValue(QJsonObject{{QStringLiteral("locales"), QStringLiteral("en")}})}) {
    server.script("GET", QStringLiteral("/api/v1/i18n"), Reply::json(reply));
    await(t.refresh(*client));
    EXPECT_EQ(t.locales(), (QList<LocaleOption>{{QStringLiteral("en"), QStringLiteral("English")}}));
  }
}

TEST_F(TranslationsRefreshTest, FlattensNestedServerTablesAndDropsNull) {
  auto locales = workspace::standardDemoLocales();
  locales[0].translations = QJsonObject{
      {QStringLiteral("demo"), QJsonObject{{QStringLiteral("text"), QStringLiteral("Hello")},
                                           {QStringLiteral("count"), 5},
                                           {QStringLiteral("none"), QJsonValue::Null},
                                           {QStringLiteral("deep"), QJsonObject{{QStringLiteral("er"), true}}}}},
      {QStringLiteral("flat.key"), QStringLiteral("Flat")},
  };
  workspace::setDemoLocales(server, locales);
  Translations t(store, QStringLiteral("app"));
  await(t.refresh(*client));
  const QHash<QString, QString> expected{{QStringLiteral("demo.text"), QStringLiteral("Hello")},
                                         {QStringLiteral("demo.count"), QStringLiteral("5")},
                                         {QStringLiteral("demo.deep.er"), QStringLiteral("true")},
                                         {QStringLiteral("flat.key"), QStringLiteral("Flat")}};
  EXPECT_EQ(storedTable(QStringLiteral("en")), expected);
  EXPECT_FALSE(t.has(QStringLiteral("demo.none")));
  EXPECT_EQ(t(QStringLiteral("demo.count")), QStringLiteral("5"));
  // A table that is not an object is stored as an empty one.
  server.script("GET", QStringLiteral("/api/v1/i18n/en"),
                Reply::json(QJsonObject{{QStringLiteral("translations"), QJsonArray{QStringLiteral("x")}}}));
  locales[0].translations.insert(QStringLiteral("changed"), QStringLiteral("yes"));
  workspace::setDemoLocales(server, locales);
  await(t.refresh(*client));
  EXPECT_EQ(storedTable(QStringLiteral("en")), (QHash<QString, QString>()));
  EXPECT_EQ(t(QStringLiteral("demo.text")), QStringLiteral("demo.text"));
  EXPECT_EQ(t(QStringLiteral("common.retry")), QStringLiteral("Retry"));
}

TEST_F(TranslationsRefreshTest, AnUnreadableOrFailedReplyLosesNothing) {
  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("de")));
  await(t.refresh(*client));
  const QHash<QString, QString> german = storedTable(QStringLiteral("de"));
  const std::optional<QString> germanHash = stored(QStringLiteral("app.i18n.de.hash"));
  ASSERT_FALSE(german.isEmpty());

  // The German table changes, but every attempt to read it fails somehow.
  auto locales = workspace::standardDemoLocales();
  locales[1].translations = QJsonObject{{QStringLiteral("common"), QJsonObject{{QStringLiteral("cancel"), QStringLiteral("Neu")}}}};
  workspace::setDemoLocales(server, locales);
  const QList<std::pair<const char*, Reply>> failures = {
      {"unreadable bytes", Reply::unreadable(200)},
      {"HTML", Reply::html(200, "<html>maintenance</html>")},
      {"server error", Reply::error(500, QStringLiteral("Server Error"))},
      {"not found", Reply::error(404, QStringLiteral("Not found."))},
  };
  QSignalSpy changed(&t, &Translations::changed);
  for (const auto& [what, reply] : failures) {
    server.script("GET", QStringLiteral("/api/v1/i18n/de"), reply);
    await(t.refresh(*client));
    EXPECT_EQ(changed.count(), 0) << what;
    EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen")) << what;
    EXPECT_EQ(storedTable(QStringLiteral("de")), german) << what;
    EXPECT_EQ(stored(QStringLiteral("app.i18n.de.hash")), germanHash) << what;
  }
  // The listing itself unreadable, or the server gone.
  server.script("GET", QStringLiteral("/api/v1/i18n"), Reply::unreadable(200));
  await(t.refresh(*client));
  server.close();
  await(t.refresh(*client));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(storedTable(QStringLiteral("de")), german);
  EXPECT_EQ(t.locales().size(), 2);
}

TEST_F(TranslationsRefreshTest, ALanguageChosenDuringADownloadKeepsItsOwnTexts) {
  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("de")));
  auto locales = workspace::standardDemoLocales();
  server.script("GET", QStringLiteral("/api/v1/i18n/de"),
                Reply::json(QJsonObject{{QStringLiteral("translations"), locales[1].translations}}).withDelay(300));
  auto refresh = t.refresh(*client);
  ASSERT_TRUE(test::spinUntil([&] { return server.journal("GET", QStringLiteral("/api/v1/i18n/de")).size() == 1; }));
  await(t.load(QStringLiteral("en")));
  await(std::move(refresh));
  EXPECT_EQ(t.code(), QStringLiteral("en"));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
  // The download is kept for the next time German is chosen.
  await(t.load(QStringLiteral("de")));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
}

TEST_F(TranslationsRefreshTest, UseStoresTheChoiceThenLoadsAndRefreshes) {
  Translations t(store, QStringLiteral("app"));
  QSignalSpy changed(&t, &Translations::changed);
  await(t.use(QStringLiteral("de"), *client));
  EXPECT_EQ(stored(QStringLiteral("kivo.locale")), QStringLiteral("de"));
  EXPECT_EQ(changed.count(), 2);  // the load, then the refresh
  EXPECT_EQ(t.code(), QStringLiteral("de"));
  EXPECT_EQ(&Translations::current(), &t);
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(await(Translations::storedLocale(*store)), QStringLiteral("de"));
}

TEST_F(TranslationsRefreshTest, TheChoiceAndTheTablesSurviveInThePreferencesFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("preferences.json"));
  {
    Translations t(std::make_shared<PreferencesStore>(path), QStringLiteral("app"));
    await(t.use(QStringLiteral("de"), *client));
    EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  }
  // The next start: the stored language from its cached table, no request.
  server.clearJournal();
  auto preferences = std::make_shared<PreferencesStore>(path);
  Translations next(preferences, QStringLiteral("app"));
  await(next.load(await(Translations::storedLocale(*preferences))));
  EXPECT_EQ(next.code(), QStringLiteral("de"));
  EXPECT_EQ(next(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(next(QStringLiteral("common.retry")), QStringLiteral("Erneut versuchen"));
  EXPECT_TRUE(server.journal().isEmpty());
}

}  // namespace
}  // namespace kivo
