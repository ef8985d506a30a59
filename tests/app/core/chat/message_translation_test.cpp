// A message's translation and the pane's store of them, against the test
// workspace server: one request at a time, the text kept across hide and
// show, blank replies and failures shown with a retry, disposal in flight,
// re-translation of an edited message and the 64-entry limit.
#include "core/chat/message_translation.h"
#include "core/chat/message_translation_store.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <memory>

#include "app/core/session/session_test_support.h"

namespace kivo::test::message_translation_test {

QString translationPath(qint64 id) {
  return QStringLiteral("/api/v1/chat/messages/") + QString::number(id) + QStringLiteral("/translation");
}

QCborMap messageRecord(qint64 id, const QString& body) {
  QCborMap m;
  m[QStringLiteral("id")] = id;
  m[QStringLiteral("body")] = body;
  return m;
}

class MessageTranslationTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    client = newClient();
    // Conversation 12 is user 1's; the demo translates this sentence.
    pressKit = chat().addMessage(12, 2, QStringLiteral("I'll take the press kit."));
  }
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  qsizetype requests(qint64 id) const { return server.journal("GET", translationPath(id)).size(); }

  std::unique_ptr<ApiClient> client;
  qint64 pressKit = 0;
};

TEST_F(MessageTranslationTest, OneRequestAtATimeAndTheTextOutlivesHiding) {
  MessageTranslation t(client.get(), pressKit, QStringLiteral("I'll take the press kit."));
  QSignalSpy changes(&t, &MessageTranslation::changed);
  EXPECT_FALSE(t.visible());
  EXPECT_EQ(requests(pressKit), 0) << "made without asking";

  QCoro::Task<> first = t.show();
  EXPECT_TRUE(t.visible());
  EXPECT_TRUE(t.loading());
  QCoro::Task<> second = t.show();  // while the first is under way
  await(std::move(second));
  await(std::move(first));
  EXPECT_EQ(requests(pressKit), 1);
  EXPECT_FALSE(t.loading());
  EXPECT_EQ(t.text(), QStringLiteral("Ich übernehme das Pressekit."));
  EXPECT_TRUE(t.error().isEmpty());
  EXPECT_EQ(changes.size(), 3) << "loading, the second show, the result";

  t.hide();
  EXPECT_FALSE(t.visible());
  EXPECT_EQ(t.text(), QStringLiteral("Ich übernehme das Pressekit."));
  await(t.show());
  EXPECT_TRUE(t.visible());
  EXPECT_FALSE(t.loading());
  EXPECT_EQ(requests(pressKit), 1) << "a held text is shown again without asking";
}

TEST_F(MessageTranslationTest, BlankRepliesAndFailuresShowAnErrorUntilARetrySucceeds) {
  struct Case {
    const char* name;
    workspace::Reply reply;
    QString error;
  };
  const QList<Case> cases = {
      {"only spaces", workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("  \n ")}}),
       QStringLiteral("chat.translation.empty")},
      {"no text at all",
       workspace::Reply::json(QJsonObject{{QStringLiteral("source_language"), QStringLiteral("en")}}),
       QStringLiteral("chat.translation.empty")},
      {"a refusal", workspace::Reply::error(422, QStringLiteral("chat.translation.unsupported")),
       QStringLiteral("chat.translation.unsupported")},
  };
  for (const Case& c : cases) {
    server.clearJournal();
    MessageTranslation t(client.get(), pressKit, QStringLiteral("I'll take the press kit."));
    server.script("GET", translationPath(pressKit), c.reply);
    await(t.show());
    EXPECT_EQ(t.error(), c.error) << c.name;
    EXPECT_TRUE(t.text().isEmpty()) << c.name;
    EXPECT_FALSE(t.loading()) << c.name;
    EXPECT_TRUE(t.visible()) << c.name;
    EXPECT_EQ(requests(pressKit), 1) << c.name << ": nothing retried by itself";

    await(t.show());  // the retry button
    EXPECT_EQ(requests(pressKit), 2) << c.name;
    EXPECT_TRUE(t.error().isEmpty()) << c.name;
    EXPECT_EQ(t.text(), QStringLiteral("Ich übernehme das Pressekit.")) << c.name;
  }
}

