#include "core/chat/composer_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

#include "app/core/chat/composer_test_support.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"

namespace kivo::test::composer_state_test {

using composer_support::caretAtEnd;
using composer_support::namesOf;
using composer_support::person;

std::vector<qint64> idVector(const QList<qint64>& ids) { return std::vector<qint64>(ids.begin(), ids.end()); }

class ComposerStateTest : public composer_support::ComposerFixture {
 protected:
  static QJsonObject candidates(const QList<std::pair<qint64, QString>>& users) {
    QJsonArray list;
    for (const auto& [id, name] : users)
      list.append(QJsonObject{{QStringLiteral("id"), QString::number(id)}, {QStringLiteral("name"), name},
                              {QStringLiteral("avatar_url"), QJsonValue::Null}});
    return QJsonObject{{QStringLiteral("users"), list}};
  }
  QString candidatesPath() const { return QStringLiteral("/api/v1/chat/conversations/12/member-candidates"); }
};

TEST_F(ComposerStateTest, SuggestionLists) {
  struct Case {
    const char* name;
    bool group;
    QString text;
    QStringList expected;
  };
  const QList<Case> cases = {
      {"a lone at sign in a group: everyone, then 7 members in order", true, QStringLiteral("hi @"),
       {QStringLiteral("everyone"), QStringLiteral("Ann Lee"), QStringLiteral("Bob Stone"),
        QStringLiteral("Carla Diaz"), QStringLiteral("Dan Brown"), QStringLiteral("Eve Adams"),
        QStringLiteral("Frank Ng"), QStringLiteral("Gina Rossi")}},
      {"a lone at sign in a direct chat: the first 8 members", false, QStringLiteral("@"),
       {QStringLiteral("Ann Lee"), QStringLiteral("Bob Stone"), QStringLiteral("Carla Diaz"),
        QStringLiteral("Dan Brown"), QStringLiteral("Eve Adams"), QStringLiteral("Frank Ng"),
        QStringLiteral("Gina Rossi"), QStringLiteral("Hugo Martin")}},
      {"any case, any position, member order kept", true, QStringLiteral("@AN"),
       {QStringLiteral("Ann Lee"), QStringLiteral("Dan Brown"), QStringLiteral("Frank Ng"),
        QStringLiteral("Joanna Kerr")}},
      {"a query across a space", false, QStringLiteral("@n le"), {QStringLiteral("Ann Lee")}},
      {"everyone is matched by its name", true, QStringLiteral("@every"), {QStringLiteral("everyone")}},
      {"no match", true, QStringLiteral("@zz"), {}},
      {"an at sign after a letter opens nothing", true, QStringLiteral("mail@an"), {}},
      {"no at sign", true, QStringLiteral("hello"), {}},
  };
  ComposerState* c = make(inputs());
  for (const Case& test : cases) {
    ComposerInputs in = inputs();
    in.isGroup = test.group;
    c->setInputs(in);
    type(test.text);
    EXPECT_EQ(namesOf(c->mentionMatches()), test.expected) << test.name;
  }
}

TEST_F(ComposerStateTest, ChoosingASuggestion) {
  struct Case {
    const char* name;
    EditingValue before;
    qint64 id;  // 0: everyone
    QString text;
    qsizetype caret;
    QList<qint64> picked;
    QStringList highlighted;
  };
  const QList<Case> cases = {
      {"before a comma: no space", {QStringLiteral("hi @bo, there"), TextSelection::collapsed(6), {}}, 3,
       QStringLiteral("hi @Bob Stone, there"), 13, {3}, {QStringLiteral("Bob Stone")}},
      {"before a letter: one space", {QStringLiteral("@box"), TextSelection::collapsed(3), {}}, 3,
       QStringLiteral("@Bob Stone x"), 11, {3}, {QStringLiteral("Bob Stone")}},
      {"at the end: one space", caretAtEnd(QStringLiteral("@a")), 2, QStringLiteral("@Ann Lee "), 9, {2}, {QStringLiteral("Ann Lee")}},
      {"everyone: a space and no picked id", caretAtEnd(QStringLiteral("@ev")), 0, QStringLiteral("@everyone "), 10,
       {}, {QStringLiteral("everyone")}},
  };
  for (const Case& test : cases) {
    ComposerState* c = make(inputs());
    type(test.before);
    const QList<QCborMap> found = c->mentionMatches();
    auto chosen = std::find_if(found.begin(), found.end(),
                               [&](const QCborMap& p) { return p.value(QStringLiteral("user_id")).toInteger() == test.id; });
    ASSERT_NE(chosen, found.end()) << test.name;
    QSignalSpy shown(c, &ComposerState::valueSet);
    c->chooseMention(*chosen);
    EXPECT_EQ(c->value().text, test.text) << test.name;
    EXPECT_EQ(c->value().selection, TextSelection::collapsed(test.caret)) << test.name;
    EXPECT_EQ(shown.size(), 1) << test.name;
    EXPECT_EQ(c->draft()->text(), test.text) << test.name;
    // Compared as vectors: QList's equality hands memcmp a null pointer for an empty list.
    EXPECT_EQ(idVector(c->draft()->picked()), idVector(test.picked)) << test.name;
    EXPECT_EQ(c->highlightNames(), test.highlighted) << test.name;
    EXPECT_TRUE(c->mentionMatches().isEmpty()) << test.name << ": dismissed after choosing";
    c->draft()->clearIfUnchanged(c->draft()->revision());
  }
}

TEST_F(ComposerStateTest, DeletingIntoAPickedMentionRemovesItWhole) {
  ComposerState* c = make(inputs());
  type(QStringLiteral("hi @bo"));
  c->chooseMention(c->mentionMatches().first());
  ASSERT_EQ(c->value().text, QStringLiteral("hi @Bob Stone "));
  type(QStringLiteral("hi @Bob Stone"));  // the space went: an ordinary deletion
  EXPECT_EQ(c->value().text, QStringLiteral("hi @Bob Stone"));
  QSignalSpy shown(c, &ComposerState::valueSet);
  type(QStringLiteral("hi @Bob Ston"));  // the last letter: the whole mention goes
  EXPECT_EQ(c->value(), caretAtEnd(QStringLiteral("hi ")));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown.first().first().value<EditingValue>().text, QStringLiteral("hi "));
  EXPECT_EQ(c->draft()->text(), QStringLiteral("hi "));
  // A name nobody picked is plain text.
  type(QStringLiteral("hi @Ann Lee"));
  type(QStringLiteral("hi @Ann Le"));
  EXPECT_EQ(c->value().text, QStringLiteral("hi @Ann Le"));
}

