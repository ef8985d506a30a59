#include "../kit_test_support.h"
#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/kit/combobox.h"
#include "ui/kit/label.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

namespace kivo::ui::test {
namespace {

KivoOption comboOption(const QString& label, int value, bool disabled = false) {
  KivoOption o;
  o.label = label;
  o.value = value;
  o.key = QStringLiteral("opt-") + label;
  o.disabled = disabled;
  return o;
}

QList<KivoOption> comboOptions(const QList<bool>& disabled) {
  QList<KivoOption> out;
  for (int i = 0; i < disabled.size(); ++i) out << comboOption(QString(QChar('A' + i)), i, disabled[i]);
  return out;
}

// A window with a combobox and its owner's state. The owner records what
// comes out of the combobox; `rebuild()` hands it new parameters.
class ComboboxTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(900, 700);
    combo = new KivoCombobox(params(), &window);
    combo->setGeometry(40, 40, 300, combo->sizeHint().height());
    other = new QLineEdit(&window);
    other->setGeometry(40, 600, 200, 30);
    // The window's first focus goes elsewhere: a focused field opens.
    other->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }
  KivoCombobox::Params params() {
    KivoCombobox::Params p;
    p.label = label;
    p.selectedLabel = selectedLabel;
    p.hintText = hintText;
    p.hint = hint;
    p.error = error;
    p.value = value;
    p.options = options;
    p.onSearch = [this](const QString& q) { searches << q; };
    if (enabled) p.onChanged = [this](const KivoOption& o) { picks << o.label; };
    p.loading = loading;
    p.searchable = searchable;
    p.dropdown = dropdown;
    p.leading = leading;
    p.onDismiss = [this] { ++dismissals; };
    p.footer = footer;
    return p;
  }
  void rebuild() { combo->setParams(params()); }
  void focusField() {
    combo->lineEdit()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
  void key(Qt::Key k) { QTest::keyClick(combo->lineEdit(), k); }
  void resetRecords() {
    searches.clear();
    picks.clear();
    dismissals = 0;
  }
  QPoint rowCentre(int index) { return combo->popover()->rowRect(index).center(); }

  QWidget window;
  KivoCombobox* combo = nullptr;
  QLineEdit* other = nullptr;
  // The owner's state.
  QString label = QStringLiteral("Fruit");
  QString selectedLabel;
  std::optional<QString> hintText = QStringLiteral("Pick one");
  std::optional<QString> hint;
  std::optional<QString> error;
  QVariant value;
  QList<KivoOption> options = comboOptions({false, true, false, false});
  bool enabled = true;
  bool loading = false;
  bool searchable = true;
  bool dropdown = false;
  KivoVisual leading;
  std::optional<KivoSelectFooter> footer;
  // What came out.
  QStringList searches;
  QStringList picks;
  int dismissals = 0;
};

// ---- The keyboard table ----

struct ComboKeyCase {
  const char* name;
  QList<bool> disabled;  // one flag per option A, B, C, ...
  bool dropdown;
  bool searchable;
  bool open;
  int startActive;  // -1: as opening left it; else moved there
  Qt::Key key;
  bool openAfter;
  int activeAfter;
  const char* picked;  // "" = nothing picked
  int dismissed;
};

const QList<bool> kOneDisabled{false, true, false, false};
const QList<bool> kEndsDisabled{true, false, false, true};
const QList<bool> kAllDisabled{true, true, true};

const ComboKeyCase kComboKeyCases[] = {
    {"DownWhileClosedOpens", kOneDisabled, false, true, false, -1, Qt::Key_Down, true, 0, "", 0},
    {"UpWhileClosedOpens", kOneDisabled, false, true, false, -1, Qt::Key_Up, true, 0, "", 0},
    {"DownWithNoActiveRowTakesFirstEnabled", kEndsDisabled, true, true, true, -1, Qt::Key_Down, true, 1, "", 0},
    {"UpWithNoActiveRowTakesLastEnabled", kEndsDisabled, true, true, true, -1, Qt::Key_Up, true, 2, "", 0},
    {"DownSkipsDisabledRows", kOneDisabled, false, true, true, 0, Qt::Key_Down, true, 2, "", 0},
    {"UpSkipsDisabledRows", kOneDisabled, false, true, true, 2, Qt::Key_Up, true, 0, "", 0},
    {"DownOnLastEnabledRowStays", kOneDisabled, false, true, true, 3, Qt::Key_Down, true, 3, "", 0},
    {"DownNeverWrapsPastDisabledTail", kEndsDisabled, false, true, true, 2, Qt::Key_Down, true, 2, "", 0},
    {"UpOnFirstEnabledRowStays", kEndsDisabled, false, true, true, 1, Qt::Key_Up, true, 1, "", 0},
    {"HomeTakesFirstEnabledRow", kEndsDisabled, false, true, true, 2, Qt::Key_Home, true, 1, "", 0},
    {"EndTakesLastEnabledRow", kEndsDisabled, false, true, true, 1, Qt::Key_End, true, 2, "", 0},
    {"EscapeWhileOpenDismisses", kOneDisabled, false, true, true, 2, Qt::Key_Escape, false, 2, "", 1},
    {"EnterPicksActiveRow", kOneDisabled, false, true, true, 2, Qt::Key_Return, false, 2, "C", 0},
    {"KeypadEnterPicksActiveRow", kOneDisabled, false, true, true, 3, Qt::Key_Enter, false, 3, "D", 0},
    {"EnterWhileClosedOpens", kOneDisabled, false, true, false, -1, Qt::Key_Return, true, 0, "", 0},
    {"EnterWithNoActiveRowDoesNothing", kOneDisabled, true, true, true, -1, Qt::Key_Return, true, -1, "", 0},
    {"SpaceInReadOnlyFieldPicks", kOneDisabled, true, false, true, 2, Qt::Key_Space, false, 2, "C", 0},
    {"SpaceInReadOnlyFieldOpens", kOneDisabled, true, false, false, -1, Qt::Key_Space, true, -1, "", 0},
    {"SpaceInSearchableFieldTypes", kOneDisabled, false, true, true, 2, Qt::Key_Space, true, 2, "", 0},
    {"EscapeWhileClosedIsIgnored", kOneDisabled, false, true, false, -1, Qt::Key_Escape, false, 0, "", 0},
    {"HomeWhileClosedIsLeftToTheField", kOneDisabled, false, true, false, -1, Qt::Key_Home, false, 0, "", 0},
    {"AllDisabledArrowsKeepNoActiveRow", kAllDisabled, false, true, true, -1, Qt::Key_Down, true, -1, "", 0},
    {"AllDisabledEnterDoesNothing", kAllDisabled, false, true, true, -1, Qt::Key_Return, true, -1, "", 0},
    {"TabClosesAsDismissal", kOneDisabled, false, true, true, 2, Qt::Key_Tab, false, 2, "", 1},
};

class ComboboxKeyTest : public ComboboxTest, public ::testing::WithParamInterface<ComboKeyCase> {};

TEST_P(ComboboxKeyTest, KeyTable) {
  const ComboKeyCase& c = GetParam();
  options = comboOptions(c.disabled);
  dropdown = c.dropdown;
  searchable = c.searchable;
  rebuild();
  focusField();  // opens unless drop-down
  if (c.open) combo->showPopover();
  else combo->closePopover(false);
  if (c.startActive >= 0) combo->moveActive(c.startActive, +1);
  resetRecords();
  key(c.key);
  QApplication::processEvents();
  EXPECT_EQ(combo->isOpen(), c.openAfter);
  EXPECT_EQ(combo->active(), c.activeAfter);
  EXPECT_EQ(picks.join(','), QString::fromLatin1(c.picked));
  EXPECT_EQ(dismissals, c.dismissed);
}

INSTANTIATE_TEST_SUITE_P(Keys, ComboboxKeyTest, ::testing::ValuesIn(kComboKeyCases),
                         [](const ::testing::TestParamInfo<ComboKeyCase>& info) { return std::string(info.param.name); });

TEST_F(ComboboxTest, KeysTheFieldKeepsReachTheText) {
  searchable = true;
  rebuild();
  focusField();
  key(Qt::Key_Space);
  EXPECT_TRUE(combo->isOpen());
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral(" "));
  EXPECT_EQ(searches.last(), QStringLiteral(" "));
  // Home and End while closed move the caret.
  combo->closePopover(false);
  selectedLabel = QStringLiteral("Cherry");
  rebuild();
  combo->lineEdit()->setCursorPosition(3);
  key(Qt::Key_Home);
  EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);
  key(Qt::Key_End);
  EXPECT_EQ(combo->lineEdit()->cursorPosition(), 6);
  EXPECT_FALSE(combo->isOpen());
}

