#include "ui/text/syntax/grammar.h"

#include "ui/text/syntax/js_regex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace kivo::syntax::grammar {

namespace detail_grammar {

Callback callbackByName(const QString& name, bool* ok) {
  static const QHash<QString, Callback> kByName = {
      {QStringLiteral("skipIfHasPrecedingDot"), Callback::SkipIfHasPrecedingDot},
      {QStringLiteral("saveBeginMatch"), Callback::SaveBeginMatch},
      {QStringLiteral("saveBeginMatchOrSecond"), Callback::SaveBeginMatchOrSecond},
      {QStringLiteral("endSameAsBegin"), Callback::EndSameAsBegin},
      {QStringLiteral("onlyAtStart"), Callback::OnlyAtStart},
      {QStringLiteral("letterBoundary"), Callback::LetterBoundary},
      {QStringLiteral("jsxOpeningTag"), Callback::JsxOpeningTag},
      {QStringLiteral("mathematicaSystemSymbol"), Callback::MathematicaSystemSymbol},
  };
  if (name.isEmpty()) return Callback::None;
  const auto it = kByName.constFind(name);
  if (it == kByName.constEnd()) {
    *ok = false;
    return Callback::None;
  }
  return *it;
}

ScopeRule scopeRule(const QJsonValue& value) {
  ScopeRule scopeRule;
  const QJsonObject o = value.toObject();
  if (o.contains(QLatin1String("w"))) {
    scopeRule.kind = ScopeRule::Kind::Wrap;
    scopeRule.wrap = o.value(QLatin1String("w")).toString();
  } else if (o.contains(QLatin1String("m"))) {
    scopeRule.kind = ScopeRule::Kind::Multi;
    const QJsonObject groups = o.value(QLatin1String("m")).toObject();
    for (auto it = groups.begin(); it != groups.end(); ++it)
      scopeRule.groups.append({it.key().toInt(), it.value().toString()});
    std::sort(scopeRule.groups.begin(), scopeRule.groups.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return scopeRule;
}

}  // namespace detail_grammar

using namespace detail_grammar;

// ---- Regex -----------------------------------------------------------------

struct Regex::Data {
  QString pattern;
  bool caseInsensitive = false;
  std::once_flag once;
  pcre2_code_16* code = nullptr;
  QString error;
  int captureCount = 0;

  ~Data() { pcre2_code_free_16(code); }
};

Regex::Regex(QString pattern, bool caseInsensitive) : d_(std::make_shared<Data>()) {
  d_->pattern = std::move(pattern);
  d_->caseInsensitive = caseInsensitive;
}

QString Regex::pattern() const { return d_ ? d_->pattern : QString(); }

const Regex::Data& Regex::compiled() const {
  Data& d = *d_;
  std::call_once(d.once, [&d] {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    uint32_t options = PCRE2_UTF | PCRE2_MULTILINE;
    if (d.caseInsensitive) options |= PCRE2_CASELESS;
    d.code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(d.pattern.utf16()), PCRE2_SIZE(d.pattern.size()),
                              options, &errorCode, &errorOffset, nullptr);
    if (!d.code) {
      PCRE2_UCHAR16 message[256];
      pcre2_get_error_message_16(errorCode, message, 256);
      d.error = QString::fromUtf16(reinterpret_cast<const char16_t*>(message)) +
                QStringLiteral(" at %1 in ").arg(qulonglong(errorOffset)) + d.pattern;
      return;
    }
    // Without JIT (not built in) PCRE2 interprets; results are the same.
    pcre2_jit_compile_16(d.code, PCRE2_JIT_COMPLETE);
    uint32_t captures = 0;
    pcre2_pattern_info_16(d.code, PCRE2_INFO_CAPTURECOUNT, &captures);
    d.captureCount = int(captures);
  });
  return d;
}

QString Regex::error() const { return d_ ? compiled().error : QStringLiteral("no expression"); }
int Regex::captureCount() const { return d_ ? compiled().captureCount : 0; }

namespace detail_grammar {

constexpr int kStoppedByGuard = PCRE2_ERROR_CALLOUT;

int guardCallout(pcre2_callout_block_16*, void* data) {
  return static_cast<SearchGuard*>(data)->attempt() ? 0 : kStoppedByGuard;
}

// Per-thread match resources, grown as needed and reused by every search.
struct ThreadMatchState {
  pcre2_match_context_16* context = nullptr;
  pcre2_jit_stack_16* jitStack = nullptr;
  pcre2_match_data_16* data = nullptr;
  uint32_t pairs = 0;

