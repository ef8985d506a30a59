#include "../kit_test_support.h"
#include "features/finance/finance_widgets.h"
#include "ui/theme/icons.h"
#include "ui/kit/input.h"
#include "ui/kit/add_action.h"
#include "ui/kit/controls.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/segmented.h"
#include "ui/kit/tabs.h"
#include "ui/kit/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

using FilterWrapTest = KitTest;

// A window with an optional shell title scope around a page.
struct Shell {
  QWidget window;
  ShellTitleController controller;
  QVBoxLayout* page = nullptr;
  explicit Shell(bool scope = true) {
    auto* outer = new QVBoxLayout(&window);
    QWidget* host = scope ? new ShellTitleScope(&controller) : new QWidget;
    outer->addWidget(host);
    page = new QVBoxLayout(host);
  }
  void show(int width) {
    window.resize(width, 700);
    window.show();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();  // registrations after the frame
  }
};

KivoInput* searchInput(TextController* c, const QString& key = QStringLiteral("search")) {
  KivoInput::Params p;
  p.controller = c;
  p.hint = QStringLiteral("Search");
  p.prefixIcon = QStringLiteral("search");
  p.key = key;
  return new KivoInput(p);
}

KitButton* button(KitButton::Variant v, const QString& label, const QString& key = {}, const QString& icon = {}) {
  auto* b = new KitButton({v, {}, label, icon, false});
  b->setObjectName(key);
  return b;
}

KitChip* chip(const QString& label) { return new KitChip({label, false, {}}); }

QWidget* wrapOf(QList<QWidget*> children, bool flow = true) {
  auto* w = new QWidget;
  QLayout* l = flow ? static_cast<QLayout*>(new FlowLayout(w, 4, 4)) : new QHBoxLayout(w);
  for (QWidget* c : children) l->addWidget(c);
  return w;
}

// A plain wrapper that pads its single child.
QWidget* padded(QWidget* child) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(child);
  return w;
}

bool inLine(QWidget* line, QWidget* w) { return line && line->isAncestorOf(w) && w->isVisibleTo(line); }

TEST_F(FilterWrapTest, AddKeysNeedWholeDashSeparatedWords) {
  struct Case {
    const char* key;
    bool add;
  };
  const Case cases[] = {
      {"create", true},        {"new-invoice", true},   {"quotations-new", true}, {"projects-add-task", true},
      {"add", true},           {"address", false},      {"addresses-list", false}, {"renew", false},
      {"news-feed", false},    {"recreate-index", false}, {"quotations-New", false}, {"", false},
      {"new_invoice", false},  {"create-", true},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_wrap::isAddKey(QString::fromLatin1(c.key)), c.add) << c.key;
}