TEST_F(ComposerStateTest, FieldAndDraftFollowEachOtherWithoutEcho) {
  ChatDraft* draft = session->drafts()->forChat(12);
  await(draft->restored());
  draft->setText(QStringLiteral("kept from last time"));
  ComposerState* c = make(inputs());
  EXPECT_EQ(c->value(), caretAtEnd(QStringLiteral("kept from last time")));

  type(QStringLiteral("typed"));
  EXPECT_EQ(draft->text(), QStringLiteral("typed"));

  // The draft changes on its own (cleared after a send elsewhere): the field
  // follows, and nothing is written back.
  QSignalSpy drafted(draft, &ChatDraft::changed);
  QSignalSpy shown(c, &ComposerState::valueSet);
  draft->clearIfUnchanged(draft->revision());
  EXPECT_EQ(drafted.size(), 1);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(c->value().text.isEmpty());
  EXPECT_FALSE(c->applyingValue());

  // What the view reports while the composer writes is ignored.
  QObject::connect(c, &ComposerState::valueSet, c, [c] { c->fieldChanged(caretAtEnd(QStringLiteral("echo"))); });
  draft->setText(QStringLiteral("from elsewhere"));
  EXPECT_EQ(c->value().text, QStringLiteral("from elsewhere"));
  EXPECT_EQ(draft->text(), QStringLiteral("from elsewhere"));
}