  ThreadMatchState() {
    context = pcre2_match_context_create_16(nullptr);
    jitStack = pcre2_jit_stack_create_16(32 * 1024, 4 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign_16(context, nullptr, jitStack);
  }
  ~ThreadMatchState() {
    pcre2_match_data_free_16(data);
    pcre2_jit_stack_free_16(jitStack);
    pcre2_match_context_free_16(context);
  }
  pcre2_match_data_16* dataFor(int captureCount) {
    const uint32_t needed = uint32_t(captureCount) + 1;
    if (!data || pairs < needed) {
      pcre2_match_data_free_16(data);
      pairs = std::max<uint32_t>(needed, 64);
      data = pcre2_match_data_create_16(pairs, nullptr);
    }
    return data;
  }
};

}  // namespace detail_grammar

Regex::Result Regex::search(QStringView subject, qsizetype offset, bool anchored, SearchGuard* guard,
                            Captures* captures) const {
  const Data& d = compiled();
  if (!d.code) return Result::Error;
  thread_local detail_grammar::ThreadMatchState state;
  pcre2_match_data_16* data = state.dataFor(d.captureCount);
  pcre2_set_callout_16(state.context, guard ? detail_grammar::guardCallout : nullptr, guard);
  static const char16_t kEmpty[1] = {0};
  const char16_t* text = subject.isEmpty() ? kEmpty : subject.utf16();
  const int rc = pcre2_match_16(d.code, reinterpret_cast<PCRE2_SPTR16>(text), PCRE2_SIZE(subject.size()),
                                PCRE2_SIZE(offset), PCRE2_NO_UTF_CHECK | (anchored ? PCRE2_ANCHORED : 0u),
                                data, state.context);
  if (rc == PCRE2_ERROR_NOMATCH) return Result::NoMatch;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_DEPTHLIMIT) {
    return Result::MatchLimit;
  }
  if (rc == detail_grammar::kStoppedByGuard) return Result::Stopped;
  if (rc <= 0) return Result::Error;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
  captures->offsets.resize(2 * rc);
  for (int i = 0; i < 2 * rc; ++i)
    captures->offsets[i] = ovector[i] == PCRE2_UNSET ? -1 : qsizetype(ovector[i]);
  return Result::Match;
}

// ---- Language --------------------------------------------------------------

Regex Language::compile(const QString& jsSource) const {
  // JavaScript ends lines at CR as well as LF; PCRE2's default is LF alone.
  // The callout at the start runs at every attempt of a search, so a guard
  // can stop one that scans for too long.
  return Regex(QStringLiteral("(*ANYCRLF)(*LIMIT_MATCH=%1)(?C1)(?:").arg(kRegexMatchLimit) +
                   translateJsRegex(jsSource, unicode) + u')',
               caseInsensitive);
}

const Matcher& Language::matcher(const Mode& mode, int start) const {
  QMutexLocker lock(&mutex);
  if (mode.matchers.size() <= size_t(start)) mode.matchers.resize(size_t(start) + 1);
  std::unique_ptr<Matcher>& slot = mode.matchers[size_t(start)];
  if (slot) return *slot;

  auto matcher = std::make_unique<Matcher>();
  matcher->start = start;
  QStringList sources;
  int matchAt = 1;
  for (int i = start; i < mode.rules.size(); ++i) {
    const Rule& rule = mode.rules[i];
    sources.append(rule.source);
    matcher->groupOfRule.append(matchAt);
    matchAt += rule.groups + 1;
  }
  if (!sources.isEmpty()) {
    matcher->regex = compile(joinJsRegexes(sources, u"|"));
    if (!matcher->regex.error().isEmpty()) {
      matcher->error = matcher->regex.error();
    } else if (matcher->regex.captureCount() != matchAt - 1) {
      matcher->error = QStringLiteral("group count differs from the grammar's in ") +
                       matcher->regex.pattern();
    }
  }
  slot = std::move(matcher);
  return *slot;
}

std::unique_ptr<Language> parseLanguage(const QByteArray& json, QString* error) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (!doc.isObject()) {
    *error = QStringLiteral("grammar data: ") + parseError.errorString();
    return nullptr;
  }
  const QJsonObject o = doc.object();
  auto lang = std::make_unique<Language>();
  lang->name = o.value(QLatin1String("name")).toString();
  lang->title = o.value(QLatin1String("title")).toString();
  for (const QJsonValue& alias : o.value(QLatin1String("aliases")).toArray())
    lang->aliases.append(alias.toString());
  lang->caseInsensitive = o.value(QLatin1String("ci")).toBool();
  lang->unicode = o.value(QLatin1String("u")).toBool();
  lang->disableAutodetect = o.value(QLatin1String("noAuto")).toBool();
  lang->supersetOf = o.value(QLatin1String("supersetOf")).toString();
  const QJsonObject classAliases = o.value(QLatin1String("classNameAliases")).toObject();
  for (auto it = classAliases.begin(); it != classAliases.end(); ++it)
    lang->classNameAliases.insert(it.key(), it.value().toString());
  for (const QJsonValue& symbol : o.value(QLatin1String("systemSymbols")).toArray())
    lang->systemSymbols.insert(symbol.toString());

  for (const QJsonValue& table : o.value(QLatin1String("keywords")).toArray()) {
    auto keywords = std::make_unique<KeywordTable>();
    const QJsonObject groups = table.toObject();
    for (auto it = groups.begin(); it != groups.end(); ++it) {
      const QString key = it.key();
      const qsizetype bar = key.lastIndexOf(u'|');
      const Keyword keyword{key.left(bar), key.mid(bar + 1).toDouble()};
      for (const QJsonValue& word : it.value().toArray()) keywords->insert(word.toString(), keyword);
    }
    lang->keywordTables.push_back(std::move(keywords));
  }