TEST_F(FilterWrapTest, KindsOfControls) {
  TextController text;
  auto* form = new KitFormField({searchInput(&text), {}, {}, {}, {}});
  auto* keyedEdit = new KitTextField;
  keyedEdit->setObjectName(QStringLiteral("orders-search"));
  auto* aligned = new QWidget;  // an aligned box is not looked through
  auto* alignedLayout = new QVBoxLayout(aligned);
  alignedLayout->addWidget(searchInput(&text));
  alignedLayout->addStretch();
  struct Case {
    const char* name;
    QWidget* view;
    FilterKind kind;
  };
  const Case cases[] = {
      {"keyed filled button", button(KitButton::Variant::Filled, "New", "quotations-new"), FilterKind::add},
      {"keyed text button", button(KitButton::Variant::Text, "Create", "create"), FilterKind::add},
      {"add action", new KivoAddAction({QStringLiteral("Add"), {}}), FilterKind::add},
      {"icon and label is never an add", button(KitButton::Variant::Filled, "New", "quotations-new", "add"),
       FilterKind::command},
      {"address key", button(KitButton::Variant::Outlined, "Address", "address-edit"), FilterKind::command},
      {"text button", button(KitButton::Variant::Text, "Drafts"), FilterKind::choice},
      {"chip", chip("Open"), FilterKind::choice},
      {"finance chip", new finance::FinanceFilterChip({QStringLiteral("Posted"), false, [](bool) {}}), FilterKind::choice},
      {"tabs", new KivoTabs({{{1, QStringLiteral("All")}}, 1, [](const QVariant&) {}}), FilterKind::choice},
      {"segmented", new KivoSegmented({{{1, QStringLiteral("All")}}, 1, [](const QVariant&) {}}), FilterKind::choice},
      {"wrap of chips", wrapOf({chip("a"), chip("b"), chip("c"), chip("d")}), FilterKind::choice},
      {"row of chips", wrapOf({chip("a"), chip("b")}, false), FilterKind::choice},
      {"wrap of a chip and a field", wrapOf({chip("a"), new KitTextField}), FilterKind::field},
      {"empty wrap", wrapOf({}), FilterKind::field},
      {"outlined button", button(KitButton::Variant::Outlined, "Export"), FilterKind::command},
      {"icon button", new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}}), FilterKind::command},
      {"search input", searchInput(&text), FilterKind::search},
      {"padded search input", padded(searchInput(&text)), FilterKind::search},
      {"finance search", new finance::FinanceSearch({QStringLiteral("Search"), {}, {}, 180}), FilterKind::search},
      {"keyed line edit", keyedEdit, FilterKind::search},
      {"form field with a search", form, FilterKind::field},
      {"aligned search", aligned, FilterKind::field},
      {"plain input", new KivoInput({&text}), FilterKind::field},
      {"combo box", new QComboBox, FilterKind::field},
      {"checkbox", new QCheckBox, FilterKind::field},
      {"label", new Label(QStringLiteral("x")), FilterKind::field},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filter_wrap::kind(c.view), c.kind) << c.name;
    if (c.kind == FilterKind::field) {
      EXPECT_FALSE(KivoFilterWrap::kindOf(c.view)) << c.name;
    }
    delete c.view;
  }
}

TEST_F(FilterWrapTest, NarrowUnderTheShellFoldsFieldsAndHoistsTheAddButton) {
  Shell shell;
  TextController text;
  KivoInput* search = searchInput(&text);
  auto* select = new QComboBox;
  int created = 0;
  KitButton* add = button(KitButton::Variant::Filled, "New quotation", "quotations-new");
  QObject::connect(add, &QAbstractButton::clicked, [&] { ++created; });
  auto* wrap = new KivoFilterWrap({{search, select, add}, 8, 8});
  shell.page->addWidget(wrap);
  shell.show(400);
  ASSERT_TRUE(wrap->isNarrow());
  ASSERT_TRUE(wrap->isHoisting());
  const QList<QWidget*> lines = wrap->lines();
  ASSERT_EQ(lines.size(), 2);
  ASSERT_TRUE(wrap->filtersToggle());
  EXPECT_EQ(wrap->filtersToggle()->objectName(), QStringLiteral("filters-toggle"));
  EXPECT_TRUE(inLine(lines[0], search));
  EXPECT_TRUE(inLine(lines[0], wrap->filtersToggle()));
  EXPECT_FALSE(add->isVisible());
  // Folded until the toggle opens it.
  EXPECT_FALSE(select->isVisible());
  QTest::mouseClick(wrap->filtersToggle(), Qt::LeftButton);
  EXPECT_TRUE(select->isVisible());
  EXPECT_TRUE(wrap->filtersToggle()->isChecked());
  QTest::mouseClick(wrap->filtersToggle(), Qt::LeftButton);
  EXPECT_FALSE(select->isVisible());
  // The add action is in the shell's bar and presses the page's button.
  ASSERT_EQ(shell.controller.actions().size(), 1);
  const ShellAction& action = shell.controller.actions().first();
  EXPECT_EQ(action.kind, ShellAction::Kind::Add);
  EXPECT_EQ(action.label, QStringLiteral("New quotation"));
  EXPECT_EQ(action.icon, QStringLiteral("add"));
  EXPECT_EQ(action.key, QStringLiteral("quotations-new"));
  action.onPressed();
  EXPECT_EQ(created, 1);
  // Gone with the wrap.
  delete wrap;
  QApplication::processEvents();
  EXPECT_TRUE(shell.controller.actions().isEmpty());
}

