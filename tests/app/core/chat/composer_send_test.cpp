#include "core/chat/composer_send.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "app/core/chat/composer_test_support.h"
#include "core/api/json.h"
#include "core/async/detached_task.h"
#include "core/session/shared_completion.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/outbox/outbox.h"

namespace kivo::test::composer_send_test {

using composer_support::caretAtEnd;
using composer_support::person;

QCborMap attachment(qint64 id) {
  QCborMap a;
  a[QStringLiteral("id")] = id;
  a[QStringLiteral("name")] = QStringLiteral("plan.pdf");
  return a;
}

TEST(ComposerOutgoingRecord, KeysInOrderAndOnlyWhenPresent) {
  const QDateTime now(QDate(2026, 3, 2), QTime(10, 15, 30, 250), QTimeZone("Europe/Berlin"));
  ComposerInputs main;
  main.conversationId = 12;
  main.members = {person(3, QStringLiteral("Bob Stone")), person(4, QStringLiteral("Carla Diaz"))};
  ComposerInputs thread = main;
  thread.parentId = 7;
  ComposerInputs quoting = main;
  quoting.quotedId = 55;
  QCborMap quote;
  quote[QStringLiteral("id")] = 60;

  struct Case {
    const char* name;
    ComposerInputs inputs;
    chat::OutgoingDraft draft;
    QString json;
  };
  const QString head = QStringLiteral(R"({"ref":"r1","conversation_id":12,)");
  const QString at = QStringLiteral(R"("created_at":"2026-03-02T09:15:30.250Z",)");
  const QList<Case> cases = {
      {"a main pane: no parent, flags false, no quote",
       main,
       {QStringLiteral("r1"), QStringLiteral("  hello  "), false, false, {}, {}, {}},
       head + QStringLiteral(R"("body":"hello",)") + at +
           QStringLiteral(R"("urgent":false,"broadcast":false,"picked":[],"attachments":[]})")},
      {"a thread pane carries the parent; flags as set",
       thread,
       {QStringLiteral("r1"), QStringLiteral("reply"), true, true, {}, {}, {}},
       head + QStringLiteral(R"("parent_id":7,"body":"reply",)") + at +
           QStringLiteral(R"("urgent":true,"broadcast":true,"picked":[],"attachments":[]})")},
      {"picked: only members still mentioned, in picked order",
       main,
       {QStringLiteral("r1"), QStringLiteral("@carla diaz and @Bob"), false, false, {}, {}, {4, 3, 40}},
       head + QStringLiteral(R"("body":"@carla diaz and @Bob",)") + at +
           QStringLiteral(R"("urgent":false,"broadcast":false,"picked":[4],"attachments":[]})")},
      {"the pane's quoted id",
       quoting,
       {QStringLiteral("r1"), QStringLiteral("x"), false, false, {}, {}, {}},
       head + QStringLiteral(R"("body":"x",)") + at +
           QStringLiteral(R"("urgent":false,"broadcast":false,"picked":[],"quoted_id":55,"attachments":[]})")},
      {"the draft's quote wins over the pane's",
       quoting,
       {QStringLiteral("r1"), QStringLiteral("x"), false, false, quote, {}, {}},
       head + QStringLiteral(R"("body":"x",)") + at +
           QStringLiteral(R"("urgent":false,"broadcast":false,"picked":[],"quoted_id":60,"attachments":[]})")},
      {"attachments only: an empty body",
       main,
       {QStringLiteral("r1"), QStringLiteral("   "), false, false, {}, {attachment(9)}, {}},
       head + QStringLiteral(R"("body":"",)") + at +
           QStringLiteral(R"("urgent":false,"broadcast":false,"picked":[],"attachments":[{"id":9,"name":"plan.pdf"}]})")},
  };
  for (const Case& test : cases)
    EXPECT_EQ(QString::fromUtf8(json::encode(chat::outgoingRecord(test.draft, test.inputs, now))), test.json)
        << test.name;
}

TEST(ComposerScheduleMoments, FixedChoicesAndPickerBounds) {
  test::LocalZone zone("Europe/Berlin");
  const QDateTime lastOfMonth(QDate(2026, 1, 31), QTime(22, 40), Qt::LocalTime);
  EXPECT_EQ(*chat::scheduleMoment(ScheduleChoice::in30Minutes, lastOfMonth),
            QDateTime(QDate(2026, 1, 31), QTime(23, 10), Qt::LocalTime));
  EXPECT_EQ(*chat::scheduleMoment(ScheduleChoice::in2Hours, lastOfMonth),
            QDateTime(QDate(2026, 2, 1), QTime(0, 40), Qt::LocalTime));
  EXPECT_EQ(*chat::scheduleMoment(ScheduleChoice::tomorrow9, lastOfMonth),
            QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::LocalTime));
  // The night the clocks go forward is 23 hours long: still 09:00 the next day.
  const QDateTime beforeChange(QDate(2026, 3, 28), QTime(23, 30), Qt::LocalTime);
  EXPECT_EQ(*chat::scheduleMoment(ScheduleChoice::tomorrow9, beforeChange),
            QDateTime(QDate(2026, 3, 29), QTime(9, 0), Qt::LocalTime));
  EXPECT_EQ(*chat::scheduleMoment(ScheduleChoice::tomorrow9, QDateTime(QDate(2026, 12, 31), QTime(8, 0), Qt::LocalTime)),
            QDateTime(QDate(2027, 1, 1), QTime(9, 0), Qt::LocalTime));
  EXPECT_FALSE(chat::scheduleMoment(ScheduleChoice::custom, lastOfMonth));

