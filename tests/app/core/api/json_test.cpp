// JSON text in and out, the forgiving readers, message merging and paging.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/api/page_info.h"

namespace kivo {
namespace {

QCborMap mapOf(const char* jsonText) {
  const std::optional<QCborValue> value = json::decode(QByteArray(jsonText));
  EXPECT_TRUE(value && value->isMap()) << jsonText;
  return value ? value->toMap() : QCborMap();
}

QList<qint64> idsOf(const QList<QCborMap>& messages) {
  QList<qint64> ids;
  for (const QCborMap& m : messages) ids << JsonValues::number(m, "id");
  return ids;
}

// ---------------------------------------------------------------- decoding

TEST(JsonDecode, KeepsWholeNumbersApartFromRealNumbers) {
  const QCborMap m = mapOf(
      R"({"int":1,"real":1.0,"exp":1e2,"negZero":-0,"max":9223372036854775807,"min":-9223372036854775808,)"
      R"("beyond":9223372036854775808,"frac":3.5,"huge":1e400,"tiny":-1e-400,"negHuge":-12e999})");
  EXPECT_TRUE(m.value("int").isInteger());
  EXPECT_TRUE(m.value("real").isDouble());
  EXPECT_TRUE(m.value("exp").isDouble());
  EXPECT_EQ(m.value("exp").toDouble(), 100.0);
  EXPECT_TRUE(m.value("negZero").isInteger());
  EXPECT_EQ(m.value("max").toInteger(), std::numeric_limits<qint64>::max());
  EXPECT_EQ(m.value("min").toInteger(), std::numeric_limits<qint64>::min());
  EXPECT_TRUE(m.value("beyond").isDouble());
  EXPECT_EQ(m.value("beyond").toDouble(), 9223372036854775808.0);
  EXPECT_EQ(m.value("frac").toDouble(), 3.5);
  EXPECT_EQ(m.value("huge").toDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(m.value("tiny").toDouble(), 0.0);
  EXPECT_TRUE(std::signbit(m.value("tiny").toDouble()));
  EXPECT_EQ(m.value("negHuge").toDouble(), -std::numeric_limits<double>::infinity());
}

TEST(JsonDecode, KeepsKeyOrderAndLetsTheLastOfARepeatedKeyWin) {
  const QCborMap m = mapOf(R"({"z":1,"a":{"y":true,"b":null},"m":[],"a2":"x","z":2})");
  QStringList keys;
  for (auto it = m.cbegin(); it != m.cend(); ++it) keys << it.key().toString();
  EXPECT_EQ(keys, QStringList({"z", "a", "m", "a2"}));
  EXPECT_EQ(m.value("z").toInteger(), 2);

  // A large object takes the sorted path of the duplicate check.
  QByteArray big = "{";
  for (int i = 0; i < 40; ++i) big += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
  big += "\"k7\":\"last\"}";
  const QCborMap large = mapOf(big.constData());
  EXPECT_EQ(large.size(), 40);
  EXPECT_EQ(large.value("k7").toString(), "last");
  EXPECT_EQ(large.keys().at(7).toString(), "k7");
}

TEST(JsonDecode, ReadsStringsAndEscapes) {
  const QCborMap m = mapOf(
      R"({"esc":"a\"b\\c\/d\b\f\n\r\t","u":"\u00e9\u20AC","pair":"\ud83d\ude00","lone":"x\ud800y","raw":"é€😀",)"
      R"("k\u0065y":1})");
  EXPECT_EQ(m.value("esc").toString(), QString::fromUtf8("a\"b\\c/d\b\f\n\r\t"));
  EXPECT_EQ(m.value("u").toString(), QString::fromUtf8("é€"));
  EXPECT_EQ(m.value("pair").toString(), QString::fromUtf8("😀"));
  EXPECT_EQ(m.value("lone").toString(), QString::fromUtf8("x\xEF\xBF\xBDy"));
  EXPECT_EQ(m.value("raw").toString(), QString::fromUtf8("é€😀"));
  EXPECT_EQ(m.value("key").toInteger(), 1);
}

TEST(JsonDecode, AcceptsAnyValueAtTheTopWithSpaceAround) {
  EXPECT_EQ(json::decode(" 5 ")->toInteger(), 5);
  EXPECT_EQ(json::decode("\"x\"")->toString(), "x");
  EXPECT_TRUE(json::decode("null")->isNull());
  EXPECT_TRUE(json::decode("\r\n\ttrue")->isTrue());
  EXPECT_EQ(json::decode("[1, [2], {}]")->toArray().size(), 3);
}

TEST(JsonDecode, RejectsWhatIsNotJson) {
  const QList<QByteArray> bad = {
      "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "['a']", "01", "-01", "1.", ".5", "+1", "-",
      "1e", "1e+", "0x10", "tru", "nul", "True", "\"a", "\"\t\"", "\"\\x\"", "\"\\u12\"", "[1] x", "1 2", "NaN",
      "Infinity", "<html></html>", "\xEF\xBB\xBF{}", "\"\xff\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\""};
  for (const QByteArray& text : bad) EXPECT_FALSE(json::decode(text).has_value()) << text.toHex().constData();
}

TEST(JsonDecode, LimitsNestingDepth) {
  const QByteArray ok = QByteArray(512, '[') + QByteArray(512, ']');
  const QByteArray deep = QByteArray(513, '[') + QByteArray(513, ']');
  EXPECT_TRUE(json::decode(ok).has_value());
  EXPECT_FALSE(json::decode(deep).has_value());
  EXPECT_FALSE(json::decode(QByteArray(200000, '[')).has_value());
}

TEST(JsonUtf8, ChecksWellFormedness) {
  EXPECT_TRUE(json::isValidUtf8(""));
  EXPECT_TRUE(json::isValidUtf8("plain ascii text, long enough for the fast path"));
  EXPECT_TRUE(json::isValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                          "abcdefgh\xE2\x82", "\xFF"})
    EXPECT_FALSE(json::isValidUtf8(bad)) << QByteArray(bad).toHex().constData();
}

// ---------------------------------------------------------------- encoding

TEST(JsonEncode, WritesCompactJsonKeepingRealsAndOrder) {
  QCborMap inner;
  inner.insert(QStringLiteral("y"), QCborValue(QCborValue::Undefined));
  QCborArray list{1.0, 2.5, QStringLiteral("x\n\"\\\x01"), QCborValue(nullptr), true, qint64(-7)};
  QCborMap m;
  m.insert(QStringLiteral("z"), 1);
  m.insert(QStringLiteral("a"), list);
  m.insert(QStringLiteral("e"), inner);
  m.insert(QStringLiteral("é"), QStringLiteral("€"));
  EXPECT_EQ(json::encode(m), QByteArray(R"({"z":1,"a":[1.0,2.5,"x\n\"\\\u0001",null,true,-7],"e":{"y":null},"é":"€"})"));

