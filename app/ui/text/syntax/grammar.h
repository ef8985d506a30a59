#pragma once
// The compiled highlight.js grammars as the engine reads them: one Language
// per grammar, a graph of Modes (begin/end expressions, keywords, scopes,
// children), exported by grammars/export_grammars.cjs. Internal to the
// highlighter.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <memory>
#include <mutex>
#include <vector>

namespace kivo::syntax::grammar {

// Decides, at the start of every attempt of a search, whether to go on;
// PCRE2 calls it (through a callout) so that one long search can be stopped.
class SearchGuard {
 public:
  virtual ~SearchGuard() = default;
  // False stops the search, which then fails with SearchStopped.
  virtual bool attempt() = 0;
};

// Where a search matched: start and end of every group (-1 when unset).
struct Captures {
  QVarLengthArray<qsizetype, 32> offsets;
  int count() const { return int(offsets.size() / 2); }
  bool has(int group) const { return group < count() && offsets[2 * group] >= 0; }
  qsizetype start(int group) const { return group < count() ? offsets[2 * group] : -1; }
  qsizetype end(int group) const { return group < count() ? offsets[2 * group + 1] : -1; }
};

// A PCRE2 expression (UTF-16, multiline, CR/LF/CRLF line ends), compiled
// and JIT-compiled on first use; thread-safe.
class Regex {
 public:
  enum class Result { Match, NoMatch, MatchLimit, Stopped, Error };

  Regex() = default;
  Regex(QString pattern, bool caseInsensitive);

  bool isNull() const { return !d_; }
  QString pattern() const;
  // Compiles if needed; empty when the expression is valid.
  QString error() const;
  int captureCount() const;

  // Searches `subject` from `offset` (at `offset` only when anchored).
  // `guard` is asked at every attempt.
  Result search(QStringView subject, qsizetype offset, bool anchored, SearchGuard* guard,
                Captures* captures) const;

 private:
  struct Data;
  const Data& compiled() const;
  std::shared_ptr<Data> d_;
};

// The grammars' match callbacks, implemented natively.
enum class Callback : quint8 {
  None,
  SkipIfHasPrecedingDot,
  SaveBeginMatch,
  SaveBeginMatchOrSecond,
  EndSameAsBegin,
  OnlyAtStart,
  LetterBoundary,
  JsxOpeningTag,
  MathematicaSystemSymbol,
};

// beginScope / endScope: one scope around the whole match, or one per group.
struct ScopeRule {
  enum class Kind : quint8 { None, Wrap, Multi } kind = Kind::None;
  QString wrap;
  QList<QPair<int, QString>> groups;  // group number and scope (empty: keywords only)
};

struct Keyword {
  QString scope;
  double relevance = 1;
};
using KeywordTable = QHash<QString, Keyword>;

struct Mode;

struct Rule {
  enum class Type : quint8 { Begin, End, Illegal } type = Type::Begin;
  const Mode* mode = nullptr;  // the child a Begin rule enters
  QString source;              // JavaScript syntax
  int groups = 0;
};

// One alternation of rules[start..], compiled.
struct Matcher {
  Regex regex;
  QList<int> groupOfRule;  // first group number of each rule in the alternation
  int start = 0;           // absolute index of the first rule
  QString error;           // non-empty when the expression did not compile
};

struct Mode {
  int id = 0;
  QString scope;
  ScopeRule beginScope;
  ScopeRule endScope;
  QString begin;
  int beginGroups = 0;
  bool hasEnd = false;
  Regex endRe;
  QString terminatorEnd;
  int terminatorEndGroups = 0;
  QString illegal;
  int illegalGroups = 0;
  const KeywordTable* keywords = nullptr;
  Regex keywordPattern;
  bool wordKeywords = false;  // the keyword pattern is the default \w+
  QList<const Mode*> contains;
  const Mode* starts = nullptr;
  bool endsWithParent = false;
  bool endsParent = false;
  bool skip = false;
  bool excludeBegin = false;
  bool excludeEnd = false;
  bool returnBegin = false;
  bool returnEnd = false;
  double relevance = 1;
  enum class Sub : quint8 { None, Named, Auto } sub = Sub::None;
  QString subLanguage;       // Named
  QStringList subLanguages;  // Auto (empty: every language)
  Callback beforeBegin = Callback::None;
  Callback onBegin = Callback::None;
  Callback onEnd = Callback::None;

  QList<Rule> rules;  // begin rules of the children, then end, then illegal
  int beginRuleCount = 0;
  // Matchers by start rule, built on first use under the language's mutex.
  mutable std::vector<std::unique_ptr<Matcher>> matchers;

  bool hasSubLanguage() const {
    return sub == Sub::Auto || (sub == Sub::Named && !subLanguage.isEmpty());
  }
};

struct Language {
  QString name;
  QString title;
  QStringList aliases;
  bool caseInsensitive = false;
  bool unicode = false;
  bool disableAutodetect = false;
  QString supersetOf;
  QHash<QString, QString> classNameAliases;
  QSet<QString> systemSymbols;
  std::vector<std::unique_ptr<Mode>> modes;
  std::vector<std::unique_ptr<KeywordTable>> keywordTables;
  const Mode* root = nullptr;

  // The matcher of `mode` that starts at rule `start`; compiled once.
  const Matcher& matcher(const Mode& mode, int start) const;
  // PCRE2 form of one expression of this language, with its flags applied.
  Regex compile(const QString& jsSource) const;

  QString scopeAlias(const QString& scope) const {
    const auto it = classNameAliases.constFind(scope);
    return it == classNameAliases.constEnd() ? scope : *it;
  }

  mutable QMutex mutex;
};

// Builds a Language from one exported line; null with `error` set when the
// data is not a grammar this engine can run.
std::unique_ptr<Language> parseLanguage(const QByteArray& json, QString* error);

// Expressions are bounded: PCRE2 gives up after this many steps of one match.
inline constexpr int kRegexMatchLimit = 1'000'000;

}  // namespace kivo::syntax::grammar
