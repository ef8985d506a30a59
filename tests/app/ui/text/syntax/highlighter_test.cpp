// The highlighter runs highlight.js 11's grammars: every language and its
// aliases, the scopes it gives real code, embedded languages, and the
// bounds on its work.
#include "ui/text/syntax/highlighter.h"
#include "ui/text/syntax_text.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo::syntax {
namespace {

const Highlighter& hl() { return syntax_text::highlighter(); }

const QStringList kLanguageNames = QStringLiteral(
    "1c abnf accesslog actionscript ada angelscript apache applescript arcade arduino armasm xml "
    "asciidoc aspectj autohotkey autoit avrasm awk axapta bash basic bnf brainfuck c cal "
    "capnproto ceylon clean clojure clojure-repl cmake coffeescript coq cos cpp crmsh crystal "
    "csharp csp css d markdown dart delphi diff django dns dockerfile dos dsconfig dts dust ebnf "
    "elixir elm ruby erb erlang-repl erlang excel fix flix fortran fsharp gams gauss gcode "
    "gherkin glsl gml go golo gradle graphql groovy haml handlebars haskell haxe hsp http hy "
    "inform7 ini irpf90 isbl java javascript jboss-cli json julia julia-repl kotlin lasso latex "
    "ldif leaf less lisp livecodeserver livescript llvm lsl lua makefile mathematica matlab "
    "maxima mel mercury mipsasm mizar perl mojolicious monkey moonscript n1ql nestedtext nginx "
    "nim nix node-repl nsis objectivec ocaml openscad oxygene parser3 pf pgsql php php-template "
    "plaintext pony powershell processing profile prolog properties protobuf puppet purebasic "
    "python python-repl q qml r reasonml rib roboconf routeros rsl ruleslanguage rust sas scala "
    "scheme scilab scss shell smali smalltalk sml sqf sql stan stata step21 stylus subunit swift "
    "taggerscript yaml tap tcl thrift tp twig typescript vala vbnet vbscript vbscript-html "
    "verilog vhdl vim wasm wren x86asm xl xquery zephir vue gn")
                                        .split(u' ');

// Text that exercises most grammars a little: strings, comments, numbers,
// brackets, tags, operators, several lines.
const QString kMixedSample = QStringLiteral(
    "# heading\n// comment\n/* block */ -- sql\nfunction f(a, b) { return a + b * 2.5; }\n"
    "if (x == 'y' && z != \"w\") then echo $HOME; end\n<div class=\"c\">text</div>\n"
    "key: value\n[section]\nname = 0x1F ; note\n  indented  \n@decorator\ndef g(): pass\n");

// The scope of the innermost token at the `occurrence`-th `token` in `code`.
QString scopeOf(const HighlightResult& result, const QString& code, const QString& token,
                int occurrence = 0) {
  qsizetype at = -1;
  for (int i = 0; i <= occurrence; ++i) at = code.indexOf(token, at + 1);
  if (at < 0) return QStringLiteral("<token not in code>");
  return result.scopeAt(at);
}

// The scopes around the token, innermost last ("language:css>attribute").
QString pathOf(const HighlightResult& result, const QString& code, const QString& token) {
  const qsizetype at = code.indexOf(token);
  QStringList path;
  for (int n = result.nodeAt(at); n >= 0; n = result.nodes[n].parent)
    path.prepend(result.nodes[n].scope);
  return path.join(u'>');
}

// Time stands still, so no time limit cuts a highlight short however busy
// the machine is; the tests of the limit bring clocks of their own.
class HighlighterTest : public ::testing::Test {
 protected:
  FakeClock clock_;
  ScopedClock scopedClock_{&clock_};
};
using HighlighterBoundsTest = HighlighterTest;

TEST_F(HighlighterTest, RegistersTheLanguagesOfHighlightJs11InOrder) {
  ASSERT_TRUE(hl().isValid()) << hl().loadError().toStdString();
  EXPECT_EQ(kLanguageNames.size(), 194);
  EXPECT_EQ(hl().languageNames(), kLanguageNames);
  EXPECT_TRUE(hl().version().startsWith(QStringLiteral("11.")));
  for (const QString& name : kLanguageNames) EXPECT_EQ(hl().resolve(name), name);
}

TEST_F(HighlighterTest, ResolvesAliasesAndIgnoresCase) {
  const QList<QPair<const char*, const char*>> cases = {
      {"js", "javascript"}, {"jsx", "javascript"}, {"py", "python"},   {"sh", "bash"},
      {"zsh", "bash"},      {"yml", "yaml"},       {"html", "xml"},    {"svg", "xml"},
      {"c++", "cpp"},       {"h", "c"},            {"ts", "typescript"}, {"md", "markdown"},
      {"rs", "rust"},       {"golang", "go"},      {"txt", "plaintext"}, {"gni", "gn"},
      {"PYTHON", "python"}, {"Js", "javascript"},  {"console", "shell"}, {"jsonc", "json"},
  };
  for (const auto& [alias, name] : cases)
    EXPECT_EQ(hl().resolve(QString::fromLatin1(alias)), QString::fromLatin1(name)) << alias;
  EXPECT_EQ(hl().resolve(QStringLiteral("klingon")), QString());
  EXPECT_EQ(hl().resolve(QString()), QString());
  EXPECT_FALSE(hl().highlight(QStringLiteral("x"), QStringLiteral("klingon")).ok);
}

TEST_F(HighlighterTest, EveryGrammarCompilesAndHighlights) {
  for (const QString& name : kLanguageNames) {
    const QStringList errors = hl().checkLanguage(name);
    EXPECT_TRUE(errors.isEmpty()) << name.toStdString() << ": " << errors.join(u'\n').toStdString();
    const HighlightResult result = hl().highlight(kMixedSample, name);
    EXPECT_TRUE(result.ok) << name.toStdString() << ": " << result.error.toStdString();
    EXPECT_TRUE(result.textMatchesInput) << name.toStdString();
    for (const HighlightNode& node : result.nodes) {
      ASSERT_LE(node.start, node.end) << name.toStdString();
      if (node.parent >= 0) {
        EXPECT_GE(node.start, result.nodes[node.parent].start) << name.toStdString();
        EXPECT_LE(node.end, result.nodes[node.parent].end) << name.toStdString();
      }
    }
  }
}

struct Expect {
  const char* token;
  const char* scope;
  int occurrence = 0;
};

void expectScopes(const char* language, const QString& code, std::initializer_list<Expect> expected) {
  const HighlightResult result = hl().highlight(code, QString::fromLatin1(language));
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  ASSERT_TRUE(result.textMatchesInput);
  for (const Expect& e : expected) {
    EXPECT_EQ(scopeOf(result, code, QString::fromUtf8(e.token), e.occurrence).toStdString(), e.scope)
        << language << ": " << e.token;
  }
}

TEST_F(HighlighterTest, Cpp) {
  expectScopes("cpp",
               QStringLiteral("#include <vector>\n// Sums the values.\n"
                              "int sum(const std::vector<int>& values) {\n"
                              "  int total = 0;\n  for (int v : values) total += v * 2;\n"
                              "  return total; /* done */\n}\nclass Widget : public Base {};\n"
                              "auto s = \"text\\n\";\n"),
               {{"include", "keyword"}, {"<vector>", "string"}, {"Sums", "comment"},
                {"int", "type"}, {"sum", "title"}, {"values)", "params"}, {"0;", "number"},
                {"for", "keyword"}, {"return", "keyword"}, {"done", "comment"},
                {"Widget", "title.class"}, {"\"text", "string"}, {"total", "", 1}});
}

TEST_F(HighlighterTest, Json) {
  expectScopes("json",
               QStringLiteral("{\"name\": \"kivo\", \"version\": 12.5, \"tags\": [\"a\"], "
                              "\"ok\": true, \"none\": null}"),
               {{"{", "punctuation"}, {"\"name\"", "attr"}, {"\"kivo\"", "string"},
                {"12.5", "number"}, {"true", "keyword"}, {"null", "keyword"}, {" ", ""}});
}

TEST_F(HighlighterTest, Python) {
  expectScopes("python",
               QStringLiteral("@dataclass\nclass Point(Base):\n    \"\"\"A point.\"\"\"\n"
                              "    def norm(self, scale=1.0):\n        # length\n"
                              "        return print(f\"{self.x!r} is\", None, 0x1F)\n"),
               {{"@dataclass", "meta"}, {"class P", "keyword"}, {"Point", "title.class"},
                {"Base", "title.class.inherited"}, {"A point", "string"}, {"def", "keyword"},
                {"norm", "title.function"}, {"self,", "params"}, {"1.0", "number"},
                {"length", "comment"}, {"print", "built_in"}, {"{self", "subst"},
                {" is", "string"}, {"None", "literal"}, {"0x1F", "number"}});
}

TEST_F(HighlighterTest, Sql) {
  expectScopes("sql",
               QStringLiteral("-- totals\nSELECT u.name, COUNT(*) AS n FROM users u "
                              "WHERE u.note = 'it''s' AND u.age > 21 GROUP BY u.name;\n"),
               {{"totals", "comment"}, {"SELECT", "keyword"}, {"COUNT", "built_in"},
                {"*", "operator"}, {"FROM", "keyword"}, {"'it''s'", "string"},
                {"21", "number"}, {"users", ""}});
}

TEST_F(HighlighterTest, Bash) {
  expectScopes("bash",
               QStringLiteral("#!/bin/bash\n# deploy\nif [ -n \"$HOME\" ]; then\n"
                              "  echo \"home is ${HOME} and $USER\" > /tmp/x\nfi\n"),
               {{"#!/bin/bash", "meta"}, {"deploy", "comment"}, {"if", "keyword"},
                {"$HOME", "variable"}, {"echo", "built_in"}, {"home is", "string"},
                {"${HOME}", "variable"}, {"$USER", "variable"}, {"fi", "keyword"}});
}

TEST_F(HighlighterTest, HtmlWithEmbeddedCssAndJavaScript) {
  const QString code = QStringLiteral(
      "<!DOCTYPE html>\n<div class=\"box\" id=main>Hi &amp; bye</div>\n"
      "<style>\np.note { color: red; margin: 0 4px; }\n</style>\n"
      "<script>\nconst answer = 42; // why\n</script>\n");
  expectScopes("html", code,
               {{"DOCTYPE", "meta"}, {"div", "name"}, {"class", "attr"}, {"\"box\"", "string"},
                {"&amp;", "symbol"}, {"Hi", ""}, {".note", "selector-class"}, {"color", "attribute"},
                {"4px", "number"}, {"const", "keyword"}, {"42", "number"}, {"why", "comment"}});
  const HighlightResult result = hl().highlight(code, QStringLiteral("xml"));
  EXPECT_EQ(pathOf(result, code, QStringLiteral("color")), QStringLiteral("language:css>attribute"));
  // The script's language is detected among the candidates the grammar names.
  EXPECT_EQ(pathOf(result, code, QStringLiteral("const")),
            QStringLiteral("language:javascript>keyword"));
  EXPECT_EQ(pathOf(result, code, QStringLiteral("div")), QStringLiteral("tag>name"));
}

TEST_F(HighlighterTest, Markdown) {
  expectScopes("markdown",
               QStringLiteral("# Title\nSome *emphasis*, **strong** and `code`.\n\n- item one\n"
                              "1. first\n> quoted\n[link](https://example.com)\n\n```\nraw block\n```\n"),
               {{"Title", "section"}, {"emphasis", "emphasis"}, {"strong", "strong"},
                {"`code`", "code"}, {"- ", "bullet"}, {"1.", "bullet"}, {"quoted", "quote"},
                {"link", "string"}, {"https", "link"}, {"raw block", "code"}, {"Some", ""}});
}

TEST_F(HighlighterTest, ThirdPartyGrammars) {
  expectScopes("vue",
               QStringLiteral("<template>\n  <p>{{ msg }}</p>\n</template>\n\n<script>\n"
                              "export default { data() { return { msg: 'hi' } } }\n</script>\n"),
               {{"template", "name"}, {"export", "keyword"}, {"'hi'", "string"}});
  expectScopes("gn",
               QStringLiteral("# BUILD.gn\nexecutable(\"kivo\") {\n  sources = [ \"main.cc\" ]\n"
                              "  if (is_linux) { deps += [ \"//base\" ] }\n  defines = [ \"N=$n\" ]\n}\n"),
               {{"BUILD", "comment"}, {"executable", "type"}, {"\"kivo\"", "string"},
                {"sources", "variable"}, {"if", "keyword"}, {"$n", "subst"}});
}

TEST_F(HighlighterTest, RelevanceMatchesHighlightJs) {
  // Figures from highlight.js 11.11.1 for the same code.
  const QString json = QStringLiteral(
      "{\"name\": \"kivo\", \"version\": 12.5, \"tags\": [\"a\", \"b\"], \"ok\": true, \"none\": null}\n");
  EXPECT_NEAR(hl().highlight(json, QStringLiteral("json")).relevance, 10.05, 1e-9);
  const QString sql = QStringLiteral(
      "-- totals\nSELECT u.name, COUNT(*) AS n FROM users u WHERE u.note = 'it''s' AND u.age > 21 "
      "GROUP BY u.name;\n");
  EXPECT_DOUBLE_EQ(hl().highlight(sql, QStringLiteral("sql")).relevance, 8);
}

TEST_F(HighlighterTest, IllegalLexemesStopOnlyWhenAsked) {
  const QString code = QStringLiteral("{\"a\": 1} junk");
  HighlightOptions strict;
  strict.ignoreIllegals = false;
  const HighlightResult stopped = hl().highlight(code, QStringLiteral("json"), strict);
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.illegal);
  const HighlightResult lenient = hl().highlight(code, QStringLiteral("json"));
  EXPECT_TRUE(lenient.ok);
  EXPECT_TRUE(lenient.textMatchesInput);
}

