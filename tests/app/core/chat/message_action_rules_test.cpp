// A message's menu entries for each kind of viewer, the local copy a
// toggle shows, and the body of a poll vote.
#include "core/chat/message_action_rules.h"
#include "core/chat/message_translation_store.h"

#include <QCborArray>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/api/json_values.h"

namespace kivo::chat {
namespace {

QCborMap rulesMessage(const QString& body = QStringLiteral("Hello")) {
  return QCborMap{{QStringLiteral("id"), 41}, {QStringLiteral("type"), QStringLiteral("text")},
                  {QStringLiteral("body"), body}};
}

QCborMap rulesWith(QCborMap message, const QString& key, const QCborValue& value) {
  message.insert(key, value);
  return message;
}

QStringList rulesActions(const QList<MessageMenuEntry>& entries) {
  QStringList out;
  for (const MessageMenuEntry& e : entries) out << e.action;
  return out;
}

const QString kRulesLove = QString::fromUtf8("\u2764\uFE0F");

struct RulesMenuCase {
  const char* name;
  MessageActionInputs in;
  QStringList expected;
};

TEST(MessageActionRulesTest, MenuEntriesFollowTheViewersStanding) {
  const QCborMap text = rulesMessage();
  MessageActionInputs own{text, true, false, true, true, true, false};
  MessageActionInputs reader{text, false, false, false, true, true, false};  // may not post
  MessageActionInputs threadPane{text, false, false, true, true, false, true};
  MessageActionInputs manager{rulesWith(text, QStringLiteral("reactions"),
                                        QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("👍")},
                                                            {QStringLiteral("count"), 2}}}),
                              false, true, true, true, true, false};
  MessageActionInputs nonMember{text, true, false, true, false, true, false};
  MessageActionInputs blank{rulesMessage(QStringLiteral("   ")), true, false, true, true, true, true};
  MessageActionInputs deleted{rulesWith(text, QStringLiteral("deleted"), true), true, true, true, true, true, true};
  MessageActionInputs pollOfOther{
      rulesWith(rulesWith(rulesMessage(QString()), QStringLiteral("type"), QStringLiteral("poll")), QStringLiteral("poll"),
                QCborMap{{QStringLiteral("id"), 9}, {QStringLiteral("closed"), false}}),
      false, false, true, true, true, false};
  MessageActionInputs ownPoll = pollOfOther;
  ownPoll.own = true;
  MessageActionInputs closedPoll = ownPoll;
  closedPoll.message = rulesWith(ownPoll.message, QStringLiteral("poll"),
                                 QCborMap{{QStringLiteral("id"), 9}, {QStringLiteral("closed"), true}});

  const QString like = QStringLiteral("react:👍");
  const QString love = QStringLiteral("react:") + kRulesLove;
  const RulesMenuCase cases[] = {
      {"own text message", own,
       {"select", "copy", "thread", "quote", "save", "link-record", "forward", "readers", "react-picker", like, love,
        "pin", "edit", "delete"}},
      {"read-only reader", reader, {"select", "copy", "save", "link-record", "forward", "readers"}},
      {"thread pane with translation", threadPane,
       {"select", "copy", "quote", "save", "link-record", "forward", "readers", "translate", "react-picker", like, love,
        "pin"}},
      {"manager of a reacted message", manager,
       {"select", "copy", "thread", "quote", "save", "link-record", "forward", "readers", "reactors", "react-picker",
        like, love, "pin", "edit", "delete"}},
      {"own message, not a member", nonMember,
       {"select", "copy", "thread", "quote", "save", "link-record", "forward", "readers", "react-picker", like, love,
        "pin"}},
      {"blank body: no copy, no translation", blank,
       {"select", "thread", "quote", "save", "link-record", "forward", "readers", "react-picker", like, love, "pin",
        "edit", "delete"}},
      {"deleted", deleted, {}},
      {"someone else's poll", pollOfOther,
       {"select", "thread", "quote", "save", "link-record", "forward", "readers", "react-picker", like, love, "pin"}},
      {"own open poll", ownPoll,
       {"select", "thread", "quote", "save", "link-record", "forward", "readers", "close-poll", "react-picker", like,
        love, "pin"}},
      {"own closed poll", closedPoll,
       {"select", "thread", "quote", "save", "link-record", "forward", "readers", "react-picker", like, love, "pin"}},
  };
  for (const RulesMenuCase& c : cases) EXPECT_EQ(rulesActions(messageMenuEntries(c.in)), c.expected) << c.name;
}

