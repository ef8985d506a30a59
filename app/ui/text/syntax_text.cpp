#include "ui/text/syntax_text.h"

#include "ui/text/syntax/highlighter.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace kivo::syntax_text {

namespace detail_syntax_text {

struct ThemeRow {
  std::vector<const char*> scopes;
  CodeStyle light;
  CodeStyle dark;
};

CodeStyle fg(QRgb color) { return CodeStyle{color, std::nullopt, std::nullopt, std::nullopt}; }
CodeStyle bold(QRgb color) { return CodeStyle{color, std::nullopt, 700, std::nullopt}; }
CodeStyle italic(QRgb color) { return CodeStyle{color, std::nullopt, std::nullopt, true}; }
CodeStyle on(QRgb color, QRgb background) {
  return CodeStyle{color, background, std::nullopt, std::nullopt};
}

const std::vector<ThemeRow>& themeRows() {
  static const std::vector<ThemeRow> rows = {
      {{"doctag", "keyword", "meta-keyword", "template-tag", "template-variable", "type",
        "variable.language_"},
       fg(0xFFD73A49), fg(0xFFFF7B72)},
      {{"title", "title.class_", "title.class_.inherited__", "title.function_"},
       fg(0xFF6F42C1), fg(0xFFD2A8FF)},
      {{"attr", "attribute", "literal", "meta", "number", "operator", "variable", "selector-attr",
        "selector-class", "selector-id"},
       fg(0xFF005CC5), fg(0xFF79C0FF)},
      {{"regexp", "string", "meta-string"}, fg(0xFF032F62), fg(0xFFA5D6FF)},
      {{"built_in", "symbol"}, fg(0xFFE36209), fg(0xFFFFA657)},
      {{"comment", "code", "formula"}, fg(0xFF6A737D), fg(0xFF8B949E)},
      {{"name", "quote", "selector-tag", "selector-pseudo"}, fg(0xFF22863A), fg(0xFF7EE787)},
      {{"subst"}, fg(0xFF24292E), fg(0xFFC9D1D9)},
      {{"section"}, bold(0xFF005CC5), bold(0xFF1F6FEB)},
      {{"bullet"}, fg(0xFF735C0F), fg(0xFFF2CC60)},
      {{"emphasis"}, italic(0xFF24292E), italic(0xFFC9D1D9)},
      {{"strong"}, bold(0xFF24292E), bold(0xFFC9D1D9)},
      {{"addition"}, on(0xFF22863A, 0xFFF0FFF4), on(0xFFAFF5B4, 0xFF033A16)},
      {{"deletion"}, on(0xFFB31D28, 0xFFFFEEF0), on(0xFFFFDCD7, 0xFF67060C)},
      // The themes' own root (0xFF24292E on white, 0xFFC9D1D9 on 0xFF0D1117)
      // is replaced below before every use.
      {{"root"}, on(0xFF24292E, 0xFFFFFFFF), on(0xFFC9D1D9, 0xFF0D1117)},
  };
  return rows;
}

}  // namespace detail_syntax_text

using namespace detail_syntax_text;

CodeStyle CodeStyle::over(const CodeStyle& outer) const {
  return CodeStyle{color ? color : outer.color, background ? background : outer.background,
                   weight ? weight : outer.weight, italic ? italic : outer.italic};
}

QTextCharFormat CodeStyle::toFormat() const {
  QTextCharFormat format;
  if (color) format.setForeground(QColor::fromRgba(*color));
  if (background) format.setBackground(QColor::fromRgba(*background));
  if (weight) format.setFontWeight(*weight);
  if (italic) format.setFontItalic(*italic);
  return format;
}

Theme theme(Brightness brightness) {
  Theme table;
  for (const ThemeRow& row : themeRows()) {
    for (const char* scope : row.scopes)
      table.insert(QString::fromLatin1(scope), brightness == Brightness::Dark ? row.dark : row.light);
  }
  table.insert(QStringLiteral("root"), CodeStyle{});
  return table;
}

