#include "ui/text/syntax/highlighter.h"

#include "ui/text/syntax/grammar.h"

#include <kivo/clock.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <algorithm>
#include <optional>

namespace kivo::syntax {

using grammar::Callback;
using grammar::Language;
using grammar::Mode;
using grammar::Rule;
using grammar::ScopeRule;

struct Highlighter::Entry {
  QString name;
  QStringList aliases;
  qsizetype offset = 0;
  qsizetype length = 0;
  bool loaded = false;
  std::unique_ptr<Language> language;
  QString error;
};

namespace detail_highlighter {

constexpr int kMaxKeywordHits = 7;
constexpr auto kResource = ":/syntax/hljs_grammars.jsonl";

// Ends the whole highlight: out of steps, an expression that failed, or
// cancelled. highlight.js has no such bound; these fail instead of hanging.
struct Abort {
  QString reason;
};
// An error inside one run, which highlight.js's safe mode turns into a
// result of relevance 0.
struct RunError {
  QString message;
};
// An illegal lexeme while illegal lexemes are not ignored.
struct Illegal {
  QString message;
};

bool isJsSpace(QChar c) {
  switch (c.unicode()) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
  }
}

bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'_';
}

// Code units of the character at `i` (2 for a surrogate pair), so the
// engine never starts a search inside a pair.
qsizetype charLength(QStringView s, qsizetype i) {
  if (i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) return 2;
  return 1;
}

// The text the expressions see, of the same length as the code: lone
// surrogates become U+FFFD so PCRE2 gets valid UTF-16, and U+2028 and
// U+2029, which end lines in JavaScript but in no PCRE2 newline convention,
// become LF. Tokens are positions, so they apply to the code as it is.
QString matchingText(const QString& code) {
  QString out = code;
  const qsizetype n = out.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = out.at(i);
    if (c.unicode() < 0x2028) continue;
    if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      out[i] = QChar::ReplacementCharacter;
    } else if (c.unicode() == 0x2028 || c.unicode() == 0x2029) {
      out[i] = u'\n';
    }
  }
  return out;
}

// One highlight call: its budget, clock and cancel flag, shared by the runs
// of embedded languages. It is also the guard PCRE2 asks at every attempt.
struct Context final : grammar::SearchGuard {
  static constexpr auto kBudgetReason = "step budget exhausted";
  static constexpr auto kCancelReason = "cancelled";
  static constexpr auto kTimeLimitReason = "time limit reached";

  explicit Context(const Highlighter& h) : highlighter(h) {}

  const Highlighter& highlighter;
  qint64 budget = 0;
  qint64 used = 0;
  const std::atomic_bool* cancel = nullptr;
  const Clock* clock = nullptr;
  qint64 deadlineMs = 0;  // on `clock`; only with a clock
  // highlight.js keeps callback data on the compiled mode (mode.data);
  // here it lives for one highlight call.
  QHash<const Mode*, std::optional<QString>> beginMatch;

  void spend(qint64 steps) {
    used += steps;
    if (used > budget) throw Abort{QString::fromLatin1(kBudgetReason)};
  }

  void checkCancel() const {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw Abort{QString::fromLatin1(kCancelReason)};
  }

  // Before each search: cancelled, or out of time?
  void checkTime() const {
    checkCancel();
    if (clock && clock->monotonicMs() > deadlineMs) throw Abort{QString::fromLatin1(kTimeLimitReason)};
  }

  // At every attempt of a search: one step, and every 32 attempts the clock
  // and the cancel flag. A "no" stops the search (exceptions must not cross
  // PCRE2), and failedSearch() then throws.
  bool attempt() override {
    if (++used > budget) {
      stopReason = kBudgetReason;
      return false;
    }
    if ((++attempts & 31) == 0) {
      if (cancel && cancel->load(std::memory_order_relaxed)) {
        stopReason = kCancelReason;
        return false;
      }
      if (clock && clock->monotonicMs() > deadlineMs) {
        stopReason = kTimeLimitReason;
        return false;
      }
    }
    return true;
  }

