#include "../kit_test_support.h"
#include "ui/kit/input.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/page_list.h"
#include "ui/kit/select.h"
#include "ui/kit/tag.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

using PageListTest = KitTest;

KitListTile* tile(const QString& title) { return new KitListTile({title, {}, {}, KitListTile::Variant::Plain, false, {}}); }

KivoInput* searchField(TextController* c) {
  KivoInput::Params p;
  p.controller = c;
  p.prefixIcon = QStringLiteral("search");
  p.hint = QStringLiteral("Search");
  return new KivoInput(p);
}

KivoKitSelect* kitSelect() {
  return new KivoKitSelect({QVariant(), {{1, QStringLiteral("Open")}, {2, QStringLiteral("Closed")}}, [](const QVariant&) {},
                            QStringLiteral("Status")});
}

KitButton* keyedButton(const QString& key, KitButton::Variant v = KitButton::Variant::Filled, const QString& icon = {}) {
  auto* b = new KitButton({v, {}, QStringLiteral("New"), icon, false});
  b->setObjectName(key);
  return b;
}

QWidget* trailingRow(QList<QWidget*> items) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : items) l->addWidget(w);
  return row;
}

KitIconButton* iconButton() { return new KitIconButton({QStringLiteral("edit"), QStringLiteral("Edit"), {}}); }