TEST_F(ComboboxTest, TabMovesFocusOnAfterClosing) {
  focusField();
  ASSERT_TRUE(combo->isOpen());
  key(Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_FALSE(combo->isOpen());
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(dismissals, 1);
}

TEST_F(ComboboxTest, EscapeWhileClosedGoesOnToTheWindow) {
  // An ignored key travels on (a dialog closes on it); a handled one stops.
  struct Recorder : QObject {
    int escapes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++escapes;
      return false;
    }
  } recorder;
  window.installEventFilter(&recorder);
  focusField();
  key(Qt::Key_Escape);
  EXPECT_EQ(recorder.escapes, 0);
  EXPECT_FALSE(combo->isOpen());
  key(Qt::Key_Escape);
  EXPECT_EQ(recorder.escapes, 1);
  window.removeEventFilter(&recorder);
}

// ---- Placement ----

struct PlacementCase {
  const char* name;
  int below;  // space below the field
  int above;  // space above the field
  bool dropdown;
  bool upward;
  int maxHeight;
};

TEST(ComboboxPlacement, Table) {
  const PlacementCase cases[] = {
      {"little below, much above: upwards", 150, 500, false, true, 260},
      {"drop-down is taller", 150, 500, true, true, 280},
      {"little on both sides, less above: downwards", 150, 100, false, false, 150},
      {"no room at all: still 40", 30, 30, false, false, 40},
      {"room below", 400, 500, false, false, 260},
      {"179 below, 180 above: upwards", 179, 180, false, true, 180},
      {"180 below is enough", 180, 500, false, false, 180},
      {"above must be larger", 120, 120, true, false, 120},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int fieldHeight = 32;
    const int top = c.above + 8;
    const int windowHeight = top + fieldHeight + 8 + c.below;
    const auto place = KivoCombobox::placePopover(top, fieldHeight, windowHeight, c.dropdown);
    EXPECT_EQ(place.upward, c.upward);
    EXPECT_EQ(place.maxHeight, c.maxHeight);
  }
}