  // The outcome of a search that did not simply match or miss.
  [[noreturn]] void failedSearch(grammar::Regex::Result result) const {
    switch (result) {
      case grammar::Regex::Result::MatchLimit:
        throw Abort{QStringLiteral("expression gave up (match limit)")};
      case grammar::Regex::Result::Stopped:
        throw Abort{QString::fromLatin1(stopReason)};
      default:
        throw Abort{QStringLiteral("expression failed")};
    }
  }

  quint32 attempts = 0;
  const char* stopReason = kBudgetReason;
};

class Emitter {
 public:
  QString text;
  QList<HighlightNode> nodes;

  void addText(QStringView t) { text += t; }
  void openNode(const QString& scope) {
    nodes.append({scope, text.size(), text.size(), stack_.isEmpty() ? -1 : stack_.last()});
    stack_.append(int(nodes.size()) - 1);
  }
  void closeNode() {
    if (stack_.isEmpty()) return;
    nodes[stack_.last()].end = text.size();
    stack_.removeLast();
  }
  void closeAll() {
    while (!stack_.isEmpty()) closeNode();
  }
  void addSublanguage(Emitter& sub, const QString& name) {
    sub.closeAll();
    const qsizetype offset = text.size();
    if (!name.isEmpty()) openNode(QStringLiteral("language:") + name);
    const int parent = stack_.isEmpty() ? -1 : stack_.last();
    const int base = int(nodes.size());
    nodes.reserve(nodes.size() + sub.nodes.size());
    for (HighlightNode node : std::as_const(sub.nodes)) {
      node.start += offset;
      node.end += offset;
      node.parent = node.parent < 0 ? parent : node.parent + base;
      nodes.append(std::move(node));
    }
    text += sub.text;
    if (!name.isEmpty()) closeNode();
  }

 private:
  QList<int> stack_;
};

struct RunResult {
  QString language;  // as asked for; empty for the plain-text candidate
  double relevance = 0;
  bool illegal = false;
  bool errorRaised = false;
  QString error;
  Emitter emitter;
  std::vector<const Mode*> top;  // the mode stack at the end (a continuation)
};

struct Match {
  grammar::Captures captures;
  QStringView subject;
  int base = 0;  // group number of the rule's own wrapping group
  int ruleIndex = 0;
  const Rule* rule = nullptr;
  qsizetype index = 0;
  qsizetype length = 0;

  Rule::Type type() const { return rule->type; }
  QString text() const { return subject.mid(index, length).toString(); }
  QStringView textIn(const QString& code) const { return QStringView(code).mid(index, length); }
  std::optional<QString> group(int k) const {
    const int n = base + k;
    if (!captures.has(n)) return std::nullopt;
    return subject.mid(captures.start(n), captures.end(n) - captures.start(n)).toString();
  }
};

RunResult highlightAuto(Context& ctx, const QString& code, const QStringList& subset);

class Run {
 public:
  Run(Context& ctx, const Language& language, QString languageName, QString code, bool ignoreIllegals,
      const std::vector<const Mode*>* continuation)
      : ctx_(ctx),
        lang_(language),
        languageName_(std::move(languageName)),
        code_(std::move(code)),
        ignoreIllegals_(ignoreIllegals),
        continuation_(continuation) {}

  RunResult run() {
    if (continuation_ && !continuation_->empty()) top_ = *continuation_;
    else top_ = {lang_.root};
    processContinuations();
    try {
      regexIndex_ = 0;
      for (;;) {
        ++iterations_;
        ctx_.checkCancel();
        if (resumeScanAtSamePosition_) resumeScanAtSamePosition_ = false;
        else regexIndex_ = 0;
        std::optional<Match> match = exec(index_);
        if (!match) break;
        const QStringView before = QStringView(code_).mid(index_, match->index - index_);
        const qsizetype processed = processLexeme(before, &*match);
        index_ = match->index + processed;
      }
      processLexeme(QStringView(code_).mid(std::min(index_, code_.size())), nullptr);
      emitter_.closeAll();
      return result();
    } catch (const Illegal& e) {
      RunResult r = result();
      r.relevance = 0;
      r.illegal = true;
      r.error = e.message;
      r.top.clear();
      return r;
    } catch (const RunError& e) {
      RunResult r = result();
      r.relevance = 0;
      r.errorRaised = true;
      r.error = e.message;
      return r;
    }
  }