// A page list in a window of `width` (narrow below 640).
struct PageWindow {
  QWidget window;
  ShellTitleController controller;
  KivoPageList* list;
  PageWindow(KivoPageList::Params p, int width, bool shell = false) {
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* host = shell ? new ShellTitleScope(&controller) : new QWidget;
    outer->addWidget(host);
    auto* inner = new QVBoxLayout(host);
    inner->setContentsMargins(0, 0, 0, 0);
    list = new KivoPageList(std::move(p));
    inner->addWidget(list);
    resize(width);
  }
  void resize(int width) {
    window.resize(width, 800);
    window.show();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
};

TEST_F(PageListTest, PageAddKeysMustEndWithTheWord) {
  struct Case {
    const char* name;
    QWidget* view;
    bool pageAdd;
    bool filterAdd;  // the filter wrap's own rule, for comparison
  };
  const Case cases[] = {
      {"quotations-new", keyedButton("quotations-new"), true, true},
      {"orders-add", keyedButton("orders-add", KitButton::Variant::Outlined), true, true},
      {"desk-create", keyedButton("desk-create", KitButton::Variant::Text), true, true},
      {"new-quotation: a word at the start", keyedButton("new-quotation"), false, true},
      {"orders-add-line: not at the end", keyedButton("orders-add-line"), false, true},
      {"create: no dash before it", keyedButton("create"), false, true},
      {"address-new-x", keyedButton("address-new-x"), false, true},
      {"orders-readd", keyedButton("orders-readd"), false, false},
      {"icon and label (a command)", keyedButton("quotations-new", KitButton::Variant::Filled, "add"), true, false},
      {"a field never", [] {
         auto* c = new QComboBox;
         c->setObjectName(QStringLiteral("status-new"));
         return static_cast<QWidget*>(c);
       }(),
       false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KivoPageList::pageAdd(c.view), c.pageAdd) << c.name;
    EXPECT_EQ(filter_wrap::kind(c.view) == FilterKind::add, c.filterAdd) << c.name;
    delete c.view;
  }
}

TEST_F(PageListTest, RowsAndControls) {
  TextController text;
  auto* cardWithTile = new KivoCard({tile("In a card"), {}});
  auto* cardWithLabel = new KivoCard({new Label(QStringLiteral("x")), {}});
  auto* switchTile = new KitListTile({QStringLiteral("Wi-Fi"), {}, {}, KitListTile::Variant::Switch, false, {}});
  const QList<std::pair<QWidget*, bool>> rows = {{tile("a"), true},         {switchTile, true},
                                                  {new KitExpansionTile(QStringLiteral("More")), true},
                                                  {cardWithTile, true},     {cardWithLabel, false},
                                                  {new Label(QStringLiteral("x")), false}};
  for (auto [view, isRow] : rows) {
    EXPECT_EQ(KivoPageList::row(view), isRow) << view->metaObject()->className();
    delete view;
  }
  const QList<std::pair<QWidget*, bool>> controls = {
      {searchField(&text), true}, {kitSelect(), true}, {new KivoInput({&text}), true},
      {new QLineEdit, true},      {new KitChip({QStringLiteral("c")}), true},
      {keyedButton("x"), true},   {new QComboBox, false},
      {new Label(QStringLiteral("x")), false}, {tile("t"), false}};
  for (auto [view, isControl] : controls) {
    EXPECT_EQ(KivoPageList::control(view), isControl) << view->metaObject()->className();
    delete view;
  }
}

TEST_F(PageListTest, NarrowFormGathersControlsAndGroupsRows) {
  TextController text;
  auto* heading = new Label(QStringLiteral("Invoices"));
  KivoInput* search = searchField(&text);
  KivoKitSelect* select = kitSelect();
  QList<KitListTile*> first = {tile("a"), tile("b"), tile("c")};
  auto* styled = new Label(QStringLiteral("Archived"));
  styled->setTextStyle({13, 600});
  QList<KitListTile*> second = {tile("d"), tile("e")};
  PageWindow w({{heading, search, select, first[0], first[1], first[2], styled, second[0], second[1]}, QMargins(24, 24, 24, 24)},
               400);
  ASSERT_TRUE(w.list->isNarrow());
  const QList<QWidget*> out = w.list->output();
  ASSERT_EQ(out.size(), 5);
  auto* title = qobject_cast<ShellUniqueTitle*>(out[0]);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->params().child, heading);
  EXPECT_TRUE(heading->isVisible());  // no shell: the heading shows
  auto* wrap = qobject_cast<KivoFilterWrap*>(out[1]);
  ASSERT_TRUE(wrap);
  EXPECT_EQ(wrap->params().children, (QList<QWidget*>{search, select}));
  EXPECT_EQ(wrap->params().spacing, 0);
  EXPECT_FALSE(wrap->params().headingIcons);
  EXPECT_EQ(wrap->parentWidget()->layout()->contentsMargins(), QMargins(0, 0, 0, 12));
  auto* card1 = qobject_cast<RowCard*>(out[2]);
  ASSERT_TRUE(card1);
  EXPECT_EQ(card1->rows(), (QList<QWidget*>{first[0], first[1], first[2]}));
  EXPECT_EQ(out[3], styled);
  auto* card2 = qobject_cast<RowCard*>(out[4]);
  ASSERT_TRUE(card2);
  EXPECT_EQ(card2->rows(), (QList<QWidget*>{second[0], second[1]}));
  // Padded 16 whatever the wide padding.
  EXPECT_EQ(heading->mapTo(w.list->content(), QPoint(0, 0)), QPoint(16, 16));
  // Rows stacked at full width with indented dividers between them.
  EXPECT_EQ(first[0]->width(), card1->width() - 2);
  EXPECT_EQ(first[1]->y() - first[0]->geometry().bottom() - 1, 1);

  // Wide: the children as given, with the given padding.
  w.resize(900);
  EXPECT_FALSE(w.list->isNarrow());
  EXPECT_EQ(w.list->output(), (QList<QWidget*>{heading, search, select, first[0], first[1], first[2], styled, second[0],
                                               second[1]}));
  EXPECT_EQ(heading->mapTo(w.list->content(), QPoint(0, 0)), QPoint(24, 24));
  for (QWidget* c : w.list->output()) EXPECT_EQ(c->parentWidget(), w.list->content());
  EXPECT_TRUE(select->isVisible());
}

TEST_F(PageListTest, NothingIsGatheredWhenTheFirstChildIsARow) {
  TextController text;
  KitListTile* t = tile("a");
  KivoInput* search = searchField(&text);
  PageWindow w({{t, search}}, 400);
  const QList<QWidget*> out = w.list->output();
  ASSERT_EQ(out.size(), 2);
  ASSERT_TRUE(qobject_cast<RowCard*>(out[0]));
  EXPECT_EQ(out[1], search);
}

