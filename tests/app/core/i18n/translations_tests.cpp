// Translations: lookups with placeholders, keyed texts, loading the cached
// tables, the current instance and the formatting locale.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QLocale>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "i18n_test_stores.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::await;

const QString kSep = QString(QChar(0x1F));

class TranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override { savedLocale_ = QLocale(); }
  void TearDown() override { QLocale::setDefault(savedLocale_); }

  void cache(const QString& key, const QString& value) { await(store->write(key, value)); }

  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();

 private:
  QLocale savedLocale_;
};

TEST_F(TranslationsTest, FillsPlaceholdersFromArgumentsInTheirTextForm) {
  Translations& en = Translations::english();
  struct Case {
    const char* key;
    QCborMap arguments;
    QString expected;
  };
  const QList<Case> cases = {
      {"desktop.tray.open", {{QStringLiteral("app"), QStringLiteral("Kivo")}}, QStringLiteral("Open Kivo")},
      {"common.pagination.summary",
       {{QStringLiteral("page"), 2}, {QStringLiteral("last"), 5}, {QStringLiteral("total"), 120}},
       QStringLiteral("Page 2 of 5 · 120 total")},
      // A real number keeps its fraction; flags are "true"/"false".
      {"common.pagination.page_only", {{QStringLiteral("page"), 3.0}}, QStringLiteral("Page 3.0")},
      {"common.pagination.page_only", {{QStringLiteral("page"), 2.5}}, QStringLiteral("Page 2.5")},
      {"common.pagination.page_only", {{QStringLiteral("page"), true}}, QStringLiteral("Page true")},
      // Null and undefined fill nothing; a missing argument leaves its placeholder.
      {"desktop.tray.open", {{QStringLiteral("app"), QCborValue(nullptr)}}, QStringLiteral("Open ")},
      {"desktop.tray.open", {{QStringLiteral("app"), QCborValue()}}, QStringLiteral("Open ")},
      {"desktop.tray.open", {{QStringLiteral("other"), QStringLiteral("x")}}, QStringLiteral("Open {{app}}")},
      {"desktop.tray.open", {}, QStringLiteral("Open {{app}}")},
      // Every occurrence is filled.
      {"identity.restoreDiagnostic",
       {{QStringLiteral("stage"), QStringLiteral("A")}, {QStringLiteral("code"), QStringLiteral(" · 7")}},
       QStringLiteral("A · 7")},
      // Texts without placeholders ignore arguments.
      {"common.cancel", {{QStringLiteral("app"), QStringLiteral("Kivo")}}, QStringLiteral("Cancel")},
      // A key no table has is shown as it is, arguments unapplied.
      {"no.such.key", {{QStringLiteral("app"), QStringLiteral("Kivo")}}, QStringLiteral("no.such.key")},
      {"{{app}}", {{QStringLiteral("app"), QStringLiteral("Kivo")}}, QStringLiteral("{{app}}")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(en.call(QString::fromUtf8(c.key), c.arguments), c.expected) << c.key;
  EXPECT_EQ(en(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
  EXPECT_TRUE(en.has(QStringLiteral("common.cancel")));
  EXPECT_FALSE(en.has(QStringLiteral("no.such.key")));
  EXPECT_FALSE(en.has(QString()));
}

TEST_F(TranslationsTest, ArgumentsApplyOneAfterTheOtherInTheirOrder) {
  cache(QStringLiteral("app.i18n.en"), QStringLiteral(R"({"test.pair": "{{first}} and {{second}}"})"));
  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("en")));
  // An argument's text is part of the result the later ones are applied to.
  EXPECT_EQ(t.call(QStringLiteral("test.pair"),
                   {{QStringLiteral("first"), QStringLiteral("{{second}}")}, {QStringLiteral("second"), 2}}),
            QStringLiteral("2 and 2"));
  EXPECT_EQ(t.call(QStringLiteral("test.pair"),
                   {{QStringLiteral("second"), 2}, {QStringLiteral("first"), QStringLiteral("{{second}}")}}),
            QStringLiteral("{{second}} and 2"));
}

// Arguments that name each other would double the text at every step: no
// replacement makes it longer than 64 Ki code units; placeholders past that
// stay as they are, and the order of replacement is kept.
TEST_F(TranslationsTest, ArgumentsThatNameEachOtherCannotGrowTheTextBeyondItsLimit) {
  cache(QStringLiteral("app.i18n.en"), QStringLiteral(R"({"test.one": "<{{a}}>", "test.pair": "{{first}} and {{second}}"})"));
  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("en")));
  constexpr qsizetype kLimit = 64 * 1024;
  const QString fits(kLimit - 2, u'x');
  EXPECT_EQ(t.call(QStringLiteral("test.one"), {{QStringLiteral("a"), fits}}), u'<' + fits + u'>');
  EXPECT_EQ(t.call(QStringLiteral("test.one"), {{QStringLiteral("a"), fits + u'x'}}), QStringLiteral("<{{a}}>"));
  // Left to right: the first placeholder that fits is filled, the rest stay.
  EXPECT_EQ(t.call(QStringLiteral("test.pair"), {{QStringLiteral("first"), QStringLiteral("{{second}}")},
                                                 {QStringLiteral("second"), QString(kLimit / 2, u'y')}}),
            QString(kLimit / 2, u'y') + QStringLiteral(" and {{second}}"));

  // A server's error message (a keyed text of about 600 bytes) whose
  // arguments each name the next one twice: 2^25 copies, gigabytes, unbounded.
  QString arguments = QStringLiteral(R"("stage":"{{c1}}{{c1}}")");
  for (int i = 1; i < 25; ++i) arguments += QStringLiteral(R"(,"c%1":"{{c%2}}{{c%2}}")").arg(i).arg(i + 1);
  arguments += QStringLiteral(R"(,"c25":"z","code":"!")");
  const QString message = QStringLiteral("identity.restoreDiagnostic") + kSep + u'{' + arguments + u'}';
  ASSERT_LT(message.size(), 700);
  const QString shown = api::errorText(ApiException(400, QStringLiteral("bad"), message), i18n::text);
  EXPECT_LE(shown.size(), kLimit);
  EXPECT_GT(shown.size(), kLimit / 2);
  // The placeholders past the limit stay; later arguments that shorten the
  // text ("code") are still filled.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("{{c"))) << qPrintable(shown.left(40));
  EXPECT_TRUE(shown.endsWith(u'!'));

  // Few enough levels to fit: every placeholder is filled.
  const QString small = QStringLiteral("identity.restoreDiagnostic") + kSep +
                        QStringLiteral(R"({"stage":"{{c1}}{{c1}}","c1":"{{c2}}{{c2}}","c2":"z","code":"!"})");
  EXPECT_EQ(api::errorText(ApiException(400, QStringLiteral("bad"), small), i18n::text), QStringLiteral("zzzz!"));
}

