// The built-in English table: packing area files, reading the packed table
// in place, and the JSON form of flat text tables.
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "core/i18n/packed_texts.h"
#include "core/i18n/text_packer.h"
#include "core/i18n/text_table_json.h"

namespace kivo::i18n {
namespace {

// Copies a packed table into 8-byte aligned storage, as the build embeds it.
struct AlignedTable {
  explicit AlignedTable(const QByteArray& packed) : words((packed.size() + 7) / 8) {
    if (!packed.isEmpty()) memcpy(words.data(), packed.constData(), size_t(packed.size()));
    table = PackedTexts(QByteArrayView(reinterpret_cast<const char*>(words.data()), packed.size()));
  }
  std::vector<quint64> words;
  PackedTexts table;
};

TEST(TextPacker, MergesAreaFilesIntoOneTableWithEveryText) {
  const PackedTextsResult result = packTexts({
      {QStringLiteral("en/core.json"), R"({"system.session.ended": "This session has ended.", "empty": ""})"},
      {QStringLiteral("en/kit.json"),
       QStringLiteral(R"({"common.search": "Search", "chat.transcribing": "Transcribing recording…",
           "escaped": "a \"quoted\" \\ line\nnext \u00e9\ud83d\ude00"})")
           .toUtf8()},
      {QStringLiteral("en/empty.json"), "  { }  "},
  });
  ASSERT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
  AlignedTable packed(result.packed);
  ASSERT_TRUE(packed.table.isValid());
  EXPECT_EQ(packed.table.size(), 5);
  EXPECT_EQ(packed.table.find(u"system.session.ended"), QStringLiteral("This session has ended."));
  EXPECT_EQ(packed.table.find(u"common.search"), QStringLiteral("Search"));
  EXPECT_EQ(packed.table.find(u"chat.transcribing"), QStringLiteral("Transcribing recording…"));
  EXPECT_EQ(packed.table.find(u"escaped"), QString::fromUtf8("a \"quoted\" \\ line\nnext \u00e9\U0001F600"));
  EXPECT_EQ(packed.table.find(u"empty"), QString());
  EXPECT_TRUE(packed.table.find(u"empty").has_value());
  EXPECT_FALSE(packed.table.find(u"common").has_value());
  EXPECT_FALSE(packed.table.find(u"common.search.more").has_value());
  EXPECT_FALSE(packed.table.find(u"").has_value());
  // Texts handed out in place are NUL-terminated like any QString.
  const QString search = *packed.table.find(u"common.search");
  EXPECT_EQ(search.constData()[search.size()], QChar(0));
  // Entries are in key order.
  for (qsizetype i = 1; i < packed.table.size(); ++i) EXPECT_LT(packed.table.keyAt(i - 1), packed.table.keyAt(i));
}

TEST(TextPacker, FindsEveryKeyOfALargeTable) {
  QByteArray json = "{";
  for (int i = 0; i < 20000; ++i) {
    if (i) json += ',';
    json += QStringLiteral("\"area%1.key%2\":\"Text %2\"").arg(i % 37).arg(i).toUtf8();
  }
  json += '}';
  const PackedTextsResult result = packTexts({{QStringLiteral("en/large.json"), json}});
  ASSERT_TRUE(result.errors.isEmpty());
  AlignedTable packed(result.packed);
  ASSERT_EQ(packed.table.size(), 20000);
  for (int i = 0; i < 20000; ++i)
    ASSERT_EQ(packed.table.find(QStringLiteral("area%1.key%2").arg(i % 37).arg(i)), QStringLiteral("Text %1").arg(i));
  EXPECT_FALSE(packed.table.contains(u"area0.key1"));
}

TEST(TextPacker, ReportsEveryFaultWithItsFileAndKey) {
  struct Case {
    const char* what;
    QList<TextSource> sources;
    const char* expected;  // part of an error line
  };
  const QList<Case> cases = {
      {"a key in two files",
       {{QStringLiteral("en/core.json"), R"({"common.cancel": "Cancel"})"},
        {QStringLiteral("en/kit.json"), R"({"common.cancel": "Cancel it"})"}},
       "en/kit.json: \"common.cancel\" is already defined in en/core.json"},
      {"a key twice in one file",
       {{QStringLiteral("en/kit.json"), "{\"a\": \"1\",\n \"a\": \"2\"}"}},
       "en/kit.json: \"a\" is already defined in en/kit.json"},
      {"a number", {{QStringLiteral("en/kit.json"), "{\"a\": \"1\",\n\"b\": 2}"}},
       "en/kit.json: line 2: the value of \"b\" is not a text"},
      {"a nested object", {{QStringLiteral("en/kit.json"), R"({"a": {"b": "c"}})"}}, "the value of \"a\" is not a text"},
      {"a list", {{QStringLiteral("en/kit.json"), R"(["a"])"}}, "expected a JSON object"},
      {"a missing comma", {{QStringLiteral("en/kit.json"), R"({"a": "1" "b": "2"})"}}, "expected ',' or '}'"},
      {"a trailing comma", {{QStringLiteral("en/kit.json"), R"({"a": "1",})"}}, "expected a key in quotes"},
      {"an unterminated text", {{QStringLiteral("en/kit.json"), R"({"a": "1)"}}, "the text of \"a\" is malformed"},
      {"a bad escape", {{QStringLiteral("en/kit.json"), R"({"a": "\x"})"}}, "the text of \"a\" is malformed"},
      {"a raw line break in a text", {{QStringLiteral("en/kit.json"), "{\"a\": \"1\n2\"}"}}, "malformed"},
      {"text after the object", {{QStringLiteral("en/kit.json"), R"({"a": "1"} {})"}}, "unexpected text after"},
      {"an empty key", {{QStringLiteral("en/kit.json"), R"({"": "1"})"}}, "en/kit.json: an empty key"},
      {"a key holding the keyed-text separator", {{QStringLiteral("en/kit.json"), R"({"a\u001fb": "1"})"}},
       "holds U+001F"},
      {"invalid UTF-8", {{QStringLiteral("en/kit.json"), "{\"a\": \"\xff\"}"}}, "en/kit.json: not valid UTF-8"},
      {"an empty file", {{QStringLiteral("en/kit.json"), ""}}, "expected a JSON object"},
  };
  for (const Case& c : cases) {
    const PackedTextsResult result = packTexts(c.sources);
    EXPECT_TRUE(result.packed.isEmpty()) << c.what;
    EXPECT_TRUE(result.errors.join(u'\n').contains(QString::fromUtf8(c.expected)))
        << c.what << ": " << result.errors.join(u'\n').toStdString();
  }
}

TEST(PackedTexts, DamagedDataGivesAnEmptyTableNotACrash) {
  const PackedTextsResult result = packTexts({{QStringLiteral("en/a.json"), R"({"a": "1", "b": "2"})"}});
  ASSERT_TRUE(result.errors.isEmpty());
  const QByteArray good = result.packed;

  QList<QByteArray> damaged;
  damaged << QByteArray() << good.left(8) << good.left(good.size() - 2);
  QByteArray badMagic = good;
  badMagic[0] = 'X';
  damaged << badMagic;
  QByteArray hugeCount = good;
  hugeCount[7] = char(0x7f);
  damaged << hugeCount;
  QByteArray oddBuckets = good;
  oddBuckets[8] = 3;  // not a power of two
  damaged << oddBuckets;
  QByteArray entryPastPool = good;
  entryPastPool[16 + 5] = char(0x7f);  // first entry's key length
  damaged << entryPastPool;
  for (const QByteArray& data : damaged) {
    AlignedTable packed(data);
    EXPECT_FALSE(packed.table.isValid());
    EXPECT_EQ(packed.table.size(), 0);
    EXPECT_FALSE(packed.table.find(u"a").has_value());
  }
  AlignedTable intact(good);
  EXPECT_EQ(intact.table.find(u"b"), QStringLiteral("2"));
}

TEST(PackedTexts, BuiltInEnglishHoldsTheKeysOfTheCoreAndTheKit) {
  const PackedTexts& english = PackedTexts::builtinEnglish();
  ASSERT_TRUE(english.isValid());
  const std::pair<const char16_t*, QString> expected[] = {
      {u"common.cancel", QStringLiteral("Cancel")},
      {u"system.session.ended", QStringLiteral("This session has ended.")},
      {u"system.network.unreachable",
       QStringLiteral("Unable to reach your workspace. Check your connection and try again.")},
      {u"identity.invalidWorkspace",
       QStringLiteral("Enter a workspace address without credentials, query parameters or fragments.")},
      {u"itHosting.empty", QStringLiteral("No records to display.")},
      {u"desktop.tray.open", QStringLiteral("Open {{app}}")},
      {u"common.pagination.summary", QStringLiteral("Page {{page}} of {{last}} · {{total}} total")},
      {u"uploads.status.pausing", QStringLiteral("Pausing upload…")},
  };
  for (const auto& [key, text] : expected) EXPECT_EQ(english.find(key), text) << QStringView(key).toString().toStdString();
}

TEST(TextTableJson, RoundTripsEveryCharacter) {
  QHash<QString, QString> table;
  table.insert(QStringLiteral("plain"), QStringLiteral("Cancel"));
  table.insert(QStringLiteral("quote\"and\\slash"), QStringLiteral("line\nbreak\ttab\r\u0001 \u001f end"));
  table.insert(QStringLiteral("unicode"), QString::fromUtf8("Schließen \U0001F600"));
  table.insert(QStringLiteral("empty"), QString());
  const QString json = encodeTextTable(table);
  EXPECT_EQ(decodeTextTable(json), table);
  EXPECT_EQ(decodeTextTable(u"{}"), (QHash<QString, QString>()));
  EXPECT_EQ(decodeTextTable(u"{\"a\":\"1\",\"a\":\"2\"}")->value(QStringLiteral("a")), QStringLiteral("2"));
}

TEST(TextTableJson, AnythingButAnObjectOfTextsIsUnreadable) {
  for (const char16_t* json : {u"", u"null", u"[]", u"\"text\"", u"{\"a\": 1}", u"{\"a\": null}",
                               u"{\"a\": {\"b\": \"c\"}}", u"{\"a\": \"b\"", u"{\"a\": \"\\u12\"}", u"{'a': 'b'}"})
    EXPECT_FALSE(decodeTextTable(json).has_value()) << QStringView(json).toString().toStdString();
}

}  // namespace
}  // namespace kivo::i18n
