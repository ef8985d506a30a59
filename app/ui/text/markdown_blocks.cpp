#include "ui/text/markdown_blocks.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace kivo::markdown {

namespace detail_markdown_blocks {

constexpr int kTabStop = 4;
constexpr int kCodeIndent = 4;

// Leading whitespace of a line: its width in columns (tabs to the next
// multiple of four) and in characters.
struct Indent {
  int columns = 0;
  qsizetype chars = 0;
};

Indent leadingIndent(QStringView line, int startColumn = 0) {
  Indent indent{startColumn, 0};
  for (; indent.chars < line.size(); ++indent.chars) {
    const QChar c = line[indent.chars];
    if (c == u' ') ++indent.columns;
    else if (c == u'\t') indent.columns += kTabStop - indent.columns % kTabStop;
    else break;
  }
  indent.columns -= startColumn;
  return indent;
}

bool isBlank(QStringView line) { return leadingIndent(line).chars == line.size(); }

// `line` with up to `columns` columns of leading whitespace removed; a tab
// removed only in part leaves its other columns as spaces.
QString stripColumns(QStringView line, int columns) {
  int column = 0;
  qsizetype i = 0;
  while (i < line.size() && column < columns) {
    if (line[i] == u' ') {
      ++column;
      ++i;
    } else if (line[i] == u'\t') {
      const int width = kTabStop - column % kTabStop;
      if (column + width > columns) return QString(column + width - columns, u' ') + line.mid(i + 1).toString();
      column += width;
      ++i;
    } else {
      break;
    }
  }
  return line.mid(i).toString();
}

struct Fence {
  QChar mark;
  qsizetype length = 0;
  int indent = 0;
  QString info;
};

std::optional<Fence> fenceOpening(QStringView line) {
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent || indent.chars >= line.size()) return std::nullopt;
  const QChar mark = line[indent.chars];
  if (mark != u'`' && mark != u'~') return std::nullopt;
  qsizetype end = indent.chars;
  while (end < line.size() && line[end] == mark) ++end;
  if (end - indent.chars < 3) return std::nullopt;
  const QString info = line.mid(end).toString().trimmed();
  // "```a``` b" is inline code, not a fence.
  if (mark == u'`' && info.contains(u'`')) return std::nullopt;
  return Fence{mark, end - indent.chars, indent.columns, info};
}

bool closesFence(QStringView line, const Fence& fence) {
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent) return false;
  qsizetype end = indent.chars;
  while (end < line.size() && line[end] == fence.mark) ++end;
  return end - indent.chars >= fence.length && isBlank(line.mid(end));
}

// A run of three or more of one of "*-_", with only spaces between.
bool isThematicBreak(QStringView line) {
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent || indent.chars >= line.size()) return false;
  const QChar mark = line[indent.chars];
  if (mark != u'*' && mark != u'-' && mark != u'_') return false;
  int count = 0;
  for (qsizetype i = indent.chars; i < line.size(); ++i) {
    if (line[i] == mark) ++count;
    else if (line[i] != u' ' && line[i] != u'\t') return false;
  }
  return count >= 3;
}

bool isAtxHeading(QStringView line) {
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent) return false;
  qsizetype end = indent.chars;
  while (end < line.size() && line[end] == u'#') ++end;
  const qsizetype level = end - indent.chars;
  return level >= 1 && level <= 6 && (end == line.size() || line[end] == u' ' || line[end] == u'\t');
}

// "===" or "---" under a paragraph makes it a heading.
bool isSetextUnderline(QStringView line) {
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent || indent.chars >= line.size()) return false;
  const QChar mark = line[indent.chars];
  if (mark != u'=' && mark != u'-') return false;
  qsizetype end = indent.chars;
  while (end < line.size() && line[end] == mark) ++end;
  return isBlank(line.mid(end));
}

bool isQuote(QStringView line) {
  const Indent indent = leadingIndent(line);
  return indent.columns < kCodeIndent && indent.chars < line.size() && line[indent.chars] == u'>';
}

// A quoted line without its "> " (all of them when quotes are nested). The
// markers are skipped on a view and the content copied once: a line of
// thousands of ">" stays linear.
QString quoteContent(QStringView line) {
  int pad = 0;  // columns left as spaces of a tab whose first column a marker's space took
  QStringView rest = line;
  for (;;) {
    const Indent indent = leadingIndent(rest, pad);
    if (pad + indent.columns >= kCodeIndent || indent.chars >= rest.size() || rest[indent.chars] != u'>') break;
    rest = rest.sliced(indent.chars + 1);
    pad = 0;
    if (rest.startsWith(u' ')) {
      rest = rest.sliced(1);
    } else if (rest.startsWith(u'\t')) {
      rest = rest.sliced(1);
      pad = kTabStop - 1;
    }
  }
  return QString(pad, u' ') + rest.toString();
}