TEST_F(TranslationsTest, KeyedTextsAreTranslatedWhenShown) {
  Translations& en = Translations::english();
  const QString tray = Translations::keyed(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), QStringLiteral("Kivo")}});
  EXPECT_EQ(tray, QStringLiteral("desktop.tray.open") + kSep + QStringLiteral(R"({"app":"Kivo"})"));
  EXPECT_EQ(Translations::keyed(QStringLiteral("common.cancel")), QStringLiteral("common.cancel") + kSep + QStringLiteral("{}"));

  struct Case {
    const char* what;
    QString text;
    QString expected;
  };
  const QString open = QStringLiteral("desktop.tray.open") + kSep;
  const QList<Case> cases = {
      {"keyed text", tray, QStringLiteral("Open Kivo")},
      {"argument that is a key",
       Translations::keyed(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), QStringLiteral("common.cancel")}}),
       QStringLiteral("Open Cancel")},
      {"argument that is a keyed text",
       Translations::keyed(QStringLiteral("identity.restoreDiagnostic"),
                           {{QStringLiteral("stage"), Translations::keyed(QStringLiteral("desktop.tray.open"),
                                                                          {{QStringLiteral("app"), QStringLiteral("common.close")}})},
                            {QStringLiteral("code"), QStringLiteral(" · HTTP 500")}}),
       QStringLiteral("Open Close · HTTP 500")},
      {"argument that is an ordinary text",
       Translations::keyed(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), QStringLiteral("my.files")}}),
       QStringLiteral("Open my.files")},
      {"whole number", open + QStringLiteral(R"({"app": 3})"), QStringLiteral("Open 3")},
      {"real number", open + QStringLiteral(R"({"app": 3.0})"), QStringLiteral("Open 3.0")},
      {"null", open + QStringLiteral(R"({"app": null})"), QStringLiteral("Open ")},
      {"list", open + QStringLiteral(R"({"app": [1, "a"]})"), QStringLiteral(R"(Open [1,"a"])")},
      {"plain key", QStringLiteral("common.cancel"), QStringLiteral("Cancel")},
      {"ordinary sentence", QStringLiteral("The server said no."), QStringLiteral("The server said no.")},
      {"empty text", QString(), QString()},
      {"separator first", kSep + QStringLiteral(R"({"app":"Kivo"})"), kSep + QStringLiteral(R"({"app":"Kivo"})")},
      {"unknown key", QStringLiteral("no.such.key") + kSep + QStringLiteral(R"({"a":1})"),
       QStringLiteral("no.such.key") + kSep + QStringLiteral(R"({"a":1})")},
      // Arguments that are not a JSON object: the key without arguments.
      {"malformed JSON", open + QStringLiteral("{\"app\": "), QStringLiteral("Open {{app}}")},
      {"JSON list", open + QStringLiteral("[\"Kivo\"]"), QStringLiteral("Open {{app}}")},
      {"JSON text", open + QStringLiteral("\"Kivo\""), QStringLiteral("Open {{app}}")},
      {"nothing after the separator", open, QStringLiteral("Open {{app}}")},
      {"second separator", open + kSep + QStringLiteral(R"({"app":"Kivo"})"), QStringLiteral("Open {{app}}")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(en.orRaw(c.text), c.expected) << c.what;
    EXPECT_EQ(i18n::text(c.text), c.expected) << c.what;
  }
}