TEST_F(ComposerStateTest, TypingNoticesAtMostOncePerFourWholeSeconds) {
  const QString path = QStringLiteral("/api/v1/chat/conversations/12/typing");
  ComposerState* c = make(inputs());
  type(QStringLiteral("h"));
  ASSERT_TRUE(spinUntil([&] { return requests("POST", path) == 1; }));
  clock.advance(std::chrono::milliseconds(3999));
  type(QStringLiteral("he"));
  clock.advance(std::chrono::milliseconds(1));
  type(QStringLiteral("hel"));
  ASSERT_TRUE(spinUntil([&] { return requests("POST", path) == 2; }));
  EXPECT_TRUE(server.journal("POST", path).last().body.isEmpty());
  EXPECT_TRUE(c->lastTypingNotice().has_value());

  // Never while editing.
  clock.advance(std::chrono::seconds(10));
  QCborMap message;
  message[QStringLiteral("id")] = 8;
  message[QStringLiteral("body")] = QStringLiteral("old");
  ComposerInputs in = inputs();
  in.editing = message;
  c->setInputs(in);
  type(QStringLiteral("new"));
  spinUntil([] { return false; }, 300);
  EXPECT_EQ(requests("POST", path), 2);
}

TEST_F(ComposerStateTest, NonMemberLookup) {
  ComposerInputs in = inputs();
  in.canManageMembers = true;
  ComposerState* c = make(in);
  // One character asks nothing.
  type(QStringLiteral("@j"));
  // Two do, once per query; the query is a URL query component.
  server.script("GET", candidatesPath(), workspace::Reply::json(candidates({{40, QStringLiteral("Jo Out")}})));
  type(QStringLiteral("@jo"));
  type(QStringLiteral("@jo"));
  ASSERT_TRUE(spinUntil([&] { return !c->outsiderMatches().isEmpty(); }));
  ASSERT_EQ(requests("GET", candidatesPath()), 1);
  EXPECT_EQ(server.journal("GET", candidatesPath()).first().query(QStringLiteral("q")), QStringLiteral("jo"));
  EXPECT_EQ(c->outsiderMatches().first().value(QStringLiteral("user_id")).toInteger(), 40);
  EXPECT_TRUE(c->outsiderMatches().first().value(QStringLiteral("outsider")).toBool());
  EXPECT_EQ(namesOf(c->mentionMatches()), (QStringList{QStringLiteral("Joanna Kerr"), QStringLiteral("Jo Out")}));

  // An older query's late answer is dropped.
  server.script("GET", candidatesPath(),
                workspace::Reply::json(candidates({{41, QStringLiteral("Stale")}})).withDelay(300));
  server.script("GET", candidatesPath(),
                workspace::Reply::json(candidates({{2, QStringLiteral("Ann Lee")},
                                                   {42, QStringLiteral("A & B")},
                                                   {43, QStringLiteral("C")},
                                                   {44, QStringLiteral("D")},
                                                   {45, QStringLiteral("E")},
                                                   {46, QStringLiteral("F")}})));
  type(QStringLiteral("@a "));
  ASSERT_TRUE(spinUntil([&] { return requests("GET", candidatesPath()) == 2; }));
  type(QStringLiteral("@a &"));
  ASSERT_TRUE(spinUntil([&] { return c->outsiderMatches().size() == 6; }));
  EXPECT_EQ(server.journal("GET", candidatesPath()).last().query(QStringLiteral("q")), QStringLiteral("a &"));
  spinUntil([] { return false; }, 500);
  EXPECT_EQ(c->outsiderMatches().size(), 6) << "the stale answer must not replace the newest";
  // At most 4 non-members, members among the candidates left out.
  EXPECT_EQ(namesOf(c->mentionMatches()), (QStringList{QStringLiteral("A & B"), QStringLiteral("C"),
                                                       QStringLiteral("D"), QStringLiteral("E")}));

  // Without the right to add members nothing is asked.
  in.canManageMembers = false;
  c->setInputs(in);
  type(QStringLiteral("@xyz"));
  EXPECT_TRUE(c->outsiderMatches().isEmpty());
  EXPECT_EQ(requests("GET", candidatesPath()), 3);
}