TEST_F(HighlighterTest, CopesWithAstralCharactersAndLoneSurrogates) {
  QString code = QStringLiteral("s = \"\U0001F600\" # \U0001F600 x\n");
  code += QChar(0xD800);  // a lone surrogate, as broken text may hold
  code += QStringLiteral(" y = 1\n");
  const HighlightResult result = hl().highlight(code, QStringLiteral("python"));
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.text.size(), code.size());
  EXPECT_EQ(scopeOf(result, code, QStringLiteral("\"")), QStringLiteral("string"));
  EXPECT_EQ(scopeOf(result, code, QStringLiteral("# ")), QStringLiteral("comment"));
  EXPECT_EQ(scopeOf(result, code, QStringLiteral("1\n")), QStringLiteral("number"));
}

// A grammar of its own, in the exported format, for the bounds below.
QByteArray testGrammar(const char* begin) {
  QByteArray data = R"({"version":"test","languages":[{"name":"trap","aliases":[],"line":1}]})";
  data += '\n';
  data += QByteArray(R"({"name":"trap","title":"Trap","aliases":[],"ci":false,"u":false,)"
                     R"("modes":[{"c":[1]},{"s":"string","b":")") +
          begin + R"(","bg":1,"e":"\\B|\\b","t":"\\B|\\b"}],"keywords":[]})";
  data += '\n';
  return data;
}

