// The sidebar arrangement: the id rule, defaults, resolve and merge, and its
// saves against the test workspace server (one idempotent PUT, nothing
// applied before the reply, uncertain saves, the legacy move).
#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "core/api/json_values.h"
#include "core/app_hub/app_hub.h"
#include "core/sidebar_order/sidebar_order.h"
#include "core/session/session.h"
#include "../session/session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using workspace::Reply;

const QString kPath = QStringLiteral("/api/v1/me/preferences/desktop");

QCborMap desktopOf(const QCborMap& me) {
  return JsonValues::obj(JsonValues::obj(me, QStringLiteral("preferences")), QStringLiteral("desktop"));
}

TEST(SidebarOrderRules, IdsKeepValidUniqueTextsUpToSixtyFour) {
  const QString longest = QStringLiteral("a") + QString(39, QLatin1Char('b'));
  struct Case {
    const char* name;
    QCborValue value;
    QStringList ids;
  };
  const Case cases[] = {
      {"not a list", QCborValue(QStringLiteral("mail")), {}},
      {"mixed",
       QCborArray{QStringLiteral("mail"), QStringLiteral("MAIL"), QStringLiteral("mail"), QStringLiteral("my_work"), 5,
                  QStringLiteral("finance")},
       {"mail", "finance"}},
      {"shapes",
       QCborArray{QStringLiteral("a"), QStringLiteral("1abc"), QStringLiteral("-abc"), QStringLiteral("a-1-b"),
                  QStringLiteral("a b"), QStringLiteral("é"), QString(), longest, longest + QLatin1Char('c')},
       {"a", "a-1-b", longest}},
  };
  for (const Case& c : cases) EXPECT_EQ(SidebarOrder::ids(c.value), c.ids) << c.name;

  QCborArray many;
  QStringList first;
  for (int i = 0; i < 80; ++i) {
    many.append(QStringLiteral("app-%1").arg(i));
    many.append(QStringLiteral("app-%1").arg(i));  // repeats do not count
    if (i < 64) first.append(QStringLiteral("app-%1").arg(i));
  }
  EXPECT_EQ(SidebarOrder::ids(many), first);
}

TEST(SidebarOrderRules, DefaultsResolveAndMerge) {
  const QCborMap noModules{{QStringLiteral("gates"), QCborArray()}};
  const QCborMap chatMailFinance{
      {QStringLiteral("modules"), QCborArray{QStringLiteral("chat"), QStringLiteral("mail")}},
      {QStringLiteral("gates"), QCborArray{QStringLiteral("collect-cod")}}};
  EXPECT_EQ(SidebarOrder::defaults(noModules),
            QStringList({"dashboard", "approvals", "my-work", "chat", "mail", "projects", "files"}));
  EXPECT_EQ(SidebarOrder::defaults(chatMailFinance), QStringList({"dashboard", "my-work", "chat", "mail", "finance"}));
  EXPECT_EQ(SidebarOrder::defaults({{QStringLiteral("modules"), QCborArray()}}), QStringList({"dashboard", "my-work"}));
  EXPECT_EQ(SidebarOrder::known().size(), 34);
  EXPECT_EQ(SidebarOrder::known().first(), "activity");

  struct Resolve {
    QStringList order;
    QStringList resolved;
  };
  const Resolve resolves[] = {
      {{}, {"dashboard", "my-work", "chat", "mail", "finance"}},
      {{"finance", "chat"}, {"finance", "chat", "dashboard", "my-work", "mail"}},
      {{"wiki", "finance", "activity", "finance", "mail"}, {"finance", "mail", "dashboard", "my-work", "chat"}},
  };
  for (const Resolve& r : resolves) EXPECT_EQ(SidebarOrder::resolve(r.order, chatMailFinance), r.resolved) << qPrintable(r.order.join(','));

  struct Merge {
    QStringList saved, newOrder, scope, merged;
  };
  const Merge merges[] = {
      // Hidden and unavailable entries keep their slots.
      {{"a", "hidden", "b", "gone", "c"}, {"c", "a", "b"}, {"a", "b", "c"}, {"c", "hidden", "a", "gone", "b"}},
      // An empty saved order takes the new one whole.
      {{}, {"b", "a"}, {"a", "b"}, {"b", "a"}},
      // New entries go at the end; slots beyond the new order are dropped.
      {{"a", "b"}, {"b", "a", "new"}, {"a", "b", "new"}, {"b", "a", "new"}},
      {{"a", "b", "c"}, {"c"}, {"a", "b", "c"}, {"c"}},
  };
  for (const Merge& m : merges) EXPECT_EQ(SidebarOrder::merge(m.saved, m.newOrder, m.scope), m.merged);
}

