// The Markdown renderer with the code block builder: text and code blocks in
// order, text from the server kept safe, links reported, and code blocks
// kept across edits.
#include "../kit_test_support.h"
#include "ui/text/code_block.h"
#include "ui/text/code_block_builder.h"
#include "ui/text/markdown_view.h"
#include "ui/text/syntax_text_view.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo {
namespace {

MarkdownElement element(const QString& tag, QMap<QString, QString> attributes, std::vector<MarkdownElement> children) {
  MarkdownElement e;
  e.tag = tag;
  e.attributes = std::move(attributes);
  e.children = std::move(children);
  return e;
}
MarkdownElement text(const QString& t) { return MarkdownElement::textNode(t); }

TEST(CodeBlockBuilderTest, ChoosesTheLanguageFromThePreElementsFirstChildElement) {
  struct Case {
    const char* name;
    MarkdownElement pre;
    QString language;
  };
  const auto code = [](const QString& cls) {
    return element("code", cls.isNull() ? QMap<QString, QString>{} : QMap<QString, QString>{{"class", cls}},
                   {text("x\n")});
  };
  const QList<Case> cases = {
      {"fence language as given", element("pre", {}, {code("language-Python")}), "Python"},
      {"no class", element("pre", {}, {code(QString())}), ""},
      {"no child element", element("pre", {}, {text("x\n")}), ""},
      {"class without the prefix", element("pre", {}, {code("rust")}), "rust"},
      {"only the first prefix goes", element("pre", {}, {code("language-language-x")}), "language-x"},
      {"other classes stay", element("pre", {}, {code("hljs language-js")}), "hljs js"},
      {"the first element child counts, not text before it", element("pre", {}, {text("\n"), code("language-go")}),
       "go"},
      {"a later child does not count",
       element("pre", {}, {element("span", {}, {text("a")}), code("language-go")}), ""},
  };
  for (const Case& c : cases) {
    const CodeBlock::Params params = CodeBlockBuilder::paramsFor(c.pre);
    EXPECT_EQ(params.language, c.language) << c.name;
    EXPECT_EQ(params.code, c.pre.textContent()) << c.name;
  }
}

TEST(CodeBlockBuilderTest, TheCodeIsTheWholeTextOfThePreElement) {
  const MarkdownElement pre = element(
      "pre", {}, {element("code", {{"class", "language-js"}}, {text("let a"), element("b", {}, {text(" = 1;")})}),
                  text("\n")});
  EXPECT_EQ(CodeBlockBuilder::paramsFor(pre).code, QStringLiteral("let a = 1;\n"));
  std::unique_ptr<QWidget> built(CodeBlockBuilder().visitElementAfter(pre));
  auto* block = qobject_cast<CodeBlock*>(built.get());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->code(), QStringLiteral("let a = 1;\n"));
  EXPECT_EQ(block->language(), QStringLiteral("js"));
}

class MarkdownViewTest : public ui::test::KitTest {
 protected:
  void TearDown() override {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    KitTest::TearDown();
  }
  static MarkdownView::Params params(const QString& data) {
    return {data, {{QStringLiteral("pre"), std::make_shared<CodeBlockBuilder>()}}};
  }
  static QString shownText(QWidget* part) {
    auto* view = qobject_cast<MarkdownTextView*>(part);
    return view ? view->document()->toPlainText() : QString();
  }
  FakeClock clock_;
  ScopedClock scopedClock_{&clock_};
};

