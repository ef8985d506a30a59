#include "core/message_mentions/message_mentions.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

QCborMap person(const QCborValue& id, const QString& name, const QCborValue& exact = QCborValue()) {
  QCborMap record{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
  if (!exact.isUndefined()) record.insert(QStringLiteral("exact"), exact);
  return record;
}

struct MentionCase {
  const char* label;
  QString body;
  QList<QCborMap> people;
  QString expected;
};

TEST(MessageWithMentionsTest, Table) {
  const QList<QCborMap> annLee{person(7, QStringLiteral("Ann Lee"))};
  const QList<MentionCase> cases{
      {"full name in any case, first name as alias", QStringLiteral("ping @ann lee and @Ann"), annLee,
       QStringLiteral("ping [@ann lee](kivo-person://7) and [@Ann](kivo-person://7)")},
      {"exact true links only the full name", QStringLiteral("ping @ann lee and @Ann"),
       {person(7, QStringLiteral("Ann Lee"), true)}, QStringLiteral("ping [@ann lee](kivo-person://7) and @Ann")},
      {"exact 1 links only the full name", QStringLiteral("ping @ann lee and @Ann"),
       {person(7, QStringLiteral("Ann Lee"), 1)}, QStringLiteral("ping [@ann lee](kivo-person://7) and @Ann")},
      {"word character before the @", QStringLiteral("x@Ann Lee"), annLee, QStringLiteral("x@Ann Lee")},
      {"second @ before the @", QStringLiteral("@@Ann Lee"), annLee, QStringLiteral("@@Ann Lee")},
      {"word character after the name", QStringLiteral("@Ann Leeds"), annLee,
       QStringLiteral("[@Ann](kivo-person://7) Leeds")},
      {"word character after the name, exact", QStringLiteral("@Ann Leeds"),
       {person(7, QStringLiteral("Ann Lee"), true)}, QStringLiteral("@Ann Leeds")},
      {"punctuation ends the mention", QStringLiteral("@Ann Lee."), annLee,
       QStringLiteral("[@Ann Lee](kivo-person://7).")},
      {"possessive", QStringLiteral("@Ann's"), annLee, QStringLiteral("[@Ann](kivo-person://7)'s")},
      {"longer name is no mention", QStringLiteral("@Anna"), annLee, QStringLiteral("@Anna")},
      {"inline code", QStringLiteral("see `@Ann Lee` and @Ann"), annLee,
       QStringLiteral("see `@Ann Lee` and [@Ann](kivo-person://7)")},
      {"fenced code over lines", QStringLiteral("```\n@Ann\n``` @Ann"), annLee,
       QStringLiteral("```\n@Ann\n``` [@Ann](kivo-person://7)")},
      {"link text", QStringLiteral("[@Ann Lee](https://x.test) @Ann"), annLee,
       QStringLiteral("[@Ann Lee](https://x.test) [@Ann](kivo-person://7)")},
      {"bare address", QStringLiteral("https://x.test/@Ann @Ann"), annLee,
       QStringLiteral("https://x.test/@Ann [@Ann](kivo-person://7)")},
      {"brackets in the name are escaped", QStringLiteral("hi @A[1]"), {person(3, QStringLiteral("A[1]"))},
       QStringLiteral("hi [@A\\[1\\]](kivo-person://3)")},
      {"backslash in the name is escaped", QStringLiteral("@A\\B"), {person(3, QStringLiteral("A\\B"))},
       QStringLiteral("[@A\\\\B](kivo-person://3)")},
      {"later full name wins over an earlier alias", QStringLiteral("@Ann and @Ann Lee"),
       {person(7, QStringLiteral("Ann Lee")), person(9, QStringLiteral("Ann"))},
       QStringLiteral("[@Ann](kivo-person://9) and [@Ann Lee](kivo-person://7)")},
      {"an alias never replaces an earlier entry", QStringLiteral("@Ann"),
       {person(9, QStringLiteral("Ann")), person(7, QStringLiteral("Ann Lee"))},
       QStringLiteral("[@Ann](kivo-person://9)")},
      {"id as text", QStringLiteral("@Bo"), {person(QStringLiteral("12"), QStringLiteral("Bo"))},
       QStringLiteral("[@Bo](kivo-person://12)")},
      {"no records", QStringLiteral("@Ann `x"), {}, QStringLiteral("@Ann `x")},
      {"only unusable records", QStringLiteral("@Ann"),
       {person(0, QStringLiteral("Ann")), person(-2, QStringLiteral("Ann")), person(4, QStringLiteral("  ")),
        person(QStringLiteral("x"), QStringLiteral("Ann"))},
       QStringLiteral("@Ann")},
      {"trimmed name", QStringLiteral("@Ann Lee"), {person(7, QStringLiteral(" Ann Lee "))},
       QStringLiteral("[@Ann Lee](kivo-person://7)")},
      {"regex characters in a name are literal", QStringLiteral("@J.R. and @JxR"), {person(5, QStringLiteral("J.R."))},
       QStringLiteral("[@J.R.](kivo-person://5) and @JxR")},
      {"unclosed backticks protect nothing beyond", QStringLiteral("``` @Ann"), annLee,
       QStringLiteral("``` [@Ann](kivo-person://7)")},
  };
  for (const MentionCase& c : cases)
    EXPECT_EQ(messageWithMentions(c.body, c.people), c.expected) << c.label;
}

TEST(MentionPatternTest, LongestNameIsTakenFirst) {
  const QRegularExpression pattern =
      mentions::pattern({QStringLiteral("Ann"), QStringLiteral("Ann Lee"), QString(), QStringLiteral("Ann")}, true);
  const QRegularExpressionMatch match = pattern.match(QStringLiteral("@ann lee"));
  ASSERT_TRUE(match.hasMatch());
  EXPECT_EQ(match.captured(1), QStringLiteral("ann lee"));
  EXPECT_FALSE(mentions::pattern({}, true).match(QStringLiteral("@")).hasMatch());
}

}  // namespace
}  // namespace kivo