class SidebarOrderTest : public test::SessionFixture {
 protected:
  // A session of `userId` with its me record as the server gives it now.
  std::unique_ptr<Session> sessionOf(qint64 userId) {
    token = server.issueToken(userId);
    return makeSession(test::cborObject(server.meRecord(userId)));
  }
  std::unique_ptr<SidebarOrder> orderOf(Session* session) {
    auto order = std::make_unique<SidebarOrder>(session);
    test::await(order->ready());
    return order;
  }
  QList<workspace::Request> puts() const { return server.journal("PUT", kPath); }
  static QJsonObject bodyOf(const workspace::Request& request) { return QJsonDocument::fromJson(request.body).object(); }
  QString legacyKey(Session* session) const { return session->scope() + QStringLiteral("sidebar-order"); }
};

TEST_F(SidebarOrderTest, ReadsTheArrangementOfTheMeRecord) {
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  EXPECT_EQ(order->saved(), QStringList({"finance", "chat", "hr"}));
  EXPECT_EQ(order->hidden(), QStringList({"mail"}));
  EXPECT_EQ(order->startPage(), QStringLiteral("finance"));
  EXPECT_EQ(order->resolved(true), QStringList({"finance", "chat", "hr", "dashboard", "approvals", "my-work", "mail",
                                                "projects", "calendar", "files", "sales", "code"}));
  EXPECT_EQ(order->resolved(), QStringList({"finance", "chat", "hr", "dashboard", "approvals", "my-work", "projects",
                                            "calendar", "files", "sales", "code"}));
  EXPECT_EQ(order->availableStart(), QStringLiteral("finance"));
  EXPECT_TRUE(puts().isEmpty());

  // A start page that is hidden, or not allowed, is no available start.
  for (const QString& start : {QStringLiteral("mail"), QStringLiteral("wiki")}) {
    QCborMap me = session->me();
    QCborMap desktop = desktopOf(me);
    desktop.insert(QStringLiteral("start_page"), start);
    me.insert(QStringLiteral("preferences"), QCborMap{{QStringLiteral("desktop"), desktop}});
    session->updateMe(me);
    order->refresh();
    EXPECT_EQ(order->startPage(), start);
    EXPECT_EQ(order->availableStart(), std::nullopt) << qPrintable(start);
  }
}

TEST_F(SidebarOrderTest, ArrangingSendsOnePutAndAppliesOnlyTheReply) {
  server.demo().user(3)->desktopPreferences->insert(QStringLiteral("nav_order"),
                                                     QJsonArray{"finance", "mail", "chat", "hr"});
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  AppHub hub(session.get());
  ASSERT_EQ(order->resolved().mid(0, 3), QStringList({"finance", "chat", "hr"}));

  QStringList visible = order->resolved();
  visible.move(2, 0);  // drag "hr" to the top
  auto arranging = order->arrange(visible);
  EXPECT_TRUE(order->saving());
  EXPECT_EQ(order->saved(), QStringList({"finance", "mail", "chat", "hr"})) << "nothing applied before the reply";
  test::await(std::move(arranging));

  ASSERT_EQ(puts().size(), 1);
  const workspace::Request put = puts().first();
  EXPECT_FALSE(put.header("Idempotency-Key").isEmpty());
  const QJsonObject body = bodyOf(put);
  EXPECT_TRUE(put.body.startsWith(R"({"nav_order":)")) << put.body.constData();
  EXPECT_EQ(body.keys(), QStringList({"nav_hidden", "nav_order", "start_page"}));
  const QStringList merged = {"hr", "mail", "finance", "chat", "dashboard", "approvals", "my-work", "projects",
                              "calendar", "files", "sales", "code"};
  EXPECT_EQ(body.value("nav_order").toVariant().toStringList(), merged) << "the hidden entry keeps its slot";
  EXPECT_EQ(body.value("nav_hidden").toArray(), QJsonArray{"mail"});
  EXPECT_EQ(body.value("start_page").toString(), "finance");

  EXPECT_FALSE(order->saving());
  EXPECT_TRUE(order->error().isEmpty());
  EXPECT_EQ(order->saved(), merged);
  EXPECT_EQ(order->pending(), std::nullopt);
  EXPECT_EQ(desktopOf(session->me()).value(QStringLiteral("nav_order")).toArray().size(), merged.size())
      << "stored into the session's me record";
  EXPECT_EQ(hub.hiddenSidebar(), QStringList({"mail"}));
  EXPECT_EQ(server.meRecord(3).value("preferences").toObject().value("desktop").toObject().value("nav_order").toArray().size(),
            merged.size());
}