 private:
  const Mode& top() const { return *top_.back(); }

  RunResult result() {
    RunResult r;
    r.language = languageName_;
    r.relevance = relevance_;
    r.emitter = std::move(emitter_);
    r.top = top_;
    return r;
  }

  // One search of the mode's alternation from rule `start` on.
  std::optional<Match> execMatcher(const Mode& mode, int start, qsizetype offset) {
    if (start >= mode.rules.size() || offset > code_.size()) return std::nullopt;
    const grammar::Matcher& matcher = lang_.matcher(mode, start);
    if (!matcher.error.isEmpty()) throw Abort{matcher.error};
    ctx_.checkTime();
    ctx_.spend(1);
    Match match;
    const auto result = matcher.regex.search(code_, offset, false, &ctx_, &match.captures);
    if (result == grammar::Regex::Result::NoMatch) return std::nullopt;
    if (result != grammar::Regex::Result::Match) ctx_.failedSearch(result);
    for (int r = 0; r < matcher.groupOfRule.size(); ++r) {
      const int group = matcher.groupOfRule[r];
      if (!match.captures.has(group)) continue;
      match.subject = code_;
      match.base = group;
      match.ruleIndex = start + r;
      match.rule = &mode.rules[match.ruleIndex];
      match.index = match.captures.start(0);
      match.length = match.captures.end(0) - match.index;
      return match;
    }
    throw Abort{QStringLiteral("no rule matched")};
  }

  // highlight.js's ResumableMultiRegex: after an ignored match the search
  // resumes at the same position with the rules after it, or takes the
  // earliest full match one character further, whichever comes first.
  std::optional<Match> exec(qsizetype lastIndex) {
    const Mode& mode = top();
    std::optional<Match> result = execMatcher(mode, regexIndex_, lastIndex);
    if (regexIndex_ != 0 && !(result && result->index == lastIndex)) {
      const qsizetype next = lastIndex < code_.size() ? lastIndex + charLength(code_, lastIndex)
                                                      : lastIndex + 1;
      result = execMatcher(mode, 0, next);
    }
    if (result) {
      // The rules after the one that matched (highlight.js adds a position
      // that depends on which alternations it built before; this is what
      // that bookkeeping means to compute).
      regexIndex_ = result->ruleIndex + 1;
      if (regexIndex_ == mode.beginRuleCount) regexIndex_ = 0;
    }
    return result;
  }

  void processContinuations() {
    for (size_t i = 1; i < top_.size(); ++i) {
      if (!top_[i]->scope.isEmpty()) emitter_.openNode(top_[i]->scope);
    }
  }

  void emitKeyword(QStringView keyword, const QString& scope) {
    if (keyword.isEmpty()) return;
    emitter_.openNode(scope);
    emitter_.addText(keyword);
    emitter_.closeNode();
  }

