#include "ui/syntax/grammar.h"

#include "ui/syntax/js_regex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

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

ScopeSpec scopeSpec(const QJsonValue& value) {
  ScopeSpec spec;
  const QJsonObject o = value.toObject();
  if (o.contains(QLatin1String("w"))) {
    spec.kind = ScopeSpec::Kind::Wrap;
    spec.wrap = o.value(QLatin1String("w")).toString();
  } else if (o.contains(QLatin1String("m"))) {
    spec.kind = ScopeSpec::Kind::Multi;
    const QJsonObject groups = o.value(QLatin1String("m")).toObject();
    for (auto it = groups.begin(); it != groups.end(); ++it)
      spec.groups.append({it.key().toInt(), it.value().toString()});
    std::sort(spec.groups.begin(), spec.groups.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return spec;
}

}  // namespace detail_grammar

using namespace detail_grammar;

QRegularExpression Language::compile(const QString& jsSource) const {
  QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
  if (caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
  // JavaScript ends lines at CR as well as LF; PCRE2's default is LF alone.
  const QString pattern = QStringLiteral("(*ANYCRLF)(*LIMIT_MATCH=%1)").arg(kRegexMatchLimit) +
                          translateJsRegex(jsSource, unicode);
  return QRegularExpression(pattern, options);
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
    if (!matcher->regex.isValid()) {
      matcher->error = matcher->regex.errorString() + QStringLiteral(" at ") +
                       QString::number(matcher->regex.patternErrorOffset()) +
                       QStringLiteral(" in ") + matcher->regex.pattern();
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
  QHash<QString, QRegularExpression> compiled;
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
    mode.beginScope = scopeSpec(m.value(QLatin1String("bs")));
    mode.endScope = scopeSpec(m.value(QLatin1String("es")));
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