QString languageName(const QString& language) {
  QString name = language.trimmed().toLower();
  const qsizetype at = name.indexOf(QLatin1String("language-"));
  if (at >= 0) name.remove(at, 9);
  return name;
}

QString fullScopeName(const QString& scope) {
  if (!scope.contains(u'.')) return scope;
  const QStringList pieces = scope.split(u'.');
  QString out = pieces.first();
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    out += u'.';
    out += pieces[i];
    out += QString(i, u'_');
  }
  return out;
}

const syntax::Highlighter& highlighter() {
  static const syntax::Highlighter instance;
  return instance;
}

CodeSpans plainSpans(const QString& code) { return {CodeSpan{0, code.size(), CodeStyle{}, QString()}}; }

namespace detail_syntax_text {

class SpanBuilder {
 public:
  explicit SpanBuilder(const Theme& theme) : theme_(theme) {}

  CodeSpans build(const syntax::HighlightResult& result) {
    struct Open {
      qsizetype end;
      CodeStyle style;
      QString scope;
    };
    std::vector<Open> stack{{result.text.size(), CodeStyle{}, QString()}};
    qsizetype pos = 0;
    auto closeUpTo = [&](qsizetype limit) {
      while (stack.size() > 1 && stack.back().end <= limit) {
        append(pos, stack.back().end, stack.back());
        pos = std::max(pos, stack.back().end);
        stack.pop_back();
      }
    };
    for (const syntax::HighlightNode& node : result.nodes) {
      closeUpTo(node.start);
      append(pos, node.start, stack.back());
      pos = std::max(pos, node.start);
      const Open& outer = stack.back();
      if (node.scope.startsWith(QLatin1String("language:"))) {
        // Embedded code: its own tokens carry the styles.
        stack.push_back({node.end, outer.style, outer.scope});
        continue;
      }
      const QString full = fullName(node.scope);
      const auto it = theme_.constFind(full);
      stack.push_back({node.end, it == theme_.constEnd() ? outer.style : it->over(outer.style), full});
    }
    closeUpTo(result.text.size());
    append(pos, result.text.size(), stack.back());
    return std::move(spans_);
  }

 private:
  template <typename T>
  void append(qsizetype from, qsizetype to, const T& open) {
    if (to <= from) return;
    if (!spans_.isEmpty()) {
      CodeSpan& last = spans_.last();
      if (last.style == open.style && last.scope == open.scope && last.start + last.length == from) {
        last.length += to - from;
        return;
      }
    }
    spans_.append(CodeSpan{from, to - from, open.style, open.scope});
  }

  const QString& fullName(const QString& scope) {
    auto it = fullNames_.constFind(scope);
    if (it == fullNames_.constEnd()) it = fullNames_.insert(scope, fullScopeName(scope));
    return *it;
  }

  const Theme& theme_;
  QHash<QString, QString> fullNames_;
  CodeSpans spans_;
};

}  // namespace detail_syntax_text

CodeSpans codeSpans(const QString& code, const QString& language, Brightness brightness,
                    const std::atomic_bool* cancel) {
  syntax::HighlightOptions options;
  options.cancel = cancel;
  return codeSpans(code, language, brightness, options);
}

CodeSpans codeSpans(const QString& code, const QString& language, Brightness brightness,
                    const syntax::HighlightOptions& options, bool* timedOut) {
  if (timedOut) *timedOut = false;
  const QString name = languageName(language);
  if (code.isEmpty() || name.isEmpty() || name == QLatin1String("text") ||
      name == QLatin1String("plain") || code.size() > kMaxHighlightedLength) {
    return plainSpans(code);
  }
  const Theme table = theme(brightness);
  const syntax::HighlightResult result = highlighter().highlight(code, name, options);
  if (timedOut) *timedOut = result.timedOut;
  if (!result.ok || !result.textMatchesInput || result.text.size() != code.size()) return plainSpans(code);
  return SpanBuilder(table).build(result);
}

}  // namespace kivo::syntax_text