  void processKeywords() {
    const Mode& mode = top();
    if (!mode.keywords) {
      emitter_.addText(modeBuffer_);
      return;
    }
    const QStringView buffer(modeBuffer_);
    const bool wordPattern = mode.wordKeywords;
    qsizetype lastIndex = 0;
    qsizetype searchFrom = 0;
    QString buf;
    for (;;) {
      qsizetype start = -1;
      qsizetype end = -1;
      if (wordPattern) {
        // The common /\w+/ scanned by hand: same result, far cheaper.
        qsizetype i = searchFrom;
        while (i < buffer.size() && !isWordChar(buffer[i])) ++i;
        ctx_.spend(1 + (i - searchFrom));
        if (i >= buffer.size()) break;
        start = i;
        while (i < buffer.size() && isWordChar(buffer[i])) ++i;
        end = i;
      } else {
        ctx_.spend(1);
        if ((++keywordSearches_ & 63) == 0) ctx_.checkTime();
        grammar::Captures found;
        const auto result = mode.keywordPattern.search(buffer, searchFrom, false, &ctx_, &found);
        if (result == grammar::Regex::Result::NoMatch) break;
        if (result != grammar::Regex::Result::Match) ctx_.failedSearch(result);
        start = found.start(0);
        end = found.end(0);
      }
      buf += buffer.mid(lastIndex, start - lastIndex);
      const QStringView matched = buffer.mid(start, end - start);
      const QString word = lang_.caseInsensitive ? matched.toString().toLower() : matched.toString();
      const auto it = mode.keywords->constFind(word);
      if (it != mode.keywords->constEnd()) {
        emitter_.addText(buf);
        buf.clear();
        const int hits = ++keywordHits_[word];
        if (hits <= kMaxKeywordHits) relevance_ += it->relevance;
        if (it->scope.startsWith(u'_')) {
          buf += matched;  // relevance only, no scope
        } else {
          emitKeyword(matched, lang_.scopeAlias(it->scope));
        }
      } else {
        buf += matched;
      }
      lastIndex = end;
      // highlight.js would loop for ever on an empty match; step over it.
      searchFrom = end > start ? end : end + charLength(buffer, end);
      if (searchFrom > buffer.size()) break;
    }
    buf += buffer.mid(std::min(lastIndex, buffer.size()));
    emitter_.addText(buf);
  }

  void processSubLanguage() {
    if (modeBuffer_.isEmpty()) return;
    const Mode& mode = top();
    RunResult result;
    if (mode.sub == Mode::Sub::Named) {
      const Language* sub = ctx_.highlighter.language(mode.subLanguage);
      if (!sub || sub->name != mode.subLanguage) {
        emitter_.addText(modeBuffer_);
        return;
      }
      const auto it = continuations_.constFind(mode.subLanguage);
      result = Run(ctx_, *sub, mode.subLanguage, modeBuffer_, true,
                   it == continuations_.constEnd() ? nullptr : &*it)
                   .run();
      continuations_.insert(mode.subLanguage, result.top);
    } else {
      result = highlightAuto(ctx_, modeBuffer_, mode.subLanguages);
    }
    if (mode.relevance > 0) relevance_ += result.relevance;
    emitter_.addSublanguage(result.emitter, result.language);
  }

  void processBuffer() {
    if (top().sub != Mode::Sub::None) processSubLanguage();
    else processKeywords();
    modeBuffer_.clear();
  }

  void emitMultiClass(const ScopeRule& scope, const Match& match) {
    for (const auto& [group, name] : scope.groups) {
      const QString text = match.group(group).value_or(QString());
      if (!name.isEmpty()) {
        emitKeyword(text, lang_.scopeAlias(name));
      } else {
        modeBuffer_ = text;
        processKeywords();
        modeBuffer_.clear();
      }
    }
  }

  void startNewMode(const Mode* mode, const Match& match) {
    if (!mode->scope.isEmpty()) emitter_.openNode(lang_.scopeAlias(mode->scope));
    if (mode->beginScope.kind == ScopeRule::Kind::Wrap) {
      emitKeyword(modeBuffer_, lang_.scopeAlias(mode->beginScope.wrap));
      modeBuffer_.clear();
    } else if (mode->beginScope.kind == ScopeRule::Kind::Multi) {
      emitMultiClass(mode->beginScope, match);
      modeBuffer_.clear();
    }
    top_.push_back(mode);
  }

