#include "../kit_test_support.h"
#include "ui/kit/field_label.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/field.h"
#include "ui/kit/label.h"
#include "ui/kit/text_field.h"
#include "ui/theme/theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QVariantAnimation>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using InputTest = KitTest;

TEST_F(InputTest, FieldLabelMarksRequiredOnce) {
  struct Case {
    const char* text;
    bool required;
    const char* shown;
    bool mark;
  };
  const Case cases[] = {
      {"Name *", false, "Name", true}, {"Name *", true, "Name", true}, {"Name", true, "Name", true},
      {"Name", false, "Name", false},  {"*", false, "*", false},       {" *", false, "", true},
      {"Rate*", false, "Rate*", false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<FieldLabel> label(field_label::kivoFieldLabel(QString::fromUtf8(c.text), c.required,
                                                                   QStringLiteral("field.name")));
    EXPECT_EQ(label->labelText(), QString::fromUtf8(c.shown)) << c.text;
    EXPECT_EQ(label->showsMark(), c.mark) << c.text;
    EXPECT_EQ(label->objectName(), QStringLiteral("field.name"));
    if (c.mark) {
      EXPECT_EQ(label->text().count(QStringLiteral(" *")), 1) << c.text;
    }
  }
  // The label's own text is escaped: no markup from a label gets through.
  std::unique_ptr<FieldLabel> tricky(field_label::kivoFieldLabel(QStringLiteral("<b>x</b>"), true));
  EXPECT_TRUE(tricky->text().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
}

class InputFixture : public KitTest {
 protected:
  KivoInput::Params base() {
    KivoInput::Params p;
    p.controller = &controller;
    p.label = QStringLiteral("Email");
    return p;
  }
  TextController controller;
};

TEST_F(InputFixture, CompactAndRegularDensities) {
  KivoInput input(base());
  EXPECT_EQ(input.textSize(), 13);
  EXPECT_EQ(input.minimumFrameHeight(), 30);
  EXPECT_EQ(input.textPadding(), QMargins(11, 5, 11, 5));
  EXPECT_EQ(input.labelView()->font().pixelSize(), 12);
  useMobile();
  input.resize(500, 100);
  QApplication::processEvents();
  EXPECT_EQ(input.textSize(), 14);
  EXPECT_EQ(input.minimumFrameHeight(), 48);
  EXPECT_EQ(input.textPadding(), QMargins(11, 13, 11, 13));
  EXPECT_EQ(input.labelView()->font().pixelSize(), 14);
}

TEST_F(InputFixture, DisabledInputUsesScaffoldFillAndIgnoresTapsAndHover) {
  KivoInput::Params p = base();
  p.enabled = false;
  p.fillColor = QColor(Qt::yellow);
  KivoInput input(p);
  layoutAt(&input, QSize(300, 80));
  QApplication::setActiveWindow(&input);
  EXPECT_EQ(input.fillColour(), input.theme().scaffoldBackground);
  QTest::mouseClick(input.frame(), Qt::LeftButton, {}, QPoint(2, 4));
  EXPECT_FALSE(input.focus()->hasFocus());
  EXPECT_FALSE(input.focusRingShown());
  EXPECT_EQ(input.borderColour(), KivoTokens::light().border);
  QEvent enter(QEvent::HoverEnter);
  QApplication::sendEvent(input.frame(), &enter);
  EXPECT_FALSE(input.isHighlighted());
}

TEST_F(InputFixture, TapOnFrameFocusesAndHighlights) {
  FakeClock clock;
  KivoInput input(base(), nullptr, &clock);
  layoutAt(&input, QSize(300, 80));
  QApplication::setActiveWindow(&input);
  input.focus()->clearFocus();  // activation focuses the first field
  clock.advance(std::chrono::milliseconds(KivoInput::kDecorationMs));
  EXPECT_FALSE(input.isFocused());
  QTest::mouseClick(input.frame(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(input.isFocused());
  EXPECT_TRUE(input.focusRingShown());
  EXPECT_EQ(input.borderColour(), input.theme().scheme.primary);
  clock.advance(std::chrono::milliseconds(KivoInput::kDecorationMs));
  EXPECT_FALSE(input.decorationRunning());
  // The border in primary at the frame's edge (in line with the label), the
  // ring (primary at 12 %) just inside it.
  const QColor border = pixel(input.frame(), QPoint(input.frame()->width() / 2, 0));
  EXPECT_NEAR(border.red(), input.theme().scheme.primary.red(), 4);
  EXPECT_EQ(input.frame()->mapTo(&input, QPoint(0, 0)).x(), input.labelView()->mapTo(&input, QPoint(0, 0)).x());
  const QColor ring = pixel(input.frame(), QPoint(input.frame()->width() / 2, 2));
  EXPECT_NEAR(ring.red(), lerpColor(input.fillColour(), input.theme().scheme.primary, 0.12).red(), 4);
  EXPECT_NEAR(ring.green(), lerpColor(input.fillColour(), input.theme().scheme.primary, 0.12).green(), 4);
}

// Every change of decoration (hover, focus, enabled) runs over 120 ms of the
// clock from what is painted; reduced motion and a theme change take it at once.
TEST_F(InputFixture, DecorationChangesOver120Milliseconds) {
  using std::chrono::milliseconds;
  FakeClock clock;
  KivoInput input(base(), nullptr, &clock);
  layoutAt(&input, QSize(300, 80));
  QApplication::setActiveWindow(&input);
  input.focus()->clearFocus();
  clock.advance(milliseconds(200));
  const QColor rest = KivoTokens::light().border;
  const QColor primary = input.theme().scheme.primary;
  ASSERT_EQ(input.shownBorderColour(), rest);
  ASSERT_EQ(input.shownRingOpacity(), 0);

  // Focus: border and ring halfway at 60 ms, there at 120 ms.
  input.focus()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(input.decorationRunning());
  EXPECT_EQ(input.shownBorderColour(), rest);
  clock.advance(milliseconds(60));
  const QColor half = input.shownBorderColour();
  EXPECT_NEAR(half.red(), lerpColor(rest, primary, 0.5).red(), 6);
  EXPECT_NEAR(half.blue(), lerpColor(rest, primary, 0.5).blue(), 6);
  EXPECT_NEAR(input.shownRingOpacity(), 0.5, 0.15);
  // The frame paints what is shown now.
  const QColor painted = pixel(input.frame(), QPoint(input.frame()->width() / 2, 0));
  EXPECT_NEAR(painted.red(), half.red(), 6);
  clock.advance(milliseconds(60));
  EXPECT_FALSE(input.decorationRunning());
  EXPECT_EQ(input.shownBorderColour(), primary);
  EXPECT_EQ(input.shownRingOpacity(), 1);

  // Losing the focus midway turns back from where the frame stands.
  input.focus()->clearFocus();
  clock.advance(milliseconds(30));
  const qreal ringAt30 = input.shownRingOpacity();
  EXPECT_GT(ringAt30, 0.5);
  EXPECT_LT(ringAt30, 1);
  input.focus()->setFocus(Qt::TabFocusReason);
  EXPECT_NEAR(input.shownRingOpacity(), ringAt30, 0.01);
  clock.advance(milliseconds(120));
  EXPECT_EQ(input.shownRingOpacity(), 1);

  // Disabling fades the fill to the page colour.
  KivoInput::Params off = base();
  off.enabled = false;
  input.setParams(off);
  EXPECT_TRUE(input.decorationRunning());
  clock.advance(milliseconds(120));
  EXPECT_EQ(input.shownFillColour(), input.theme().scaffoldBackground);
  EXPECT_EQ(input.shownRingOpacity(), 0);

  // Reduced motion: at once, and no timer left running.
  LayoutEnvironment::instance()->setReducedMotion(true);
  input.setParams(base());
  EXPECT_FALSE(input.decorationRunning());
  EXPECT_EQ(input.shownFillColour(), input.fillColour());
  LayoutEnvironment::instance()->setReducedMotion(false);

  // A theme change: the new colours at once (the window fades as a whole).
  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  QApplication::processEvents();
  EXPECT_FALSE(input.decorationRunning());
  EXPECT_EQ(input.shownFillColour(), input.theme().scheme.surface);
  EXPECT_EQ(input.theme().scheme.surface, ThemeController::instance()->theme().scheme.surface);
}

TEST_F(InputFixture, BareInputHasNoFrameAndTapsOutsideTheTextDoNothing) {
  KivoInput::Params p = base();
  p.bare = true;
  KivoInput input(p);
  layoutAt(&input, QSize(300, 80));
  QApplication::setActiveWindow(&input);
  input.focus()->clearFocus();
  EXPECT_FALSE(input.fillColour().isValid());
  EXPECT_FALSE(input.borderColour().isValid());
  EXPECT_FALSE(input.minimumFrameHeight().has_value());
  EXPECT_EQ(input.textPadding(), QMargins(11, 8, 11, 8));
  QTest::mouseClick(input.frame(), Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_FALSE(input.focus()->hasFocus());
}

TEST_F(InputFixture, CounterCountsGraphemesAndLimitHolds) {
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  KivoInput::Params p = base();
  p.maxLength = 120;
  KivoInput input(p);
  layoutAt(&input, QSize(300, 100));
  controller.setText(family);
  EXPECT_EQ(input.counter()->fullText(), QStringLiteral("1 / 120"));
  EXPECT_EQ(input.counter()->font().pixelSize(), 11);
  p.maxLength = 3;
  input.setParams(p);
  input.lineEdit()->setFocus();
  input.lineEdit()->end(false);
  QTest::keyClicks(input.lineEdit(), QStringLiteral("abcd"));
  EXPECT_EQ(controller.text(), family + QStringLiteral("ab"));
  EXPECT_EQ(input.counter()->fullText(), QStringLiteral("3 / 3"));
  p.showCounter = false;
  input.setParams(p);
  EXPECT_TRUE(input.counter()->isHidden());
}

TEST_F(InputFixture, ObscureShowsBulletsAndOffersNoSuggestions) {
  KivoInput::Params p = base();
  p.obscure = true;
  p.capitalization = TextCapitalization::sentences;
  KivoInput input(p);
  ASSERT_NE(input.lineEdit(), nullptr);
  EXPECT_EQ(input.lineEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(input.lineEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, input.lineEdit()), 0x2022);
  const Qt::InputMethodHints hints = input.lineEdit()->inputMethodHints();
  EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);
  EXPECT_TRUE(hints & Qt::ImhNoAutoUppercase);
  EXPECT_TRUE(hints & Qt::ImhSensitiveData);
}

TEST_F(InputFixture, AccessibleLabelAndRequiredMark) {
  KivoInput::Params p = base();
  p.required = true;
  KivoInput input(p);
  EXPECT_EQ(input.focus()->accessibleName(), QStringLiteral("Email, required"));
  EXPECT_TRUE(input.labelView()->showsMark());
  p.showLabel = false;
  input.setParams(p);
  EXPECT_EQ(input.labelView(), nullptr);
  EXPECT_EQ(input.focus()->accessibleName(), QStringLiteral("Email, required"));
  p.label.clear();
  input.setParams(p);
  EXPECT_EQ(input.focus()->accessibleName(), QString());
}

TEST_F(InputFixture, NewParamsKeepStateAndFollowTheNewController) {
  KivoInput::Params p = base();
  QStringList changes;
  QStringList submitted;
  p.onChanged = [&](const QString& t) { changes << t; };
  p.onSubmitted = [&](const QString& t) { submitted << t; };
  KivoInput input(p);
  layoutAt(&input, QSize(300, 80));
  QEvent enter(QEvent::HoverEnter);
  QApplication::sendEvent(input.frame(), &enter);
  EXPECT_TRUE(input.isHovered());
  QTest::keyClicks(input.lineEdit(), QStringLiteral("ab"));
  EXPECT_EQ(controller.text(), QStringLiteral("ab"));
  EXPECT_EQ(changes, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
  QTest::keyClick(input.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(submitted, QStringList{QStringLiteral("ab")});
  // Setting the controller's text shows it without calling onChanged.
  controller.setText(QStringLiteral("xyz"));
  EXPECT_EQ(input.lineEdit()->text(), QStringLiteral("xyz"));
  EXPECT_EQ(changes.size(), 2);
  // Another controller: the input shows its text and stops following the old one.
  TextController other(QStringLiteral("other"));
  p.controller = &other;
  input.setParams(p);
  EXPECT_EQ(input.lineEdit()->text(), QStringLiteral("other"));
  controller.setText(QStringLiteral("ignored"));
  EXPECT_EQ(input.lineEdit()->text(), QStringLiteral("other"));
  EXPECT_TRUE(input.isHovered());  // hover survives new parameters
  // Several lines: a text area replaces the line edit, the text stays.
  p.maxLines = 4;
  p.minLines = 2;
  input.setParams(p);
  ASSERT_NE(input.textArea(), nullptr);
  EXPECT_EQ(input.textArea()->toPlainText(), QStringLiteral("other"));
}

TEST_F(InputFixture, AMultiLineHintWrapsOntoItsMaxLinesAndElidesAfter) {
  const QString hint = QStringLiteral(
      "Describe what happened, what you expected instead and what you tried so far, so that the desk can help.");
  struct Case {
    const char* name;
    std::optional<int> hintMaxLines;
    int maxLines;
    int lines;  // of the hint as shown, and of the area
    bool elided;
  };
  const Case cases[] = {
      {"two lines at most", 2, 6, 2, true},
      {"as many as the input's lines by default", std::nullopt, 3, 3, true},
      {"room for the whole hint", 8, 8, 0, false},  // 0: as many as it takes
      {"never more than the input shows", 5, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KivoInput::Params p = base();
    p.hint = hint;
    p.hintMaxLines = c.hintMaxLines;
    p.maxLines = c.maxLines;
    KivoInput input(p);
    layoutAt(&input, QSize(220, 400));
    KitTextArea* area = input.textArea();
    ASSERT_NE(area, nullptr);
    const QString shown = area->shownHint();
    const int width = area->viewport()->width() - 2 * int(area->document()->documentMargin());
    const QFontMetrics fm(area->font());
    const int whole = wrapped_text::lineCount(hint, area->font(), width);
    const int lines = c.lines ? c.lines : whole;
    ASSERT_GT(whole, lines - (c.elided ? 0 : 1));
    EXPECT_EQ(wrapped_text::lineCount(shown, area->font(), width), lines);
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided);
    // The area is tall enough for the hint's lines, and no taller.
    EXPECT_EQ(area->shownLines(area->width()), lines);
    EXPECT_GE(area->viewport()->height(),
              fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, shown).height());
    // Typed text replaces the hint; the height then follows the text.
    controller.setText(QStringLiteral("ok"));
    EXPECT_EQ(area->shownLines(area->width()), 1);
    controller.setText(QString());
  }
}

TEST_F(InputFixture, TheCaretIsOneAndAHalfWideInThePrimaryColourAndBlinks) {
  struct Width {
    qreal ratio;
    qreal width;
  };
  // Whole device pixels: exact at 2x, 2 at 1x (Qt's own caret width is a
  // whole logical pixel: 1 or 2).
  for (const Width& w : {Width{1, 2}, Width{2, 1.5}, Width{1.25, 1.6}, Width{1.5, 4.0 / 3}, Width{3, 5.0 / 3}})
    EXPECT_DOUBLE_EQ(text_caret::caretWidth(w.ratio), w.width) << w.ratio;

  for (int maxLines : {1, 3}) {
    SCOPED_TRACE(maxLines);
    KivoInput::Params p = base();
    p.maxLines = maxLines;
    KivoInput input(p);
    layoutAt(&input, QSize(300, 120));
    QApplication::setActiveWindow(&input);
    QWidget* editor = input.focus();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    auto* field = input.lineEdit();
    auto* area = input.textArea();
    const QRectF caret = field ? field->caretRect() : area->caretRect();
    QVariantAnimation* blink = field ? field->caretBlink() : area->caretBlink();
    QWidget* canvas = field ? static_cast<QWidget*>(field) : area->viewport();
    ASSERT_FALSE(caret.isEmpty());
    EXPECT_DOUBLE_EQ(caret.width(), 2);  // at 1x
    // Right after the typed text.
    const qreal textEnd = QFontMetricsF(editor->font()).horizontalAdvance(QStringLiteral("abc"));
    EXPECT_GE(caret.left(), textEnd);
    EXPECT_LT(caret.left(), textEnd + 6);
    const QImage shot = canvas->grab().toImage();
    const QPoint middle(qRound(caret.left()), int(caret.center().y()));
    for (QPoint at : {middle, middle + QPoint(1, 0)})
      EXPECT_EQ(shot.pixelColor(at), input.theme().scheme.primary) << at.x();
    EXPECT_NE(shot.pixelColor(middle + QPoint(2, 0)), input.theme().scheme.primary);
    // It blinks: hidden in the second half of each period, shown again at
    // once after an edit, gone without the focus.
    ASSERT_EQ(blink->state(), QAbstractAnimation::Running);
    blink->setCurrentTime(blink->duration() * 3 / 4);
    EXPECT_TRUE((field ? field->caretRect() : area->caretRect()).isEmpty());
    EXPECT_NE(canvas->grab().toImage().pixelColor(middle), input.theme().scheme.primary);
    QTest::keyClick(editor, Qt::Key_D);
    EXPECT_FALSE((field ? field->caretRect() : area->caretRect()).isEmpty());
    editor->clearFocus();
    EXPECT_TRUE((field ? field->caretRect() : area->caretRect()).isEmpty());
    EXPECT_NE(blink->state(), QAbstractAnimation::Running);
    // With reduced motion the caret stays.
    LayoutEnvironment::instance()->setReducedMotion(true);
    editor->setFocus();
    EXPECT_NE(blink->state(), QAbstractAnimation::Running);
    EXPECT_FALSE((field ? field->caretRect() : area->caretRect()).isEmpty());
    LayoutEnvironment::instance()->setReducedMotion(false);
  }
}

TEST_F(InputTest, FieldStacksLabelAboveItsControl) {
  auto* control = new QLineEdit;
  KivoField field({QStringLiteral("Amount *"), false, control});
  layoutAt(&field, QSize(300, 100));
  EXPECT_EQ(field.label()->labelText(), QStringLiteral("Amount"));
  EXPECT_TRUE(field.label()->showsMark());
  EXPECT_EQ(control->y(), field.label()->height() + 4);
  EXPECT_EQ(control->width(), 300);
  EXPECT_EQ(field.accessibleName(), QStringLiteral("Amount"));
  EXPECT_EQ(field.label()->font().pixelSize(), 12);
}

}  // namespace
}  // namespace kivo::ui::test
