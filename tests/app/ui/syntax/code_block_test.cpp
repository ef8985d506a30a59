// The code block and the highlighted text view, driven headless.
#include "core/i18n/text.h"
#include "ui/code_block.h"
#include "ui/syntax_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo {
namespace {

using syntax_text::Brightness;

const QString kCode = QStringLiteral("def greet(name):\n    return \"hi \" + name  # done\n");

// Time stands still, so small code is always highlighted at once; workers
// (none expected) are waited for before the clock goes.
class CodeBlockTest : public ::testing::Test {
 protected:
  void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
  FakeClock clock_;
  ScopedClock scopedClock_{&clock_};
};
using SyntaxTextViewTest = CodeBlockTest;

QRgb colourAt(const SyntaxText& view, qsizetype pos) {
  return view.formatAt(pos).foreground().color().rgba();
}

TEST_F(CodeBlockTest, ShowsTheLanguageAsGivenAndHighlightsByItsLowerCaseName) {
  CodeBlock block(kCode, QStringLiteral("Python"));
  EXPECT_EQ(block.languageLabel()->text(), QStringLiteral("Python"));
  EXPECT_EQ(block.languageLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(colourAt(*block.syntaxText(), 0), 0xFFD73A49u);  // "def"
  EXPECT_EQ(block.syntaxText()->toPlainText(), kCode);
}

TEST_F(CodeBlockTest, WithoutALanguageTheHeaderReadsCodeAndTheTextIsPlain) {
  CodeBlock block(kCode, QString());
  EXPECT_EQ(block.languageLabel()->text(), i18n::text(QStringLiteral("ui.codeBlock.code")));
  EXPECT_EQ(block.syntaxText()->spans(), syntax_text::plainSpans(kCode));
  CodeBlock unknown(kCode, QStringLiteral("Klingon"));
  EXPECT_EQ(unknown.languageLabel()->text(), QStringLiteral("Klingon"));
  EXPECT_EQ(unknown.syntaxText()->spans(), syntax_text::plainSpans(kCode));
}

TEST_F(CodeBlockTest, CopyShowsCopiedUntilTheCodeChanges) {
  CodeBlock block(kCode, QStringLiteral("python"));
  block.show();
  const QString copyText = i18n::text(QStringLiteral("chat.copy"));
  const QString copiedText = i18n::text(QStringLiteral("chat.messageActions.copied"));
  EXPECT_EQ(block.copyButton()->text(), copyText);

  QTest::mouseClick(block.copyButton(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), kCode);
  EXPECT_TRUE(block.copied());
  EXPECT_EQ(block.copyButton()->text(), copiedText);

  block.setCode(kCode);  // rebuilt with the same code
  EXPECT_TRUE(block.copied());
  EXPECT_EQ(block.copyButton()->text(), copiedText);

  block.setCode(kCode + QStringLiteral("print(1)\n"));  // edited
  EXPECT_FALSE(block.copied());
  EXPECT_EQ(block.copyButton()->text(), copyText);
}

TEST_F(CodeBlockTest, BrightnessRecoloursTheBlockAndItsCode) {
  CodeBlock block(kCode, QStringLiteral("python"));
  EXPECT_EQ(block.background(), 0xFFF6F8FAu);
  const qsizetype comment = kCode.indexOf(u'#');
  EXPECT_EQ(colourAt(*block.syntaxText(), comment), 0xFF6A737Du);
  block.setBrightness(Brightness::Dark);
  EXPECT_EQ(block.background(), 0xFF161B22u);
  EXPECT_EQ(colourAt(*block.syntaxText(), comment), 0xFF8B949Eu);
}

TEST_F(CodeBlockTest, TheBodyIsAtMost300PixelsHighAndNeverWraps) {
  CodeBlock small(kCode, QStringLiteral("python"));
  EXPECT_LT(small.syntaxText()->height(), 300);
  EXPECT_GT(small.syntaxText()->height(), 0);
  CodeBlock tall(kCode.repeated(60), QStringLiteral("python"));
  EXPECT_EQ(tall.syntaxText()->height(), 300);
  EXPECT_EQ(tall.syntaxText()->lineWrapMode(), QTextEdit::NoWrap);
}

TEST_F(CodeBlockTest, LanguageFromTheCodeElementsClass) {
  EXPECT_EQ(CodeBlock::languageFromClass(QStringLiteral("language-Python")), QStringLiteral("Python"));
  EXPECT_EQ(CodeBlock::languageFromClass(QStringLiteral("hljs language-js")), QStringLiteral("hljs js"));
  EXPECT_EQ(CodeBlock::languageFromClass(QString()), QString());
}

TEST_F(SyntaxTextViewTest, IsSelectableReadOnlyPlainText) {
  SyntaxText view(QStringLiteral("<b>not bold</b>"), QStringLiteral("text"));
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("<b>not bold</b>"));
  EXPECT_EQ(view.document()->defaultFont().family(), QStringLiteral("Google Sans Code"));
  EXPECT_EQ(view.document()->defaultFont().pixelSize(), 12);
  view.setDesktopLayout(false);
  EXPECT_EQ(view.document()->defaultFont().pixelSize(), 15);
}

TEST_F(SyntaxTextViewTest, FormatsLineUpWithTheCodeAcrossCrLfLineEnds) {
  const QString code = QStringLiteral("x = 1\r\ny = 2\r\n# note\r\n");
  SyntaxText view(code, QStringLiteral("python"));
  EXPECT_EQ(colourAt(view, code.indexOf(u'2')), 0xFF005CC5u);  // number
  EXPECT_EQ(colourAt(view, code.indexOf(u'#')), 0xFF6A737Du);  // comment
  EXPECT_EQ(colourAt(view, code.indexOf(u'y')), QColor().rgba());  // plain
}

}  // namespace
}  // namespace kivo