TEST_F(ComposerStateTest, InvitePrompt) {
  ComposerInputs in = inputs();
  in.canManageMembers = true;
  ComposerState* c = make(in);
  server.script("GET", candidatesPath(), workspace::Reply::json(candidates({{40, QStringLiteral("Omar Out")}})));
  type(QStringLiteral("@om"));
  ASSERT_TRUE(spinUntil([&] { return c->mentionMatches().size() == 1; }));
  c->chooseMention(c->mentionMatches().first());
  ASSERT_TRUE(c->invitee().has_value());
  EXPECT_EQ(c->invitee()->value(QStringLiteral("user_id")).toInteger(), 40);
  EXPECT_TRUE(c->highlightNames().contains(QStringLiteral("Omar Out")));

  // "Not now" sends nothing.
  const QString members = QStringLiteral("/api/v1/chat/conversations/12/members");
  c->dismissInvite();
  EXPECT_FALSE(c->invitee());
  spinUntil([] { return false; }, 200);
  EXPECT_EQ(requests("POST", members), 0);

  // A refusal keeps the prompt and shows the server's message.
  type(QStringLiteral("@Omar Out @om"));
  ASSERT_TRUE(spinUntil([&] { return c->mentionMatches().size() == 1; }));
  c->chooseMention(c->mentionMatches().first());
  server.script("POST", members, workspace::Reply::error(403, QStringLiteral("Not allowed here.")));
  await(c->addInvite());
  EXPECT_EQ(c->error(), QStringLiteral("Not allowed here."));
  EXPECT_TRUE(c->invitee());
  EXPECT_FALSE(c->inviting());
  EXPECT_EQ(reloads, 0);

  server.script("POST", members, workspace::Reply::json(QJsonObject{{QStringLiteral("ok"), true}}));
  await(c->addInvite());
  ASSERT_EQ(requests("POST", members), 2);
  EXPECT_EQ(server.journal("POST", members).last().json(),
            (QJsonObject{{QStringLiteral("user_id"), 40}, {QStringLiteral("history_scope"), QStringLiteral("all")}}));
  EXPECT_FALSE(c->invitee());
  EXPECT_FALSE(c->inviting());
  EXPECT_EQ(reloads, 1);
}

class ComposerEditTest : public ComposerStateTest {
 protected:
  static QCborMap message(const QString& body) {
    QCborMap m;
    m[QStringLiteral("id")] = 8;
    m[QStringLiteral("body")] = body;
    m[QStringLiteral("edited_at")] = QCborValue(QCborValue::Null);
    QCborArray people;
    QCborMap bob;
    bob[QStringLiteral("id")] = QStringLiteral("3");
    bob[QStringLiteral("name")] = QStringLiteral("Bob Stone");
    people.append(bob);
    m[QStringLiteral("mention_people")] = people;
    return m;
  }
  void edit(const std::optional<QCborMap>& m) {
    ComposerInputs in = inputs();
    in.editing = m;
    composer->setInputs(in);
  }
  const QString patchPath = QStringLiteral("/api/v1/chat/messages/8");
};

TEST_F(ComposerEditTest, CancellingRestoresTheUnsentText) {
  ComposerState* c = make(inputs());
  const EditingValue unsent{QStringLiteral("unsent words"), TextSelection{2, 6}, {}};
  type(unsent);
  edit(message(QStringLiteral("hello @Bob Stone")));
  EXPECT_TRUE(c->isEditing());
  EXPECT_EQ(c->value(), caretAtEnd(QStringLiteral("hello @Bob Stone")));
  EXPECT_EQ(c->picked(), QList<qint64>{3});
  EXPECT_TRUE(c->mentionMatches().isEmpty());
  QSignalSpy focus(c, &ComposerState::focusRequested);
  ASSERT_TRUE(spinUntil([&] { return focus.size() == 1; }));

  type(QStringLiteral("hello @Bob Ston"));  // the edit's own mention is picked
  EXPECT_EQ(c->value().text, QStringLiteral("hello "));
  EXPECT_EQ(c->draft()->text(), unsent.text) << "the draft is left alone while editing";

  // Another message straight away keeps the first saved value.
  QCborMap other = message(QStringLiteral("second"));
  other[QStringLiteral("id")] = 9;
  edit(other);
  EXPECT_EQ(c->value().text, QStringLiteral("second"));

  c->cancelEdit();
  EXPECT_EQ(cancelled, 1);
  edit(std::nullopt);
  EXPECT_EQ(c->value(), unsent);
  EXPECT_TRUE(c->draft()->picked().isEmpty());

  // When the draft moved on meanwhile, its text comes back, caret at the end.
  edit(message(QStringLiteral("x")));
  c->draft()->setText(QStringLiteral("changed elsewhere"));
  EXPECT_EQ(c->value().text, QStringLiteral("x"));
  edit(std::nullopt);
  EXPECT_EQ(c->value(), caretAtEnd(QStringLiteral("changed elsewhere")));
}