TEST_F(TranslationsTest, KeyedTextsWithNonFiniteNumbersOrDeepNestingStayShowable) {
  Translations& en = Translations::english();
  const QString nan = Translations::keyed(QStringLiteral("desktop.tray.open"),
                                          {{QStringLiteral("app"), std::numeric_limits<double>::quiet_NaN()}});
  EXPECT_EQ(en.orRaw(nan), QStringLiteral("Open NaN"));

  QString nested = QStringLiteral("common.cancel");
  // Each level escapes the one inside it again, so a dozen levels is long.
  for (int i = 0; i < 12; ++i)
    nested = Translations::keyed(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), nested}});
  const QString shown = en.orRaw(nested);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Open Open Open Open Open Open Open Open ")));
}

TEST_F(TranslationsTest, FailuresAreShownByTheirKey) {
  cache(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"system.session.ended": "Diese Sitzung ist beendet."})"));
  EXPECT_EQ(api::errorText(ApiException::closedClient(), i18n::text), QStringLiteral("This session has ended."));
  EXPECT_EQ(api::errorText(FormatError(QStringLiteral("identity.invalidWorkspace")), i18n::text),
            QStringLiteral("Enter a workspace address without credentials, query parameters or fragments."));
  EXPECT_EQ(api::errorText(KeyedStateError(Translations::keyed(QStringLiteral("desktop.tray.open"),
                                                               {{QStringLiteral("app"), QStringLiteral("Kivo")}})),
                           i18n::text),
            QStringLiteral("Open Kivo"));
  // A server's own message is shown as it came.
  EXPECT_EQ(api::errorText(ApiException(422, QStringLiteral("request_failed"), QStringLiteral("The name is taken.")),
                           i18n::text),
            QStringLiteral("The name is taken."));

  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("de")));
  EXPECT_EQ(api::errorText(ApiException::closedClient(), i18n::text), QStringLiteral("Diese Sitzung ist beendet."));
  EXPECT_EQ(api::errorText(ApiException::network(), i18n::text),
            QStringLiteral("Unable to reach your workspace. Check your connection and try again."));
}