TEST_F(FilterWrapTest, WithoutAShellTheAddButtonStaysOnTheSearchLine) {
  Shell shell(false);
  TextController text;
  KivoInput* search = searchInput(&text);
  auto* select = new QComboBox;
  KitButton* add = button(KitButton::Variant::Filled, "New quotation", "quotations-new");
  auto* wrap = new KivoFilterWrap({{search, select, add}});
  shell.page->addWidget(wrap);
  shell.show(400);
  EXPECT_FALSE(wrap->isHoisting());
  EXPECT_FALSE(wrap->shellActions());
  ASSERT_FALSE(wrap->lines().isEmpty());
  QWidget* line = wrap->lines().first();
  EXPECT_TRUE(inLine(line, search));
  EXPECT_TRUE(inLine(line, add));
  EXPECT_LT(search->x(), add->x());
  EXPECT_LT(add->x(), wrap->filtersToggle()->x());
}

TEST_F(FilterWrapTest, NarrowLinesWidenFixedWidthControls) {
  Shell shell;
  auto* search = new finance::FinanceSearch({QStringLiteral("Search"), {}, {}, 180});
  auto* select = new QComboBox;
  select->setFixedWidth(120);
  auto* wrap = new KivoFilterWrap({{search, select}});
  shell.page->addWidget(wrap);
  shell.show(400);
  QTest::mouseClick(wrap->filtersToggle(), Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(search->width() + 8 + wrap->filtersToggle()->width(), wrap->width());
  EXPECT_EQ(select->width(), wrap->width());
  // Their own widths come back in the wide form.
  shell.show(800);
  EXPECT_EQ(search->width(), 180);
  EXPECT_EQ(select->width(), 120);
}

TEST_F(FilterWrapTest, TracksTakeLinesAndChipsScrollInOneLine) {
  Shell shell;
  auto* tabs = new KivoTabs({{{1, QStringLiteral("Open")}, {2, QStringLiteral("Closed")}}, 1, [](const QVariant&) {}});
  KitChip* a = chip("Mine");
  KitChip* b = chip("Overdue");
  KitChip* c = chip("Flagged");
  KitButton* export_ = button(KitButton::Variant::Outlined, "Export");
  auto* wrap = new KivoFilterWrap({{tabs, a, b, c, export_}});
  shell.page->addWidget(wrap);
  shell.show(400);
  const QList<QWidget*> lines = wrap->lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(inLine(lines[0], tabs));
  EXPECT_TRUE(inLine(lines[0], export_));
  EXPECT_GT(export_->x(), tabs->x());
  EXPECT_EQ(lines[0]->width(), wrap->width());  // the line fills the width
  auto* scroller = lines[1]->findChild<QScrollArea*>();
  ASSERT_TRUE(scroller);
  for (KitChip* x : {a, b, c}) EXPECT_TRUE(scroller->widget()->isAncestorOf(x));
  EXPECT_EQ(b->x() - a->geometry().right() - 1, 8);
  EXPECT_FALSE(wrap->filtersToggle());
  EXPECT_TRUE(shell.controller.actions().isEmpty());
}

TEST_F(FilterWrapTest, ChoiceGroupsFlattenAndGoBackWhenWide) {
  Shell shell;
  QList<KitChip*> chips = {chip("a"), chip("b"), chip("c"), chip("d")};
  QWidget* group = wrapOf({chips[0], chips[1], chips[2], chips[3]});
  QWidget* mixed = wrapOf({chip("x"), new KitTextField});
  auto* wrap = new KivoFilterWrap({{group, mixed}});
  shell.page->addWidget(wrap);
  shell.show(400);
  auto* scroller = wrap->lines().first()->findChild<QScrollArea*>();
  ASSERT_TRUE(scroller);
  for (KitChip* x : chips) EXPECT_TRUE(scroller->widget()->isAncestorOf(x));
  EXPECT_FALSE(group->isVisible());
  // No search: the mixed wrap is a field, shown without a toggle.
  EXPECT_FALSE(wrap->filtersToggle());
  ASSERT_TRUE(wrap->foldedFields());
  EXPECT_TRUE(inLine(wrap->foldedFields(), mixed));
  // Wide: every child as given, the chips back in their group in order.
  shell.show(800);
  EXPECT_FALSE(wrap->isNarrow());
  for (int i = 0; i < chips.size(); ++i) {
    EXPECT_EQ(chips[i]->parentWidget(), group);
    EXPECT_EQ(group->layout()->indexOf(chips[i]), i);
  }
  EXPECT_TRUE(group->isVisible());
  EXPECT_LT(group->x(), mixed->x() + 1);
  EXPECT_FALSE(wrap->filtersToggle());
  EXPECT_TRUE(shell.controller.actions().isEmpty());
}

TEST_F(FilterWrapTest, SecondSearchFoldsAndFieldsWithoutSearchAlwaysShow) {
  Shell shell;
  TextController t1, t2;
  KivoInput* first = searchInput(&t1, QStringLiteral("search-a"));
  KivoInput* second = searchInput(&t2, QStringLiteral("search-b"));
  auto* wrap = new KivoFilterWrap({{first, second}});
  shell.page->addWidget(wrap);
  auto* box = new QCheckBox(QStringLiteral("Archived"));
  auto* combo = new QComboBox;
  auto* fieldsOnly = new KivoFilterWrap({{combo, box}});
  shell.page->addWidget(fieldsOnly);
  shell.show(400);
  EXPECT_TRUE(inLine(wrap->lines().first(), first));
  ASSERT_TRUE(wrap->foldedFields());
  EXPECT_TRUE(wrap->foldedFields()->isAncestorOf(second));
  EXPECT_FALSE(second->isVisible());
  EXPECT_FALSE(fieldsOnly->filtersToggle());
  EXPECT_TRUE(combo->isVisible());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(combo->width(), fieldsOnly->width());  // full width
  EXPECT_LT(box->width(), fieldsOnly->width());    // a checkbox keeps its size
  EXPECT_EQ(box->x(), 0);
}

TEST_F(FilterWrapTest, IconCommandsGoUpOnlyWithHeadingIcons) {
  Shell shell;
  int refreshed = 0;
  auto* plainIcon = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}});
  auto* headingIcon = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}});
  headingIcon->setObjectName(QStringLiteral("page-refresh"));
  QObject::connect(headingIcon, &QAbstractButton::clicked, [&] { ++refreshed; });
  auto* plain = new KivoFilterWrap({{plainIcon}, 0, 0, FlowLayout::RunAlignment::Start, false});
  auto* heading = new KivoFilterWrap({{headingIcon}, 0, 0, FlowLayout::RunAlignment::Start, true});
  shell.page->addWidget(plain);
  shell.page->addWidget(heading);
  shell.show(400);
  EXPECT_TRUE(plainIcon->isVisible());
  EXPECT_FALSE(headingIcon->isVisible());
  ASSERT_EQ(shell.controller.actions().size(), 1);
  EXPECT_EQ(shell.controller.actions()[0].kind, ShellAction::Kind::Icon);
  EXPECT_EQ(shell.controller.actions()[0].icon, QStringLiteral("refresh"));
  EXPECT_EQ(shell.controller.actions()[0].label, QStringLiteral("Retry"));
  shell.controller.actions()[0].onPressed();
  EXPECT_EQ(refreshed, 1);
}

