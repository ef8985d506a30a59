#include "core/chat_drafts/chat_draft.h"

#include <QCborArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/json.h"
#include "core/chat_drafts/draft_store.h"
#include "core/session/shared_completion.h"
#include "app/core/session/gated_store.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using kivo::test::GatedStore;

const QString kScope = QStringLiteral("kivo:d3M:7:");
const QString kKey = kScope + QStringLiteral("draft:42:0");

class ChatDraftTest : public ::testing::Test {
 protected:
  ChatDraft* open(qint64 conversation = 42, std::optional<qint64> parent = std::nullopt) {
    ChatDraft* draft = drafts.forChat(conversation, parent);
    test::await(draft->restored());
    return draft;
  }
  void settle() { test::await(drafts.flush()); }

  std::shared_ptr<GatedStore> store = std::make_shared<GatedStore>();
  DraftStore drafts{store, kScope};
};

TEST_F(ChatDraftTest, OneDraftPerConversationAndThread) {
  ChatDraft* main = drafts.forChat(42);
  EXPECT_EQ(main->key(), kKey);
  EXPECT_EQ(drafts.forChat(42, 0), main);
  ChatDraft* thread = drafts.forChat(42, 7);
  EXPECT_NE(thread, main);
  EXPECT_EQ(thread->key(), kScope + QStringLiteral("draft:42:7"));
  EXPECT_EQ(drafts.drafts(), (QList<ChatDraft*>{main, thread}));
}

TEST_F(ChatDraftTest, StoredFormKeepsItsKeyOrderAndEmptyDraftsAreRemoved) {
  ChatDraft* draft = open();
  QCborMap quote;
  quote.insert(QStringLiteral("id"), 9);
  draft->setText(QStringLiteral(" hi "));
  draft->setQuote(quote);
  draft->setPicked({5, 3, 5});
  settle();
  EXPECT_EQ(*store->text(kKey), QStringLiteral(R"({"text":" hi ","urgent":false,"broadcast":false,"quote":{"id":9},)"
                                               R"("attachments":[],"picked":[5,3],"ref":")") +
                                    draft->ref() + QStringLiteral("\"}"));

  // Picked people alone are no draft.
  draft->setText(QString());
  draft->setQuote(std::nullopt);
  settle();
  EXPECT_FALSE(store->text(kKey));
  EXPECT_EQ(draft->picked(), (QList<qint64>{5, 3}));

  // Switching urgent off on an otherwise empty draft removes it too.
  draft->setUrgent(true);
  settle();
  EXPECT_TRUE(store->text(kKey));
  draft->setUrgent(false);
  settle();
  EXPECT_FALSE(store->text(kKey));
}

TEST_F(ChatDraftTest, WhatCountsAsAChange) {
  ChatDraft* draft = open();
  QSignalSpy changes(draft, &ChatDraft::changed);
  draft->setText(QStringLiteral("a"));
  const int revision = draft->revision();
  const QString ref = draft->ref();
  const int landed = store->log.size();
  draft->setText(QStringLiteral("a"));
  settle();
  EXPECT_EQ(draft->revision(), revision);
  EXPECT_EQ(draft->ref(), ref);
  EXPECT_EQ(changes.count(), 1);

  // A switch set to the value it has still counts.
  draft->setUrgent(false);
  settle();
  EXPECT_EQ(draft->revision(), revision + 1);
  EXPECT_NE(draft->ref(), ref);
  EXPECT_EQ(store->log.size(), landed + 1);
  EXPECT_EQ(draft->touched(), (QSet<QString>{QStringLiteral("text"), QStringLiteral("urgent")}));
}