  // Runs a callback; true when it ignores the match.
  bool ignoredBy(Callback callback, const Mode& mode, const Match& match) {
    const QStringView input(code_);
    switch (callback) {
      case Callback::None:
        return false;
      case Callback::SkipIfHasPrecedingDot:
        return match.index > 0 && input[match.index - 1] == u'.';
      case Callback::SaveBeginMatch:
        ctx_.beginMatch.insert(&mode, match.group(1));
        return false;
      case Callback::SaveBeginMatchOrSecond: {
        const std::optional<QString> first = match.group(1);
        ctx_.beginMatch.insert(&mode, first && !first->isEmpty() ? first : match.group(2));
        return false;
      }
      case Callback::EndSameAsBegin:
        return ctx_.beginMatch.value(&mode) != match.group(1);
      case Callback::OnlyAtStart:
        return match.index != 0;
      case Callback::LetterBoundary: {
        if (match.index == 0) return false;
        const QChar before = input[match.index - 1];
        return !((before >= u'0' && before <= u'9') || before == u'_');
      }
      case Callback::JsxOpeningTag:
        return jsxTagIgnored(match);
      case Callback::MathematicaSystemSymbol:
        return !lang_.systemSymbols.contains(match.text());
    }
    return false;
  }

  // JavaScript's test whether "<Name" opens a JSX tag rather than a type.
  bool jsxTagIgnored(const Match& match) {
    const QStringView input(code_);
    const qsizetype after = match.index + match.length;
    const QChar next = after < input.size() ? input[after] : QChar();
    if (next == u'<' || next == u',') return true;
    bool ignored = false;
    if (next == u'>') {
      const QString tag = QStringLiteral("</") + match.text().mid(1);
      const qsizetype pos = input.indexOf(tag, after);
      ctx_.spend(1 + (pos < 0 ? input.size() - after : pos - after));
      if (pos < 0) ignored = true;
    }
    qsizetype i = after;
    while (i < input.size() && isJsSpace(input[i])) ++i;
    ctx_.spend(1 + (i - after));
    if (i < input.size() && input[i] == u'=') return true;
    if (i > after && input.mid(i).startsWith(u"extends")) {
      const qsizetype j = i + 7;
      if (j < input.size() && isJsSpace(input[j])) return true;
    }
    return ignored;
  }

  qsizetype doIgnore(const Match& match, QStringView lexeme) {
    if (regexIndex_ == 0) {
      // No rules left at this spot: move on by one character.
      if (lexeme.isEmpty()) {
        modeBuffer_ += u"undefined";  // what highlight.js appends here
        return charLength(code_, match.index);
      }
      const qsizetype n = charLength(lexeme, 0);
      modeBuffer_ += lexeme.left(n);
      return n;
    }
    resumeScanAtSamePosition_ = true;
    return 0;
  }

  qsizetype doBeginMatch(const Match& match) {
    const QStringView lexeme = match.textIn(code_);
    const Mode* newMode = match.rule->mode;
    for (Callback callback : {newMode->beforeBegin, newMode->onBegin}) {
      if (ignoredBy(callback, *newMode, match)) return doIgnore(match, lexeme);
    }
    if (newMode->skip) {
      modeBuffer_ += lexeme;
    } else {
      if (newMode->excludeBegin) modeBuffer_ += lexeme;
      processBuffer();
      if (!newMode->returnBegin && !newMode->excludeBegin) modeBuffer_ = lexeme.toString();
    }
    startNewMode(newMode, match);
    return newMode->returnBegin ? 0 : lexeme.size();
  }

  // The frame (index into the stack) that this end match closes, or -1.
  int endOfMode(int frame, const Match& match, QStringView matchPlusRemainder) {
    const Mode& mode = *top_[size_t(frame)];
    bool matched = false;
    if (mode.hasEnd) {
      ctx_.spend(1);
      grammar::Captures found;
      const auto result = mode.endRe.search(matchPlusRemainder, 0, true, &ctx_, &found);
      if (result != grammar::Regex::Result::Match && result != grammar::Regex::Result::NoMatch)
        ctx_.failedSearch(result);
      matched = result == grammar::Regex::Result::Match;
    }
    if (matched) {
      if (mode.onEnd != Callback::None && ignoredBy(mode.onEnd, mode, match)) matched = false;
      if (matched) {
        while (top_[size_t(frame)]->endsParent && frame > 0) --frame;
        return frame;
      }
    }
    if (mode.endsWithParent && frame > 0) return endOfMode(frame - 1, match, matchPlusRemainder);
    return -1;
  }

  static constexpr qsizetype kNoMatch = -1;