struct ListItem {
  int contentIndent = 0;  // columns where the item's content starts
  QString rest;           // the first line's content
  bool interruptsParagraph = false;
};

std::optional<ListItem> listItem(QStringView line) {
  if (isThematicBreak(line)) return std::nullopt;
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent || indent.chars >= line.size()) return std::nullopt;
  qsizetype end = indent.chars;
  bool startsAtOne = true;
  const QChar first = line[end];
  if (first == u'-' || first == u'+' || first == u'*') {
    ++end;
  } else {
    while (end < line.size() && line[end].isDigit() && end - indent.chars < 9) ++end;
    if (end == indent.chars || end >= line.size() || (line[end] != u'.' && line[end] != u')'))
      return std::nullopt;
    startsAtOne = line.mid(indent.chars, end - indent.chars).toInt() == 1;
    ++end;
  }
  if (end < line.size() && line[end] != u' ' && line[end] != u'\t') return std::nullopt;
  const int markerEnd = indent.columns + int(end - indent.chars);
  const QStringView after = line.mid(end);
  const Indent gap = leadingIndent(after, markerEnd);
  ListItem item;
  const bool empty = isBlank(after);
  if (empty || gap.columns > kCodeIndent) {
    // Content indented further is indented code inside the item.
    item.contentIndent = markerEnd + 1;
    item.rest = empty ? QString() : stripColumns(after, 1);
  } else {
    item.contentIndent = markerEnd + gap.columns;
    item.rest = after.mid(gap.chars).toString();
  }
  item.interruptsParagraph = !empty && startsAtOne;
  return item;
}

// Lines that end a paragraph instead of continuing it.
bool interruptsParagraph(QStringView line) {
  if (fenceOpening(line) || isAtxHeading(line) || isThematicBreak(line) || isQuote(line)) return true;
  const auto item = listItem(line);
  return item && item->interruptsParagraph;
}

// Whether a block's line of content leaves a paragraph open after it.
bool opensParagraph(QStringView content) {
  return !isBlank(content) && !isAtxHeading(content) && !isThematicBreak(content);
}

// The kinds of raw markup block, as CommonMark numbers them: 1 to 5 end
// at a line holding their end mark, 6 and 7 before the next blank line.
enum class MarkupKind { None = 0, Literal = 1, Comment, Instruction, Declaration, CData, Block, Tag };

QString lowerLatin(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) out.append(c.unicode() < 128 ? c.toLower() : c);
  return out;
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The tag name at the start of `text` (letters, digits, "-"; a letter first).
qsizetype tagNameLength(QStringView text) {
  if (text.isEmpty() || !isAsciiLetter(text[0])) return 0;
  qsizetype end = 1;
  while (end < text.size() && (isAsciiLetter(text[end]) || text[end].isDigit() || text[end] == u'-')) ++end;
  return end;
}

bool isBlockTagName(const QString& name) {
  static const QStringList names = {
      "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption", "center", "col",
      "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure",
      "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr",
      "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav", "noframes", "ol",
      "optgroup", "option", "p", "param", "search", "section", "summary", "table", "tbody", "td", "tfoot",
      "th", "thead", "title", "tr", "track", "ul"};
  return names.contains(name);
}

// A whole open or closing tag with nothing but whitespace after it.
bool isCompleteTagLine(QStringView text) {
  static const QRegularExpression tag(QStringLiteral(
      R"(^(?:<[A-Za-z][A-Za-z0-9-]*(?:\s+[A-Za-z_:][A-Za-z0-9_.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*/?>)"
      R"(|</[A-Za-z][A-Za-z0-9-]*\s*>)\s*$)"));
  return tag.match(text.toString()).hasMatch();
}