TEST_F(ComboboxTest, PopoverIsPlacedInTheWindowNotTheScreen) {
  // A short window on a tall screen: measured against the screen there would
  // be room below; in the window there is not.
  window.resize(900, 400);
  combo->move(40, 300);
  QApplication::processEvents();
  options = comboOptions({false, false, false});
  rebuild();
  focusField();
  ASSERT_TRUE(combo->isOpen());
  KivoPopoverList* popover = combo->popover();
  ASSERT_TRUE(popover && popover->isVisible());
  EXPECT_EQ(popover->parentWidget(), &window);
  const QRect box(combo->field()->mapTo(&window, combo->field()->box().topLeft()), combo->field()->box().size());
  // Three rows of 40 (desktop), 4 px padding above and below, the border.
  EXPECT_EQ(popover->height(), 2 + 8 + 3 * 40);
  EXPECT_EQ(popover->width(), box.width());
  EXPECT_EQ(popover->x(), box.x());
  EXPECT_EQ(popover->geometry().bottom() + 1, box.top() - 4);
  // The window grows: the popover moves below the field, following it.
  window.resize(900, 700);
  QApplication::processEvents();
  EXPECT_EQ(popover->y(), box.bottom() + 1 + 4);
  combo->move(60, 80);
  QApplication::processEvents();
  const QPoint moved = combo->field()->mapTo(&window, combo->field()->box().topLeft());
  EXPECT_EQ(popover->pos(), QPoint(moved.x(), moved.y() + box.height() + 4));
}

TEST_F(ComboboxTest, PopoverHeightIsCappedAndScrolls) {
  QList<bool> many(50, false);
  options = comboOptions(many);
  rebuild();
  focusField();
  EXPECT_EQ(combo->popover()->height(), KivoCombobox::kPreferredHeight);
  EXPECT_GT(combo->popover()->scrollBar()->maximum(), 0);
}

// ---- Revealing the active row ----