TEST_F(ComposerEditTest, SavingChecksTheLengthInUserPerceivedCharacters) {
  ComposerState* c = make(inputs());
  edit(message(QStringLiteral("old")));
  // An e with a combining accent: two UTF-16 units, one character.
  const QString accented = QStringLiteral("e\u0301");
  type(accented.repeated(10001));
  await(c->saveEdit());
  EXPECT_EQ(c->error(), ComposerState::kTooLong);
  EXPECT_EQ(c->value().text.size(), 20002) << "the text stays";
  // Only white space: nothing happens.
  type(QStringLiteral("   "));
  await(c->send());
  EXPECT_EQ(requests("PATCH", patchPath), 0);

  server.script("PATCH", patchPath, workspace::Reply::json(QJsonObject{}));
  type(accented.repeated(10000));
  await(c->send());
  EXPECT_EQ(requests("PATCH", patchPath), 1);
  EXPECT_TRUE(c->error().isEmpty());
}

TEST_F(ComposerEditTest, SavingSendsPresentMentionsAndLaysTheServerRecordOver) {
  clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30, 250), Qt::UTC));
  ComposerState* c = make(inputs());
  edit(message(QStringLiteral("hi @Bob Stone")));
  type(QStringLiteral("  hi @Bob Stone and @ca"));
  c->chooseMention(c->mentionMatches().first());
  type(QStringLiteral("  hi @Bob Stone and @Carla Diaz  "));
  server.script("PATCH", patchPath,
                workspace::Reply::json(QJsonObject{
                    {QStringLiteral("message"),
                     QJsonObject{{QStringLiteral("edited_at"), QStringLiteral("2026-03-02T10:15:31Z")},
                                 {QStringLiteral("mentions"), QJsonArray{3, 4}}}}}));
  await(c->saveEdit());
  ASSERT_EQ(requests("PATCH", patchPath), 1);
  EXPECT_EQ(server.journal("PATCH", patchPath).first().json(),
            (QJsonObject{{QStringLiteral("body"), QStringLiteral("hi @Bob Stone and @Carla Diaz")},
                         {QStringLiteral("picked"), QJsonArray{3, 4}}}));
  ASSERT_EQ(edited.size(), 1);
  EXPECT_EQ(edited[0].value(QStringLiteral("body")).toString(), QStringLiteral("hi @Bob Stone and @Carla Diaz"));
  EXPECT_EQ(edited[0].value(QStringLiteral("edited_at")).toString(), QStringLiteral("2026-03-02T10:15:31Z"));
  EXPECT_EQ(edited[0].value(QStringLiteral("id")).toInteger(), 8);
  EXPECT_FALSE(c->busy());

  // Without "message" in the reply the local time stands; a refusal keeps
  // the edit open with the server's message.
  server.script("PATCH", patchPath, workspace::Reply::json(QJsonObject{}));
  await(c->saveEdit());
  EXPECT_EQ(edited[1].value(QStringLiteral("edited_at")).toString(), QStringLiteral("2026-03-02T10:15:30.250Z"));
  server.script("PATCH", patchPath, workspace::Reply::error(422, QStringLiteral("Too late to edit.")));
  await(c->saveEdit());
  EXPECT_EQ(c->error(), QStringLiteral("Too late to edit."));
  EXPECT_TRUE(c->isEditing());
  EXPECT_EQ(edited.size(), 2);
  EXPECT_FALSE(c->busy());
}

}  // namespace kivo::test::composer_state_test