TEST_F(HighlighterBoundsTest, CatastrophicBacktrackingGivesUp) {
  // (a+)+b on a long run of "a" without a "b" takes exponential time in a
  // backtracking engine; PCRE2's match limit stops it.
  const Highlighter trap(testGrammar(R"((a+)+[bc]!)"));
  ASSERT_TRUE(trap.isValid()) << trap.loadError().toStdString();
  const QString code = QString(40, u'a') + QStringLiteral("!");
  QElapsedTimer timer;
  timer.start();
  const HighlightResult result = trap.highlight(code, QStringLiteral("trap"));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.indexOf(QStringLiteral("match limit")), -1) << result.error.toStdString();
  // And the grammar works on ordinary input.
  const HighlightResult fine = trap.highlight(QStringLiteral("xx aab! yy"), QStringLiteral("trap"));
  ASSERT_TRUE(fine.ok) << fine.error.toStdString();
  EXPECT_EQ(fine.scopeAt(3), QStringLiteral("string"));
}

TEST_F(HighlighterBoundsTest, StepBudgetEndsLongWork) {
  const QString code = kMixedSample.repeated(50);
  const HighlightResult full = hl().highlight(code, QStringLiteral("javascript"));
  ASSERT_TRUE(full.ok);
  ASSERT_GT(full.stepsUsed, 1000);
  HighlightOptions tight;
  tight.stepBudget = full.stepsUsed / 2;
  const HighlightResult cut = hl().highlight(code, QStringLiteral("javascript"), tight);
  EXPECT_FALSE(cut.ok);
  EXPECT_EQ(cut.error, QStringLiteral("step budget exhausted"));
  EXPECT_LE(cut.stepsUsed, tight.stepBudget + code.size() + 1);
  // The default budget leaves ordinary code far from the limit.
  EXPECT_LT(full.stepsUsed * 20, Highlighter::defaultStepBudget(code.size()));
}