TEST_F(PageListTest, WithoutRowsTheContentStartsAfterThePageAdd) {
  TextController text;
  KivoInput* search = searchField(&text);
  KitButton* add = keyedButton("quotations-new");
  auto* chart = new QWidget;
  chart->setMinimumHeight(100);
  PageWindow w({{search, add, chart}}, 400);
  ASSERT_EQ(w.list->output().size(), 2);
  auto* wrap = qobject_cast<KivoFilterWrap*>(w.list->output()[0]);
  ASSERT_TRUE(wrap);
  EXPECT_EQ(wrap->params().children, (QList<QWidget*>{search, add}));
  EXPECT_EQ(w.list->output()[1], chart);

  // No rows, no cards and no page add: controls stay as they are.
  TextController text2;
  KivoInput* lone = searchField(&text2);
  KitButton* export_ = keyedButton("orders-export", KitButton::Variant::Outlined);
  PageWindow plain({{lone, export_}}, 400);
  EXPECT_EQ(plain.list->output(), (QList<QWidget*>{lone, export_}));
}

TEST_F(PageListTest, CardsWithATileJoinTheRowsOthersEndThem) {
  KitListTile* a = tile("a");
  KitListTile* inCard = tile("in card");
  auto* card = new KivoCard({inCard, QMargins(4, 4, 4, 4)});
  auto* other = new KivoCard({new Label(QStringLiteral("Summary")), {}});
  KitListTile* b = tile("b");
  PageWindow w({{a, card, other, b}}, 400);
  const QList<QWidget*> out = w.list->output();
  ASSERT_EQ(out.size(), 3);
  auto* rows = qobject_cast<RowCard*>(out[0]);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->rows(), (QList<QWidget*>{a, inCard}));
  EXPECT_FALSE(card->isVisible());
  EXPECT_EQ(out[1], other);
  ASSERT_TRUE(qobject_cast<RowCard*>(out[2]));
  // Back to wide: the tile is in its card again.
  w.resize(900);
  EXPECT_EQ(card->params().child, inCard);
  EXPECT_TRUE(card->isVisible());
  EXPECT_TRUE(inCard->isVisible());
  EXPECT_TRUE(card->isAncestorOf(inCard));
}

TEST_F(PageListTest, TilesWithCrowdedTrailingRowsGetThemOnALineBelow) {
  auto make = [](QList<QWidget*> items) {
    KitListTile* t = tile("Row");
    t->setObjectName(QStringLiteral("row-key"));
    t->setTrailing(trailingRow(std::move(items)));
    return t;
  };
  QList<QWidget*> threeIcons = {iconButton(), iconButton(), iconButton()};
  KitListTile* icons = make(threeIcons);
  KitListTile* textButton = make({new KitButton({KitButton::Variant::Text, {}, QStringLiteral("Open"), {}, false})});
  KitListTile* tagAndIcon = make({new KivoTag({QStringLiteral("Paid")}), iconButton()});
  auto* sw = new KitListTile({QStringLiteral("Sync"), {}, {}, KitListTile::Variant::Switch, false, {}});
  sw->setTrailing(trailingRow({iconButton(), iconButton(), iconButton(), iconButton()}));
  EXPECT_TRUE(RowCard::needsFit(icons));
  EXPECT_TRUE(RowCard::needsFit(textButton));
  EXPECT_FALSE(RowCard::needsFit(tagAndIcon));
  EXPECT_FALSE(RowCard::needsFit(sw));
  QWidget* iconsTrailing = icons->trailing();
  PageWindow w({{icons, textButton, tagAndIcon, sw}}, 400);
  auto* card = qobject_cast<RowCard*>(w.list->output().value(0));
  ASSERT_TRUE(card);
  ASSERT_EQ(card->views().size(), 4);
  QWidget* stack = card->views()[0];
  EXPECT_NE(stack, icons);
  EXPECT_EQ(stack->objectName(), QStringLiteral("row-key"));
  EXPECT_EQ(icons->trailing(), nullptr);
  for (QWidget* b : threeIcons) {
    EXPECT_TRUE(b->isVisible());
    EXPECT_GE(b->mapTo(stack, QPoint(0, 0)).y(), icons->height());  // below the tile
  }
  EXPECT_EQ(threeIcons[0]->mapTo(stack, QPoint(0, 0)).x() > 8 - 1, true);
  EXPECT_NE(card->views()[1], textButton);
  EXPECT_EQ(card->views()[2], tagAndIcon);
  EXPECT_EQ(card->views()[3], sw);
  // Wide again: the buttons are back in the tile's own row, in order.
  w.resize(900);
  EXPECT_EQ(icons->trailing(), iconsTrailing);
  for (int i = 0; i < threeIcons.size(); ++i) EXPECT_EQ(iconsTrailing->layout()->indexOf(threeIcons[i]), i);
  EXPECT_TRUE(threeIcons[0]->isVisible());
  EXPECT_GT(threeIcons[0]->mapTo(icons, QPoint(0, 0)).x(), icons->width() / 2);
}