  qsizetype doEndMatch(const Match& match) {
    const QStringView lexeme = match.textIn(code_);
    const QStringView rest = QStringView(code_).mid(match.index);
    const int endFrame = endOfMode(int(top_.size()) - 1, match, rest);
    if (endFrame < 0) return kNoMatch;

    const Mode& origin = top();
    if (origin.endScope.kind == ScopeRule::Kind::Wrap) {
      processBuffer();
      emitKeyword(lexeme, origin.endScope.wrap);
    } else if (origin.endScope.kind == ScopeRule::Kind::Multi) {
      processBuffer();
      emitMultiClass(origin.endScope, match);
    } else if (origin.skip) {
      modeBuffer_ += lexeme;
    } else {
      if (!(origin.returnEnd || origin.excludeEnd)) modeBuffer_ += lexeme;
      processBuffer();
      if (origin.excludeEnd) modeBuffer_ = lexeme.toString();
    }
    const Mode* endMode = top_[size_t(endFrame)];
    do {
      const Mode& closing = top();
      if (!closing.scope.isEmpty()) emitter_.closeNode();
      if (!closing.skip && !closing.hasSubLanguage()) relevance_ += closing.relevance;
      top_.pop_back();
    } while (int(top_.size()) > endFrame && !top_.empty());
    // Ending the language itself leaves highlight.js without a mode: its
    // next step throws, which safe mode reports as an error.
    if (top_.empty()) throw RunError{QStringLiteral("the end of a mode closed the language")};
    if (endMode->starts) startNewMode(endMode->starts, match);
    return origin.returnEnd ? 0 : lexeme.size();
  }

  qsizetype processLexeme(QStringView textBeforeMatch, const Match* match) {
    modeBuffer_ += textBeforeMatch;
    if (!match) {
      processBuffer();
      return 0;
    }
    const QStringView lexeme = match->textIn(code_);
    // A zero-width end right after a begin at the same spot: stuck; emit one
    // character and move on.
    if (lastMatchValid_ && lastMatchType_ == Rule::Type::Begin && match->type() == Rule::Type::End &&
        lastMatchIndex_ == match->index && lexeme.isEmpty()) {
      const qsizetype n = match->index < code_.size() ? charLength(code_, match->index) : 1;
      modeBuffer_ += QStringView(code_).mid(std::min(match->index, code_.size()), n);
      return n;
    }
    lastMatchValid_ = true;
    lastMatchType_ = match->type();
    lastMatchIndex_ = match->index;

    if (match->type() == Rule::Type::Begin) return doBeginMatch(*match);
    if (match->type() == Rule::Type::Illegal && !ignoreIllegals_) {
      throw Illegal{QStringLiteral("Illegal lexeme \"%1\" for mode \"%2\"")
                        .arg(lexeme.toString(), top().scope.isEmpty() ? QStringLiteral("<unnamed>") : top().scope)};
    }
    if (match->type() == Rule::Type::End) {
      const qsizetype processed = doEndMatch(*match);
      if (processed != kNoMatch) return processed;
    }
    // An illegal expression that matched nothing (such as $): step over it.
    if (match->type() == Rule::Type::Illegal && lexeme.isEmpty()) {
      modeBuffer_ += u'\n';
      return match->index < code_.size() ? charLength(code_, match->index) : 1;
    }
    if (iterations_ > 100000 && iterations_ > match->index * 3) {
      throw RunError{QStringLiteral("potential infinite loop, way more iterations than matches")};
    }
    modeBuffer_ += lexeme;
    return lexeme.size();
  }

  Context& ctx_;
  const Language& lang_;
  const QString languageName_;
  const QString code_;
  const bool ignoreIllegals_;
  const std::vector<const Mode*>* continuation_;

  std::vector<const Mode*> top_;
  Emitter emitter_;
  QString modeBuffer_;
  double relevance_ = 0;
  qsizetype index_ = 0;
  qint64 iterations_ = 0;
  bool resumeScanAtSamePosition_ = false;
  int regexIndex_ = 0;
  bool lastMatchValid_ = false;
  Rule::Type lastMatchType_ = Rule::Type::Begin;
  qsizetype lastMatchIndex_ = 0;
  QHash<QString, int> keywordHits_;
  quint32 keywordSearches_ = 0;
  QHash<QString, std::vector<const Mode*>> continuations_;
};

