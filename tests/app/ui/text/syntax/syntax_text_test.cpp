// Code spans: the language chosen from a block's name, the colour tables,
// and every way back to plain text.
#include "ui/text/syntax/highlighter.h"
#include "ui/text/syntax_text.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo::syntax_text {
namespace {

QString joined(const QString& code, const CodeSpans& spans) {
  QString out;
  qsizetype expectedStart = 0;
  for (const CodeSpan& span : spans) {
    EXPECT_EQ(span.start, expectedStart);
    expectedStart = span.start + span.length;
    out += code.mid(span.start, span.length);
  }
  return out;
}

const CodeSpan* spanAt(const CodeSpans& spans, qsizetype pos) {
  for (const CodeSpan& span : spans)
    if (pos >= span.start && pos < span.start + span.length) return &span;
  return nullptr;
}

bool isPlain(const QString& code, const CodeSpans& spans) {
  return spans.size() == 1 && spans.first().start == 0 && spans.first().length == code.size() &&
         spans.first().style.isPlain() && spans.first().scope.isEmpty();
}

const QString kPython = QStringLiteral("def f(x):\n    return \"s\" # c\n");

// Time stands still: no time limit cuts a highlight short on a busy machine.
class SyntaxTextTest : public ::testing::Test {
 protected:
  FakeClock clock_;
  ScopedClock scopedClock_{&clock_};
};

TEST_F(SyntaxTextTest, LanguageNameIsTrimmedLowerCasedWithoutItsPrefix) {
  EXPECT_EQ(languageName(QStringLiteral("  language-Python ")), QStringLiteral("python"));
  EXPECT_EQ(languageName(QStringLiteral("LANGUAGE-js")), QStringLiteral("js"));
  EXPECT_EQ(languageName(QStringLiteral("language-language-x")), QStringLiteral("language-x"));
  EXPECT_EQ(languageName(QStringLiteral("C++")), QStringLiteral("c++"));
}

TEST_F(SyntaxTextTest, HighlightsByNameOrAliasInAnyCase) {
  for (const char* language : {"python", "language-Python", "py", " PY "}) {
    const CodeSpans spans = codeSpans(kPython, QString::fromLatin1(language), Brightness::Light);
    EXPECT_EQ(joined(kPython, spans), kPython) << language;
    const CodeSpan* def = spanAt(spans, 0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->scope, QStringLiteral("keyword")) << language;
    EXPECT_EQ(def->style.color, 0xFFD73A49u) << language;
  }
}

TEST_F(SyntaxTextTest, FallsBackToOnePlainSpan) {
  struct Case {
    const char* language;
    QString code;
  };
  const QList<Case> cases = {
      {"", kPython},                                       // no language
      {"text", kPython},   {"plain", kPython},             // plain on purpose
      {" Text ", kPython}, {"language-plain", kPython},
      {"klingon", kPython},                                // unknown language
      {"python", QString(kMaxHighlightedLength + 1, u'x')},  // too long
      {"python", QString()},                               // nothing to colour
  };
  for (const Case& c : cases) {
    const CodeSpans spans = codeSpans(c.code, QString::fromLatin1(c.language), Brightness::Dark);
    EXPECT_TRUE(isPlain(c.code, spans)) << "'" << c.language << "' " << c.code.size();
  }
}

TEST_F(SyntaxTextTest, ExactlyTheLimitIsStillHighlighted) {
  QString code = kPython.repeated(kMaxHighlightedLength / kPython.size() + 1);
  code.truncate(kMaxHighlightedLength);
  const CodeSpans spans = codeSpans(code, QStringLiteral("python"), Brightness::Light);
  EXPECT_GT(spans.size(), 1);
  EXPECT_EQ(joined(code, spans), code);
  code += u'x';
  EXPECT_TRUE(isPlain(code, codeSpans(code, QStringLiteral("python"), Brightness::Light)));
}

TEST_F(SyntaxTextTest, FailedHighlightingFallsBack) {
  // A markdown fence makes the grammar work hard; with the budget gone the
  // highlighter fails and the code stays plain (here forced by cancelling).
  std::atomic_bool cancel{true};
  EXPECT_TRUE(isPlain(kPython, codeSpans(kPython, QStringLiteral("python"), Brightness::Light, &cancel)));
}

TEST_F(SyntaxTextTest, ColourTables) {
  struct Row {
    QStringList scopes;
    CodeStyle light;
    CodeStyle dark;
  };
  auto c = [](QRgb fg) { return CodeStyle{fg, {}, {}, {}}; };
  auto b = [](QRgb fg) { return CodeStyle{fg, {}, 700, {}}; };
  auto i = [](QRgb fg) { return CodeStyle{fg, {}, {}, true}; };
  auto on = [](QRgb fg, QRgb bg) { return CodeStyle{fg, bg, {}, {}}; };
  const QList<Row> rows = {
      {{"doctag", "keyword", "meta-keyword", "template-tag", "template-variable", "type",
        "variable.language_"},
       c(0xFFD73A49), c(0xFFFF7B72)},
      {{"title", "title.class_", "title.class_.inherited__", "title.function_"},
       c(0xFF6F42C1), c(0xFFD2A8FF)},
      {{"attr", "attribute", "literal", "meta", "number", "operator", "variable", "selector-attr",
        "selector-class", "selector-id"},
       c(0xFF005CC5), c(0xFF79C0FF)},
      {{"regexp", "string", "meta-string"}, c(0xFF032F62), c(0xFFA5D6FF)},
      {{"built_in", "symbol"}, c(0xFFE36209), c(0xFFFFA657)},
      {{"comment", "code", "formula"}, c(0xFF6A737D), c(0xFF8B949E)},
      {{"name", "quote", "selector-tag", "selector-pseudo"}, c(0xFF22863A), c(0xFF7EE787)},
      {{"subst"}, c(0xFF24292E), c(0xFFC9D1D9)},
      {{"section"}, b(0xFF005CC5), b(0xFF1F6FEB)},
      {{"bullet"}, c(0xFF735C0F), c(0xFFF2CC60)},
      {{"emphasis"}, i(0xFF24292E), i(0xFFC9D1D9)},
      {{"strong"}, b(0xFF24292E), b(0xFFC9D1D9)},
      {{"addition"}, on(0xFF22863A, 0xFFF0FFF4), on(0xFFAFF5B4, 0xFF033A16)},
      {{"deletion"}, on(0xFFB31D28, 0xFFFFEEF0), on(0xFFFFDCD7, 0xFF67060C)},
      {{"root"}, CodeStyle{}, CodeStyle{}},  // replaced by the plain, inheriting style
  };
  const Theme light = theme(Brightness::Light);
  const Theme dark = theme(Brightness::Dark);
  int scopes = 0;
  for (const Row& row : rows) {
    for (const QString& scope : row.scopes) {
      ++scopes;
      ASSERT_TRUE(light.contains(scope)) << scope.toStdString();
      EXPECT_EQ(light.value(scope), row.light) << scope.toStdString();
      EXPECT_EQ(dark.value(scope), row.dark) << scope.toStdString();
    }
  }
  EXPECT_EQ(light.size(), scopes);
  EXPECT_EQ(dark.size(), scopes);
}

TEST_F(SyntaxTextTest, BrightnessRecolours) {
  const CodeSpans light = codeSpans(kPython, QStringLiteral("python"), Brightness::Light);
  const CodeSpans dark = codeSpans(kPython, QStringLiteral("python"), Brightness::Dark);
  ASSERT_EQ(light.size(), dark.size());
  const qsizetype comment = kPython.indexOf(u'#');
  EXPECT_EQ(spanAt(light, comment)->style.color, 0xFF6A737Du);
  EXPECT_EQ(spanAt(dark, comment)->style.color, 0xFF8B949Eu);
  EXPECT_EQ(spanAt(dark, comment)->scope, QStringLiteral("comment"));
}

TEST_F(SyntaxTextTest, ScopesAreLookedUpByTheirFullName) {
  EXPECT_EQ(fullScopeName(QStringLiteral("keyword")), QStringLiteral("keyword"));
  EXPECT_EQ(fullScopeName(QStringLiteral("title.function")), QStringLiteral("title.function_"));
  EXPECT_EQ(fullScopeName(QStringLiteral("title.class.inherited")),
            QStringLiteral("title.class_.inherited__"));
  const QString code = QStringLiteral("class A(B):\n    def run(self): pass\n");
  const CodeSpans spans = codeSpans(code, QStringLiteral("python"), Brightness::Light);
  const CodeSpan* run = spanAt(spans, code.indexOf(QStringLiteral("run")));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->scope, QStringLiteral("title.function_"));
  EXPECT_EQ(run->style.color, 0xFF6F42C1u);
  EXPECT_EQ(spanAt(spans, code.indexOf(u'B'))->scope, QStringLiteral("title.class_.inherited__"));
}