TEST_F(PageListTest, HeadingStepsAsideWhileTheShellShowsTheSameTitle) {
  auto* heading = new Label(QStringLiteral("Invoices "));
  PageWindow w({{heading, tile("a")}}, 400, true);
  auto* title = qobject_cast<ShellUniqueTitle*>(w.list->output().value(0));
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->isVisible());
  QObject owner;
  w.controller.registerTitle(&owner, {QStringLiteral(" Invoices"), false, {}}, {});
  w.controller.refresh();
  EXPECT_FALSE(title->showsChild());
  EXPECT_FALSE(title->isVisible());
  w.controller.registerTitle(&owner, {QStringLiteral("Invoices"), true, {}}, {});  // breadcrumbs: not plain text
  w.controller.refresh();
  EXPECT_TRUE(title->isVisible());
  w.controller.registerTitle(&owner, {QStringLiteral("Invoices"), false, {}}, {});
  w.controller.refresh();
  EXPECT_FALSE(title->isVisible());
  w.resize(900);  // wide: no unique titles at all
  EXPECT_TRUE(heading->isVisible());
  EXPECT_EQ(w.list->output().value(0), heading);
}

TEST_F(PageListTest, EmptyAndRebuiltKeepTheFilterState) {
  PageWindow empty({{}, QMargins(24, 24, 24, 24)}, 400);
  EXPECT_TRUE(empty.list->output().isEmpty());
  EXPECT_EQ(empty.list->content()->layout()->contentsMargins(), QMargins(16, 16, 16, 16));

  TextController text;
  KivoInput* search = searchField(&text);
  KivoKitSelect* select = kitSelect();  // folded behind the toggle
  KitButton* add = keyedButton("quotations-new");
  KitListTile* t = tile("a");
  PageWindow w({{search, select, add, t}}, 400);
  auto* wrap = qobject_cast<KivoFilterWrap*>(w.list->output().value(0));
  ASSERT_TRUE(wrap);
  ASSERT_TRUE(wrap->filtersToggle());
  wrap->filtersToggle()->click();
  EXPECT_TRUE(wrap->expanded());
  // New children in the same narrow form: the same wrap, still open.
  KitListTile* t2 = tile("b");
  w.list->setParams({{search, select, add, t, t2}});
  ASSERT_EQ(w.list->output().size(), 2);
  EXPECT_EQ(w.list->output().value(0), wrap);
  EXPECT_TRUE(wrap->expanded());
  EXPECT_TRUE(select->isVisible());
  auto* rows = qobject_cast<RowCard*>(w.list->output().value(1));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->rows().size(), 2);
}

// A rebuilt list takes the old one's place between its neighbours; the old
// one is out of sight at once and gone after the current event.
TEST_F(PageListTest, ReplaceSwapsTheListInPlace) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* bar = new QWidget;
  auto* footer = new QWidget;
  column->addWidget(bar);
  KivoPageList* first = page_list::replace(column, nullptr, new KivoPageList({{tile("a")}}));
  column->addWidget(footer);
  layoutAt(&page, {700, 500});
  EXPECT_EQ(column->indexOf(first), 1);
  EXPECT_EQ(column->stretch(1), 1);

  QPointer<KivoPageList> old = first;
  KivoPageList* second = page_list::replace(column, first, new KivoPageList({{tile("b")}}));
  EXPECT_EQ(column->indexOf(second), 1);
  EXPECT_EQ(column->indexOf(footer), 2);
  EXPECT_EQ(column->count(), 3);
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->isVisible());
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old);
  EXPECT_TRUE(second->isVisible());
}

}  // namespace
}  // namespace kivo::ui::test