RunResult highlightAuto(Context& ctx, const QString& code, const QStringList& subset) {
  const QStringList names = subset.isEmpty() ? ctx.highlighter.languageNames() : subset;
  std::vector<RunResult> results;
  RunResult plaintext;
  plaintext.emitter.addText(code);
  results.push_back(std::move(plaintext));
  for (const QString& name : names) {
    const Language* language = ctx.highlighter.language(name);
    if (!language || language->disableAutodetect) continue;
    results.push_back(Run(ctx, *language, name, code, false, nullptr).run());
  }
  // Best relevance first; on a tie the base language beats its superset,
  // otherwise the earlier candidate (plain text first) stays first.
  auto compare = [&ctx](const RunResult& a, const RunResult& b) {
    if (a.relevance != b.relevance) return b.relevance < a.relevance;
    if (!a.language.isEmpty() && !b.language.isEmpty()) {
      const Language* la = ctx.highlighter.language(a.language);
      const Language* lb = ctx.highlighter.language(b.language);
      if (la && la->supersetOf == b.language) return false;
      if (lb && lb->supersetOf == a.language) return true;
    }
    return false;
  };
  std::stable_sort(results.begin(), results.end(), compare);
  return std::move(results.front());
}

}  // namespace detail_highlighter

using namespace detail_highlighter;

QString HighlightResult::scopeAt(qsizetype pos) const {
  const int node = nodeAt(pos);
  return node < 0 ? QString() : nodes[node].scope;
}

int HighlightResult::nodeAt(qsizetype pos) const {
  // In document order a later node holding `pos` lies inside an earlier one.
  int found = -1;
  for (int i = 0; i < nodes.size(); ++i) {
    const HighlightNode& node = nodes[i];
    if (node.start > pos) break;
    if (pos < node.end) found = i;
  }
  return found;
}