TEST_F(MessageTranslationTest, TheRetryClearsTheErrorWhileItLoads) {
  MessageTranslation t(client.get(), pressKit, QStringLiteral("x"));
  server.script("GET", translationPath(pressKit),
                workspace::Reply::error(500, QStringLiteral("system.request.failed")));
  await(t.show());
  ASSERT_FALSE(t.error().isEmpty());
  QCoro::Task<> retry = t.show();
  EXPECT_TRUE(t.loading());
  EXPECT_TRUE(t.error().isEmpty());
  await(std::move(retry));
}

TEST_F(MessageTranslationTest, DisposedItIgnoresItsReplyAndAsksNoMore) {
  auto* t = new MessageTranslation(client.get(), pressKit, QStringLiteral("I'll take the press kit."));
  QPointer<MessageTranslation> guard(t);
  int heard = 0;
  QObject::connect(t, &MessageTranslation::changed, [&heard] { ++heard; });
  server.script(
      "GET", translationPath(pressKit),
      workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("spät")}}).withDelay(50));
  QCoro::Task<> inFlight = t->show();
  ASSERT_EQ(heard, 1);
  t->dispose();
  t->dispose();  // twice is harmless
  await(std::move(inFlight));
  EXPECT_EQ(heard, 1) << "no listener is told after disposal";
  EXPECT_TRUE(t->text().isEmpty());
  EXPECT_TRUE(t->loading()) << "left as it was";
  await(t->show());
  t->hide();
  EXPECT_EQ(requests(pressKit), 1);
  EXPECT_TRUE(t->visible()) << "a disposed translation changes no more";

  // Dropped and deleted while its request runs: the reply finds nothing.
  auto* gone = new MessageTranslation(client.get(), pressKit, QStringLiteral("x"));
  server.script(
      "GET", translationPath(pressKit),
      workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("zu spät")}}).withDelay(50));
  QCoro::Task<> orphan = gone->show();
  gone->dispose();
  gone->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  await(std::move(orphan));
  delete guard.data();
}

// ---- The pane's store -----------------------------------------------------

TEST_F(MessageTranslationTest, StoreReusesATranslationOfTheSameTextAndRenewsAnEditedOne) {
  MessageTranslationStore store;
  QSignalSpy rebuilds(&store, &MessageTranslationStore::changed);
  const QCborMap message = messageRecord(pressKit, QStringLiteral("I'll take the press kit."));
  await(store.translate(client.get(), message));
  QPointer<MessageTranslation> first = store.find(pressKit);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(), QStringLiteral("Ich übernehme das Pressekit."));
  EXPECT_EQ(store.shownFor(pressKit, QStringLiteral("I'll take the press kit.")), first.data());
  EXPECT_EQ(rebuilds.size(), 1);

  first->hide();
  await(store.translate(client.get(), message));
  EXPECT_EQ(store.find(pressKit), first.data());
  EXPECT_TRUE(first->visible());
  EXPECT_EQ(requests(pressKit), 1);
  EXPECT_EQ(rebuilds.size(), 1) << "showing again needs no rebuild";

  // The message is edited: its old translation is no longer drawn, and the
  // next translate makes a new one that asks again.
  chat().editMessage(pressKit, QStringLiteral("Who is on the partner call at 3?"));
  const QCborMap edited = messageRecord(pressKit, QStringLiteral("Who is on the partner call at 3?"));
  EXPECT_EQ(store.shownFor(pressKit, QStringLiteral("Who is on the partner call at 3?")), nullptr);
  QCoro::Task<> renewing = store.translate(client.get(), edited);
  ASSERT_TRUE(first) << "deleted later, not under the caller";
  EXPECT_TRUE(first->disposed());
  await(std::move(renewing));
  MessageTranslation* renewed = store.find(pressKit);
  ASSERT_NE(renewed, first.data());
  EXPECT_EQ(renewed->text(), QStringLiteral("Wer ist um 3 beim Partner-Call dabei?"));
  EXPECT_EQ(requests(pressKit), 2);
  EXPECT_EQ(store.size(), 1);
  EXPECT_EQ(rebuilds.size(), 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first) << "the replaced translation is let go";
}