TEST_F(ComboboxTest, RevealJumpsSoTheActiveRowTopsTheView) {
  options = comboOptions(QList<bool>(50, false));
  rebuild();
  focusField();
  QScrollBar* bar = combo->popover()->scrollBar();
  const int view = combo->popover()->listView()->viewport()->height();
  ASSERT_EQ(view, KivoCombobox::kPreferredHeight - 2 - 8);
  key(Qt::Key_End);
  EXPECT_EQ(combo->active(), 49);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(bar->maximum(), 50 * 40 - view);
  key(Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  // Rows wholly visible cause no scrolling.
  for (int i = 0; i < 5; ++i) key(Qt::Key_Down);
  EXPECT_EQ(combo->active(), 5);
  EXPECT_EQ(bar->value(), 0);
  // A row partly below the view: its top becomes the offset.
  key(Qt::Key_Down);
  EXPECT_EQ(combo->active(), 6);
  EXPECT_EQ(bar->value(), 6 * 40);
  key(Qt::Key_Down);
  EXPECT_EQ(bar->value(), 6 * 40);
  // A row above the view likewise.
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  EXPECT_EQ(combo->active(), 5);
  EXPECT_EQ(bar->value(), 5 * 40);
}

TEST_F(ComboboxTest, OpeningRevealsTheChosenRowAfterTheFrame) {
  options = comboOptions(QList<bool>(50, false));
  value = 30;
  selectedLabel = options[30].label;
  rebuild();
  focusField();
  EXPECT_EQ(combo->active(), 30);
  QApplication::processEvents();
  EXPECT_EQ(combo->popover()->scrollBar()->value(), 30 * 40);
}

// ---- Opening, closing and dismissal ----

TEST_F(ComboboxTest, OpeningClearsTheTextAndAsksForTheFullList) {
  selectedLabel = QStringLiteral("C");
  value = 2;
  rebuild();
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("C"));
  focusField();
  EXPECT_TRUE(combo->isOpen());
  EXPECT_EQ(combo->lineEdit()->text(), QString());
  EXPECT_EQ(searches, QStringList{QString()});
  EXPECT_EQ(combo->active(), 2);  // the chosen row
  combo->closePopover();
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("C"));
}

TEST_F(ComboboxTest, ActiveRowOnOpeningDependsOnStyle) {
  value = 42;  // no option holds it
  rebuild();
  focusField();
  EXPECT_EQ(combo->active(), 0);  // first enabled row
  combo->closePopover();
  dropdown = true;
  rebuild();
  combo->showPopover();
  EXPECT_EQ(combo->active(), -1);  // until a key, a hover or new options
}

TEST_F(ComboboxTest, NewOptionsPutTheFirstEnabledRowUnderTheKeyboard) {
  dropdown = true;
  rebuild();
  combo->showPopover();
  ASSERT_EQ(combo->active(), -1);
  options = comboOptions({true, false, false});
  rebuild();
  EXPECT_EQ(combo->active(), 1);
  // Equal options (same values and flags) keep the active row.
  combo->moveActive(2, +1);
  options = comboOptions({true, false, false});
  rebuild();
  EXPECT_EQ(combo->active(), 2);
  // Closed, too.
  combo->closePopover();
  options = comboOptions({false, false});
  rebuild();
  EXPECT_EQ(combo->active(), 0);
}

TEST_F(ComboboxTest, TypingOpensWithoutClearingAndSearches) {
  dropdown = true;
  rebuild();
  focusField();
  EXPECT_FALSE(combo->isOpen());
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("ch"));
  EXPECT_TRUE(combo->isOpen());
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("ch"));
  EXPECT_EQ(searches, (QStringList{QStringLiteral("c"), QStringLiteral("ch")}));
}

TEST_F(ComboboxTest, EveryWayOfClosingWithoutAPickDismissesOnce) {
  footer = KivoSelectFooter{QStringLiteral("helpdesk-create-desk"), QStringLiteral("helpdesk.create_new_desk"),
                            QStringLiteral("add"), {}};
  int footerTaps = 0;
  bool closedBeforeFooterAction = false;
  footer->onTap = [&] {
    ++footerTaps;
    closedBeforeFooterAction = !combo->isOpen();
  };
  rebuild();
  struct Way {
    const char* name;
    std::function<void()> close;
    int dismissals;
  };
  const Way ways[] = {
      {"escape", [&] { key(Qt::Key_Escape); }, 1},
      {"tab", [&] { key(Qt::Key_Tab); }, 1},
      {"focus loss", [&] { other->setFocus(Qt::OtherFocusReason); }, 1},
      {"tap outside", [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(800, 300)); }, 1},
      {"footer", [&] { QTest::mouseClick(combo->popover()->footerRow(), Qt::LeftButton, {}, QPoint(30, 15)); }, 1},
      {"enter pick", [&] { key(Qt::Key_Return); }, 0},
      {"row tap", [&] { QTest::mouseClick(combo->popover()->listView()->viewport(), Qt::LeftButton, {}, rowCentre(2)); }, 0},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    focusField();
    combo->showPopover();
    ASSERT_TRUE(combo->isOpen());
    resetRecords();
    way.close();
    QApplication::processEvents();
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(dismissals, way.dismissals);
    // A second close changes nothing.
    combo->closePopover();
    EXPECT_EQ(dismissals, way.dismissals);
    other->setFocus();
    QApplication::processEvents();
  }
  EXPECT_EQ(footerTaps, 1);
  EXPECT_TRUE(closedBeforeFooterAction);
}

