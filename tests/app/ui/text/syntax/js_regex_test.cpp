// JavaScript regular expressions rewritten for PCRE2: the translation keeps
// JavaScript's meaning where PCRE2 reads the same text differently.
#include "ui/text/syntax/js_regex.h"

#include <QRegularExpression>
#include <cctype>
#include <gtest/gtest.h>

namespace kivo::syntax {
namespace {

struct Case {
  const char* js;
  bool unicode;
  const char* subject;
  bool matches;
};

// A readable, unique and name-safe form of a case for test names: letters
// and digits as they are, every other byte as xHH.
void PrintTo(const Case& c, std::ostream* out) {
  auto put = [out](const char* text) {
    for (const char* p = text; *p; ++p) {
      const unsigned char b = static_cast<unsigned char>(*p);
      if (std::isalnum(b)) {
        *out << *p;
      } else {
        static const char* const kHex = "0123456789ABCDEF";
        *out << 'x' << kHex[b >> 4] << kHex[b & 15];
      }
    }
  };
  put(c.js);
  *out << (c.unicode ? "_u_on_" : "_on_");
  put(c.subject);
}

class JsRegexMeaning : public ::testing::TestWithParam<Case> {};

TEST_P(JsRegexMeaning, MatchesWhatJavaScriptMatches) {
  const Case& c = GetParam();
  // As the highlighter compiles them.
  const QString pattern = QStringLiteral("(*ANYCRLF)") + translateJsRegex(QString::fromUtf8(c.js), c.unicode);
  const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
  ASSERT_TRUE(re.isValid()) << c.js << " -> " << pattern.toStdString() << ": "
                            << re.errorString().toStdString();
  EXPECT_EQ(re.match(QString::fromUtf8(c.subject)).hasMatch(), c.matches)
      << c.js << " -> " << pattern.toStdString() << " on " << c.subject;
}

INSTANTIATE_TEST_SUITE_P(
    Translation, JsRegexMeaning,
    ::testing::Values(
        // \v is the vertical tab, not PCRE2's vertical-space class.
        Case{R"(^a\vb$)", false, "a\vb", true}, Case{R"(^a\vb$)", false, "a\nb", false},
        // \uXXXX and \u{...}; a surrogate pair is one character.
        Case{R"(\u00e9)", false, "caf\u00e9", true},
        Case{R"(\u{1F600})", true, "\U0001F600", true},
        Case{R"(^\uD83D\uDE00$)", false, "\U0001F600", true},
        // Letters escaped without meaning are the letters themselves.
        Case{R"(^\a\e\h\z$)", false, "aehz", true},
        // Legacy octal and NUL.
        Case{R"(\101)", false, "A", true}, Case{R"(a\0)", false, "a", false},
        // [] never matches, [^] matches anything (also a line break).
        Case{R"(a[]b)", false, "ab", false}, Case{R"(a[^]b)", false, "a\nb", true},
        // A brace that is no quantifier is literal.
        Case{R"(^x{$)", false, "x{", true}, Case{R"(^\w{,3}$)", false, "a{,3}", true},
        Case{R"(^a{2}$)", false, "aa", true},
        // Hyphens next to \w-style sets are literal, and [ is a member.
        Case{R"(^[\w-.]+$)", false, "a-b.c", true}, Case{R"(^[[:a]+$)", false, "[:a", true},
        // JavaScript's \s knows the no-break space and friends.
        Case{R"(^a\sb$)", false, "a\u00a0b", true}, Case{R"(^a\Sb$)", false, "a\u3000b", false},
        // Lines end at LF, CR and CRLF (^ and $ in multiline mode, and .).
        Case{R"(a$)", false, "a\r\n", true}, Case{R"(^b)", false, "a\r\nb", true},
        Case{R"(a$)", false, "a\rb", true}, Case{R"(^b)", false, "a\rb", true},
        Case{R"(a.b)", false, "a\rb", false}, Case{R"(a.b)", false, "a\nb", false},
        Case{R"(a$)", false, "ab", false},
        // Back-references stay back-references; beyond the groups, octal.
        Case{R"(^(a)\1$)", false, "aa", true}, Case{R"(^(a)\2$)", false, "a\x02", true},
        Case{R"(^(?<q>['"]).*\k<q>$)", false, "'x'", true},
        // Unicode properties with "u"; without it \p is a "p".
        Case{R"(^\p{L}+$)", true, "\u00e9t\u00e9", true}, Case{R"(^\p$)", false, "p", true},
        // A backspace inside a class, a word boundary outside.
        Case{R"(^[\b]$)", false, "\b", true}, Case{R"(\bx\b)", false, "a x b", true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

TEST(JsRegexJoin, ShiftsBackReferencesLikeHighlightJs) {
  // Each expression gets its own group; \1 of the second one points at its
  // own first group, which is group 3 of the whole.
  EXPECT_EQ(joinJsRegexes({QStringLiteral("(a)"), QStringLiteral("(b)\\1")}, u"|"),
            QStringLiteral("((a))|((b)\\4)"));
  // Classes, escapes and non-capturing groups are left alone.
  EXPECT_EQ(joinJsRegexes({QStringLiteral("[(]\\((?:x)"), QStringLiteral("(y)\\1")}, u"|"),
            QStringLiteral("([(]\\((?:x))|((y)\\3)"));
  const QRegularExpression joined(
      translateJsRegex(joinJsRegexes({QStringLiteral("(['\"])x\\1"), QStringLiteral("(<)y>")}, u"|"),
                       false));
  ASSERT_TRUE(joined.isValid());
  const auto m = joined.match(QStringLiteral("..'x'.."));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_EQ(m.captured(1), QStringLiteral("'x'"));
  EXPECT_EQ(joined.captureCount(), 4);
}

}  // namespace
}  // namespace kivo::syntax