TEST_F(SidebarOrderTest, ASecondSaveWhileOneRunsIsDropped) {
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  auto first = order->arrange({"chat", "finance"});
  test::await(order->arrange({"finance", "chat"}));
  test::await(order->configure({}, {}, std::nullopt, true));
  test::await(std::move(first));
  EXPECT_EQ(puts().size(), 1);
  EXPECT_EQ(order->saved().mid(0, 2), QStringList({"chat", "finance"}));
}

TEST_F(SidebarOrderTest, AnUncertainSaveRefusesEveryOtherSaveUntilRetried) {
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  const QStringList before = order->saved();
  server.script("PUT", kPath, Reply::error(503, QStringLiteral("Try later.")));
  test::await(order->arrange({"chat", "finance"}));
  EXPECT_EQ(order->error(), "apps.error.saveFailed");
  EXPECT_TRUE(order->uncertain());
  EXPECT_EQ(order->saved(), before);
  ASSERT_TRUE(order->pending());
  ASSERT_EQ(puts().size(), 1);
  const QByteArray key = puts().first().header("Idempotency-Key");

  // Other saves are dropped without a word; a refreshed me record is not read.
  test::await(order->arrange({"finance", "chat"}));
  test::await(order->configure({}, {"mail", "chat"}, std::nullopt, false));
  test::await(order->configure({}, {}, std::nullopt, true));
  EXPECT_EQ(puts().size(), 1);
  EXPECT_EQ(order->error(), "apps.error.saveFailed");
  QCborMap me = session->me();
  me.insert(QStringLiteral("preferences"), QCborMap());
  session->updateMe(me);
  order->refresh();
  EXPECT_EQ(order->saved(), before);

  // Only the same body goes out again, with the same key; a second uncertain
  // answer keeps it.
  server.script("PUT", kPath, Reply::error(502, QStringLiteral("Bad gateway.")));
  test::await(order->retry());
  test::await(order->arrange({"chat", "finance"}));  // the identical arrangement counts as a retry
  ASSERT_EQ(puts().size(), 3);
  EXPECT_EQ(puts()[1].header("Idempotency-Key"), key);
  EXPECT_EQ(puts()[2].header("Idempotency-Key"), key);
  EXPECT_EQ(puts()[2].body, puts().first().body);
  EXPECT_FALSE(order->uncertain());
  EXPECT_TRUE(order->error().isEmpty());
  EXPECT_EQ(order->saved().mid(0, 2), QStringList({"chat", "finance"}));

  // Confirmed: the next different save goes out with a new key.
  test::await(order->arrange({"finance", "chat"}));
  ASSERT_EQ(puts().size(), 4);
  EXPECT_NE(puts()[3].header("Idempotency-Key"), key);
}

TEST_F(SidebarOrderTest, ACertainFailureKeepsTheArrangementAndFreesTheNextSave) {
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  const QStringList before = order->saved();
  server.script("PUT", kPath, Reply::error(422, QStringLiteral("The given data was invalid.")));
  test::await(order->arrange({"chat", "finance"}));
  EXPECT_EQ(order->error(), "apps.error.saveFailed");
  EXPECT_FALSE(order->uncertain());
  EXPECT_EQ(order->saved(), before);
  test::await(order->arrange({"finance", "chat"}));
  ASSERT_EQ(puts().size(), 2);
  EXPECT_NE(puts()[0].header("Idempotency-Key"), puts()[1].header("Idempotency-Key"));
  EXPECT_TRUE(order->error().isEmpty());
}

TEST_F(SidebarOrderTest, ASuccessfulReplyWithoutTheArrangementEmptiesIt) {
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  server.script("PUT", kPath, Reply::json(QJsonObject{{"saved", true}}));
  test::await(order->arrange({"chat", "finance"}));
  EXPECT_TRUE(order->error().isEmpty());
  EXPECT_TRUE(order->saved().isEmpty());
  EXPECT_TRUE(order->hidden().isEmpty());
  EXPECT_EQ(order->startPage(), std::nullopt);
  EXPECT_EQ(desktopOf(session->me()), QCborMap());
  EXPECT_TRUE(session->me().value(QStringLiteral("preferences")).isMap());
  EXPECT_EQ(order->resolved(), SidebarOrder::defaults(session->me()));
}