TEST_F(ComboboxTest, TapOutsideGivesUpFocusButATapOnTheFieldKeepsItOpen) {
  focusField();
  ASSERT_TRUE(combo->isOpen());
  QTest::mouseClick(combo->field(), Qt::LeftButton, {}, QPoint(combo->field()->width() - 10, 10));
  QApplication::processEvents();
  EXPECT_TRUE(combo->isOpen());
  EXPECT_TRUE(combo->lineEdit()->hasFocus());
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(700, 400));
  QApplication::processEvents();
  EXPECT_FALSE(combo->isOpen());
  EXPECT_FALSE(combo->lineEdit()->hasFocus());
  EXPECT_EQ(dismissals, 1);
}

TEST_F(ComboboxTest, TappingTheFieldOpensADropdown) {
  dropdown = true;
  rebuild();
  QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_TRUE(combo->lineEdit()->hasFocus());
  EXPECT_TRUE(combo->isOpen());
}

TEST_F(ComboboxTest, PopoverNeverTakesTheFocus) {
  focusField();
  QWidget* viewport = combo->popover()->listView()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(0));
  EXPECT_TRUE(combo->lineEdit()->hasFocus());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(0));
  EXPECT_EQ(picks, QStringList{QStringLiteral("A")});
  for (QWidget* w : combo->popover()->findChildren<QWidget*>()) EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
}