TEST_F(FilterWrapTest, NothingIsHoistedInsideADialog) {
  QWidget window;
  ShellTitleController controller;
  auto* scope = new ShellTitleScope(&controller, &window);
  auto* outer = new QVBoxLayout(&window);
  outer->addWidget(scope);
  auto* nav = new Navigator(scope);
  (new QVBoxLayout(scope))->addWidget(nav);
  nav->push(new Route(Route::Kind::Page, new QWidget));
  KitButton* add = button(KitButton::Variant::Filled, "New", "quotations-new");
  auto* dialog = new KivoFilterWrap({{add}});
  nav->push(new Route(Route::Kind::Dialog, dialog));
  layoutAt(&window, QSize(400, 700));
  QApplication::processEvents();
  EXPECT_FALSE(ShellPageActions::hoists(dialog));
  EXPECT_FALSE(dialog->isHoisting());
  EXPECT_TRUE(add->isVisible());
  EXPECT_TRUE(controller.actions().isEmpty());
  // A page route hoists.
  KitButton* pageAdd = button(KitButton::Variant::Filled, "New", "quotations-new");
  nav->pop();
  auto* page = new KivoFilterWrap({{pageAdd}});
  nav->push(new Route(Route::Kind::Page, page));
  QApplication::processEvents();
  EXPECT_TRUE(page->isHoisting());
  EXPECT_EQ(controller.actions().size(), 1);
}

