// Reactions without widgets: the local toggle, the grouping of who reacted,
// the shared detail cache (30 s, revisions, failures) and the toggle with
// its local copy, against the test workspace.
#include "core/chat/message_reactions.h"

#include <QCborArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"

namespace kivo::test::message_reactions_test {
namespace {

namespace mr = chat::message_reactions;
using namespace std::chrono_literals;

QCborMap entry(const QString& emoji, qint64 count, bool mine) {
  return QCborMap{{QStringLiteral("emoji"), emoji}, {QStringLiteral("count"), count}, {QStringLiteral("mine"), mine}};
}

QString shown(const QList<QCborMap>& reactions) {
  QStringList out;
  for (const QCborMap& r : reactions)
    out << JsonValues::text(r, QStringLiteral("emoji")) + QString::number(JsonValues::number(r, QStringLiteral("count"))) +
               (JsonValues::flag(r, QStringLiteral("mine")) ? QStringLiteral("*") : QString());
  return out.join(u' ');
}

TEST(MessageReactions, ToggleRaisesLowersDropsAndAdds) {
  const QList<QCborMap> start = {entry("👍", 2, true), entry("🎉", 1, false), entry("❤️", 1, true)};
  struct Case {
    const char* why;
    QString emoji;
    QString after;
  };
  const QList<Case> cases = {
      {"mine: one fewer, no longer mine", "👍", "👍1 🎉1 ❤️1*"},
      {"not mine: one more, now mine", "🎉", "👍2* 🎉2* ❤️1*"},
      {"the last one goes", "❤️", "👍2* 🎉1"},
      {"a new emoji comes last with 1", "🚀", "👍2* 🎉1 ❤️1* 🚀1*"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(mr::toggled(start, c.emoji)), c.after) << c.why;
  // The message form keeps the other fields.
  const QCborMap message{{QStringLiteral("id"), 5}, {QStringLiteral("body"), QStringLiteral("hi")}};
  const QCborMap toggled = mr::withToggle(message, QStringLiteral("👍"));
  EXPECT_EQ(JsonValues::text(toggled, QStringLiteral("body")), QStringLiteral("hi"));
  EXPECT_EQ(shown(JsonValues::list(toggled, QStringLiteral("reactions"))), QStringLiteral("👍1*"));
}

QCborMap person(const QCborValue& id, const QString& name) {
  return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

QCborMap detailEntry(const QString& emoji, const QCborValue& count, QList<QCborMap> users) {
  QCborArray list;
  for (const QCborMap& u : users) list.append(u);
  return QCborMap{{QStringLiteral("emoji"), emoji}, {QStringLiteral("count"), count}, {QStringLiteral("users"), list}};
}

TEST(MessageReactions, ReactorsGroupByIdThenName) {
  const QList<QCborMap> reactions = {
      detailEntry("👍", 3, {person(2, "Ana"), person(3, "Bo"), person(QCborValue(), "Kim")}),
      detailEntry("🎉", 3, {person(QStringLiteral("2"), "Ana"), person(0, "Kim"), person(-1, "Lee")}),
      detailEntry("❤️", QStringLiteral("many"), {person(3, "Bo")}),
  };
  const auto rows = [](const QList<mr::Reactor>& people) {
    QStringList out;
    for (const mr::Reactor& p : people) out << p.key + QStringLiteral(":") + p.emojis.join(QString());
    return out;
  };
  // Under "all": one row per person in the order met, emojis in the reactions' order;
  // a text id of digits is that id; people without an id share a row by name.
  EXPECT_EQ(rows(mr::reactors(reactions, std::nullopt)),
            (QStringList{"2:👍🎉", "3:👍❤️", "name:Kim:👍🎉", "name:Lee:🎉"}));
  EXPECT_EQ(rows(mr::reactors(reactions, QStringLiteral("🎉"))), (QStringList{"2:🎉", "name:Kim:🎉", "name:Lee:🎉"}));
  EXPECT_TRUE(mr::reactors(reactions, QStringLiteral("🚀")).isEmpty());
  EXPECT_EQ(mr::total(reactions), 6);  // a count that is no number counts 0
}

TEST(MessageReactions, RevisionIsTheJsonText) {
  const QList<QCborMap> a = {entry("👍", 2, true)};
  EXPECT_EQ(mr::revision(a), QStringLiteral(R"([{"emoji":"👍","count":2,"mine":true}])"));
  EXPECT_EQ(mr::revision(a), mr::revision({entry("👍", 2, true)}));
  EXPECT_NE(mr::revision(a), mr::revision({entry("👍", 2, false)}));
}

class ReactionDetailCacheTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    chat().react(7, 2, QStringLiteral("👍"));
  }
  void TearDown() override {
    if (session) await(session->close());
    SessionFixture::TearDown();
  }
  int gets() const { return int(server.journal("GET", mr::reactionsPath(7)).size()); }
  QCborMap settle(const std::shared_ptr<ReactionDetailLoad>& load) {
    EXPECT_TRUE(spinUntil([&] { return load->isFinished(); }));
    return load->detail();
  }
  std::unique_ptr<Session> session;
};

TEST_F(ReactionDetailCacheTest, OneRequestWithin30SecondsThenANewOne) {
  ReactionDetailCache* cache = ReactionDetailCache::of(session.get());
  ASSERT_EQ(cache, ReactionDetailCache::of(session.get()));
  const auto first = cache->load(7);
  const QCborMap detail = settle(first);
  const QList<QCborMap> reactions = JsonValues::list(detail, QStringLiteral("reactions"));
  ASSERT_EQ(reactions.size(), 1);
  EXPECT_EQ(JsonValues::list(reactions[0], QStringLiteral("users")).size(), 1);
  clock.advance(29s);
  EXPECT_EQ(cache->load(7), first);
  EXPECT_EQ(gets(), 1);
  clock.advance(1s);
  const auto second = cache->load(7);
  EXPECT_NE(second, first);
  settle(second);
  EXPECT_EQ(gets(), 2);
}

TEST_F(ReactionDetailCacheTest, TheSameReactionsKeepTheLoadAndAChangeForgetsIt) {
  ReactionDetailCache* cache = ReactionDetailCache::of(session.get());
  const QString before = mr::revision({entry("👍", 1, false)});
  cache->given(7, before);
  const auto first = cache->load(7);
  settle(first);
  cache->given(7, before);  // the same JSON again
  EXPECT_EQ(cache->load(7), first);
  cache->given(8, mr::revision({entry("🎉", 1, false)}));  // another message
  EXPECT_EQ(cache->load(7), first);
  cache->given(7, mr::revision({entry("👍", 2, true)}));
  EXPECT_FALSE(cache->holds(7));
  const auto fresh = cache->load(7);
  EXPECT_NE(fresh, first);
  settle(fresh);
  EXPECT_EQ(gets(), 2);
}

TEST_F(ReactionDetailCacheTest, AFailedLoadIsNotKept) {
  server.script("GET", mr::reactionsPath(7), workspace::Reply::error(500, QStringLiteral("Server Error")));
  ReactionDetailCache* cache = ReactionDetailCache::of(session.get());
  const auto failed = cache->load(7);
  settle(failed);
  EXPECT_TRUE(failed->failed());
  EXPECT_FALSE(cache->holds(7));
  const auto again = cache->load(7);
  EXPECT_NE(again, failed);
  settle(again);
  EXPECT_FALSE(again->failed());
  EXPECT_EQ(gets(), 2);
}


}  // namespace
}  // namespace kivo::test::message_reactions_test