TEST_F(SyntaxTextTest, TokensWithoutAnEntryInheritTheStyleAroundThem) {
  // "tag" has no entry: its "<" stays plain, the tag name inside is green.
  const QString html = QStringLiteral("<div class=\"a\">x</div>");
  const CodeSpans spans = codeSpans(html, QStringLiteral("html"), Brightness::Light);
  EXPECT_TRUE(spanAt(spans, 0)->style.isPlain());
  EXPECT_EQ(spanAt(spans, 0)->scope, QStringLiteral("tag"));
  EXPECT_EQ(spanAt(spans, 1)->style.color, 0xFF22863Au);
  // A "keyword" inside a blue "literal" (JSON's true) takes the keyword's red.
  const QString json = QStringLiteral("{\"a\": true}");
  EXPECT_EQ(spanAt(codeSpans(json, QStringLiteral("json"), Brightness::Light), 6)->style.color,
            0xFFD73A49u);
  // Styles merge field by field: a bold outer style keeps its weight under
  // an inner colour.
  const CodeStyle section{0xFF005CC5, {}, 700, {}};
  const CodeStyle string{0xFF032F62, {}, {}, {}};
  EXPECT_EQ(string.over(section), (CodeStyle{0xFF032F62, {}, 700, {}}));
  EXPECT_EQ(CodeStyle{}.over(section), section);
}

TEST_F(SyntaxTextTest, EmbeddedLanguagesAreColouredByTheirOwnTokens) {
  const QString html = QStringLiteral("<style>p { color: red; }</style><script>let a = 1;</script>");
  const CodeSpans spans = codeSpans(html, QStringLiteral("xml"), Brightness::Light);
  EXPECT_EQ(joined(html, spans), html);
  EXPECT_EQ(spanAt(spans, html.indexOf(QStringLiteral("color")))->scope, QStringLiteral("attribute"));
  EXPECT_EQ(spanAt(spans, html.indexOf(QStringLiteral("let")))->scope, QStringLiteral("keyword"));
  EXPECT_TRUE(spanAt(spans, html.indexOf(QStringLiteral(" = ")))->style.isPlain());
}

TEST_F(SyntaxTextTest, OneHighlighterForTheProgram) {
  EXPECT_EQ(&highlighter(), &highlighter());
  EXPECT_TRUE(highlighter().isValid());
}

}  // namespace
}  // namespace kivo::syntax_text