TEST_F(MarkdownViewTest, LaysOutTextAndCodeBlocksInOrder) {
  MarkdownView view(params(QStringLiteral("Run **this**:\n\n```Python\nprint(1)\n```\n\nthen\n\n"
                                          "    make all\n\nand *done*.")));
  layoutAt(&view, {600, 500});
  const QList<QWidget*> parts = view.parts();
  ASSERT_EQ(parts.size(), 5);
  EXPECT_EQ(shownText(parts[0]), QStringLiteral("Run this:"));
  auto* first = qobject_cast<CodeBlock*>(parts[1]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->code(), QStringLiteral("print(1)\n"));
  EXPECT_EQ(first->language(), QStringLiteral("Python"));
  EXPECT_EQ(first->syntaxText()->spans().size() > 1, true);  // highlighted as python
  EXPECT_EQ(shownText(parts[2]), QStringLiteral("then"));
  auto* second = qobject_cast<CodeBlock*>(parts[3]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->code(), QStringLiteral("make all\n"));
  EXPECT_EQ(second->language(), QString());
  EXPECT_EQ(shownText(parts[4]), QStringLiteral("and done."));
  // Laid out top to bottom in that order, each text as high as its lines.
  for (int i = 1; i < parts.size(); ++i) EXPECT_GT(parts[i]->y(), parts[i - 1]->y()) << i;
  EXPECT_GT(parts[0]->height(), 0);
  EXPECT_GE(parts[1]->y(), parts[0]->y() + parts[0]->height());
}

TEST_F(MarkdownViewTest, RawHtmlIsShownAsText) {
  MarkdownView view(params(QStringLiteral("Hi <b>there</b> <img src=x onerror=alert(1)>\n\n"
                                          "<script>alert(1)</script>\n\n<a href=\"https://x\">x</a>")));
  ASSERT_EQ(view.parts().size(), 1);
  auto* text = qobject_cast<MarkdownTextView*>(view.parts().first());
  const QString shown = text->document()->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("Hi <b>there</b> <img src=x onerror=alert(1)>"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("<script>alert(1)</script>")));
  EXPECT_TRUE(shown.contains(QStringLiteral("<a href=\"https://x\">x</a>")));
  // Nothing became bold or a link.
  for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      EXPECT_FALSE(it.fragment().charFormat().isAnchor());
      EXPECT_LT(it.fragment().charFormat().fontWeight(), QFont::Bold);
    }
}

TEST_F(MarkdownViewTest, ImagesAreNeverLoaded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("secret.png"));
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(path));
  const QUrl url = QUrl::fromLocalFile(path);
  MarkdownView view(params(QStringLiteral("See ![the chart](%1) here").arg(url.toString())));
  layoutAt(&view, {500, 200});
  auto* text = qobject_cast<MarkdownTextView*>(view.parts().first());
  EXPECT_EQ(text->document()->toPlainText(), QStringLiteral("See the chart here"));
  EXPECT_FALSE(text->document()->resource(QTextDocument::ImageResource, url).isValid());
}

TEST_F(MarkdownViewTest, LinksAreReportedNotOpened) {
  MarkdownView view(params(QStringLiteral("Open [the docs](https://docs.example.com/a) now")));
  QSignalSpy spy(&view, &MarkdownView::linkActivated);
  layoutAt(&view, {500, 200});
  auto* text = qobject_cast<MarkdownTextView*>(view.parts().first());
  EXPECT_FALSE(text->openLinks());
  EXPECT_FALSE(text->openExternalLinks());
  QTextCursor cursor(text->document());
  cursor.setPosition(QStringLiteral("Open the d").size());
  const QPoint at = text->cursorRect(cursor).center();
  QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.first().first().toUrl(), QUrl(QStringLiteral("https://docs.example.com/a")));
  EXPECT_EQ(text->document()->toPlainText(), QStringLiteral("Open the docs now"));  // nothing navigated
}

TEST_F(MarkdownViewTest, AnEditKeepsCodeBlocksAndTheirCopiedState) {
  MarkdownView view(params(QStringLiteral("a\n\n```js\nlet a;\n```\n\n```sh\nls\n```")));
  auto* js = qobject_cast<CodeBlock*>(view.parts()[1]);
  auto* sh = qobject_cast<CodeBlock*>(view.parts()[2]);
  ASSERT_TRUE(js && sh);
  js->copy();
  sh->copy();
  ASSERT_TRUE(js->copied() && sh->copied());

  // The text before changes and the second block's code is edited.
  view.setParams(params(QStringLiteral("a, edited\n\n```js\nlet a;\n```\n\n```sh\nls -l\n```")));
  ASSERT_EQ(view.parts().size(), 3);
  EXPECT_EQ(view.parts()[1], js);
  EXPECT_EQ(view.parts()[2], sh);
  EXPECT_TRUE(js->copied());   // same code: still "Copied"
  EXPECT_FALSE(sh->copied());  // other code: "Copy" again
  EXPECT_EQ(sh->code(), QStringLiteral("ls -l\n"));
  EXPECT_EQ(shownText(view.parts()[0]), QStringLiteral("a, edited"));
}