  // What encode writes, decode reads back the same.
  EXPECT_EQ(json::decode(json::encode(m))->toMap().value("a").toArray().at(0).isDouble(), true);
  // NaN and infinity have no JSON form; 1e400 reads as infinity, so decoded
  // data can hold one: it fails as unreadable data, with a text to show.
  const QCborValue outOfRange = json::decode(R"({"workspaceId":1e400})")->toMap().value("workspaceId");
  EXPECT_TRUE(outOfRange.isDouble() && std::isinf(outOfRange.toDouble()));
  for (const QCborValue& value : {QCborValue(std::nan("")), QCborValue(QCborArray{-std::numeric_limits<double>::infinity()}),
                                  QCborValue(QCborMap{{QStringLiteral("a"), outOfRange}})}) {
    try {
      json::encode(value);
      ADD_FAILURE() << "encoded " << qPrintable(value.toDiagnosticNotation());
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), json::kNonFiniteNumber);
    }
  }
  EXPECT_EQ(json::encode(QCborValue(QString(QChar(0xD800)))), QByteArray("\"\\ud800\""));
}

TEST(JsonEncode, RealTextIsTheShortestExactFormWithPointZeroWhenWhole) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {3.0, "3.0"},          {0.1, "0.1"},          {-2.5, "-2.5"},   {100.5, "100.5"},
      {1e20, "100000000000000000000.0"},            {1e21, "1e+21"},  {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"}, {123456.789, "123456.789"},             {0.0, "0.0"},
      {-0.0, "-0.0"},        {9223372036854775808.0, "9223372036854776000.0"},
      {2.5e300, "2.5e+300"}, {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},        {std::nan(""), "NaN"},
  };
  for (const auto& row : rows) EXPECT_EQ(json::realText(row.value), row.text) << row.text;
}

// ---------------------------------------------------------------- readers