// The kind of raw markup block that `line` opens; a tag alone on its line
// (kind 7) cannot interrupt a paragraph.
MarkupKind markupOpening(QStringView line, bool inParagraph) {
  const Indent indent = leadingIndent(line);
  if (indent.columns >= kCodeIndent) return MarkupKind::None;
  const QStringView rest = line.mid(indent.chars);
  if (!rest.startsWith(u'<')) return MarkupKind::None;
  const QStringView after = rest.mid(1);
  if (after.startsWith(QLatin1String("!--"))) return MarkupKind::Comment;
  if (after.startsWith(u'?')) return MarkupKind::Instruction;
  if (after.startsWith(QLatin1String("![CDATA["))) return MarkupKind::CData;
  if (after.startsWith(u'!') && after.size() > 1 && isAsciiLetter(after[1])) return MarkupKind::Declaration;
  const bool closing = after.startsWith(u'/');
  const QStringView named = closing ? after.mid(1) : after;
  const qsizetype length = tagNameLength(named);
  if (length == 0) return MarkupKind::None;
  const QString name = lowerLatin(named.first(length));
  const QStringView tail = named.mid(length);
  const bool ends = tail.isEmpty() || tail[0] == u' ' || tail[0] == u'\t';
  if (!closing && (name == QLatin1String("script") || name == QLatin1String("pre") || name == QLatin1String("style") ||
                  name == QLatin1String("textarea")) &&
      (ends || tail[0] == u'>'))
    return MarkupKind::Literal;
  if (isBlockTagName(name) && (ends || tail.startsWith(u'>') || tail.startsWith(QLatin1String("/>"))))
    return MarkupKind::Block;
  if (!inParagraph && isCompleteTagLine(rest)) return MarkupKind::Tag;
  return MarkupKind::None;
}

bool endsMarkup(QStringView line, MarkupKind kind) {
  switch (kind) {
    case MarkupKind::Literal: {
      const QString lower = lowerLatin(line);
      return lower.contains(QLatin1String("</script>")) || lower.contains(QLatin1String("</pre>")) ||
             lower.contains(QLatin1String("</style>")) || lower.contains(QLatin1String("</textarea>"));
    }
    case MarkupKind::Comment:
      return line.contains(QLatin1String("-->"));
    case MarkupKind::Instruction:
      return line.contains(QLatin1String("?>"));
    case MarkupKind::Declaration:
      return line.contains(u'>');
    case MarkupKind::CData:
      return line.contains(QLatin1String("]]>"));
    default:
      return false;
  }
}

class CodeBlockSplitter {
 public:
  explicit CodeBlockSplitter(SplitOptions options) : options_(options) {}

  QList<MarkdownPart> split(const QString& markdown) {
    QString text = markdown;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    lines_ = text.split(u'\n');
    for (qsizetype i = 0; i < lines_.size();) i = step(i);
    flushText();
    return std::move(parts_);
  }

 private:
  enum class Container { None, List, Quote };

  // Reads the line at `i` (and, for a code block, the lines after it);
  // returns the next line to read.
  qsizetype step(qsizetype i) {
    const QString& line = lines_[i];
    if (container_ == Container::List && continuesList(line)) return keep(i);
    if (container_ == Container::Quote && continuesQuote(line)) return keep(i);
    container_ = Container::None;
    fence_.reset();

    if (isBlank(line)) {
      paragraph_ = false;
      return keep(i);
    }
    if (const auto fence = fenceOpening(line)) return fencedCode(i, *fence);
    if (leadingIndent(line).columns >= kCodeIndent && !paragraph_) return indentedCode(i);
    if (options_.literalMarkup) {
      if (const MarkupKind kind = markupOpening(line, paragraph_); kind != MarkupKind::None) return markup(i, kind);
    }
    if (isQuote(line)) {
      container_ = Container::Quote;
      paragraph_ = false;
      continuesQuote(line);
      return keep(i);
    }
    if (const auto item = listItem(line); item && (!paragraph_ || item->interruptsParagraph)) {
      container_ = Container::List;
      startItem(*item);
      return keep(i);
    }
    if (isAtxHeading(line) || isThematicBreak(line) || (paragraph_ && isSetextUnderline(line)))
      paragraph_ = false;
    else
      paragraph_ = true;
    return keep(i);
  }

  // A line that stays inside the open list, updating what is open in it.
  bool continuesList(const QString& line) {
    const Indent indent = leadingIndent(line);
    if (fence_) {
      if (!isBlank(line) && indent.columns < listIndent_) return false;
      if (closesFence(stripColumns(line, listIndent_), *fence_)) fence_.reset();
      return true;
    }
    if (isBlank(line)) {
      paragraph_ = false;
      return true;
    }
    if (indent.columns >= listIndent_) {
      const QString content = stripColumns(line, listIndent_);
      fence_ = fenceOpening(content);
      paragraph_ = !fence_ && (paragraph_ || leadingIndent(content).columns < kCodeIndent) && opensParagraph(content);
      return true;
    }
    if (const auto item = listItem(line)) {
      startItem(*item);
      return true;
    }
    return paragraph_ && !interruptsParagraph(line);  // a lazy continuation line
  }