TEST_F(MarkdownViewTest, WithoutAPreBuilderCodeStaysInTheText) {
  MarkdownView view({QStringLiteral("a\n\n```js\nlet a;\n```"), {}});
  ASSERT_EQ(view.parts().size(), 1);
  EXPECT_TRUE(shownText(view.parts().first()).contains(QStringLiteral("let a;")));
}

TEST_F(MarkdownViewTest, TextTakesTheThemesColours) {
  MarkdownView view(params(QStringLiteral("Some [link](https://x.example)")));
  layoutAt(&view, {500, 200});
  auto* text = qobject_cast<MarkdownTextView*>(view.parts().first());
  auto linkColour = [&] {
    for (auto it = text->document()->begin().begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) return it.fragment().charFormat().foreground().color();
    return QColor();
  };
  EXPECT_EQ(text->palette().color(QPalette::Text), QColor::fromRgba(0xFF202B3C));
  EXPECT_EQ(linkColour(), QColor::fromRgba(0xFFC15B47));
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Dark);
  EXPECT_EQ(text->palette().color(QPalette::Text), QColor::fromRgba(0xFFEDF1F8));
  EXPECT_EQ(linkColour(), QColor::fromRgba(0xFFF08E83));
}

// A builder that stands a plain widget in for each picture and records what
// it was offered.
class RecordingImageBuilder final : public MarkdownElementBuilder {
 public:
  QWidget* visitElementAfter(const MarkdownElement& img) const override {
    offered.push_back(img);
    if (img.attributes.value("src") == "declined") return nullptr;
    auto* widget = new QWidget;
    widget->setObjectName("picture:" + img.attributes.value("src"));
    return widget;
  }
  mutable std::vector<MarkdownElement> offered;
};

TEST_F(MarkdownViewTest, PicturesAreHandedOutAndTheTextIsCutAroundThem) {
  auto images = std::make_shared<RecordingImageBuilder>();
  MarkdownView::Params p = params(QStringLiteral(
      "Look at ![the chart](https://x.test/c.png \"Q3\") and **this**\n\n![](declined) stays\n\n"
      "| a | b |\n|---|---|\n| ![in a cell](https://x.test/t.png) | 2 |\n\n![last](/a/b.png)"));
  p.builders.insert(QStringLiteral("img"), images);
  MarkdownView view(p);
  layoutAt(&view, {500, 600});

  QStringList shown;
  for (QWidget* part : view.parts())
    shown << (qobject_cast<MarkdownTextView*>(part) ? "T:" + shownText(part).simplified() : part->objectName());
  EXPECT_EQ(shown, (QStringList{"T:Look at", "picture:https://x.test/c.png",
                                // A declined picture and one in a table stay their descriptions.
                                "T:and this stays a b in a cell 2", "picture:/a/b.png"}))
      << shown.join(" | ").toStdString();
  QStringList offered;
  for (const MarkdownElement& e : images->offered) offered << e.attributes.value("src");
  ASSERT_EQ(offered.size(), 3) << offered.join(" ").toStdString();  // the one in the table is never offered
  EXPECT_EQ(images->offered[0].tag, QStringLiteral("img"));
  EXPECT_EQ(images->offered[0].attributes.value("alt"), QStringLiteral("the chart"));
  EXPECT_EQ(images->offered[0].attributes.value("title"), QStringLiteral("Q3"));
  // The run after the picture keeps its formatting.
  auto* after = qobject_cast<MarkdownTextView*>(view.parts()[2]);
  ASSERT_NE(after, nullptr);
  bool bold = false;
  for (auto it = after->document()->begin().begin(); !it.atEnd(); ++it)
    if (it.fragment().text() == "this") bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
  EXPECT_TRUE(bold);
  // In order, one below the other.
  for (int i = 1; i < view.parts().size(); ++i) EXPECT_GT(view.parts()[i]->y(), view.parts()[i - 1]->y()) << i;

  // The same text again keeps the built pictures.
  QWidget* chart = view.parts()[1];
  view.setParams(view.params());
  EXPECT_EQ(view.parts()[1], chart);
}