TEST(JsonReaders, ObjectAndRowsCopyOrGiveEmpty) {
  EXPECT_TRUE(api::object(QCborArray{1}).isEmpty());
  EXPECT_TRUE(api::object(QStringLiteral("x")).isEmpty());
  EXPECT_TRUE(api::object(QCborValue(nullptr)).isEmpty());
  EXPECT_TRUE(api::object(QCborValue()).isEmpty());

  QCborMap original = mapOf(R"({"a":1,"b":{"c":2}})");
  QCborMap copy = api::object(original);
  EXPECT_EQ(copy, original);
  copy.insert(QStringLiteral("a"), 9);
  original.insert(QStringLiteral("new"), true);
  EXPECT_EQ(original.value("a").toInteger(), 1);
  EXPECT_FALSE(copy.contains(QStringLiteral("new")));

  const QCborMap only = mapOf(R"({"x":1})");
  const QList<QCborMap> rows = api::rows(QCborArray{only, 5, QCborValue(nullptr)});
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], only);
  EXPECT_TRUE(rows[1].isEmpty());
  EXPECT_TRUE(rows[2].isEmpty());
  EXPECT_TRUE(api::rows(only).isEmpty());

  const QCborMap holder = mapOf(R"({"o":{"k":1},"l":[{"k":2},"s"],"s":"text"})");
  EXPECT_EQ(JsonValues::obj(holder, "o").value("k").toInteger(), 1);
  EXPECT_TRUE(JsonValues::obj(holder, "l").isEmpty());
  EXPECT_TRUE(JsonValues::obj(holder, "missing").isEmpty());
  EXPECT_EQ(JsonValues::list(holder, "l").size(), 2);
  EXPECT_TRUE(JsonValues::list(holder, "o").isEmpty());
  EXPECT_TRUE(JsonValues::list(holder, "s").isEmpty());
}

TEST(JsonReaders, TextsKeepOnlyTheTextItemsOfAList) {
  const QCborMap m = mapOf(R"({"l":["a",1,null,"b",["c"],"a"],"s":"a","o":{"a":"b"}})");
  EXPECT_EQ(JsonValues::texts(m, "l"), QStringList({"a", "b", "a"}));
  EXPECT_TRUE(JsonValues::texts(m, "s").isEmpty());
  EXPECT_TRUE(JsonValues::texts(m, "o").isEmpty());
  EXPECT_TRUE(JsonValues::texts(m, "missing").isEmpty());
}

TEST(JsonReaders, TextIsTheValuesTextFormOrTheFallback) {
  const QCborMap m = mapOf(
      R"({"s":"hi","empty":"","n":12,"neg":-3,"r":3.0,"f":0.5,"t":true,"no":false,"null":null,"l":[1,"a"],"o":{"a":1.0}})");
  const struct {
    const char* key;
    const char* text;
  } rows[] = {{"s", "hi"},      {"empty", ""},       {"n", "12"},        {"neg", "-3"},
              {"r", "3.0"},     {"f", "0.5"},        {"t", "true"},      {"no", "false"},
              {"null", ""},     {"missing", ""},     {"l", R"([1,"a"])"}, {"o", R"({"a":1.0})"}};
  for (const auto& row : rows) EXPECT_EQ(JsonValues::text(m, row.key), row.text) << row.key;
  EXPECT_EQ(JsonValues::text(m, "missing", "dflt"), "dflt");
  EXPECT_EQ(JsonValues::text(m, "null", "dflt"), "dflt");
  EXPECT_EQ(JsonValues::text(m, "empty", "dflt"), "");

  const JsonValues::TextReader read = JsonValues::textReader(m);
  EXPECT_EQ(read("n", ""), "12");
  EXPECT_EQ(read("missing", "x"), "x");
}

TEST(JsonReaders, NumberReadsOnlyWholeNumbers) {
  const QCborMap m = mapOf(
      R"({"text42":"42","blank7":" 7 ","real3":3.0,"text35":"3.5","hex":"0x10","negHex":"-0X1f","plus":"+5",)"
      R"("n":12,"null":null,"max":"9223372036854775807","over":"9223372036854775808","min":"-9223372036854775808",)"
      R"("under":"-9223372036854775809","exp":"1e3","word":"abc","flag":true,"half":2.5,"empty":"","bareHex":"0x",)"
      R"("spaced":"- 5","text30":"3.0","list":[1],"big":18446744073709551616})");
  const struct {
    const char* key;
    qint64 value;
  } rows[] = {{"text42", 42}, {"blank7", 7},   {"real3", 0},    {"text35", 0},
              {"hex", 16},    {"negHex", -31}, {"plus", 5},     {"n", 12},
              {"null", 0},    {"missing", 0},  {"max", std::numeric_limits<qint64>::max()},
              {"over", 0},    {"min", std::numeric_limits<qint64>::min()},
              {"under", 0},   {"exp", 0},      {"word", 0},     {"flag", 0},
              {"half", 0},    {"empty", 0},    {"bareHex", 0},  {"spaced", 0},
              {"text30", 0},  {"list", 0},     {"big", 0}};
  for (const auto& row : rows) EXPECT_EQ(JsonValues::number(m, row.key), row.value) << row.key;
}

