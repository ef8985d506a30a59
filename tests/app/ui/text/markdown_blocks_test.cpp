// Finding the top-level code blocks of a Markdown text, and the "pre"
// elements made of them.
#include "ui/text/markdown_blocks.h"

#include <gtest/gtest.h>

namespace kivo::markdown {
namespace {

using Kind = MarkdownPart::Kind;

// The parts in a compact form: "T:<text>" or "C[<info>]:<code>".
QStringList describe(const QList<MarkdownPart>& parts) {
  QStringList out;
  for (const MarkdownPart& part : parts) {
    if (part.kind == Kind::Text) out << QStringLiteral("T:") + part.text;
    else if (part.kind == Kind::Markup) out << QStringLiteral("M:") + part.text;
    else out << QStringLiteral("C[%1]:%2").arg(part.info, part.text);
  }
  return out;
}

TEST(MarkdownBlocksTest, SplitsTopLevelCodeBlocksFromTheText) {
  struct Case {
    const char* name;
    QString markdown;
    QStringList parts;
  };
  const QList<Case> cases = {
      {"fenced with text around", "Before\n\n```python\nx = 1\n```\n\nAfter",
       {"T:Before\n", "C[python]:x = 1\n", "T:\nAfter"}},
      {"fence right under a paragraph", "Look:\n```\nls\n```", {"T:Look:", "C[]:ls\n"}},
      {"tildes, info words, longer closing fence", "~~~ js title=\"a\"\nlet a;\n~~~~~",
       {"C[js title=\"a\"]:let a;\n"}},
      {"a shorter fence inside a longer one", "````md\n```\ninner\n```\n````",
       {"C[md]:```\ninner\n```\n"}},
      {"unclosed fence runs to the end", "```sh\necho 1\n\necho 2\n", {"C[sh]:echo 1\n\necho 2\n"}},
      {"fence indentation removed from the content", "  ```\n  a\n    b\nc\n  ```", {"C[]:a\n  b\nc\n"}},
      {"empty fenced block", "```\n```", {"C[]:"}},
      {"CRLF line ends", "a\r\n\r\n```c\r\nint x;\r\n```\r\n", {"T:a\n", "C[c]:int x;\n"}},
      {"backticks in the info: inline code", "```a``` b\n\ntext", {"T:```a``` b\n\ntext"}},
      {"indented code after a blank line", "Para\n\n    code 1\n\n    code 2\n\nNext",
       {"T:Para\n", "C[]:code 1\n\ncode 2\n", "T:\nNext"}},
      {"indented code at the start", "    a\n\tb", {"C[]:a\nb\n"}},
      {"indented line continuing a paragraph", "Para\n    still para", {"T:Para\n    still para"}},
      {"indented code right after a heading", "# Title\n    code", {"T:# Title", "C[]:code\n"}},
      {"two blocks in a row", "```a\n1\n```\n```b\n2\n```", {"C[a]:1\n", "C[b]:2\n"}},
      {"fence in a list item stays text", "- item\n  ```\n  x\n  ```\n- two", {"T:- item\n  ```\n  x\n  ```\n- two"}},
      {"indented lines inside a list stay text", "1. one\n\n    more of one\n", {"T:1. one\n\n    more of one\n"}},
      {"a fence ends a list", "- item\n```\nx\n```", {"T:- item", "C[]:x\n"}},
      {"a list item's fence ended by a line outside it", "- a\n  ```\nb\n```\nc",
       {"T:- a\n  ```\nb", "C[]:c\n"}},
      {"fence in a block quote stays text", "> ```js\n> let a;\n> ```\n\nafter",
       {"T:> ```js\n> let a;\n> ```\n\nafter"}},
      {"a fence after a quote", "> quoted\n```\nx\n```", {"T:> quoted", "C[]:x\n"}},
      {"lazy quote line is not code", "> quoted\n    lazy", {"T:> quoted\n    lazy"}},
      // A tab after a marker loses one column to it: the fence is inside the quote.
      {"fence in a nested quote after a tab", "> >\t```\n> > x\n> > ```\n```\ny\n```",
       {"T:> >\t```\n> > x\n> > ```", "C[]:y\n"}},
      {"a deeply nested quote's fence ends with the quote", ">>>>>>>>>> ```\n> x\n```\ny",
       {"T:>>>>>>>>>> ```\n> x", "C[]:y\n"}},
      {"raw HTML is just text", "<pre>not code</pre>", {"T:<pre>not code</pre>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(splitCodeBlocks(c.markdown)), c.parts) << c.name;
}

// Raw markup blocks, split out only on request, start and end as
// CommonMark's seven kinds of HTML block do.
TEST(MarkdownBlocksTest, SplitsRawMarkupBlocksOnRequest) {
  struct Case {
    const char* name;
    QString markdown;
    QStringList parts;
  };
  const QList<Case> cases = {
      {"a block tag up to the blank line", "<div class=\"a\">\n  <b>hi</b>\n</div>\n\nafter",
       {"M:<div class=\"a\">\n  <b>hi</b>\n</div>", "T:\nafter"}},
      {"script up to its end tag, blank lines and all", "<script>\nlet a;\n\nalert(1)</script>\nafter",
       {"M:<script>\nlet a;\n\nalert(1)</script>", "T:after"}},
      {"an unclosed comment runs to the end", "Hi\n<!-- note\n\nstill", {"T:Hi", "M:<!-- note\n\nstill"}},
      {"a block tag interrupts a paragraph", "Para\n<table><tr><td>1</td></tr></table>",
       {"T:Para", "M:<table><tr><td>1</td></tr></table>"}},
      {"a lone tag does not interrupt a paragraph", "Para\n<span>\nmore", {"T:Para\n<span>\nmore"}},
      {"a lone tag on its own line starts a block", "<span class=x>\ntext\n\nnext",
       {"M:<span class=x>\ntext", "T:\nnext"}},
      {"case does not matter", "<DIV>\nx\n</DIV>", {"M:<DIV>\nx\n</DIV>"}},
      {"processing instruction and CDATA", "<?xml version=\"1.0\"?>\n<![CDATA[\na\n]]>",
       {"M:<?xml version=\"1.0\"?>", "M:<![CDATA[\na\n]]>"}},
      {"a declaration", "<!DOCTYPE html>\ntext", {"M:<!DOCTYPE html>", "T:text"}},
      {"inline markup stays in the text", "Hi <b>there</b>", {"T:Hi <b>there</b>"}},
      {"an autolink is no tag", "<https://example.com>", {"T:<https://example.com>"}},
      {"indented four spaces: code", "    <div>", {"C[]:<div>\n"}},
      {"a tag name that is no block tag with text after it", "<divx>a</divx>", {"T:<divx>a</divx>"}},
      {"inside a fence it is code", "```\n<div>\n```", {"C[]:<div>\n"}},
      {"inside a list item it stays text", "- <div>\n  x\n  </div>", {"T:- <div>\n  x\n  </div>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(splitCodeBlocks(c.markdown, {true})), c.parts) << c.name;
  // Not asked for: the markup is text.
  EXPECT_EQ(describe(splitCodeBlocks(QStringLiteral("<div>\nx\n</div>"))), QStringList{"T:<div>\nx\n</div>"});
}

TEST(MarkdownBlocksTest, MarkupBecomesXmlCodeShownLiterally) {
  const QList<MarkdownPart> parts = splitCodeBlocks(QStringLiteral("<p onclick=\"x()\">\n  a & b\n</p>"), {true});
  ASSERT_EQ(parts.size(), 1);
  const MarkdownElement pre = preElement(parts.first());
  EXPECT_EQ(pre.firstChildElement()->attributes.value(QStringLiteral("class")), QStringLiteral("language-xml"));
  EXPECT_EQ(pre.textContent(), QStringLiteral("<p onclick=\"x()\">\n  a & b\n</p>"));
}

TEST(MarkdownBlocksTest, KeepsTheSourceOfEveryPart) {
  const QString markdown = QStringLiteral("a\n\n```py\nx\n```\nb");
  QString joined;
  for (const MarkdownPart& part : splitCodeBlocks(markdown)) joined += part.source + u'\n';
  EXPECT_EQ(joined, QStringLiteral("a\n\n```py\nx\n```\nb\n"));
}

TEST(MarkdownBlocksTest, PreElementNamesTheLanguageInItsCodeChildsClass) {
  const MarkdownPart part{Kind::Code, QStringLiteral("x = 1\n"), QStringLiteral("Python  {.numbered}"), {}};
  const MarkdownElement pre = preElement(part);
  EXPECT_EQ(pre.tag, QStringLiteral("pre"));
  ASSERT_EQ(pre.children.size(), 1u);
  const MarkdownElement& code = pre.children.front();
  EXPECT_EQ(code.tag, QStringLiteral("code"));
  EXPECT_EQ(code.attributes.value(QStringLiteral("class")), QStringLiteral("language-Python"));
  EXPECT_EQ(pre.textContent(), QStringLiteral("x = 1\n"));

  const MarkdownElement plain = preElement({Kind::Code, QStringLiteral("y\n"), QString(), {}});
  EXPECT_FALSE(plain.children.front().attributes.contains(QStringLiteral("class")));
}

}  // namespace
}  // namespace kivo::markdown