TEST_F(ComboboxTest, HoverSetsTheActiveRowExceptOnDisabledRows) {
  focusField();
  QWidget* viewport = combo->popover()->listView()->viewport();
  QMouseEvent move(QEvent::MouseMove, rowCentre(2), viewport->mapToGlobal(rowCentre(2)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(combo->active(), 2);
  QMouseEvent overDisabled(QEvent::MouseMove, rowCentre(1), viewport->mapToGlobal(rowCentre(1)), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &overDisabled);
  EXPECT_EQ(combo->active(), 2);
  EXPECT_EQ(viewport->cursor().shape(), Qt::ForbiddenCursor);
  // A disabled row ignores taps.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(1));
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_TRUE(combo->isOpen());
}

TEST_F(ComboboxTest, PickingRemembersTheOptionAndReportsIt) {
  focusField();
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  EXPECT_EQ(picks, QStringList{QStringLiteral("C")});
  ASSERT_TRUE(combo->lastPicked());
  EXPECT_EQ(combo->lastPicked()->value, QVariant(2));
  EXPECT_EQ(dismissals, 0);
}

// ---- Disabled ----

TEST_F(ComboboxTest, DisabledControlIgnoresInputAndShowsItsFill) {
  enabled = false;
  rebuild();
  EXPECT_FALSE(combo->lineEdit()->isEnabled());
  QTest::mouseClick(combo->field(), Qt::LeftButton, {}, QPoint(20, 10));
  QApplication::processEvents();
  EXPECT_FALSE(combo->isOpen());
  combo->showPopover();
  EXPECT_FALSE(combo->isOpen());
  EXPECT_EQ(combo->fillColour(), KivoTokens::light().subtleFill);
  enabled = true;
  rebuild();
  EXPECT_EQ(combo->fillColour(), Theme::of(combo).scheme.surface);
}

TEST_F(ComboboxTest, BecomingDisabledWhileOpenClosesAfterTheFrame) {
  focusField();
  ASSERT_TRUE(combo->isOpen());
  enabled = false;
  rebuild();
  QApplication::processEvents();
  EXPECT_FALSE(combo->isOpen());
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(combo->popover()->isVisible());
}

// ---- What the field and popover show ----

TEST_F(ComboboxTest, EmptyListMessage) {
  options.clear();
  struct Case {
    std::optional<QString> error;
    bool loading;
    QString shown;
  };
  const Case cases[] = {
      {QStringLiteral("Could not load"), true, QStringLiteral("Could not load")},
      {std::nullopt, true, QStringLiteral("Searching…")},
      {std::nullopt, false, QStringLiteral("No matches")},
  };
  for (const Case& c : cases) {
    error = c.error;
    loading = c.loading;
    rebuild();
    focusField();
    EXPECT_EQ(combo->emptyText(), c.shown);
    EXPECT_TRUE(combo->popover()->emptyLabel()->isVisible());
    EXPECT_EQ(combo->popover()->emptyLabel()->fullText(), c.shown);
    other->setFocus();
    QApplication::processEvents();
  }
}

TEST_F(ComboboxTest, ErrorReplacesHintAndColoursTheBorder) {
  hint = QStringLiteral("Fruit of the day");
  rebuild();
  EXPECT_TRUE(combo->messageLabel()->isVisible());
  EXPECT_EQ(combo->messageLabel()->fullText(), QStringLiteral("Fruit of the day"));
  EXPECT_EQ(combo->borderColour(), KivoTokens::light().border);
  focusField();
  EXPECT_EQ(combo->borderColour(), Theme::of(combo).scheme.primary);
  error = QStringLiteral("Required");
  rebuild();
  EXPECT_EQ(combo->messageLabel()->fullText(), QStringLiteral("Required"));
  EXPECT_EQ(combo->borderColour(), KivoTokens::light().error);
  EXPECT_EQ(combo->lineEdit()->accessibleDescription(), QStringLiteral("Required"));
}

TEST_F(ComboboxTest, PlaceholderFollowsStyleAndState) {
  selectedLabel = QStringLiteral("C");
  value = 2;
  rebuild();
  EXPECT_EQ(combo->lineEdit()->placeholderText(), QStringLiteral("Pick one"));
  focusField();
  EXPECT_EQ(combo->lineEdit()->placeholderText(), QStringLiteral("Pick one"));  // not drop-down
  other->setFocus();
  dropdown = true;
  rebuild();
  combo->showPopover();
  EXPECT_EQ(combo->lineEdit()->placeholderText(), QStringLiteral("C"));  // the choice while typing a filter
}

TEST_F(ComboboxTest, PrefixComesFromTheChoice) {
  const KivoVisual picture = KivoVisual::glyph(QStringLiteral("person"));
  options[2].leading = picture;
  rebuild();
  EXPECT_FALSE(combo->prefix());  // nothing chosen
  selectedLabel = QStringLiteral("C");
  rebuild();
  EXPECT_TRUE(combo->prefix().sameAs(picture));
  EXPECT_FALSE(combo->prefixBox()->isHidden());
  // The owner's own prefix wins.
  leading = KivoVisual::glyph(QStringLiteral("star"));
  rebuild();
  EXPECT_TRUE(combo->prefix().sameAs(leading));
  // None while open.
  focusField();
  EXPECT_FALSE(combo->prefix());
  EXPECT_TRUE(combo->prefixBox()->isHidden());
}

TEST_F(ComboboxTest, ChevronOnlyInDropdownStyle) {
  EXPECT_TRUE(combo->chevron()->isHidden());
  dropdown = true;
  rebuild();
  EXPECT_FALSE(combo->chevron()->isHidden());
  EXPECT_EQ(combo->chevron()->glyph(), QStringLiteral("expand_more"));
}

TEST_F(ComboboxTest, FieldHeightFollowsDensity) {
  EXPECT_EQ(combo->minimumFieldHeight(), 32);
  useMobile();
  window.resize(600, 700);
  QApplication::processEvents();
  EXPECT_EQ(combo->minimumFieldHeight(), 48);
  EXPECT_GE(combo->field()->box().height(), 48);
  options = comboOptions({false, false});
  rebuild();
  focusField();
  EXPECT_EQ(combo->popover()->rowRect(1).height(), 48);
}

TEST_F(ComboboxTest, RowsAreModelDataNotWidgets) {
  options.clear();
  for (int i = 0; i < 2000; ++i) options << comboOption(QStringLiteral("Option %1").arg(i), i);
  rebuild();
  focusField();
  KivoPopoverList* popover = combo->popover();
  EXPECT_EQ(popover->model()->rowCount(), 2000);
  EXPECT_LT(popover->findChildren<QWidget*>().size(), 20);
  const int row = popover->indexOfKey(QStringLiteral("opt-Option 3"));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(popover->model()->index(row).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Option 3"));
}

TEST_F(ComboboxTest, AssistiveTechnologyReadsLabelHintAndExpandedState) {
  hint = QStringLiteral("Choose a fruit");
  rebuild();
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(combo->field());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role(), QAccessible::ComboBox);
  EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Fruit"));
  EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("Choose a fruit"));
  EXPECT_FALSE(field->state().expanded);
  focusField();
  EXPECT_TRUE(field->state().expanded);
  // The selected row is the view's selection.
  value = 3;
  rebuild();
  EXPECT_TRUE(combo->popover()->listView()->selectionModel()->isSelected(combo->popover()->model()->index(3)));
  EXPECT_FALSE(combo->popover()->model()->flags(combo->popover()->model()->index(1)) & Qt::ItemIsEnabled);
}

TEST_F(ComboboxTest, AssistiveTechnologyReadsOptionRowsAsButtons) {
  options[2].meta = QStringLiteral("seasonal");
  value = 2;  // C
  rebuild();
  focusField();
  QListView* view = combo->popover()->listView();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Fruit"));
  ASSERT_EQ(list->childCount(), 4);
  struct Row {
    QString name;
    bool selected;
    bool disabled;
  };
  const Row rows[] = {{"A", false, false}, {"B", false, true}, {"C", true, false}, {"D", false, false}};
  for (int i = 0; i < 4; ++i) {
    QAccessibleInterface* row = list->child(i);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->text(QAccessible::Name), rows[i].name);
    EXPECT_EQ(row->text(QAccessible::UserText), QStringLiteral("opt-") + rows[i].name);
    EXPECT_EQ(row->state().selected, rows[i].selected) << i;
    EXPECT_EQ(row->state().disabled, rows[i].disabled) << i;
    EXPECT_EQ(row->actionInterface()->actionNames().isEmpty(), rows[i].disabled) << i;
    EXPECT_EQ(row->parent(), list);
    EXPECT_EQ(list->indexOfChild(row), i);
    EXPECT_EQ(row->rect(), QRect(view->viewport()->mapToGlobal(combo->popover()->rowRect(i).topLeft()),
                                 combo->popover()->rowRect(i).size()));
  }
  EXPECT_EQ(list->child(2)->text(QAccessible::Description), QStringLiteral("seasonal"));
  const QPoint third = view->viewport()->mapToGlobal(rowCentre(3));
  EXPECT_EQ(list->childAt(third.x(), third.y()), list->child(3));

  // The selection follows the control's value.
  value = 0;
  rebuild();
  EXPECT_TRUE(list->child(0)->state().selected);
  EXPECT_FALSE(list->child(2)->state().selected);

  // Rows follow their option's key: a moved option keeps its object, an
  // option that left takes its object along.
  const QAccessible::Id d = QAccessible::uniqueId(list->child(3));
  const QAccessible::Id b = QAccessible::uniqueId(list->child(1));
  options = {options[3], options[0], options[2]};
  rebuild();
  ASSERT_EQ(list->childCount(), 3);
  EXPECT_EQ(QAccessible::uniqueId(list->child(0)), d);
  EXPECT_EQ(list->indexOfChild(QAccessible::accessibleInterface(d)), 0);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("D"));
  EXPECT_EQ(QAccessible::accessibleInterface(b), nullptr);

  // A key given twice still names two rows.
  options[2].key = options[1].key;
  rebuild();
  EXPECT_NE(list->child(1), list->child(2));
  EXPECT_EQ(list->indexOfChild(list->child(2)), 2);
  EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("C"));

  // Pressing a row picks it as a tap does.
  list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(picks, QStringList{"A"});
  EXPECT_FALSE(combo->isOpen());
}

TEST_F(ComboboxTest, DestroyedWhileOpenTakesThePopoverAlong) {
  focusField();
  QPointer<KivoPopoverList> popover = combo->popover();
  ASSERT_TRUE(popover);
  delete combo;
  combo = nullptr;
  EXPECT_FALSE(popover);
  EXPECT_TRUE(OverlayLayer::of(&window)->entries().isEmpty());
}

}  // namespace
}  // namespace kivo::ui::test