// A clock that moves on by 10 ms whenever it is read.
class TickingClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(ms_, Qt::UTC); }
  qint64 monotonicMs() const override { return ms_ += 10; }
  Timer* createTimer(QObject*) override { return nullptr; }
  mutable std::atomic<qint64> ms_{0};
};

TEST_F(HighlighterBoundsTest, TimeLimitEndsLongWork) {
  // Some grammars scan far ahead from every line, so crafted input can take
  // seconds within the step budget; the time limit is checked before every
  // search (here each check moves the clock on by 10 ms).
  const QString code = kMixedSample.repeated(200);
  TickingClock clock;
  HighlightOptions options;
  options.clock = &clock;
  const HighlightResult result = hl().highlight(code, QStringLiteral("cpp"), options);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(clock.ms_.load(), HighlightOptions::kDefaultTimeLimitMs + 20);
  // Code spans of such input fall back to plain text, and say why.
  bool timedOut = false;
  const auto spans = syntax_text::codeSpans(code, QStringLiteral("cpp"), syntax_text::Brightness::Light,
                                            options, &timedOut);
  EXPECT_EQ(spans, syntax_text::plainSpans(code));
  EXPECT_TRUE(timedOut);
}

TEST_F(HighlighterBoundsTest, CancelStopsHighlighting) {
  std::atomic_bool cancel{true};
  HighlightOptions options;
  options.cancel = &cancel;
  const HighlightResult result = hl().highlight(kMixedSample, QStringLiteral("cpp"), options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, QStringLiteral("cancelled"));
}

TEST_F(HighlighterBoundsTest, AutoDetectingEveryLanguageStaysWithinTheBudget) {
  // An HTTP body is auto-detected among all grammars: the costliest
  // legitimate input. It either finishes or gives up; it never runs away.
  QString code = QStringLiteral("HTTP/1.1 200 OK\nContent-Type: text/plain\n\n");
  code += kMixedSample.repeated(40);
  const HighlightResult result = hl().highlight(code, QStringLiteral("http"));
  EXPECT_LE(result.stepsUsed, Highlighter::defaultStepBudget(code.size()) + code.size() + 1);
  if (result.ok) {
    EXPECT_TRUE(result.textMatchesInput);
  }
}

}  // namespace
}  // namespace kivo::syntax
