#include "core/global_search/global_search.h"

#include <QCborArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/i18n/translations.h"
#include "core/search_navigation/search_navigation.h"
#include "support/test_support.h"

namespace kivo {
namespace {

// A small app list: "finance" only for users holding "view-payments".
QList<SearchApp> sampleApps(const QCborMap& me) {
  QList<SearchApp> apps{{QStringLiteral("chat"), QStringLiteral("collaboration.nav.chat"), QStringLiteral("collaborate")},
                        {QStringLiteral("files"), QStringLiteral("collaboration.nav.documents"),
                         QStringLiteral("collaborate")},
                        {QStringLiteral("code"), QStringLiteral("apps.code.title"), QStringLiteral("collaborate")},
                        {QStringLiteral("payslips"), QStringLiteral("me.nav.payslips"), QStringLiteral("myWork")}};
  if (me.value(QLatin1String("gates")).toArray().contains(QCborValue(QStringLiteral("view-payments"))))
    apps.append({QStringLiteral("finance"), QStringLiteral("accounting.nav.accounting"), QStringLiteral("myWork")});
  return apps;
}

class GlobalSearchPagesTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    global_search::setAppCatalogue(sampleApps);
  }
  void TearDown() override {
    global_search::setAppCatalogue({});
    SessionFixture::TearDown();
  }
  std::unique_ptr<Session> sessionWith(QCborArray gates) {
    QCborMap record = me();
    record.insert(QStringLiteral("gates"), gates);
    return makeSession(record);
  }
};

TEST_F(GlobalSearchPagesTest, AppKeys) {
  const QList<std::pair<const char*, const char*>> cases{
      {"calendar", "cal-calendar"}, {"files", "documents"},  {"finance", "accounting"}, {"system", "administration"},
      {"vpn", "it-vpn"},            {"chat", "chat"},        {"code", "code"},          {"not-an-app", "not-an-app"},
      {"info-changes", "my-profile-changes"}};
  for (const auto& [id, key] : cases)
    EXPECT_EQ(global_search::searchAppKey(QString::fromLatin1(id)), QString::fromLatin1(key)) << id;
}

TEST_F(GlobalSearchPagesTest, PagesAreTheAllowedAppsThenWorkspaceAndActivity) {
  auto session = sessionWith({QStringLiteral("view-payments")});
  const QList<SearchPage> pages = global_search::globalSearchPages(*session, Translations::english());
  QStringList keys;
  QStringList pins;
  for (const SearchPage& page : pages) {
    keys << page.key;
    pins << page.pinKey.value_or(QStringLiteral("-"));
  }
  EXPECT_EQ(keys, (QStringList{"chat", "documents", "code", "my-payslips", "accounting", "workspace", "activity"}));
  // Hub apps are pinned only when pinnable; apps outside the key table never.
  EXPECT_EQ(pins, (QStringList{"chat", "documents", "-", "my-payslips", "-", "-", "-"}));
  EXPECT_EQ(pages[1].app, QStringLiteral("files"));
  EXPECT_EQ(pages[1].category, Translations::english()(QStringLiteral("collaboration.nav.collaboration")));
  EXPECT_EQ(pages[3].category, Translations::english()(QStringLiteral("me.nav.section")));
  EXPECT_EQ(pages[3].keywords, Translations::english()(QStringLiteral("me.nav.payslips")));
  EXPECT_FALSE(pages[0].href.has_value());

  // Without the right the finance page is gone; without a catalogue only the fixed pages stay.
  auto other = sessionWith({});
  EXPECT_EQ(global_search::globalSearchPages(*other, Translations::english()).size(), 6);
  global_search::setAppCatalogue({});
  EXPECT_EQ(global_search::globalSearchPages(*other, Translations::english()).size(), 2);
}

TEST_F(GlobalSearchPagesTest, DestinationsOfWorkspaceLinks) {
  auto session = sessionWith({});
  const QString base = server.baseUrl().toString();
  using Kind = SearchDestination::Kind;
  struct Case {
    QString link;
    std::optional<Kind> kind;  // none: no destination
    QString app;               // App: the app; External: the link
    std::optional<qint64> person;
  };
  const QList<Case> cases{
      {QStringLiteral("/people/12"), Kind::Person, {}, 12},
      {base + QStringLiteral("/people/7/"), Kind::Person, {}, 7},
      {QStringLiteral("/people/012"), Kind::External, base + QStringLiteral("/people/012"), {}},
      {QStringLiteral("/chat"), Kind::App, QStringLiteral("chat"), {}},
      {QStringLiteral("/documents"), Kind::App, QStringLiteral("files"), {}},
      {QStringLiteral("/notifications"), Kind::App, QStringLiteral("activity"), {}},
      {QStringLiteral("/workspace///"), Kind::App, QStringLiteral("workspace"), {}},
      {QStringLiteral("/accounting"), Kind::External, base + QStringLiteral("/accounting"), {}},
      {QStringLiteral("/"), Kind::External, base + QStringLiteral("/"), {}},
      {QStringLiteral("https://elsewhere.example/chat"), Kind::External, QStringLiteral("https://elsewhere.example/chat"), {}},
      {QStringLiteral("http://127.0.0.1:1/chat"), Kind::External, QStringLiteral("http://127.0.0.1:1/chat"), {}},
      {QStringLiteral("   "), std::nullopt, {}, {}},
      {QStringLiteral("mailto:someone@example.com"), std::nullopt, {}, {}},
      {QStringLiteral("http://user:secret@127.0.0.1/chat"), std::nullopt, {}, {}},
      {QStringLiteral("ftp://127.0.0.1/file"), std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.link));
    const std::optional<SearchDestination> destination = search_navigation::searchDestination(*session, c.link);
    ASSERT_EQ(destination.has_value(), c.kind.has_value());
    if (!destination) continue;
    EXPECT_EQ(destination->kind, *c.kind);
    if (c.kind == Kind::App) {
      EXPECT_EQ(destination->app, c.app);
    }
    if (c.kind == Kind::External) {
      EXPECT_EQ(destination->external, c.app);
    }
    if (c.kind == Kind::Person) {
      EXPECT_TRUE(destination->person);
      EXPECT_EQ(destination->id, c.person);
    }
  }
  EXPECT_TRUE(search_navigation::allowed(*session, QStringLiteral("chat")));
  EXPECT_FALSE(search_navigation::allowed(*session, QStringLiteral("finance")));
  EXPECT_FALSE(search_navigation::allowed(*session, QString()));
}

}  // namespace
}  // namespace kivo
