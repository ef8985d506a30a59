// The emoji picker's rules and loading: the catalogue's format and the one
// generated from the Unicode data, which entries show, the recent list and
// its store key per account, and load and choose against a session's store
// that can fail.
#include "core/emoji/emoji_picker.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/emoji/emoji_catalogue.h"

namespace kivo {
namespace {

std::shared_ptr<const EmojiCatalogue> smallCatalogue() {
  return std::make_shared<const EmojiCatalogue>(emoji::decodeCatalogue(QByteArrayLiteral(
      R"([{"s":"smileys_emotion","e":[["😀","face","grin","grinning face"],["😍","eye","Heart","smiling face with heart-eyes"]]},)"
      R"({"s":"symbols","e":[["❤️","HEART","red heart"],["💯","score","hundred points"]]},)"
      R"({"s":"odd_things","e":[["🫠","melting face"]]}])")));
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(EmojiCatalogue, DecodesCategoriesAndRefusesAnyOtherShape) {
  const EmojiCatalogue catalogue = *smallCatalogue();
  ASSERT_EQ(catalogue.size(), 3);
  EXPECT_EQ(catalogue[0].slug, QStringLiteral("smileys_emotion"));
  EXPECT_EQ(catalogue[0].entries[1].emoji(), QStringLiteral("😍"));
  EXPECT_EQ(catalogue[0].entries[1].tooltip(), QStringLiteral("smiling face with heart-eyes"));
  EXPECT_EQ(catalogue[0].entries[1].searchText, QStringLiteral("😍 eye heart smiling face with heart-eyes"));

  const char* bad[] = {
      "", "{}", "[1]", R"([{"e":[]}])", R"([{"s":"","e":[]}])", R"([{"s":"a","e":{}}])", R"([{"s":"a","e":[[]]}])",
      R"([{"s":"a","e":[["😀",3]]}])", R"([{"s":"a","e":[[""]]}])", R"([{"s":"a","e":["😀"]}])",
  };
  for (const char* json : bad) {
    SCOPED_TRACE(json);
    try {
      emoji::decodeCatalogue(QByteArray(json));
      ADD_FAILURE() << "decoded";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("emoji.catalogueUnreadable"));
    }
  }
  EXPECT_TRUE(emoji::decodeCatalogue(QByteArrayLiteral("[]")).isEmpty());
}

TEST(EmojiCatalogue, TheGeneratedCatalogueHasTheNineCategoriesOfTheUnicodeData) {
  EmojiCatalogueSource source{QString::fromLatin1(emoji::kCatalogueResource)};
  const std::shared_ptr<const EmojiCatalogue> catalogue = test::await(source.load());
  QStringList slugs;
  int entries = 0;
  for (const EmojiCategory& c : *catalogue) {
    slugs.append(c.slug);
    entries += int(c.entries.size());
  }
  EXPECT_EQ(slugs, (QStringList{"smileys_emotion", "people_body", "animals_nature", "food_drink", "travel_places",
                                "activities", "objects", "symbols", "flags"}));
  EXPECT_GT(entries, 1500);
  const EmojiEntry& first = catalogue->constFirst().entries.constFirst();
  EXPECT_EQ(first.emoji(), QString::fromUcs4(U"\U0001F600", 1));
  EXPECT_EQ(first.tooltip(), QStringLiteral("grinning face"));
  EXPECT_TRUE(first.texts.contains(QStringLiteral("grin")));
  // Skin-tone variants and the components are left out.
  for (const EmojiCategory& c : *catalogue) {
    for (const EmojiEntry& e : c.entries) {
      for (char32_t tone = 0x1F3FB; tone <= 0x1F3FF; ++tone) {
        ASSERT_FALSE(e.emoji().contains(QString::fromUcs4(&tone, 1))) << qPrintable(e.tooltip());
      }
    }
  }
  // A search for heart finds entries by name or keyword in several categories.
  EmojiPickerState state;
  state.catalogue = catalogue;
  state.search = QStringLiteral(" HeArT ");
  const QList<EmojiCell> hearts = emoji::shownEntries(state);
  QSet<QString> categories;
  for (const EmojiCategory& c : *catalogue) {
    for (const EmojiEntry& e : c.entries) {
      if (e.searchText.contains(QStringLiteral("heart"))) categories.insert(c.slug);
    }
  }
  EXPECT_GE(hearts.size(), 20);
  EXPECT_GE(categories.size(), 3);
  state.search = QStringLiteral("e");
  EXPECT_EQ(emoji::shownEntries(state).size(), emoji::kMaxResults);
}

TEST(EmojiCatalogue, IsReadOncePerSourceAndAFailureIsAKey) {
  QTemporaryDir dir;
  const QString path = writeFile(dir, QStringLiteral("emoji.json"), QByteArrayLiteral(R"([{"s":"a","e":[["😀","x"]]}])"));
  EmojiCatalogueSource source(path);
  // Two pickers asking while the read runs, and one after it: one result.
  auto firstTask = source.load();
  auto secondTask = source.load();
  const auto first = test::await(std::move(firstTask));
  const auto second = test::await(std::move(secondTask));
  QFile::remove(path);
  const auto third = test::await(source.load());
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first.get(), third.get());