// Underscores are emphasis as CommonMark has it (Qt's GitHub dialect would
// underline them), and single line breaks are kept only on request.
TEST_F(MarkdownViewTest, UnderscoresAreEmphasisAndLineBreaksKeptOnRequest) {
  MarkdownView::Params p = params(QStringLiteral("_tilted_ and __strong__\nnext line"));
  MarkdownView flowing(p);
  p.text.keepLineBreaks = true;
  MarkdownView kept(p);
  const auto format = [](QWidget* part, const QString& text) {
    auto* view = qobject_cast<MarkdownTextView*>(part);
    for (auto it = view->document()->begin().begin(); !it.atEnd(); ++it)
      if (it.fragment().text() == text) return it.fragment().charFormat();
    return QTextCharFormat();
  };
  EXPECT_TRUE(format(kept.parts()[0], "tilted").fontItalic());
  EXPECT_FALSE(format(kept.parts()[0], "tilted").fontUnderline());
  EXPECT_GE(format(kept.parts()[0], "strong").fontWeight(), QFont::Bold);
  EXPECT_FALSE(format(kept.parts()[0], "strong").fontUnderline());
  EXPECT_EQ(shownText(flowing.parts()[0]), QStringLiteral("tilted and strong next line"));
  EXPECT_EQ(shownText(kept.parts()[0]), QStringLiteral("tilted and strong\nnext line"));
}

TEST_F(MarkdownViewTest, RawMarkupBlocksBecomeXmlCodeOnRequest) {
  MarkdownView::Params p = params(QStringLiteral("Before\n\n<div onclick=\"x()\">\n  <img src=\"https://x.test/p.png\">\n</div>\n\nAfter"));
  p.literalMarkup = true;
  MarkdownView view(p);
  ASSERT_EQ(view.parts().size(), 3);
  auto* code = qobject_cast<CodeBlock*>(view.parts()[1]);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->language(), QStringLiteral("xml"));
  EXPECT_EQ(code->code(), QStringLiteral("<div onclick=\"x()\">\n  <img src=\"https://x.test/p.png\">\n</div>"));
  EXPECT_EQ(shownText(view.parts()[2]), QStringLiteral("After"));
}

TEST_F(MarkdownViewTest, TheTextStyleSetsTypeAndLineHeight) {
  MarkdownView::Params p = params(QStringLiteral("one line\n\n# Heading"));
  p.text.style = ui::TextStyle{14, 400, 1.5, {}};
  MarkdownView view(p);
  auto* text = qobject_cast<MarkdownTextView*>(view.parts().first());
  EXPECT_EQ(text->document()->defaultFont().pixelSize(), 14);
  const QTextBlockFormat first = text->document()->begin().blockFormat();
  EXPECT_EQ(first.lineHeightType(), int(QTextBlockFormat::MinimumHeight));
  EXPECT_EQ(first.lineHeight(), 21);
  // Taller at the same width than without the line height.
  MarkdownView plain(params(QStringLiteral("one line\n\n# Heading")));
  EXPECT_GT(view.parts().first()->heightForWidth(300), plain.parts().first()->heightForWidth(300));

  // At text scale 1.5 the type grows and the text is drawn again.
  ui::LayoutEnvironment::instance()->setTextScale(1.5);
  EXPECT_EQ(text->document()->defaultFont().pixelSize(), 21);
  EXPECT_EQ(text->document()->begin().blockFormat().lineHeight(), 32);
}

}  // namespace
}  // namespace kivo