TEST_F(FilterWrapTest, ShowsInlineUnlessOnlyHoistedControlsRemain) {
  Shell shell;
  auto* probe = new QWidget;
  shell.page->addWidget(probe);
  shell.show(400);
  auto* add = button(KitButton::Variant::Filled, "New", "invoices-new");
  auto* icon = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}});
  auto* field = new QComboBox;
  EXPECT_FALSE(KivoFilterWrap::showsInline(probe, {add, icon}, true));
  EXPECT_TRUE(KivoFilterWrap::showsInline(probe, {add, icon}, false));
  EXPECT_TRUE(KivoFilterWrap::showsInline(probe, {add, field}, true));
  EXPECT_FALSE(KivoFilterWrap::showsInline(probe, {add}));
  shell.show(800);  // wide: nothing is hoisted
  EXPECT_TRUE(KivoFilterWrap::showsInline(probe, {add}));
  delete add;
  delete icon;
  delete field;
}

TEST_F(FilterWrapTest, WideKeepsEveryChildInOrder) {
  Shell shell;
  TextController text;
  KivoInput* search = searchInput(&text);
  auto* select = new QComboBox;
  KitButton* add = button(KitButton::Variant::Filled, "New", "quotations-new");
  auto* icon = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}});
  auto* wrap = new KivoFilterWrap({{search, select, add, icon}, 8, 8, FlowLayout::RunAlignment::Start, true});
  shell.page->addWidget(wrap);
  shell.show(900);
  EXPECT_FALSE(wrap->isNarrow());
  EXPECT_FALSE(wrap->filtersToggle());
  EXPECT_FALSE(wrap->shellActions());
  for (QWidget* w : QList<QWidget*>{search, select, add, icon}) EXPECT_TRUE(w->isVisible());
  EXPECT_LT(search->x(), select->x());
  EXPECT_LT(select->x(), add->x());
  EXPECT_LT(add->x(), icon->x());
  EXPECT_EQ(select->x() - search->geometry().right() - 1, 8);
  EXPECT_TRUE(shell.controller.actions().isEmpty());
  // Narrow and back keeps the expanded state and the children.
  shell.show(400);
  EXPECT_EQ(shell.controller.actions().size(), 2);
  QTest::mouseClick(wrap->filtersToggle(), Qt::LeftButton);
  shell.show(900);
  shell.show(400);
  EXPECT_TRUE(wrap->expanded());
  EXPECT_TRUE(select->isVisible());
}

