// The sticker picker's rules (stored recents, chips, filtering) and its
// state over a session: the sticker list from the workspace and the recents
// in the account's store.
#include "core/chat/stickers.h"

#include <QCborArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/refresh/resource.h"
#include "support/test_support.h"
#include "workspace/demo_chat_stickers.h"

namespace kivo {
namespace {

QCborMap stickerRecord(qint64 id, const QString& name, const QString& category) {
  return QCborMap{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("url"), QStringLiteral("/s/%1.png").arg(id)},
                  {QStringLiteral("category"), category}};
}

QList<qint64> stickerIds(const QList<QCborMap>& stickers) {
  QList<qint64> ids;
  for (const QCborMap& s : stickers) ids.append(s.value(QStringLiteral("id")).toInteger());
  return ids;
}

TEST(StickerRules, StoredRecentsKeepTheirWholeNumbersInOrderAndAnythingElseIsNone) {
  const struct {
    const char* stored;
    QList<qint64> recents;
  } cases[] = {
      {"[3,1,2]", {3, 1, 2}},
      {"[]", {}},
      {"[4,\"5\",null,2.5,6.0,{},[7],8]", {4, 6, 8}},
      {"{\"ids\":[1]}", {}},
      {"7", {}},
      {"[1,2", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(chat::stickers::decodeRecents(QString::fromUtf8(c.stored)), c.recents);
  }
  EXPECT_EQ(chat::stickers::encodeRecents({9, 1}), QStringLiteral("[9,1]"));
  EXPECT_EQ(chat::stickers::recentsKey(QStringLiteral("kivo:abc:1:")), QStringLiteral("kivo:abc:1:sticker-recents"));
}

TEST(StickerRules, AChoiceGoesFirstOnceAndTheRecentsKeep24) {
  QList<qint64> full;
  for (qint64 i = 1; i <= chat::stickers::kMaxRecents; ++i) full.append(i);
  const struct {
    const char* name;
    QList<qint64> before;
    qint64 chosen;
    QList<qint64> after;
  } cases[] = {
      {"first choice", {}, 5, {5}},
      {"already the most recent", {5, 3, 1}, 5, {5, 3, 1}},
      {"a known one moves to the front", {5, 3, 1}, 1, {1, 5, 3}},
      {"a 25th distinct drops the oldest", full, 99, QList<qint64>{99} + full.mid(0, 23)},
      {"a known one of 24 keeps all 24", full, 24, QList<qint64>{24} + full.mid(0, 23)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chat::stickers::withRecent(c.before, c.chosen), c.after);
  }
}

TEST(StickerRules, ChipsAndFilteringKeepTheServersOrder) {
  const QList<QCborMap> stickers{stickerRecord(1, QStringLiteral("Hello"), QStringLiteral("Greetings")),
                                 stickerRecord(2, QStringLiteral("Thumbs up"), QStringLiteral("Moods")),
                                 stickerRecord(3, QStringLiteral("Party"), QString()),
                                 stickerRecord(4, QStringLiteral("Good morning"), QStringLiteral("Greetings")),
                                 stickerRecord(5, QStringLiteral("PARTY hat"), QStringLiteral("Moods"))};
  // Each category once, in the order it first occurs; none for the empty one.
  EXPECT_EQ(chat::stickers::categories(stickers), (QStringList{"Greetings", "Moods"}));

  const QString all = chat::stickers::allCategory();
  const QString recent = chat::stickers::recentCategory();
  const struct {
    const char* name;
    QString query;
    QString category;
    QList<qint64> recents;
    QList<qint64> shown;
  } cases[] = {
      {"all", QString(), all, {}, {1, 2, 3, 4, 5}},
      {"a name in any case", QStringLiteral("party"), all, {}, {3, 5}},
      {"a category", QString(), QStringLiteral("Greetings"), {}, {1, 4}},
      {"a category and a query", QStringLiteral("U"), QStringLiteral("Moods"), {}, {2}},
      {"recent in the server's order", QString(), recent, {5, 1}, {1, 5}},
      {"recent with a query", QStringLiteral("hat"), recent, {5, 1}, {5}},
      {"recent without recents", QString(), recent, {}, {}},
      {"a sticker without category is only under all and recent", QString(), recent, {3}, {3}},
      {"an unknown category", QString(), QStringLiteral("Nope"), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stickerIds(chat::stickers::filtered(stickers, c.query, c.category, c.recents)), c.shown);
  }
}

TEST(StickerRules, AListReplyKeepsItsObjectsOnly) {
  const QCborMap reply{{QStringLiteral("stickers"),
                        QCborArray{stickerRecord(1, QStringLiteral("A"), QString()), 7, QStringLiteral("x"),
                                   stickerRecord(2, QStringLiteral("B"), QString())}}};
  EXPECT_EQ(stickerIds(chat::stickers::stickerList(reply)), (QList<qint64>{1, 2}));
  EXPECT_TRUE(chat::stickers::stickerList(QCborMap{}).isEmpty());
}

class StickerPickerStateTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override { test::await(session->close()); }
  QString recentsKey() const { return chat::stickers::recentsKey(session->scope()); }
  void waitLoaded(StickerPickerState& state) {
    ASSERT_TRUE(test::spinUntil([&] { return state.resource()->settled() && !state.resource()->loading(); }));
  }
  std::unique_ptr<Session> session;
};

TEST_F(StickerPickerStateTest, LoadsTheListAndTheRecentsAndAChoiceIsRememberedForTheNextPicker) {
  store->put(recentsKey(), QStringLiteral("[3,\"x\",1]"));
  StickerPickerState state(session.get());
  EXPECT_EQ(state.category(), QStringLiteral(":all"));
  EXPECT_TRUE(state.firstLoad());
  test::await(state.loadRecents());
  EXPECT_EQ(state.recents(), (QList<qint64>{3, 1}));
  waitLoaded(state);
  EXPECT_FALSE(state.firstLoad());
  EXPECT_EQ(state.chips(), (QStringList{":all", ":recent", "Greetings", "Moods", "Work"}));
  EXPECT_EQ(state.shown().size(), 8);
  state.setCategory(QStringLiteral(":recent"));
  EXPECT_EQ(stickerIds(state.shown()), (QList<qint64>{1, 3}));

  const std::optional<QCborMap> chosen = state.choose(5);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->value(QStringLiteral("name")).toString(), QStringLiteral("Coffee break"));
  EXPECT_EQ(state.recents(), (QList<qint64>{5, 3, 1}));
  ASSERT_TRUE(test::spinUntil([&] { return store->text(recentsKey()) == QStringLiteral("[5,3,1]"); }));
  // An id the list does not hold is no choice.
  EXPECT_FALSE(state.choose(404).has_value());
  EXPECT_EQ(state.recents(), (QList<qint64>{5, 3, 1}));