static QByteArray embeddedGrammarData() {
  QFile file(QString::fromLatin1(kResource));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

Highlighter::Highlighter() : Highlighter(embeddedGrammarData()) {}

Highlighter::Highlighter(QByteArray data) : data_(std::move(data)) {
  const qsizetype headerEnd = data_.indexOf('\n');
  if (data_.isEmpty() || headerEnd < 0) {
    loadError_ = QStringLiteral("no grammar data");
    return;
  }
  QJsonParseError error;
  const QJsonDocument index = QJsonDocument::fromJson(data_.left(headerEnd), &error);
  if (!index.isObject()) {
    loadError_ = QStringLiteral("grammar index: ") + error.errorString();
    return;
  }
  version_ = index.object().value(QLatin1String("version")).toString();
  // Line offsets: the index is line 0, every language one line after it.
  std::vector<qsizetype> lineStarts{0};
  for (qsizetype at = data_.indexOf('\n'); at >= 0; at = data_.indexOf('\n', at + 1))
    lineStarts.push_back(at + 1);
  for (const QJsonValue& value : index.object().value(QLatin1String("languages")).toArray()) {
    const QJsonObject o = value.toObject();
    const int line = o.value(QLatin1String("line")).toInt(-1);
    if (line <= 0 || size_t(line + 1) >= lineStarts.size()) {
      loadError_ = QStringLiteral("grammar index: bad line");
      return;
    }
    auto entry = std::make_unique<Entry>();
    entry->name = o.value(QLatin1String("name")).toString();
    for (const QJsonValue& alias : o.value(QLatin1String("aliases")).toArray())
      entry->aliases.append(alias.toString());
    entry->offset = lineStarts[size_t(line)];
    entry->length = lineStarts[size_t(line) + 1] - 1 - entry->offset;
    const int id = int(entries_.size());
    names_.append(entry->name);
    byName_.insert(entry->name, id);
    // A later grammar's alias replaces an earlier one's.
    for (const QString& alias : std::as_const(entry->aliases)) byAlias_.insert(alias.toLower(), id);
    entries_.push_back(std::move(entry));
  }
}

Highlighter::~Highlighter() = default;

bool Highlighter::isValid() const { return loadError_.isEmpty(); }
QString Highlighter::loadError() const { return loadError_; }
QString Highlighter::version() const { return version_; }
QStringList Highlighter::languageNames() const { return names_; }

QStringList Highlighter::aliases(const QString& name) const {
  const auto it = byName_.constFind(name);
  return it == byName_.constEnd() ? QStringList() : entries_[size_t(*it)]->aliases;
}

QString Highlighter::resolve(const QString& nameOrAlias) const {
  const QString key = nameOrAlias.toLower();
  auto it = byName_.constFind(key);
  if (it != byName_.constEnd()) return names_[*it];
  it = byAlias_.constFind(key);
  return it == byAlias_.constEnd() ? QString() : names_[*it];
}

const Language* Highlighter::language(const QString& nameOrAlias) const {
  const QString key = nameOrAlias.toLower();
  auto it = byName_.constFind(key);
  if (it == byName_.constEnd()) {
    it = byAlias_.constFind(key);
    if (it == byAlias_.constEnd()) return nullptr;
  }
  Entry& entry = *entries_[size_t(*it)];
  QMutexLocker lock(&mutex_);
  if (!entry.loaded) {
    entry.loaded = true;
    entry.language = grammar::parseLanguage(data_.mid(entry.offset, entry.length), &entry.error);
  }
  return entry.language.get();
}

qint64 Highlighter::defaultStepBudget(qsizetype length) {
  // Ordinary code takes about two steps a code unit.
  return 2'000'000 + 200 * qint64(length);
}

HighlightResult Highlighter::highlight(const QString& code, const QString& languageName,
                                       const HighlightOptions& options) const {
  HighlightResult result;
  const Language* lang = language(languageName);
  if (!lang) {
    result.error = QStringLiteral("unknown language: ") + languageName;
    return result;
  }
  result.language = lang->name;
  const QString input = matchingText(code);
  Context ctx(*this);
  ctx.budget = options.stepBudget > 0 ? options.stepBudget : defaultStepBudget(code.size());
  ctx.cancel = options.cancel;
  if (options.timeLimitMs > 0) {
    ctx.clock = options.clock ? options.clock : Clock::instance();
    ctx.deadlineMs = ctx.clock->monotonicMs() + options.timeLimitMs;
  }
  try {
    RunResult run = Run(ctx, *lang, languageName, input, options.ignoreIllegals, nullptr).run();
    result.stepsUsed = ctx.used;
    result.relevance = run.relevance;
    result.illegal = run.illegal;
    result.text = std::move(run.emitter.text);
    result.nodes = std::move(run.emitter.nodes);
    result.textMatchesInput = result.text == input;
    if (run.illegal || run.errorRaised) {
      result.error = run.error;
      return result;
    }
    result.ok = true;
  } catch (const Abort& abort) {
    result.stepsUsed = ctx.used;
    result.error = abort.reason;
    result.timedOut = abort.reason == QLatin1String(Context::kTimeLimitReason);
  }
  return result;
}

QStringList Highlighter::checkLanguage(const QString& name) const {
  QStringList errors;
  const Language* lang = language(name);
  if (!lang) {
    const auto it = byName_.constFind(name.toLower());
    errors.append(it == byName_.constEnd() ? QStringLiteral("unknown language")
                                           : entries_[size_t(*it)]->error);
    return errors;
  }
  for (const auto& mode : lang->modes) {
    if (!mode->rules.isEmpty()) {
      const grammar::Matcher& matcher = lang->matcher(*mode, 0);
      if (!matcher.error.isEmpty()) errors.append(matcher.error);
    }
    for (const grammar::Regex* re : {&mode->endRe, &mode->keywordPattern}) {
      if (!re->isNull() && !re->error().isEmpty()) errors.append(re->error());
    }
  }
  return errors;
}

}  // namespace kivo::syntax