TEST_F(FilterWrapTest, HeadingWrapHandsItsTitleToTheShell) {
  Shell shell;
  auto* title = new Label(QStringLiteral("Quotations"));
  KitButton* add = button(KitButton::Variant::Filled, "New", "quotations-new");
  auto* icon = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}});
  auto* heading = new KivoHeadingWrap({{title, add, icon}, 8, 8});
  auto* glyph = new IconView(QStringLiteral("inbox"));
  auto* other = new KivoHeadingWrap({{glyph, new Label(QStringLiteral("Inbox"))}, 8, 8});
  shell.page->addWidget(heading);
  shell.page->addWidget(other);
  shell.show(400);
  EXPECT_TRUE(heading->hoistsTitle());
  EXPECT_FALSE(title->isVisible());
  ASSERT_TRUE(shell.controller.title());
  EXPECT_EQ(shell.controller.title()->text, QStringLiteral("Quotations"));
  EXPECT_TRUE(shell.controller.title()->isPlainText());
  ASSERT_TRUE(heading->filterWrap());
  EXPECT_TRUE(heading->filterWrap()->params().headingIcons);
  EXPECT_EQ(shell.controller.actions().size(), 2);  // the add action and the icon
  EXPECT_FALSE(other->hoistsTitle());  // its first child is an icon
  EXPECT_TRUE(glyph->isVisible());
  // Wide: an ordinary wrap of all children.
  shell.show(800);
  EXPECT_FALSE(heading->hoistsTitle());
  EXPECT_TRUE(title->isVisible());
  EXPECT_TRUE(add->isVisible());
  EXPECT_FALSE(shell.controller.title());
  EXPECT_TRUE(shell.controller.actions().isEmpty());
}

TEST_F(FilterWrapTest, AddActionIsAnIconInNarrowBarsAndFinanceChipsAskTheirOwner) {
  Shell shell;
  auto* bar = new KivoBarScope;
  auto* barRow = new QHBoxLayout(bar);
  int added = 0;
  auto* inBar = new KivoAddAction({QStringLiteral("New invoice"), [&] { ++added; }});
  barRow->addWidget(inBar);
  auto* inPage = new KivoAddAction({QStringLiteral("New invoice"), [&] { ++added; }});
  shell.page->addWidget(bar);
  shell.page->addWidget(inPage);
  shell.show(400);
  EXPECT_TRUE(inBar->iconOnly());
  EXPECT_TRUE(qobject_cast<KitIconButton*>(inBar->button()));
  EXPECT_EQ(inBar->button()->toolTip(), QStringLiteral("New invoice"));
  EXPECT_FALSE(inPage->iconOnly());
  ASSERT_TRUE(qobject_cast<KitButton*>(inPage->button()));
  EXPECT_EQ(qobject_cast<KitButton*>(inPage->button())->params().icon, QStringLiteral("add"));
  shell.show(800);  // wide, under a shell title scope: the labelled button
  EXPECT_FALSE(inBar->iconOnly());
  QTest::mouseClick(inBar->button(), Qt::LeftButton);
  EXPECT_EQ(added, 1);

  QList<bool> asked;
  finance::FinanceFilterChip chipOn({QStringLiteral("Posted"), true, [&](bool v) { asked.append(v); }});
  chipOn.show();
  QTest::mouseClick(&chipOn, Qt::LeftButton);
  QTest::mouseClick(&chipOn, Qt::LeftButton);
  EXPECT_EQ(asked, (QList<bool>{false, false}));  // the owner decides; the chip stays as given
  EXPECT_TRUE(chipOn.isChecked());
  finance::FinanceFilterChip inert({QStringLiteral("Posted"), false, {}});
  EXPECT_FALSE(inert.isEnabled());
}

}  // namespace
}  // namespace kivo::ui::test