  StickerPickerState next(session.get());
  test::await(next.loadRecents());
  EXPECT_EQ(next.recents(), (QList<qint64>{5, 3, 1}));
}

TEST_F(StickerPickerStateTest, UnreadableOrFailingRecentsAreNoneAndAFailedWriteKeepsTheChoice) {
  store->put(recentsKey(), QStringLiteral("not json"));
  StickerPickerState unreadable(session.get());
  test::await(unreadable.loadRecents());
  EXPECT_TRUE(unreadable.recents().isEmpty());

  store->failReads = true;
  store->failWrites = true;
  StickerPickerState failing(session.get());
  test::await(failing.loadRecents());
  EXPECT_TRUE(failing.recents().isEmpty());
  waitLoaded(failing);
  EXPECT_TRUE(failing.choose(2).has_value());
  EXPECT_EQ(failing.recents(), QList<qint64>{2});
  EXPECT_EQ(store->text(recentsKey()), QStringLiteral("not json"));
}

TEST_F(StickerPickerStateTest, AListFailureShowsItsErrorAndDisposingStopsLateReads) {
  server.script("GET", QStringLiteral("/api/v1/chat/stickers"),
                workspace::Reply::error(500, QStringLiteral("Stickers are down.")));
  StickerPickerState state(session.get());
  waitLoaded(state);
  EXPECT_FALSE(state.firstLoad());
  EXPECT_EQ(state.error(), QStringLiteral("Stickers are down."));
  EXPECT_TRUE(state.shown().isEmpty());

  // Once disposed (the dialog closed), stored recents are not taken.
  store->put(recentsKey(), QStringLiteral("[1]"));
  state.dispose();
  test::await(state.loadRecents());
  EXPECT_TRUE(state.recents().isEmpty());
  EXPECT_FALSE(state.resource()->alive());
}

}  // namespace
}  // namespace kivo
