#pragma once
// The source-code highlighter: highlight.js 11's grammars and scope names,
// run natively. The grammars are compiled by highlight.js at build time
// (grammars/export_grammars.cjs) and embedded as a resource; this engine
// walks them the way highlight.js's highlight() does (mode stack, one
// combined begin|end|illegal expression per mode, keywords with relevance,
// sub-languages with auto-detection), searching with PCRE2 (the library
// behind QRegularExpression, used directly for its callouts).
//
// Work on untrusted code is bounded: PCRE2's match limit stops runaway
// backtracking within a search, a step budget (one step per search attempt
// and keyword) and a time limit end the whole highlight; the time limit and
// cancellation are checked between attempts, so even one long search stops.
// Any of them makes the highlight fail instead of running on. All const
// members are thread-safe.
#include "app_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace kivo {
class Clock;
}

namespace kivo::syntax {

namespace grammar {
struct Language;
}

// A token: `scope` (highlight.js's name, such as "title.function", or
// "language:css" around embedded code) over [start, end) of the text.
struct HighlightNode {
  QString scope;
  qsizetype start = 0;
  qsizetype end = 0;
  int parent = -1;  // index of the enclosing node, -1 at the top
};

struct HighlightResult {
  // False when highlighting failed: unknown language, an expression that
  // would not compile or ran out of steps, the step budget, cancellation.
  bool ok = false;
  QString error;
  QString language;  // the grammar's name
  double relevance = 0;
  bool illegal = false;  // highlighting stopped at an illegal lexeme (ignoreIllegals off)
  bool timedOut = false;  // gave up at the time limit
  // The text the tokens cover: the input as the expressions saw it (lone
  // surrogates as U+FFFD, U+2028/U+2029 as line feeds; same length).
  QString text;
  // The grammar emitted all of the input and nothing else (highlight.js can
  // lose or add text in rare cases).
  bool textMatchesInput = false;
  QList<HighlightNode> nodes;  // in document order; each lies within its parent
  qint64 stepsUsed = 0;

  // The scope of the innermost token holding the character at `pos` ("" if none).
  QString scopeAt(qsizetype pos) const;
  // The innermost token holding `pos`, or -1.
  int nodeAt(qsizetype pos) const;
};

struct HighlightOptions {
  bool ignoreIllegals = true;
  // Budget in steps (one per search and per attempt of a search, plus the
  // code units keyword and callback work scans); <= 0 picks the default for
  // the input's length.
  qint64 stepBudget = 0;
  // Monotonic time on `clock` (null: Clock::instance()) after which
  // highlighting gives up; <= 0 for none. Checked before every search and
  // every 32 attempts within one.
  qint64 timeLimitMs = kDefaultTimeLimitMs;
  const Clock* clock = nullptr;
  // Polled while highlighting; when set, highlighting stops and fails.
  const std::atomic_bool* cancel = nullptr;

  static constexpr qint64 kDefaultTimeLimitMs = 1000;
};

class KIVO_APP_EXPORT Highlighter {
 public:
  // The grammars embedded in App.
  Highlighter();
  // Grammars in the exported format (an index line, then one line a
  // language); used by tests with grammars of their own.
  explicit Highlighter(QByteArray data);
  ~Highlighter();
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // False (with loadError) when the grammar data could not be read.
  bool isValid() const;
  QString loadError() const;
  QString version() const;

  // The registered language names, in registration order.
  QStringList languageNames() const;
  QStringList aliases(const QString& name) const;
  // The grammar's name for a name or alias (lower-cased; names first, then
  // aliases), or "" when unknown.
  QString resolve(const QString& nameOrAlias) const;

  HighlightResult highlight(const QString& code, const QString& language,
                            const HighlightOptions& options = {}) const;

  // Compiles every expression of a language; the errors found (tests).
  QStringList checkLanguage(const QString& name) const;

  // The default step budget for code of `length` code units.
  static qint64 defaultStepBudget(qsizetype length);

  // The engine's view of a grammar (loaded on first use), or null.
  const grammar::Language* language(const QString& nameOrAlias) const;

 private:
  struct Entry;
  QByteArray data_;
  QString loadError_;
  QString version_;
  QStringList names_;
  QHash<QString, int> byName_;
  QHash<QString, int> byAlias_;
  std::vector<std::unique_ptr<Entry>> entries_;
  mutable QMutex mutex_;
};

}  // namespace kivo::syntax