  bool continuesQuote(const QString& line) {
    if (isQuote(line)) {
      const QString content = quoteContent(line);
      if (fence_) {
        if (closesFence(content, *fence_)) fence_.reset();
      } else {
        fence_ = fenceOpening(content);
        paragraph_ = !fence_ && opensParagraph(content);
      }
      return true;
    }
    return !fence_ && paragraph_ && !isBlank(line) && !interruptsParagraph(line);
  }

  void startItem(const ListItem& item) {
    listIndent_ = item.contentIndent;
    fence_ = fenceOpening(item.rest);
    paragraph_ = !fence_ && opensParagraph(item.rest);
  }

  qsizetype keep(qsizetype i) {
    text_ << lines_[i];
    return i + 1;
  }

  qsizetype fencedCode(qsizetype i, const Fence& fence) {
    QStringList code;
    qsizetype next = i + 1;
    bool closed = false;
    for (; next < lines_.size() && !closed; ++next) {
      if (closesFence(lines_[next], fence)) closed = true;
      else code << stripColumns(lines_[next], fence.indent);
    }
    // An unclosed fence runs to the end; a final line break is no line.
    if (!closed && !code.isEmpty() && code.last().isEmpty() && next == lines_.size()) code.removeLast();
    addCode(code, fence.info, i, next);
    paragraph_ = false;
    return next;
  }

  qsizetype indentedCode(qsizetype i) {
    qsizetype last = i;
    for (qsizetype j = i; j < lines_.size(); ++j) {
      if (isBlank(lines_[j])) continue;
      if (leadingIndent(lines_[j]).columns < kCodeIndent) break;
      last = j;
    }
    QStringList code;
    for (qsizetype j = i; j <= last; ++j) code << stripColumns(lines_[j], kCodeIndent);
    addCode(code, QString(), i, last + 1);
    paragraph_ = false;
    return last + 1;
  }

  // A raw markup block: kinds 1 to 5 up to the line with their end mark (or
  // the end of the text), kinds 6 and 7 up to the next blank line.
  qsizetype markup(qsizetype i, MarkupKind kind) {
    const bool toBlank = kind == MarkupKind::Block || kind == MarkupKind::Tag;
    qsizetype next = i;
    if (toBlank) {
      while (next < lines_.size() && !isBlank(lines_[next])) ++next;
    } else {
      while (next < lines_.size() && !endsMarkup(lines_[next], kind)) ++next;
      next = std::min(next + 1, lines_.size());
    }
    flushText();
    const QStringList lines = lines_.mid(i, next - i);
    parts_.append(MarkdownPart{MarkdownPart::Kind::Markup, lines.join(u'\n'), QString(), lines.join(u'\n')});
    paragraph_ = false;
    return next;
  }

  void addCode(const QStringList& code, const QString& info, qsizetype from, qsizetype to) {
    flushText();
    MarkdownPart part;
    part.kind = MarkdownPart::Kind::Code;
    for (const QString& line : code) part.text += line + u'\n';
    part.info = info;
    part.source = lines_.mid(from, to - from).join(u'\n');
    parts_.append(part);
  }

  void flushText() {
    const QString text = text_.join(u'\n');
    text_.clear();
    if (text.trimmed().isEmpty()) return;
    parts_.append(MarkdownPart{MarkdownPart::Kind::Text, text, QString(), text});
  }

  SplitOptions options_;
  QStringList lines_;
  QStringList text_;
  QList<MarkdownPart> parts_;
  Container container_ = Container::None;
  int listIndent_ = 0;
  std::optional<Fence> fence_;  // a fence open inside the list or quote
  bool paragraph_ = false;      // the last line left a paragraph open
};

}  // namespace detail_markdown_blocks

QList<MarkdownPart> splitCodeBlocks(const QString& markdown, SplitOptions options) {
  return detail_markdown_blocks::CodeBlockSplitter(options).split(markdown);
}

MarkdownElement preElement(const MarkdownPart& code) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  MarkdownElement codeElement;
  codeElement.tag = QStringLiteral("code");
  const QString language = code.kind == MarkdownPart::Kind::Markup ? QStringLiteral("xml")
                                                                   : code.info.split(space, Qt::SkipEmptyParts).value(0);
  if (!language.isEmpty()) codeElement.attributes.insert(QStringLiteral("class"), QStringLiteral("language-") + language);
  codeElement.children.push_back(MarkdownElement::textNode(code.text));
  MarkdownElement pre;
  pre.tag = QStringLiteral("pre");
  pre.children.push_back(std::move(codeElement));
  return pre;
}

}  // namespace kivo::markdown