TEST_F(TranslationsTest, LoadShowsTheCachedTablesOverTheBuiltInEnglish) {
  cache(QStringLiteral("app.i18n.en"), QStringLiteral(R"({"common.retry": "Try again", "demo.extra": "Extra"})"));
  cache(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"common.cancel": "Abbrechen", "desktop.tray.open": "{{app}} öffnen"})"));
  cache(QStringLiteral("other.i18n.de"), QStringLiteral(R"({"common.close": "Zu"})"));
  Translations t(store, QStringLiteral("app"));
  EXPECT_EQ(t.code(), QStringLiteral("en"));
  EXPECT_EQ(t.locales(), (QList<LocaleOption>{{QStringLiteral("en"), QStringLiteral("English")}}));
  EXPECT_EQ(t(QStringLiteral("common.retry")), QStringLiteral("Retry"));  // nothing loaded yet

  QSignalSpy changed(&t, &Translations::changed);
  await(t.load(QStringLiteral("de")));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(t.code(), QStringLiteral("de"));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(t(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), QStringLiteral("Kivo")}}), QStringLiteral("Kivo öffnen"));
  // Missing in German: the cached English, then the built-in English, then the key.
  EXPECT_EQ(t(QStringLiteral("common.retry")), QStringLiteral("Try again"));
  EXPECT_EQ(t(QStringLiteral("demo.extra")), QStringLiteral("Extra"));
  EXPECT_EQ(t(QStringLiteral("common.close")), QStringLiteral("Close"));  // another prefix's table is not read
  EXPECT_EQ(t(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
  EXPECT_TRUE(t.has(QStringLiteral("demo.extra")));

  await(t.load(QStringLiteral("en")));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
  EXPECT_EQ(t(QStringLiteral("common.retry")), QStringLiteral("Try again"));

  // A language without a cached table shows English.
  await(t.load(QStringLiteral("fr")));
  EXPECT_EQ(t.code(), QStringLiteral("fr"));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
}

TEST_F(TranslationsTest, AnUnreadableCacheShowsEnglish) {
  const QStringList unreadable = {QStringLiteral("not json"), QStringLiteral("[]"), QStringLiteral(R"({"common.cancel": 1})"),
                                  QStringLiteral(R"({"common": {"cancel": "Abbrechen"}})"), QString()};
  for (const QString& value : unreadable) {
    cache(QStringLiteral("app.i18n.de"), value);
    cache(QStringLiteral("app.i18n.en"), value);
    Translations t(store, QStringLiteral("app"));
    await(t.load(QStringLiteral("de")));
    EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Cancel")) << value.toStdString();
  }

  // A store that fails every read: English, and the load still completes.
  Translations failing(std::make_shared<i18n_test::FailingStore>(), QStringLiteral("app"));
  QSignalSpy changed(&failing, &Translations::changed);
  await(failing.load(QStringLiteral("de")));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(failing.code(), QStringLiteral("de"));
  EXPECT_EQ(failing(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
}

TEST_F(TranslationsTest, TheLastLoadWinsWhenCacheReadsFinishOutOfOrder) {
  auto gated = std::make_shared<i18n_test::GatedStore>();
  await(gated->memory().write(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"common.cancel": "Abbrechen"})")));
  await(gated->memory().write(QStringLiteral("app.i18n.fr"), QStringLiteral(R"({"common.cancel": "Annuler"})")));
  gated->hold(QStringLiteral("app.i18n.de"));
  Translations t(gated, QStringLiteral("app"));

  auto german = t.load(QStringLiteral("de"));  // waits on its German table
  await(t.load(QStringLiteral("fr")));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Annuler"));
  gated->release();
  await(std::move(german));
  EXPECT_EQ(t.code(), QStringLiteral("fr"));
  EXPECT_EQ(t(QStringLiteral("common.cancel")), QStringLiteral("Annuler"));
}

TEST_F(TranslationsTest, AnInstanceDestroyedWhileLoadingEndsItsLoadQuietly) {
  auto gated = std::make_shared<i18n_test::GatedStore>();
  gated->hold(QStringLiteral("app.i18n.de"));
  auto t = std::make_unique<Translations>(gated, QStringLiteral("app"));
  auto loading = t->load(QStringLiteral("de"));
  t.reset();
  EXPECT_EQ(&Translations::current(), &Translations::english());
  gated->release();
  await(std::move(loading));
  EXPECT_EQ(i18n::text(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
}

TEST_F(TranslationsTest, TheLoadedInstanceIsCurrentUntilItIsDestroyed) {
  cache(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"common.cancel": "Abbrechen"})"));
  ASSERT_EQ(&Translations::current(), &Translations::english());
  QSignalSpy notified(&i18n::TranslationsNotifier::instance(), &i18n::TranslationsNotifier::changed);
  {
    Translations t(store, QStringLiteral("app"));
    EXPECT_EQ(&Translations::current(), &Translations::english());  // not before its first load
    await(t.load(QStringLiteral("de")));
    EXPECT_EQ(&Translations::current(), &t);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(i18n::text(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));

    Translations other(store, QStringLiteral("app"));
    await(other.load(QStringLiteral("en")));
    EXPECT_EQ(&Translations::current(), &other);
    EXPECT_EQ(i18n::text(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
  }
  EXPECT_EQ(&Translations::current(), &Translations::english());
  EXPECT_EQ(notified.count(), 3);  // two loads, then the current instance went away
  EXPECT_EQ(i18n::text(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
  EXPECT_EQ(Translations::english().prefix(), QStringLiteral("en"));
}

TEST_F(TranslationsTest, StoredLocaleAndLoadCurrent) {
  EXPECT_EQ(await(Translations::storedLocale(*store)), QStringLiteral("en"));
  cache(QStringLiteral("kivo.locale"), QString());
  EXPECT_EQ(await(Translations::storedLocale(*store)), QStringLiteral("en"));
  cache(QStringLiteral("kivo.locale"), QStringLiteral("de"));
  EXPECT_EQ(await(Translations::storedLocale(*store)), QStringLiteral("de"));

  // A failing store: the current instance (English).
  EXPECT_EQ(await(Translations::loadCurrent(std::make_shared<i18n_test::FailingStore>())), &Translations::english());

  cache(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"common.cancel": "Abbrechen"})"));
  Translations* loaded = await(Translations::loadCurrent(store));
  ASSERT_NE(loaded, &Translations::english());
  EXPECT_EQ(&Translations::current(), loaded);
  EXPECT_EQ(loaded->prefix(), QStringLiteral("app"));
  EXPECT_EQ(loaded->code(), QStringLiteral("de"));
  EXPECT_EQ((*loaded)(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(await(Translations::loadCurrent(std::make_shared<MemoryStore>())), loaded);
  delete loaded;
  EXPECT_EQ(&Translations::current(), &Translations::english());
}

TEST_F(TranslationsTest, FormattingLocaleFollowsTheLanguage) {
  struct Case {
    const char* code;
    QLocale platform;
    const char* expected;
  };
  const QList<Case> cases = {
      {"en", QLocale(QStringLiteral("en_US")), "en_US"},
      {"en", QLocale(QStringLiteral("de_CH")), "en_CH"},
      {"en", QLocale::c(), "en_GB"},  // a platform locale without a region
      {"de", QLocale(QStringLiteral("en_US")), "de"},
      {"pt_BR", QLocale::c(), "pt_BR"},
      {"zz", QLocale(QStringLiteral("en_US")), "en"},  // no locale data
      {"", QLocale(QStringLiteral("en_US")), "en"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(i18n::formattingLocaleFor(QString::fromUtf8(c.code), c.platform), QString::fromUtf8(c.expected)) << c.code;

  Translations t(store, QStringLiteral("app"));
  await(t.load(QStringLiteral("de")));
  EXPECT_EQ(QLocale().language(), QLocale::German);
  EXPECT_EQ(api::requestLanguage(), QStringLiteral("de, en;q=0.5"));
  await(t.load(QStringLiteral("en")));
  EXPECT_EQ(QLocale().language(), QLocale::English);
  EXPECT_EQ(api::requestLanguage(), QStringLiteral("en"));
}

}  // namespace
}  // namespace kivo