TEST(MessageActionRulesTest, LabelsAndHeights) {
  MessageActionInputs in{rulesWith(rulesWith(rulesMessage(), QStringLiteral("saved"), true), QStringLiteral("pinned"),
                                   true),
                         true, false, true, true, true, true};
  QHash<QString, MessageMenuEntry> byAction;
  for (const MessageMenuEntry& e : messageMenuEntries(in)) byAction.insert(e.action, e);
  EXPECT_EQ(byAction.value("save").label, QStringLiteral("chat.unsave"));
  EXPECT_EQ(byAction.value("pin").label, QStringLiteral("chat.unpin"));
  // The two quick reactions are not translated: two spaces, an English word.
  EXPECT_EQ(byAction.value(QStringLiteral("react:👍")).label, QStringLiteral("👍  Like"));
  EXPECT_EQ(byAction.value(QStringLiteral("react:") + kRulesLove).label, kRulesLove + QStringLiteral("  Love"));
  const QStringList tall{"select", "link-record", "forward", "readers", "translate", "react-picker"};
  for (const MessageMenuEntry& e : messageMenuEntries(in))
    EXPECT_EQ(e.height, tall.contains(e.action) ? 48 : 32) << qPrintable(e.action);

  in.message.remove(QStringLiteral("saved"));
  in.message.insert(QStringLiteral("pinned"), false);
  for (const MessageMenuEntry& e : messageMenuEntries(in)) {
    if (e.action == "save") EXPECT_EQ(e.label, QStringLiteral("chat.saveMessage"));
    if (e.action == "pin") EXPECT_EQ(e.label, QStringLiteral("chat.pin"));
  }
}

TEST(MessageActionRulesTest, HoverTakesOnlyTheEntriesWithoutButtons) {
  MessageActionInputs in{rulesWith(rulesMessage(), QStringLiteral("reactions"),
                                   QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("🎉")},
                                                       {QStringLiteral("count"), 1}}}),
                         true, true, true, true, true, true};
  in.message.insert(QStringLiteral("poll"), QCborMap{{QStringLiteral("id"), 3}});
  EXPECT_EQ(rulesActions(hoverMenuEntries(in)),
            (QStringList{"select", "link-record", "forward", "readers", "reactors", "translate", "close-poll"}));
  in.message.insert(QStringLiteral("deleted"), true);
  EXPECT_TRUE(hoverMenuEntries(in).isEmpty());
}

TEST(MessageActionRulesTest, TranslationAvailabilityComesFromTheMeRecord) {
  const auto me = [](const QCborValue& available) {
    return QCborMap{{QStringLiteral("settings"),
                     QCborMap{{QStringLiteral("translation"), QCborMap{{QStringLiteral("available"), available}}}}}};
  };
  EXPECT_TRUE(translationAvailable(me(true)));
  EXPECT_TRUE(translationAvailable(me(1)));
  EXPECT_FALSE(translationAvailable(me(false)));
  EXPECT_FALSE(translationAvailable(me(QStringLiteral("yes"))));
  EXPECT_FALSE(translationAvailable(QCborMap{}));
}

QCborArray rulesReactions(std::initializer_list<std::tuple<const char*, int, bool>> entries) {
  QCborArray out;
  for (const auto& [emoji, count, mine] : entries)
    out.append(QCborMap{{QStringLiteral("emoji"), QString::fromUtf8(emoji)},
                        {QStringLiteral("count"), count},
                        {QStringLiteral("mine"), mine}});
  return out;
}

