// The code block and the highlighted text view, driven headless: the theme
// and layout they stand in, the copy action and the body's size.
#include "../../kit_test_support.h"
#include "core/i18n/text.h"
#include "ui/text/code_block.h"
#include "ui/kit/label.h"
#include "ui/text/syntax_text_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo {
namespace {

using syntax_text::Brightness;
using ui::ThemeController;
using ui::ThemeMode;

const QString kCode = QStringLiteral("def greet(name):\n    return \"hi \" + name  # done\n");

// Light theme on the desktop; time stands still, so small code is always
// highlighted at once. Workers are waited for before the clock goes.
class CodeBlockTest : public ui::test::KitTest {
 protected:
  void TearDown() override {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    KitTest::TearDown();
  }
  static void settleWorkers() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
  }
  FakeClock clock_;
  ScopedClock scopedClock_{&clock_};
};
using SyntaxTextViewTest = CodeBlockTest;

QRgb colourAt(const SyntaxText& view, qsizetype pos) { return view.formatAt(pos).foreground().color().rgba(); }

TEST_F(CodeBlockTest, ShowsTheLanguageAsGivenAndHighlightsByItsLowerCaseName) {
  CodeBlock block(kCode, QStringLiteral("Python"));
  EXPECT_EQ(block.languageLabel()->text(), QStringLiteral("Python"));
  EXPECT_EQ(block.languageLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(colourAt(*block.syntaxText(), 0), 0xFFD73A49u);  // "def"
  EXPECT_EQ(block.syntaxText()->editor()->toPlainText(), kCode);
  EXPECT_EQ(block.accessibleName(), QStringLiteral("Python"));
}

TEST_F(CodeBlockTest, WithoutALanguageTheHeaderReadsCodeAndTheTextIsPlain) {
  CodeBlock block(kCode, QString());
  EXPECT_EQ(block.languageLabel()->text(), QStringLiteral("Code"));
  EXPECT_EQ(block.syntaxText()->spans(), syntax_text::plainSpans(kCode));
  CodeBlock unknown(kCode, QStringLiteral("Klingon"));
  EXPECT_EQ(unknown.languageLabel()->text(), QStringLiteral("Klingon"));
  EXPECT_EQ(unknown.syntaxText()->spans(), syntax_text::plainSpans(kCode));
}

TEST_F(CodeBlockTest, CopyShowsCopiedUntilTheCodeChanges) {
  CodeBlock block(kCode, QStringLiteral("python"));
  layoutAt(&block, {500, 200});
  CodeBlockCopyButton* button = block.copyButton();
  EXPECT_EQ(button->text(), QStringLiteral("Copy"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Copy"));
  EXPECT_EQ(button->glyph(), QStringLiteral("content_copy"));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), kCode);
  EXPECT_TRUE(block.copied());
  EXPECT_EQ(button->text(), QStringLiteral("Copied"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Copied"));
  EXPECT_EQ(button->glyph(), QStringLiteral("check"));

  // No timer takes it back.
  clock_.advance(std::chrono::hours(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(button->text(), QStringLiteral("Copied"));

  block.setParams({kCode, QStringLiteral("python")});  // rebuilt with the same code
  EXPECT_TRUE(block.copied());
  EXPECT_EQ(button->text(), QStringLiteral("Copied"));

  block.setParams({kCode + QStringLiteral("print(1)\n"), QStringLiteral("python")});  // edited
  EXPECT_FALSE(block.copied());
  EXPECT_EQ(button->text(), QStringLiteral("Copy"));
  EXPECT_EQ(button->glyph(), QStringLiteral("content_copy"));
}

TEST_F(CodeBlockTest, TheCopyButtonWorksFromTheKeyboard) {
  CodeBlock block(QStringLiteral("SELECT 1;"), QStringLiteral("sql"));
  layoutAt(&block, {400, 120});
  block.copyButton()->setFocus();
  QTest::keyClick(block.copyButton(), Qt::Key_Space);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 1;"));
  EXPECT_TRUE(block.copied());
}

TEST_F(CodeBlockTest, SwitchingTheThemeRecoloursTheBlockAndItsCode) {
  CodeBlock block(kCode, QStringLiteral("python"));
  layoutAt(&block, {500, 200});
  const qsizetype comment = kCode.indexOf(u'#');
  // A point inside the frame, below the code's last line.
  const QPoint inside(block.width() - 20, block.height() - 4);
  EXPECT_EQ(block.background(), 0xFFF6F8FAu);
  EXPECT_EQ(block.borderColor(), QColor::fromRgba(0xFFE5E7EB));
  EXPECT_EQ(pixel(&block, inside).rgba(), 0xFFF6F8FAu);
  EXPECT_EQ(colourAt(*block.syntaxText(), comment), 0xFF6A737Du);

  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  EXPECT_EQ(block.background(), 0xFF161B22u);
  EXPECT_EQ(block.borderColor(), QColor::fromRgba(0xFF303C4E));
  EXPECT_EQ(pixel(&block, inside).rgba(), 0xFF161B22u);
  EXPECT_EQ(colourAt(*block.syntaxText(), comment), 0xFF8B949Eu);
  EXPECT_EQ(block.syntaxText()->brightness(), Brightness::Dark);
  EXPECT_EQ(block.syntaxText()->editor()->palette().color(QPalette::Text),
            ThemeController::instance()->theme().scheme.onSurface);

  ThemeController::instance()->setThemeMode(ThemeMode::Light);
  EXPECT_EQ(colourAt(*block.syntaxText(), comment), 0xFF6A737Du);
}

TEST_F(CodeBlockTest, AThemeScopeGivesItsBrightness) {
  ui::ThemeScope scope(ui::Brightness::Dark);
  auto* block = new CodeBlock(kCode, QStringLiteral("python"));
  auto* layout = new QVBoxLayout(&scope);
  layout->addWidget(block);
  layoutAt(&scope, {500, 200});
  EXPECT_EQ(block->background(), 0xFF161B22u);
  EXPECT_EQ(colourAt(*block->syntaxText(), kCode.indexOf(u'#')), 0xFF8B949Eu);
  scope.setBrightness(ui::Brightness::Light);
  EXPECT_EQ(block->background(), 0xFFF6F8FAu);
  EXPECT_EQ(colourAt(*block->syntaxText(), kCode.indexOf(u'#')), 0xFF6A737Du);
}

TEST_F(CodeBlockTest, LargeCodeIsRecolouredOffTheUiThread) {
  const QString code = kCode.repeated(200);  // well past the synchronous limit
  CodeBlock block(code, QStringLiteral("python"));
  settleWorkers();
  const qsizetype comment = code.indexOf(u'#');
  ASSERT_EQ(colourAt(*block.syntaxText(), comment), 0xFF6A737Du);

  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  // Shown plain until the worker's spans arrive.
  EXPECT_TRUE(block.syntaxText()->spansPending());
  EXPECT_EQ(block.syntaxText()->spans(), syntax_text::plainSpans(code));
  settleWorkers();
  EXPECT_FALSE(block.syntaxText()->spansPending());
  EXPECT_EQ(colourAt(*block.syntaxText(), comment), 0xFF8B949Eu);
}

TEST_F(CodeBlockTest, SizesFollowTheLayout) {
  struct Case {
    bool mobile;
    int label, glyph, code;
  };
  for (const Case c : {Case{false, 10, 12, 12}, Case{true, 13, 16, 15}}) {
    if (c.mobile) useMobile();
    CodeBlock block(kCode, QStringLiteral("python"));
    layoutAt(&block, {500, 200});  // a narrow window: not the desktop layout on a phone
    EXPECT_EQ(block.languageLabel()->font().pixelSize(), c.label) << c.mobile;
    EXPECT_EQ(block.copyButton()->textSize(), c.label) << c.mobile;
    EXPECT_EQ(block.copyButton()->glyphSize(), c.glyph) << c.mobile;
    EXPECT_EQ(block.syntaxText()->codeFont().pixelSize(), c.code) << c.mobile;
  }
}

TEST_F(CodeBlockTest, APhoneWindowAsWideAsADesktopUsesTheDesktopSizes) {
  useMobile();
  CodeBlock block(kCode, QStringLiteral("python"));
  layoutAt(&block, {500, 200});
  EXPECT_EQ(block.syntaxText()->codeFont().pixelSize(), 15);
  layoutAt(&block, {1000, 200});
  EXPECT_EQ(block.syntaxText()->codeFont().pixelSize(), 12);
  EXPECT_EQ(block.languageLabel()->font().pixelSize(), 10);
}

TEST_F(CodeBlockTest, TheBodyIsAtMost300PixelsHighAndNeverWraps) {
  CodeBlock small(kCode, QStringLiteral("python"));
  layoutAt(&small, {500, 300});
  EXPECT_LT(small.syntaxText()->height(), 300);
  EXPECT_GT(small.syntaxText()->height(), 0);
  EXPECT_EQ(small.syntaxText()->editor()->verticalScrollBar()->maximum(), 0);

  CodeBlock tall(kCode.repeated(60), QStringLiteral("python"));
  layoutAt(&tall, {500, 600});
  EXPECT_EQ(tall.syntaxText()->height(), CodeBlock::kMaxBodyHeight);
  EXPECT_GT(tall.syntaxText()->editor()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(tall.syntaxText()->editor()->lineWrapMode(), QTextEdit::NoWrap);
}

TEST_F(CodeBlockTest, ALongLineScrollsSidewaysWithoutHidingTheLastLine) {
  const QString code = QStringLiteral("x = 1\ny = \"%1\"\n").arg(QString(400, u'a'));
  CodeBlock block(code, QStringLiteral("python"));
  layoutAt(&block, {400, 300});
  QTextEdit* editor = block.syntaxText()->editor();
  EXPECT_GT(editor->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0);
}

TEST_F(SyntaxTextViewTest, IsSelectableReadOnlyPlainText) {
  SyntaxText view(QStringLiteral("<b>not bold</b>"), QStringLiteral("text"));
  QTextEdit* editor = view.editor();
  EXPECT_TRUE(editor->isReadOnly());
  EXPECT_TRUE(editor->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("<b>not bold</b>"));
  EXPECT_EQ(view.codeFont().family(), QStringLiteral("Google Sans Code"));
  EXPECT_EQ(view.codeFont().pixelSize(), 12);
  EXPECT_EQ(editor->document()->begin().blockFormat().lineHeight(), 150);
}

TEST_F(SyntaxTextViewTest, FormatsLineUpWithTheCodeAcrossCrLfLineEnds) {
  const QString code = QStringLiteral("x = 1\r\ny = 2\r\n# note\r\n");
  SyntaxText view(code, QStringLiteral("python"));
  EXPECT_EQ(colourAt(view, code.indexOf(u'2')), 0xFF005CC5u);       // number
  EXPECT_EQ(colourAt(view, code.indexOf(u'#')), 0xFF6A737Du);       // comment
  EXPECT_EQ(colourAt(view, code.indexOf(u'y')), QColor().rgba());  // plain
}

TEST_F(SyntaxTextViewTest, HighlightsAgainOnlyWhenCodeLanguageOrBrightnessChange) {
  SyntaxText view(kCode, QStringLiteral("python"));
  int heights = 0;
  QObject::connect(&view, &SyntaxText::contentHeightChanged, [&] { ++heights; });
  const syntax_text::CodeSpans before = view.spans();
  view.setParams({kCode, QStringLiteral("python")});
  EXPECT_EQ(view.spans(), before);
  EXPECT_EQ(heights, 0);
  view.setParams({kCode, QStringLiteral("text")});
  EXPECT_EQ(view.spans(), syntax_text::plainSpans(kCode));
  view.setParams({kCode + kCode, QStringLiteral("text")});
  EXPECT_EQ(view.editor()->toPlainText(), kCode + kCode);
  EXPECT_GT(heights, 0);
}

}  // namespace
}  // namespace kivo