  for (const auto& [name, bytes] : {std::pair{"missing", QByteArray()}, std::pair{"broken", QByteArray("[{")}}) {
    SCOPED_TRACE(name);
    const QString file = std::string(name) == "missing" ? dir.filePath(QStringLiteral("none.json"))
                                                        : writeFile(dir, QStringLiteral("broken.json"), bytes);
    EmojiCatalogueSource failing(file);
    FormatError error{QString()};
    EXPECT_TRUE(test::failsWith(test::awaitFailure(failing.load()), &error));
    EXPECT_EQ(error.message(), QStringLiteral("emoji.catalogueUnreadable"));
  }
}

TEST(EmojiPickerRules, ShownEntriesFollowTheSearchElseTheCategory) {
  const auto catalogue = smallCatalogue();
  struct Case {
    const char* name;
    QString search;
    QString category;
    QStringList recents;
    QStringList emoji;
  };
  const Case cases[] = {
      {"search across categories, any case", QStringLiteral("heart"), QStringLiteral("flags"), {},
       {"😍", "❤️"}},
      {"search trimmed and lower-cased", QStringLiteral("  GRIN "), QStringLiteral("recent"), {}, {"😀"}},
      {"search by the emoji itself", QStringLiteral("💯"), QStringLiteral("recent"), {}, {"💯"}},
      {"search finding nothing", QStringLiteral("zebra"), QStringLiteral("symbols"), {}, {}},
      {"white space is no search", QStringLiteral("   "), QStringLiteral("symbols"), {}, {"❤️", "💯"}},
      {"recent", QString(), QStringLiteral("recent"), {"💯", "😀"}, {"💯", "😀"}},
      {"a category", QString(), QStringLiteral("smileys_emotion"), {"💯"}, {"😀", "😍"}},
      {"an unknown category", QString(), QStringLiteral("nothing"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmojiPickerState state;
    state.catalogue = catalogue;
    state.search = c.search;
    state.category = c.category;
    state.recents = c.recents;
    QStringList shown;
    for (const EmojiCell& cell : emoji::shownEntries(state)) shown.append(cell.emoji);
    EXPECT_EQ(shown, c.emoji);
  }
  // A recent emoji is its own tooltip; a catalogue entry has its name.
  EmojiPickerState state;
  state.catalogue = catalogue;
  state.recents = {QStringLiteral("💯")};
  EXPECT_EQ(emoji::shownEntries(state), (QList<EmojiCell>{{QStringLiteral("💯"), QStringLiteral("💯")}}));
  state.category = QStringLiteral("symbols");
  EXPECT_EQ(emoji::shownEntries(state).at(1), (EmojiCell{QStringLiteral("💯"), QStringLiteral("hundred points")}));
  // Nothing loaded yet: nothing to search.
  EmojiPickerState empty;
  empty.search = QStringLiteral("heart");
  EXPECT_TRUE(emoji::shownEntries(empty).isEmpty());
}

TEST(EmojiPickerRules, RecentListPutsTheChoiceFirstOnceAndKeeps32) {
  QStringList full;
  for (int i = 0; i < emoji::kMaxRecents; ++i) full.append(QString::number(i));
  const struct {
    const char* name;
    QStringList before;
    QString chosen;
    QStringList after;
  } cases[] = {
      {"first choice", {}, "a", {"a"}},
      {"a new one goes first", {"a", "b"}, "c", {"c", "a", "b"}},
      {"a known one moves to the front", {"a", "b", "c"}, "c", {"c", "a", "b"}},
      {"already first", {"a", "b"}, "a", {"a", "b"}},
      {"a 33rd drops the oldest", full, "new", QStringList{"new"} + full.mid(0, 31)},
      {"a known one of 32 keeps all", full, "31", QStringList{"31"} + full.mid(0, 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(emoji::withRecent(c.before, c.chosen), c.after);
  }
}

TEST(EmojiPickerRules, StoredRecentListIsAJsonArrayOfTexts) {
  EXPECT_EQ(emoji::encodeRecents({QStringLiteral("😀"), QStringLiteral("a\"b")}), QStringLiteral("[\"😀\",\"a\\\"b\"]"));
  EXPECT_EQ(emoji::decodeRecents(QStringLiteral("[\"😀\",\"💯\"]")), (QStringList{"😀", "💯"}));
  EXPECT_EQ(emoji::decodeRecents(QStringLiteral("[]")), QStringList());
  for (const char* bad : {"", "{}", "\"😀\"", "[1]", "[\"a\",null]", "[\"a\""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(emoji::decodeRecents(QString::fromUtf8(bad)), FormatError);
  }
  EXPECT_EQ(emoji::recentsKey(QStringLiteral("kivo:abc:1:")), QStringLiteral("kivo:abc:1:emoji-recents"));
}

class EmojiPickerTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    path = writeFile(dir, QStringLiteral("emoji.json"),
                     QByteArrayLiteral(R"([{"s":"smileys_emotion","e":[["😀","grinning face"],["😍","heart eyes"]]},)"
                                       R"({"s":"symbols","e":[["💯","hundred points"]]}])"));
    source = std::make_unique<EmojiCatalogueSource>(path);
  }
  void TearDown() override { test::await(session->close()); }
  QString chooseIn(EmojiPicker& picker, const QString& emoji) {
    QSignalSpy chosen(&picker, &EmojiPicker::chosen);
    test::await(picker.choose(emoji));
    return chosen.isEmpty() ? QString() : chosen.takeFirst().at(0).toString();
  }
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<EmojiCatalogueSource> source;
  std::unique_ptr<Session> session;
};

TEST_F(EmojiPickerTest, FirstUseOpensOnTheFirstCategoryAndAChoiceOnRecent) {
  EmojiPicker picker(session.get(), source.get());
  EXPECT_EQ(picker.state().category, QStringLiteral("recent"));
  EXPECT_TRUE(picker.entries().isEmpty());
  QSignalSpy changed(&picker, &EmojiPicker::changed);
  test::await(picker.load());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(picker.state().category, QStringLiteral("smileys_emotion"));
  EXPECT_EQ(picker.categorySlugs(), (QStringList{"recent", "smileys_emotion", "symbols"}));
  EXPECT_EQ(picker.entries().size(), 2);

  EXPECT_EQ(chooseIn(picker, QStringLiteral("💯")), QStringLiteral("💯"));
  EXPECT_EQ(store->text(session->scope() + QStringLiteral("emoji-recents")), QStringLiteral("[\"💯\"]"));

  EmojiPicker next(session.get(), source.get());
  test::await(next.load());
  EXPECT_EQ(next.state().category, QStringLiteral("recent"));
  EXPECT_EQ(next.entries(), (QList<EmojiCell>{{QStringLiteral("💯"), QStringLiteral("💯")}}));
  EXPECT_EQ(chooseIn(next, QStringLiteral("😀")), QStringLiteral("😀"));
  EXPECT_EQ(store->text(session->scope() + QStringLiteral("emoji-recents")), QStringLiteral("[\"😀\",\"💯\"]"));
}

TEST_F(EmojiPickerTest, RecentListsOfTwoAccountsDoNotMix) {
  auto other = makeSession({}, {}, Session::accountScope(QStringLiteral("https://other.example"), 1));
  ASSERT_NE(other->scope(), session->scope());
  EmojiPicker first(session.get(), source.get());
  EmojiPicker second(other.get(), source.get());
  test::await(first.load());
  test::await(second.load());
  chooseIn(first, QStringLiteral("😀"));
  chooseIn(second, QStringLiteral("💯"));
  EmojiPicker firstAgain(session.get(), source.get());
  EmojiPicker secondAgain(other.get(), source.get());
  test::await(firstAgain.load());
  test::await(secondAgain.load());
  EXPECT_EQ(firstAgain.state().recents, QStringList{QStringLiteral("😀")});
  EXPECT_EQ(secondAgain.state().recents, QStringList{QStringLiteral("💯")});
  test::await(other->close());
}

TEST_F(EmojiPickerTest, AFailedReadShowsTheErrorAndRetryReadsAgain) {
  store->put(session->scope() + QStringLiteral("emoji-recents"), QStringLiteral("[\"💯\"]"));
  store->failReads = true;
  EmojiPicker picker(session.get(), source.get());
  test::await(picker.load());
  EXPECT_EQ(picker.state().error, QStringLiteral("Cache store is closed."));
  EXPECT_FALSE(picker.state().catalogue);
  EXPECT_TRUE(picker.state().recents.isEmpty());

  store->failReads = false;
  test::await(picker.load());
  EXPECT_TRUE(picker.state().error.isEmpty());
  EXPECT_EQ(picker.state().recents, QStringList{QStringLiteral("💯")});
  EXPECT_EQ(picker.state().category, QStringLiteral("recent"));

  // Unreadable stored text is an error of its own, and is left as it is.
  store->put(session->scope() + QStringLiteral("emoji-recents"), QStringLiteral("{oops"));
  test::await(picker.load());
  EXPECT_EQ(picker.state().error, QStringLiteral("emoji.recentsUnreadable"));
  EXPECT_EQ(picker.state().recents, QStringList{QStringLiteral("💯")});
  EXPECT_EQ(store->text(session->scope() + QStringLiteral("emoji-recents")), QStringLiteral("{oops"));
}

TEST_F(EmojiPickerTest, AFailedWriteStillChoosesAndADisposedPickerDoesNothing) {
  EmojiPicker picker(session.get(), source.get());
  test::await(picker.load());
  store->failWrites = true;
  EXPECT_EQ(chooseIn(picker, QStringLiteral("😍")), QStringLiteral("😍"));
  EXPECT_FALSE(store->has(session->scope() + QStringLiteral("emoji-recents")));

  // Once disposed (the dialog went), nothing changes and nothing is chosen.
  picker.dispose();
  EXPECT_TRUE(chooseIn(picker, QStringLiteral("😀")).isEmpty());
  picker.setSearch(QStringLiteral("x"));
  EXPECT_TRUE(picker.state().search.isEmpty());
}

}  // namespace
}  // namespace kivo