TEST(MessageActionRulesTest, ReactionToggleCopies) {
  struct Case {
    const char* name;
    QCborArray before;
    const char* emoji;
    QCborArray after;
  };
  const Case cases[] = {
      {"new emoji appended as mine", rulesReactions({{"🎉", 2, false}}), "👍",
       rulesReactions({{"🎉", 2, false}, {"👍", 1, true}})},
      {"joining others", rulesReactions({{"👍", 2, false}}), "👍", rulesReactions({{"👍", 3, true}})},
      {"withdrawing one of several", rulesReactions({{"👍", 3, true}, {"🎉", 1, false}}), "👍",
       rulesReactions({{"👍", 2, false}, {"🎉", 1, false}})},
      {"withdrawing the only one removes the entry", rulesReactions({{"🎉", 1, false}, {"👍", 1, true}}), "👍",
       rulesReactions({{"🎉", 1, false}})},
      {"only the first entry of that emoji changes", rulesReactions({{"👍", 1, false}, {"👍", 4, true}}), "👍",
       rulesReactions({{"👍", 2, true}, {"👍", 4, true}})},
  };
  for (const Case& c : cases) {
    const QCborMap message = rulesWith(rulesMessage(), QStringLiteral("reactions"), c.before);
    const QCborMap copy = toggledCopy(message, QStringLiteral("react:") + QString::fromUtf8(c.emoji));
    EXPECT_EQ(copy.value(QStringLiteral("reactions")).toArray(), c.after) << c.name;
    // Nothing else of the message changes; the original stays as it was.
    EXPECT_EQ(copy.value(QStringLiteral("body")), message.value(QStringLiteral("body"))) << c.name;
    EXPECT_EQ(message.value(QStringLiteral("reactions")).toArray(), c.before) << c.name;
  }
  // No reactions at all (or not a list): the first one.
  EXPECT_EQ(toggledCopy(rulesMessage(), QStringLiteral("react:👍")).value(QStringLiteral("reactions")).toArray(),
            rulesReactions({{"👍", 1, true}}));
}

TEST(MessageActionRulesTest, FlagToggleCopies) {
  const QCborMap plain = rulesMessage();
  const QCborMap flagged = rulesWith(rulesWith(rulesWith(plain, QStringLiteral("saved"), true),
                                               QStringLiteral("pinned"), 1),
                                     QStringLiteral("acknowledged"), true);
  EXPECT_TRUE(toggledCopy(plain, "save").value(QStringLiteral("saved")).toBool());
  EXPECT_FALSE(toggledCopy(flagged, "save").value(QStringLiteral("saved")).toBool());
  EXPECT_TRUE(toggledCopy(plain, "pin").value(QStringLiteral("pinned")).toBool());
  EXPECT_FALSE(toggledCopy(flagged, "pin").value(QStringLiteral("pinned")).toBool());
  // Acknowledging never takes an acknowledgement back.
  EXPECT_TRUE(toggledCopy(plain, "ack").value(QStringLiteral("acknowledged")).toBool());
  EXPECT_TRUE(toggledCopy(flagged, "ack").value(QStringLiteral("acknowledged")).toBool());

  for (const char* name : {"save", "pin", "ack", "react:👍", "react:x"}) EXPECT_TRUE(isToggle(QString::fromUtf8(name)));
  for (const char* name : {"delete", "edit", "copy", "react-picker", "reactors"}) EXPECT_FALSE(isToggle(name)) << name;
}

QCborMap rulesPoll(bool multiple, std::initializer_list<std::pair<int, bool>> options) {
  QCborArray list;
  for (const auto& [id, voted] : options)
    list.append(QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("voted"), voted}});
  return QCborMap{{QStringLiteral("id"), 9}, {QStringLiteral("multiple"), multiple}, {QStringLiteral("options"), list}};
}

TEST(MessageActionRulesTest, PollVoteBodies) {
  struct Case {
    const char* name;
    QCborMap poll;
    qint64 option;
    QList<qint64> sent;
  };
  const Case cases[] = {
      {"several: un-vote 5", rulesPoll(true, {{3, true}, {5, true}, {7, false}}), 5, {3}},
      {"several: add 7 at the end", rulesPoll(true, {{3, true}, {5, true}, {7, false}}), 7, {3, 5, 7}},
      {"several: option order, not click order", rulesPoll(true, {{7, true}, {3, true}}), 5, {7, 3, 5}},
      {"single: only the pressed option", rulesPoll(false, {{3, true}, {5, false}}), 5, {5}},
      {"single: the voted option again", rulesPoll(false, {{3, true}}), 3, {3}},
  };
  for (const Case& c : cases) {
    QCborArray expected;
    for (qint64 id : c.sent) expected.append(id);
    EXPECT_EQ(pollVoteBody(c.poll, c.option), QCborMap({{QStringLiteral("option_ids"), expected}})) << c.name;
  }
  EXPECT_EQ(pollPath(rulesPoll(false, {}), QStringLiteral("vote")), QStringLiteral("/api/v1/chat/polls/9/vote"));
}

}  // namespace
}  // namespace kivo::chat