TEST_F(MessageTranslationTest, TheSixtyFifthTranslationEvictsTheFirstMade) {
  MessageTranslationStore store;
  QSignalSpy rebuilds(&store, &MessageTranslationStore::changed);
  server.script("GET", QStringLiteral("/api/v1/chat/messages/{id}/translation"),
                workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("übersetzt")}}),
                65);
  QList<QPointer<MessageTranslation>> made;
  for (qint64 id = 1001; id <= 1064; ++id) {
    await(store.translate(client.get(), messageRecord(id, QStringLiteral("text ") + QString::number(id))));
    made.append(store.find(id));
  }
  QCoro::Task<> sixtyFifth = store.translate(client.get(), messageRecord(1065, QStringLiteral("text 1065")));
  ASSERT_TRUE(made.first());
  EXPECT_TRUE(made.first()->disposed()) << "evicted even though it was shown";
  await(std::move(sixtyFifth));
  EXPECT_EQ(store.size(), MessageTranslationStore::kMostEntries);
  EXPECT_EQ(store.find(1001), nullptr);
  EXPECT_EQ(store.order().first(), 1002);
  EXPECT_EQ(store.order().last(), 1065);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(made.first());
  ASSERT_TRUE(made[1]);
  EXPECT_FALSE(made[1]->disposed());
  EXPECT_TRUE(made[1]->visible());
  EXPECT_EQ(rebuilds.size(), 65) << "one rebuild per translation made, eviction included";

  // Renewing a held entry keeps its place in line.
  await(store.translate(client.get(), messageRecord(1002, QStringLiteral("edited"))));
  EXPECT_EQ(store.order().first(), 1002);
  EXPECT_EQ(store.size(), MessageTranslationStore::kMostEntries);
}

TEST_F(MessageTranslationTest, RemovingClearingAndEndingDisposeWhatTheStoreHeld) {
  auto store = std::make_unique<MessageTranslationStore>();
  QSignalSpy rebuilds(store.get(), &MessageTranslationStore::changed);
  server.script("GET", QStringLiteral("/api/v1/chat/messages/{id}/translation"),
                workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("übersetzt")}}),
                3);
  for (qint64 id : {1, 2, 3}) await(store->translate(client.get(), messageRecord(id, QStringLiteral("t"))));
  QPointer<MessageTranslation> one = store->find(1), two = store->find(2), three = store->find(3);
  EXPECT_EQ(store->entries().size(), 3);

  store->remove(2);
  EXPECT_TRUE(two->disposed());
  EXPECT_EQ(store->find(2), nullptr);
  EXPECT_EQ(store->order(), (QList<qint64>{1, 3}));
  store->remove(2);  // nothing held: no rebuild
  EXPECT_EQ(rebuilds.size(), 4);

  store->clear();
  EXPECT_TRUE(one->disposed());
  EXPECT_TRUE(store->entries().isEmpty());
  EXPECT_EQ(rebuilds.size(), 5);

  await(store->translate(client.get(), messageRecord(3, QStringLiteral("t"))));
  QPointer<MessageTranslation> last = store->find(3);
  store.reset();
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->disposed()) << "the pane's end disposes the rest";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(last);
  EXPECT_FALSE(three);
}

TEST_F(MessageTranslationTest, AStoreDroppingATranslationInFlightIsLeftAlone) {
  MessageTranslationStore store;
  server.script(
      "GET", translationPath(pressKit),
      workspace::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("spät")}}).withDelay(50));
  QCoro::Task<> pending = store.translate(client.get(), messageRecord(pressKit, QStringLiteral("x")));
  QPointer<MessageTranslation> t = store.find(pressKit);
  ASSERT_TRUE(t && t->loading());
  store.remove(pressKit);  // the message was deleted meanwhile
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(t);
  await(std::move(pending));
  EXPECT_EQ(store.size(), 0);
}

TEST(MessageTranslationAvailable, ReadsTheMeRecordsTranslationSetting) {
  const auto me = [](const QString& json) {
    return cborObject(QJsonDocument::fromJson(json.toUtf8()).object());
  };
  EXPECT_TRUE(chat::translationAvailable(me(R"({"settings":{"translation":{"available":true}}})")));
  EXPECT_FALSE(chat::translationAvailable(me(R"({"settings":{"translation":{"available":false}}})")));
  EXPECT_FALSE(chat::translationAvailable(me(R"({"settings":{}})")));
  EXPECT_FALSE(chat::translationAvailable(me(R"({"settings":{"translation":"yes"}})")));
  EXPECT_FALSE(chat::translationAvailable(QCborMap{}));
}

}  // namespace kivo::test::message_translation_test