TEST(JsonReaders, FlagIsTrueOnlyForTrueAndOne) {
  const QCborMap m = mapOf(
      R"({"t":true,"one":1,"oneReal":1.0,"textTrue":"true","textOne":"1","two":2,"null":null,"f":false,"zero":0})");
  for (const char* key : {"t", "one", "oneReal"}) EXPECT_TRUE(JsonValues::flag(m, key)) << key;
  for (const char* key : {"textTrue", "textOne", "two", "null", "missing", "f", "zero"})
    EXPECT_FALSE(JsonValues::flag(m, key)) << key;
}

TEST(JsonReaders, MergeMessagesKeepsOnePerIdTheLastWinningSortedById) {
  const QCborMap m3 = mapOf(R"({"id":3})");
  const QCborMap m1old = mapOf(R"({"id":1,"body":"old"})");
  const QCborMap m1new = mapOf(R"({"id":1,"body":"new"})");
  const QCborMap m5 = mapOf(R"({"id":"5"})");
  const QList<QCborMap> merged = api::mergeMessages({m3, m1old}, {m1new, m5});
  EXPECT_EQ(idsOf(merged), QList<qint64>({1, 3, 5}));
  EXPECT_EQ(JsonValues::text(merged[0], "body"), "new");

  // Later in the same list wins too; messages without a readable id collapse under 0, first.
  const QList<QCborMap> noIds = api::mergeMessages(
      {mapOf(R"({"id":2,"v":"a"})"), mapOf(R"({"id":2,"v":"b"})"), mapOf(R"({"v":"x"})")}, {mapOf(R"({"id":2.0,"v":"y"})")});
  EXPECT_EQ(idsOf(noIds), QList<qint64>({0, 2}));
  EXPECT_EQ(JsonValues::text(noIds[0], "v"), "y");
  EXPECT_EQ(JsonValues::text(noIds[1], "v"), "b");
  EXPECT_TRUE(api::mergeMessages({}, {}).isEmpty());
}

// ---------------------------------------------------------------- paging

TEST(PageInfoTest, ReadsEveryShapeOfPagingFacts) {
  const struct {
    const char* reply;
    qint64 askedPage;
    const char* countKey;
    PageInfo expected;
  } rows[] = {
      {R"({"meta":{"current_page":2,"per_page":20,"total":45}})", 1, "", {2, 3, 45, true}},
      {R"({"has_more":true})", 4, "", {4, 5, std::nullopt, true}},
      {R"({"has_more":false,"total":120})", 1, "", {1, 3, 120, false}},
      {R"({"meta":{},"pagination":{"page":3,"last":7}})", 1, "", {3, 7, std::nullopt, true}},
      {R"({"page":{"current":2},"meta":[]})", 1, "", {2, 2, std::nullopt, false}},
      {R"({"meta":{"current_page":1,"total":0}})", 1, "", {1, 1, 0, false}},
      {R"({"meta":{"current_page":1,"per_page":0,"total":3}})", 1, "", {1, 3, 3, true}},
      {R"({"meta":{"current_page":2,"total":-4}})", 1, "", {2, 2, 0, false}},
      {R"({"meta":{"current_page":null,"page":"3","total":"250"}})", 1, "", {3, 5, 250, true}},
      {R"({"meta":{"current_page":2.0,"per_page":10}})", 6, "", {6, 6, std::nullopt, false}},
      {R"({"meta":{"current_page":-3}})", 1, "", {1, 1, std::nullopt, false}},
      {R"({})", 0, "", {1, 1, std::nullopt, false}},
      {R"({"data":[],"counts":{"unread":130},"meta":{"current_page":1}})", 1, "unread", {1, 3, 130, true}},
      {R"({"counts":{"unread":130},"meta":{"current_page":1,"total":5}})", 1, "unread", {1, 1, 5, false}},
      {R"({"counts":{"unread":130}})", 1, "", {1, 1, std::nullopt, false}},
      {R"({"meta":{"current_page":5,"last_page":3}})", 1, "", {5, 5, std::nullopt, false}},
      {R"({"meta":{"current_page":5,"last_page":3},"has_more":true})", 1, "", {5, 6, std::nullopt, true}},
      {R"({"meta":{"has_more":true,"current_page":2}})", 1, "", {2, 2, std::nullopt, false}},
      {R"({"has_more":"true","total":100})", 1, "", {1, 2, 100, true}},
      {R"({"meta":{"total":9223372036854775807,"per_page":2}})", 1, "", {1, 4611686018427387904, 9223372036854775807, true}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reply);
    const PageInfo info = PageInfo::fromResponse(mapOf(row.reply), row.askedPage, QString::fromLatin1(row.countKey));
    EXPECT_EQ(info.page, row.expected.page);
    EXPECT_EQ(info.lastPage, row.expected.lastPage);
    EXPECT_EQ(info.total, row.expected.total);
    EXPECT_EQ(info.hasMore, row.expected.hasMore);
  }
}

}  // namespace
}  // namespace kivo