TEST_F(ChatDraftTest, WritesLandInOrderWithTheStateOfTheirMoment) {
  ChatDraft* draft = open();
  store->writeGate = std::make_shared<SharedCompletion>();
  for (const char* text : {"a", "ab", "abc"}) draft->setText(QString::fromLatin1(text));
  draft->setText(QString());
  draft->setText(QStringLiteral("final"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(store->log.isEmpty());
  GatedStore::release(store->writeGate);
  settle();
  ASSERT_EQ(store->log.size(), 5);
  EXPECT_TRUE(store->log[0].contains(QStringLiteral(R"("text":"a",)")));
  EXPECT_TRUE(store->log[2].contains(QStringLiteral(R"("text":"abc",)")));
  EXPECT_EQ(store->log[3], QStringLiteral("remove"));
  EXPECT_TRUE(store->text(kKey)->contains(QStringLiteral(R"("text":"final",)")));
}

TEST_F(ChatDraftTest, TypingDuringTheRestoreWinsFieldByField) {
  store->put(kKey, QStringLiteral(R"({"text":"stored","urgent":true,"broadcast":1,"ref":"stored-ref"})"));
  store->readGate = std::make_shared<SharedCompletion>();
  ChatDraft* draft = drafts.forChat(42);
  draft->setText(QStringLiteral("typed"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(draft->loaded());
  EXPECT_TRUE(store->log.isEmpty()) << "nothing is written before the restore ends";
  GatedStore::release(store->readGate);
  settle();
  EXPECT_TRUE(draft->loaded());
  EXPECT_EQ(draft->text(), QStringLiteral("typed"));
  EXPECT_TRUE(draft->urgent());
  EXPECT_TRUE(draft->broadcast());
  EXPECT_NE(draft->ref(), QStringLiteral("stored-ref"));
  ASSERT_EQ(store->log.size(), 1) << "the merged state is stored once";
  EXPECT_TRUE(store->log[0].contains(QStringLiteral(R"("text":"typed","urgent":true,"broadcast":true)")));
}

TEST_F(ChatDraftTest, AnUntouchedRestoreReusesTheStoredReferenceAndWritesNothing) {
  store->put(kKey, QStringLiteral(R"({"text":"x","quote":{},"attachments":[{"id":1},2],"picked":[3,"a",5,3.0],)"
                                  R"("ref":"stored-ref"})"));
  ChatDraft* draft = open();
  EXPECT_EQ(draft->ref(), QStringLiteral("stored-ref"));
  EXPECT_EQ(draft->picked(), (QList<qint64>{3, 5}));
  EXPECT_FALSE(draft->quote()) << "an empty quote is none";
  EXPECT_EQ(draft->attachments().size(), 2);
  EXPECT_TRUE(draft->error().isEmpty());
  settle();
  EXPECT_TRUE(store->log.isEmpty());
}

TEST_F(ChatDraftTest, UnreadableStoredDraftsOpenUsableAndAreKeptUntilChanged) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    bool failRead;
    QString text;  // what the draft opens with
  };
  const QList<Case> cases = {
      {"not JSON", QStringLiteral("{text"), false, QString()},
      {"picked not a list: fields before it are taken", QStringLiteral(R"({"text":"kept","picked":"3"})"), false,
       QStringLiteral("kept")},
      {"failing read", std::nullopt, true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<GatedStore>();
    if (c.stored) store->put(kKey, *c.stored);
    store->failReads = c.failRead;
    store->readGate = std::make_shared<SharedCompletion>();
    DraftStore drafts(store, kScope);
    ChatDraft* draft = drafts.forChat(42);
    QSignalSpy changes(draft, &ChatDraft::changed);
    GatedStore::release(store->readGate);
    test::await(draft->restored());
    EXPECT_EQ(draft->error(), ChatDraft::kRestoreFailed);
    EXPECT_EQ(draft->text(), c.text);
    EXPECT_EQ(changes.count(), 1);
    test::await(drafts.flush());
    EXPECT_EQ(store->text(kKey), c.stored) << "not overwritten until the user changes it";
    store->failReads = false;
    draft->setText(QStringLiteral("new"));
    test::await(drafts.flush());
    EXPECT_TRUE(draft->error().isEmpty()) << "a successful write clears the failure";
    EXPECT_TRUE(store->text(kKey)->contains(QStringLiteral(R"("text":"new")")));
  }
}

TEST_F(ChatDraftTest, AFailedWriteKeepsTheDraftAndTheChainGoesOn) {
  ChatDraft* draft = open();
  store->failWrites = true;
  draft->setText(QStringLiteral("one"));
  settle();
  EXPECT_EQ(draft->error(), ChatDraft::kSaveFailed);
  EXPECT_EQ(draft->text(), QStringLiteral("one"));
  store->failWrites = false;
  draft->setText(QStringLiteral("two"));
  settle();
  EXPECT_TRUE(draft->error().isEmpty());
  EXPECT_TRUE(store->text(kKey)->contains(QStringLiteral(R"("text":"two")")));
}

TEST_F(ChatDraftTest, ClearAfterSendOnlyWhenUnchanged) {
  ChatDraft* draft = open();
  draft->setText(QStringLiteral("hello"));
  draft->setBroadcast(true);
  int sent = draft->revision();
  const QString sentRef = draft->ref();
  // The user typed on while the send was being queued.
  draft->setText(QStringLiteral("hello again"));
  draft->clearIfUnchanged(sent);
  EXPECT_EQ(draft->text(), QStringLiteral("hello again"));

  sent = draft->revision();
  draft->clearIfUnchanged(sent);
  settle();
  EXPECT_TRUE(draft->text().isEmpty());
  EXPECT_FALSE(draft->broadcast());
  EXPECT_FALSE(store->text(kKey));
  EXPECT_NE(draft->ref(), sentRef);
  EXPECT_EQ(draft->revision(), sent + 1);
}

TEST_F(ChatDraftTest, CloseWaitsForRunningRestoresThenDisposes) {
  store->readGate = std::make_shared<SharedCompletion>();
  ChatDraft* draft = drafts.forChat(42);
  bool closed = false;
  auto closing = [](DraftStore* drafts, bool* closed) -> QCoro::Task<> {
    co_await drafts->close();
    *closed = true;
  }(&drafts, &closed);
  QCoreApplication::processEvents();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(draft->disposed());
  GatedStore::release(store->readGate);
  test::await(std::move(closing));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(draft->disposed());
  EXPECT_TRUE(draft->loaded());
  draft->setText(QStringLiteral("late"));
  EXPECT_TRUE(draft->text().isEmpty());
  EXPECT_EQ(draft->revision(), 0);
  ChatDraft* after = drafts.forChat(42);
  EXPECT_NE(after, draft);
  EXPECT_TRUE(after->disposed());
  EXPECT_TRUE(drafts.drafts().isEmpty());
}

}  // namespace
}  // namespace kivo