  const chat::CustomMomentBounds bounds = chat::customMomentBounds(lastOfMonth.addSecs(25));
  EXPECT_EQ(bounds.initialDate, QDate(2026, 1, 31));
  EXPECT_EQ(bounds.firstDate, QDate(2026, 1, 31));
  EXPECT_EQ(bounds.lastDate, QDate(2027, 1, 31));
  EXPECT_EQ(bounds.initialTime, QTime(23, 40));
}

class ComposerSendTest : public composer_support::ComposerFixture {
 protected:
  static QCoro::Task<std::optional<QDateTime>> answer(std::optional<QDateTime> moment) { co_return moment; }
  static ComposerState::ScheduleChooser choosing(std::optional<QDateTime> moment, int* asked = nullptr) {
    return [moment, asked](QDateTime) {
      if (asked) ++*asked;
      return answer(moment);
    };
  }
  const QString scheduledPath = QStringLiteral("/api/v1/chat/conversations/12/scheduled");
};

TEST_F(ComposerSendTest, SendQueuesClearsAndDelivers) {
  holdDeliveries();
  ComposerState* c = make(inputs());
  type(QStringLiteral("  hello @bo"));
  c->chooseMention(c->mentionMatches().first());
  const QString ref = c->draft()->ref();
  QSignalSpy focus(c, &ComposerState::focusRequested);
  EXPECT_TRUE(c->canSend());
  await(c->send());
  const QList<QCborMap> records = queuedRecords();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].value(QStringLiteral("ref")).toString(), ref);
  EXPECT_EQ(records[0].value(QStringLiteral("body")).toString(), QStringLiteral("hello @Bob Stone"));
  EXPECT_EQ(records[0].value(QStringLiteral("picked")).toArray(), QCborArray{3});
  EXPECT_TRUE(c->draft()->text().isEmpty());
  EXPECT_TRUE(c->draft()->picked().isEmpty());
  EXPECT_TRUE(c->value().text.isEmpty());
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(focus.size(), 1);
  EXPECT_FALSE(c->busy());
  EXPECT_FALSE(c->sendingMessage());
  // Delivery was started, not awaited.
  ASSERT_TRUE(spinUntil([&] { return deliveryRefs().contains(ref); }));
}

TEST_F(ComposerSendTest, TextTypedDuringTheSendSurvivesAndASecondPressFindsBusy) {
  holdDeliveries();
  ComposerState* c = make(inputs());
  type(QStringLiteral("first"));
  const QString ref = c->draft()->ref();
  gated->writeGate = std::make_shared<SharedCompletion>();
  bool done = false;
  async::runDetached([](ComposerState* composer, bool* finished) -> QCoro::Task<> {
    co_await composer->send();
    *finished = true;
  }(c, &done));
  EXPECT_TRUE(c->busy());
  EXPECT_TRUE(c->sendingMessage());
  EXPECT_FALSE(c->canSend());
  await(c->send());  // the second press
  type(QStringLiteral("first and more"));
  GatedStore::release(gated->writeGate);
  ASSERT_TRUE(spinUntil([&] { return done; }));
  const QList<QCborMap> records = queuedRecords();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].value(QStringLiteral("body")).toString(), QStringLiteral("first"));
  EXPECT_EQ(c->value().text, QStringLiteral("first and more"));
  EXPECT_EQ(c->draft()->text(), QStringLiteral("first and more"));
  // The next send goes out under a new reference.
  const QString next = c->draft()->ref();
  EXPECT_NE(next, ref);
  await(c->send());
  EXPECT_EQ(queued, 2);
  const QList<QCborMap> both = queuedRecords();
  ASSERT_EQ(both.size(), 2);
  EXPECT_EQ(both[1].value(QStringLiteral("ref")).toString(), next);
  EXPECT_EQ(both[1].value(QStringLiteral("body")).toString(), QStringLiteral("first and more"));
}

