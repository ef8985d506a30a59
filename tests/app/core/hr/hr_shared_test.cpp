// The HR option readers and the field-error rule.
#include "core/api/json.h"
#include "core/hr/hr_shared.h"
#include "core/hr/hr_state.h"
#include "core/i18n/translations.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

QCborMap parse(const char* text) {
  return json::decode(QByteArray(text))->toMap();
}

TEST(HrSharedTest, OptionsReadIdsAsTextAndNamesBeforeLabels) {
  const QCborMap reply = parse(R"({"types": [{"id": 2, "name": "Written", "label": "x"}, {"id": "7", "label": "Final"},
                                            {"name": "No id"}, {"id": 2.0, "name": "Real"}, {"id": 2, "name": "Again"}, 5],
                                   "flat": 3})");
  const HrOptions options = hr_shared::hrOptions(reply, QStringLiteral("types"));
  // A repeated id keeps its first place with the later text; a non-object item reads as empty.
  EXPECT_EQ(options.entries().size(), 4);
  EXPECT_EQ(options.entries().at(0), (std::pair<QString, QString>("2", "Again")));
  EXPECT_EQ(options.entries().at(1), (std::pair<QString, QString>("7", "Final")));
  EXPECT_EQ(options.entries().at(2), (std::pair<QString, QString>("", "")));
  EXPECT_EQ(options.entries().at(3), (std::pair<QString, QString>("2.0", "Real")));
  EXPECT_TRUE(hr_shared::hrOptions(reply, QStringLiteral("flat")).isEmpty());
  EXPECT_TRUE(hr_shared::hrOptions(reply, QStringLiteral("missing")).isEmpty());
}

TEST(HrSharedTest, EnumsAreTranslatedUnderTheirPrefixWithDashesAsUnderscores) {
  const QCborMap reply = parse(R"({"kinds": ["general", "a-team", 3], "none": null})");
  const Translations& t = Translations::english();
  const HrOptions keyed = hr_shared::hrEnums(reply, QStringLiteral("kinds"), t, QStringLiteral("whistleblowing.subject_kind"));
  ASSERT_EQ(keyed.size(), 3);
  EXPECT_EQ(keyed.label(QStringLiteral("general")), QStringLiteral("General concern"));
  EXPECT_EQ(keyed.label(QStringLiteral("a-team")), QStringLiteral("whistleblowing.subject_kind.a_team"));
  const HrOptions plain = hr_shared::hrEnums(reply, QStringLiteral("kinds"), t);
  EXPECT_EQ(plain.label(QStringLiteral("3")), QStringLiteral("3"));
  EXPECT_TRUE(hr_shared::hrEnums(reply, QStringLiteral("none"), t).isEmpty());
}

TEST(HrSharedTest, AFieldErrorIsItsOwnEntryElseTheFirstNestedOne) {
  const QCborMap errors = parse(R"({"lines.0.amount": ["Too big."], "lines.1": "Missing.", "title": ["Short.", "Vague."],
                                    "titles": ["Not this."], "count": 3})");
  EXPECT_EQ(hr_state::fieldError(errors, QStringLiteral("title")), std::optional<QString>("Short.\nVague."));
  EXPECT_EQ(hr_state::fieldError(errors, QStringLiteral("lines")), std::optional<QString>("Too big."));
  EXPECT_EQ(hr_state::fieldError(errors, QStringLiteral("count")), std::optional<QString>("3"));
  EXPECT_EQ(hr_state::fieldError(errors, QStringLiteral("tit")), std::nullopt);
  EXPECT_EQ(hr_state::fieldError(errors, QStringLiteral("line")), std::nullopt);
}

}  // namespace
}  // namespace kivo