TEST_F(SidebarOrderTest, ResetSendsAnEmptyOrderWithWhatWasChosenAfterIt) {
  auto session = sessionOf(3);
  auto order = orderOf(session.get());
  test::await(order->configure({"code", "chat"}, {"sales"}, std::nullopt, true));
  ASSERT_EQ(puts().size(), 1);
  const QJsonObject body = bodyOf(puts().first());
  EXPECT_EQ(body.value("nav_order").toArray(), QJsonArray());
  EXPECT_EQ(body.value("nav_hidden").toArray(), QJsonArray{"sales"});
  EXPECT_TRUE(body.value("start_page").isNull());
  QStringList expected = SidebarOrder::defaults(session->me());
  expected.removeAll(QStringLiteral("sales"));
  EXPECT_EQ(order->resolved(), expected);
}

TEST_F(SidebarOrderTest, TheLegacyOrderMovesToTheServerOnce) {
  struct Case {
    const char* name;
    qint64 user;
    QString legacy;
    Reply reply;
    QStringList sent;  // nav_order of the PUT; empty: none sent
    bool keyStays;
    QString error;
  };
  const QString legacy = QStringLiteral(R"(["chat", "wiki", "telescope", "chat", 7])");
  const Case cases[] = {
      {"moved", 1, legacy, {}, {"chat", "wiki"}, false, {}},
      {"the server has an arrangement", 3, legacy, {}, {}, false, {}},
      {"not a list", 1, QStringLiteral(R"({"order": ["chat"]})"), {}, {}, false, {}},
      {"no known id", 1, QStringLiteral(R"(["telescope"])"), {}, {}, false, {}},
      {"unreadable", 1, QStringLiteral("[\"chat\""), {}, {}, true, "apps.error.loadFailed"},
      {"refused", 1, legacy, Reply::error(422, QStringLiteral("No.")), {"chat", "wiki"}, true, "apps.error.saveFailed"},
  };
  for (const Case& c : cases) {
    server.clearJournal();
    auto session = sessionOf(c.user);
    store->put(legacyKey(session.get()), c.legacy);
    if (c.reply.status != 200) server.script("PUT", kPath, c.reply);
    auto order = orderOf(session.get());
    QStringList sent;
    if (!puts().isEmpty()) sent = bodyOf(puts().first()).value("nav_order").toVariant().toStringList();
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(puts().size(), c.sent.isEmpty() ? 0 : 1) << c.name;
    EXPECT_EQ(store->has(legacyKey(session.get())), c.keyStays) << c.name;
    EXPECT_EQ(order->error(), c.error) << c.name;
    if (QLatin1String(c.name) == QLatin1String("moved")) {
      EXPECT_EQ(order->saved(), QStringList({"chat", "wiki"}));
    }
    server.demo().user(1)->desktopPreferences.reset();
    test::await(store->memory.clearScope(QString()));
  }
}

TEST_F(SidebarOrderTest, AnUncertainLegacyMoveKeepsTheKeyUntilARetryLands) {
  auto session = sessionOf(1);
  store->put(legacyKey(session.get()), QStringLiteral(R"(["chat"])"));
  server.script("PUT", kPath, Reply::error(503, QStringLiteral("Try later.")));
  auto order = orderOf(session.get());
  EXPECT_TRUE(order->uncertain());
  EXPECT_TRUE(store->has(legacyKey(session.get())));
  test::await(order->retry());
  EXPECT_TRUE(order->error().isEmpty());
  EXPECT_FALSE(store->has(legacyKey(session.get())));
  EXPECT_EQ(order->saved(), QStringList({"chat"}));
  ASSERT_EQ(puts().size(), 2);
  EXPECT_EQ(puts()[0].header("Idempotency-Key"), puts()[1].header("Idempotency-Key"));
}

TEST_F(SidebarOrderTest, PublicWritesWaitForTheRestore) {
  auto session = sessionOf(1);
  store->put(legacyKey(session.get()), QStringLiteral(R"(["wiki", "chat"])"));
  SidebarOrder order(session.get());
  // Called before the legacy move has answered: it goes out after it.
  test::await(order.configure({"dashboard", "chat"}, {}, std::nullopt, false));
  ASSERT_EQ(puts().size(), 2);
  EXPECT_EQ(bodyOf(puts()[0]).value("nav_order").toVariant().toStringList(), QStringList({"wiki", "chat"}));
  EXPECT_EQ(order.saved(), QStringList({"wiki", "dashboard", "chat"})) << "merged over the moved order";
}

}  // namespace
}  // namespace kivo