TEST_F(ComposerSendTest, WhatCannotBeSent) {
  holdDeliveries();
  ComposerState* c = make(inputs());
  type(QStringLiteral("   "));
  EXPECT_FALSE(c->canSend());
  await(c->send());
  EXPECT_TRUE(queuedRecords().isEmpty());

  // Spaces with a finished upload go out with an empty body.
  c->draft()->setAttachments({attachment(9)});
  EXPECT_TRUE(c->canSend());
  await(c->send());
  ASSERT_EQ(queuedRecords().size(), 1);
  EXPECT_EQ(queuedRecords()[0].value(QStringLiteral("body")).toString(), QString());

  // Someone who may not post sends nothing.
  ComposerInputs in = inputs();
  in.canPost = false;
  c->setInputs(in);
  type(QStringLiteral("hello"));
  EXPECT_FALSE(c->canSend());
  await(c->send());
  EXPECT_EQ(queuedRecords().size(), 1);
}

TEST_F(ComposerSendTest, AFailedQueueingKeepsTheDraft) {
  holdDeliveries();
  ComposerState* c = make(inputs());
  type(QStringLiteral("keep me"));
  gated->failWrites = true;
  await(c->send());
  EXPECT_EQ(c->error(), QStringLiteral("system.storage.saveFailed"));
  EXPECT_EQ(c->notice(), QStringLiteral("system.storage.saveFailed"));
  EXPECT_EQ(c->draft()->text(), QStringLiteral("keep me"));
  EXPECT_EQ(c->value().text, QStringLiteral("keep me"));
  EXPECT_EQ(queued, 0);
  EXPECT_FALSE(c->busy());
  gated->failWrites = false;
  await(c->send());
  EXPECT_TRUE(c->error().isEmpty());
  EXPECT_EQ(queued, 1);
}

TEST_F(ComposerSendTest, ScheduleGuards) {
  ComposerState* c = make(inputs());
  type(QStringLiteral("later"));
  int asked = 0;
  c->draft()->setUrgent(true);
  await(c->schedule(choosing(clock.now().addSecs(3600), &asked)));
  EXPECT_EQ(c->error(), ComposerState::kScheduleUnsupported);
  c->draft()->setUrgent(false);
  QCborMap quote;
  quote[QStringLiteral("id")] = 7;
  c->draft()->setQuote(quote);
  c->fieldChanged(caretAtEnd(QStringLiteral("later ")));
  await(c->schedule(choosing(clock.now().addSecs(3600), &asked)));
  EXPECT_EQ(c->error(), ComposerState::kScheduleUnsupported);
  EXPECT_EQ(asked, 0) << "refused before any dialog";
  c->draft()->setQuote(std::nullopt);

  // A moment not in the future; a dismissed dialog.
  await(c->schedule(choosing(clock.now().toLocalTime().addSecs(-60), &asked)));
  EXPECT_EQ(c->error(), ComposerState::kFutureOnly);
  await(c->schedule(choosing(clock.now(), &asked)));
  EXPECT_EQ(c->error(), ComposerState::kFutureOnly);
  c->setInputs(inputs());
  await(c->schedule(choosing(std::nullopt, &asked)));
  EXPECT_EQ(asked, 3);
  spinUntil([] { return false; }, 200);
  EXPECT_EQ(requests("POST", scheduledPath), 0);
  EXPECT_EQ(c->draft()->text(), QStringLiteral("later "));
}

TEST_F(ComposerSendTest, ScheduleSendsClearsAndTellsThePane) {
  ComposerState* c = make(inputs());
  type(QStringLiteral("  later  "));
  c->draft()->setAttachments({attachment(9)});
  QSignalSpy messages(c, &ComposerState::message);
  const QDateTime moment = clock.now().addSecs(1800);
  server.script("POST", scheduledPath, workspace::Reply::error(422, QStringLiteral("Try again later.")));
  await(c->schedule(choosing(moment)));
  EXPECT_EQ(c->error(), QStringLiteral("Try again later."));
  EXPECT_EQ(c->draft()->text(), QStringLiteral("  later  "));
  EXPECT_EQ(sent, 0);
  EXPECT_FALSE(c->busy());

  server.script("POST", scheduledPath, workspace::Reply::json(QJsonObject{{QStringLiteral("id"), 3}}));
  await(c->schedule(choosing(moment)));
  ASSERT_EQ(requests("POST", scheduledPath), 2);
  EXPECT_EQ(server.journal("POST", scheduledPath).last().json(),
            (QJsonObject{{QStringLiteral("body"), QStringLiteral("later")},
                         {QStringLiteral("attachments"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("name"), QStringLiteral("plan.pdf")}}}},
                         {QStringLiteral("scheduled_at"), moment.toUTC().toString(Qt::ISODateWithMs)}}));
  EXPECT_FALSE(server.journal("POST", scheduledPath).last().hasHeader("Idempotency-Key"));
  EXPECT_TRUE(c->draft()->text().isEmpty());
  EXPECT_TRUE(c->draft()->attachments().isEmpty());
  EXPECT_TRUE(c->value().text.isEmpty());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages.first().first().toString(), ComposerState::kMessageScheduled);
  EXPECT_EQ(sent, 1);
  EXPECT_TRUE(c->error().isEmpty());
  EXPECT_TRUE(queuedRecords().isEmpty());
}

}  // namespace kivo::test::composer_send_test