  const QJsonArray modes = o.value(QLatin1String("modes")).toArray();
  if (modes.isEmpty() || lang->name.isEmpty()) {
    *error = QStringLiteral("grammar data: no modes");
    return nullptr;
  }
  for (int i = 0; i < modes.size(); ++i) {
    lang->modes.push_back(std::make_unique<Mode>());
    lang->modes.back()->id = i;
  }
  // Expressions repeat a lot ("\B|\b" ends most modes): compile each once.
  QHash<QString, Regex> compiled;
  auto regex = [&](const QString& source) {
    auto it = compiled.constFind(source);
    if (it == compiled.constEnd()) it = compiled.insert(source, lang->compile(source));
    return *it;
  };
  auto modeAt = [&](const QJsonValue& v) -> Mode* {
    const int index = v.toInt(-1);
    return index >= 0 && index < int(lang->modes.size()) ? lang->modes[size_t(index)].get() : nullptr;
  };

  bool ok = true;
  for (int i = 0; i < modes.size(); ++i) {
    const QJsonObject m = modes[i].toObject();
    Mode& mode = *lang->modes[size_t(i)];
    mode.scope = m.value(QLatin1String("s")).toString();
    mode.beginScope = scopeRule(m.value(QLatin1String("bs")));
    mode.endScope = scopeRule(m.value(QLatin1String("es")));
    mode.begin = m.value(QLatin1String("b")).toString();
    mode.beginGroups = m.value(QLatin1String("bg")).toInt();
    if (m.contains(QLatin1String("e"))) {
      mode.hasEnd = true;
      mode.endRe = regex(m.value(QLatin1String("e")).toString());
    }
    mode.terminatorEnd = m.value(QLatin1String("t")).toString();
    mode.terminatorEndGroups = m.value(QLatin1String("tg")).toInt();
    mode.illegal = m.value(QLatin1String("i")).toString();
    mode.illegalGroups = m.value(QLatin1String("ig")).toInt();
    if (m.contains(QLatin1String("k"))) {
      const int table = m.value(QLatin1String("k")).toInt(-1);
      if (table < 0 || table >= int(lang->keywordTables.size())) ok = false;
      else mode.keywords = lang->keywordTables[size_t(table)].get();
      const QString pattern = m.value(QLatin1String("kp")).toString();
      mode.keywordPattern = regex(pattern);
      mode.wordKeywords = pattern == QLatin1String("\\w+");
    }
    for (const QJsonValue& child : m.value(QLatin1String("c")).toArray()) {
      Mode* c = modeAt(child);
      if (!c) ok = false;
      else mode.contains.append(c);
    }
    if (m.contains(QLatin1String("st"))) {
      mode.starts = modeAt(m.value(QLatin1String("st")));
      if (!mode.starts) ok = false;
    }
    mode.endsWithParent = m.value(QLatin1String("ewp")).toInt() != 0;
    mode.endsParent = m.value(QLatin1String("ep")).toInt() != 0;
    mode.skip = m.value(QLatin1String("sk")).toInt() != 0;
    mode.excludeBegin = m.value(QLatin1String("xb")).toInt() != 0;
    mode.excludeEnd = m.value(QLatin1String("xe")).toInt() != 0;
    mode.returnBegin = m.value(QLatin1String("rb")).toInt() != 0;
    mode.returnEnd = m.value(QLatin1String("re")).toInt() != 0;
    mode.relevance = m.value(QLatin1String("r")).toDouble(1);
    const QJsonValue sub = m.value(QLatin1String("sl"));
    if (sub.isString()) {
      mode.sub = Mode::Sub::Named;
      mode.subLanguage = sub.toString();
    } else if (sub.isArray()) {
      mode.sub = Mode::Sub::Auto;
      for (const QJsonValue& name : sub.toArray()) mode.subLanguages.append(name.toString());
    }
    mode.beforeBegin = callbackByName(m.value(QLatin1String("bb")).toString(), &ok);
    mode.onBegin = callbackByName(m.value(QLatin1String("ob")).toString(), &ok);
    mode.onEnd = callbackByName(m.value(QLatin1String("oe")).toString(), &ok);
  }
  if (!ok) {
    *error = QStringLiteral("grammar data of %1: broken reference or unknown callback").arg(lang->name);
    return nullptr;
  }

  for (auto& mode : lang->modes) {
    for (const Mode* child : std::as_const(mode->contains))
      mode->rules.append({Rule::Type::Begin, child, child->begin, child->beginGroups});
    mode->beginRuleCount = int(mode->contains.size());
    if (!mode->terminatorEnd.isEmpty())
      mode->rules.append({Rule::Type::End, nullptr, mode->terminatorEnd, mode->terminatorEndGroups});
    if (!mode->illegal.isEmpty())
      mode->rules.append({Rule::Type::Illegal, nullptr, mode->illegal, mode->illegalGroups});
  }
  lang->root = lang->modes.front().get();
  return lang;
}

}  // namespace kivo::syntax::grammar
