#include "../kit_test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/page_body.h"
#include "ui/kit/page_header.h"
#include "ui/kit/pagination.h"

#include <QLocale>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

class PageFrameTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    locale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override {
    QLocale::setDefault(locale_);
    KitTest::TearDown();
  }
  static void settle(QWidget* window, QSize size) {
    layoutAt(window, size);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
  QLocale locale_;
};

// ---- Pagination ----

TEST_F(PageFrameTest, PaginationSummaryTexts) {
  struct Case {
    int page, last;
    std::optional<qint64> total;
    const char* text;
  };
  const Case cases[] = {
      {3, 5, 1234, "Page 3 of 5 · 1,234 total"},
      {1, 1, 12, "Page 1 of 1 · 12 total"},
      {2, 9, 0, "Page 2 of 9 · 0 total"},
      {1200, 1500, 1234567, "Page 1,200 of 1,500 · 1,234,567 total"},
      {4, 9, std::nullopt, "Page 4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KivoPagination::summaryText(c.page, c.last, c.total), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(PageFrameTest, PaginationButtons) {
  struct Case {
    const char* name;
    int page, last;
    std::optional<bool> hasMore;
    bool enabled;
    bool previous, next;
  };
  const Case cases[] = {
      {"middle page", 3, 5, std::nullopt, true, true, true},
      {"first page", 1, 5, std::nullopt, true, false, true},
      {"last page", 5, 5, std::nullopt, true, true, false},
      {"has more false on page 2 of 9", 2, 9, false, true, true, false},
      {"has more true on page 9 of 9", 9, 9, true, true, true, true},
      {"disabled while loading", 3, 5, true, false, false, false},
      {"single page shown always", 1, 1, std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    QList<int> asked;
    KivoPagination bar({c.page, c.last, 12, [&](int p) { asked.append(p); }, QStringLiteral("office-page-previous"),
                        QStringLiteral("office-page-next"), true, c.enabled, c.hasMore});
    layoutAt(&bar, QSize(600, 60));
    EXPECT_EQ(bar.previousButton()->isEnabled(), c.previous) << c.name;
    EXPECT_EQ(bar.nextButton()->isEnabled(), c.next) << c.name;
    QTest::mouseClick(bar.previousButton(), Qt::LeftButton);
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
    QList<int> expected;
    if (c.previous) expected.append(c.page - 1);
    if (c.next) expected.append(c.page + 1);
    EXPECT_EQ(asked, expected) << c.name;
  }
  KivoPagination keyed({2, 3, std::nullopt, {}, QStringLiteral("office-page-previous"), QStringLiteral("office-page-next")});
  EXPECT_EQ(keyed.previousButton()->objectName(), QStringLiteral("office-page-previous"));
  EXPECT_EQ(keyed.nextButton()->objectName(), QStringLiteral("office-page-next"));
  EXPECT_EQ(keyed.previousButton()->text(), QStringLiteral("Previous"));
  EXPECT_EQ(keyed.nextButton()->text(), QStringLiteral("Next"));
  EXPECT_EQ(keyed.summary()->fullText(), QStringLiteral("Page 2"));
}

TEST_F(PageFrameTest, PaginationHidesWithOnePage) {
  KivoPagination bar({1, 1, 12, {}});
  EXPECT_FALSE(bar.isShown());
  EXPECT_EQ(bar.sizeHint(), QSize(0, 0));
  layoutAt(&bar, QSize(600, 40));
  EXPECT_FALSE(bar.summary()->isVisible());
  bar.setParams({1, 1, 12, {}, {}, {}, true});
  EXPECT_TRUE(bar.isShown());
  EXPECT_EQ(bar.summary()->fullText(), QString::fromUtf8("Page 1 of 1 · 12 total"));
  EXPECT_FALSE(bar.previousButton()->isEnabled());
  EXPECT_FALSE(bar.nextButton()->isEnabled());
}

TEST_F(PageFrameTest, PaginationStacksWhenNarrowOrTextIsLarge) {
  struct Case {
    int innerWidth;
    double scale;
    bool row;
  };
  const Case cases[] = {{408, 1, false}, {420, 1, true}, {428, 1, true}, {768, 1.5, true}, {768, 1.51, false}, {768, 2, false}};
  for (const Case& c : cases) EXPECT_EQ(KivoPagination::oneRow(c.innerWidth, c.scale), c.row) << c.innerWidth << " " << c.scale;

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new KivoPagination({3, 5, 1234, {}});
  layout->addWidget(bar);
  layout->addStretch();
  settle(&window, QSize(440, 300));
  EXPECT_FALSE(bar->isOneRow());
  EXPECT_GT(bar->nextButton()->mapTo(bar, QPoint(0, 0)).y(), bar->summary()->mapTo(bar, QPoint(0, 0)).y());
  EXPECT_EQ(bar->nextButton()->mapTo(bar, QPoint(bar->nextButton()->width(), 0)).x(), 440 - 16);  // at the end
  settle(&window, QSize(460, 300));
  EXPECT_TRUE(bar->isOneRow());
  EXPECT_LE(std::abs(bar->nextButton()->mapTo(bar, QPoint(0, bar->nextButton()->height() / 2)).y() -
                     bar->summary()->mapTo(bar, QPoint(0, bar->summary()->height() / 2)).y()),
            1);
  LayoutEnvironment::instance()->setTextScale(2.0);
  settle(&window, QSize(900, 300));
  EXPECT_FALSE(bar->isOneRow());
}

// ---- Page header ----

struct ShellPage {
  QWidget window;
  ShellTitleController controller;
  QVBoxLayout* page;
  explicit ShellPage(bool scope) {
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* host = scope ? new ShellTitleScope(&controller) : new QWidget;
    outer->addWidget(host);
    page = new QVBoxLayout(host);
    page->setContentsMargins(0, 0, 0, 0);
  }
};

TEST_F(PageFrameTest, HeaderInTheShellHandsTitleAndCrumbsToTheBar) {
  ShellPage shell(true);
  auto* action = new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Save"), {}, false});
  auto* header = new KivoPageHeader({QStringLiteral("Desk 4"),
                                     {{QStringLiteral("Helpdesk"), [](Route*) { return true; }}, {QStringLiteral("Desks"), {}}},
                                     {action}});
  shell.page->addWidget(header);
  shell.page->addStretch();
  settle(&shell.window, QSize(900, 600));
  ASSERT_TRUE(header->inShell());
  ASSERT_TRUE(shell.controller.title());
  const ShellTitle& title = *shell.controller.title();
  EXPECT_TRUE(title.breadcrumbs);
  EXPECT_EQ(title.text, QStringLiteral("Desk 4"));
  ASSERT_EQ(title.ancestors.size(), 2);
  EXPECT_EQ(title.ancestors[0].label, QStringLiteral("Helpdesk"));
  EXPECT_TRUE(bool(title.ancestors[0].onPressed));
  EXPECT_FALSE(bool(title.ancestors[1].onPressed));
  EXPECT_FALSE(header->titleArea()->isVisible());
  EXPECT_FALSE(header->backButton()->isVisible());
  EXPECT_TRUE(action->isVisible());
  EXPECT_EQ(action->mapTo(header, QPoint(action->width(), 0)).x(), 900 - 16);  // at the end edge
  EXPECT_GE(header->height(), 44 + 1);
  // Narrow: the plain title.
  settle(&shell.window, QSize(500, 600));
  ASSERT_TRUE(shell.controller.title());
  EXPECT_TRUE(shell.controller.title()->isPlainText());
  EXPECT_EQ(header->arrangement(), KivoPageHeader::Arrangement::ShellNarrow);
}

TEST_F(PageFrameTest, HeaderInTheShellWithoutActionsHasNoHeight) {
  ShellPage shell(true);
  auto* header = new KivoPageHeader({QStringLiteral("Reports")});
  shell.page->addWidget(header);
  shell.page->addStretch();
  settle(&shell.window, QSize(900, 600));
  EXPECT_EQ(header->height(), 0 + 1);  // and the bottom line
  settle(&shell.window, QSize(500, 600));
  EXPECT_EQ(header->height(), 16 + 1);  // the empty actions line with 8 above and below
}

TEST_F(PageFrameTest, HeaderOutsideTheShellShowsCrumbsAndGoesBack) {
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  auto* nav = new Navigator;
  outer->addWidget(nav);
  nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("desks")));
  nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("desk")));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* header = new KivoPageHeader(
      {QStringLiteral("Ticket 12"),
       {{QStringLiteral("Desks"), [](Route* r) { return r->name() == QLatin1String("desks"); }}},
       {},
       true});
  column->addWidget(header);
  column->addStretch();
  nav->push(new Route(Route::Kind::Page, content, QStringLiteral("ticket")));
  settle(&window, QSize(900, 600));
  EXPECT_FALSE(header->inShell());
  EXPECT_TRUE(header->titleArea()->isVisible());
  EXPECT_TRUE(header->crumbLine()->isVisible());
  ASSERT_EQ(header->crumbViews().size(), 1);
  EXPECT_EQ(header->titleLabel()->fullText(), QStringLiteral("Ticket 12"));
  EXPECT_TRUE(header->backButton()->isVisible());
  EXPECT_GE(header->height(), 44);
  QTest::mouseClick(header->backButton(), Qt::LeftButton);
  ASSERT_TRUE(nav->current());
  EXPECT_EQ(nav->current()->name(), QStringLiteral("desks"));
}

TEST_F(PageFrameTest, CrumbPressPopsAndBackWithoutCrumbsPopsOnlyWhenPossible) {
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  auto* nav = new Navigator;
  outer->addWidget(nav);
  auto* first = new KivoPageHeader({QStringLiteral("Home"), {}, {}, true});
  nav->push(new Route(Route::Kind::Page, first, QStringLiteral("home")));
  settle(&window, QSize(900, 600));
  first->back();  // the first route: nothing happens
  EXPECT_EQ(nav->routes().size(), 1);
  auto* second = new KivoPageHeader({QStringLiteral("Detail"),
                                     {{QStringLiteral("Home"), [](Route* r) { return r->name() == QLatin1String("home"); }},
                                      {QStringLiteral("List"), {}}}});
  nav->push(new Route(Route::Kind::Page, second, QStringLiteral("detail")));
  settle(&window, QSize(900, 600));
  ASSERT_EQ(second->crumbViews().size(), 3);  // crumb, separator, crumb
  QTest::mouseClick(second->crumbViews()[2], Qt::LeftButton);  // not tappable
  EXPECT_EQ(nav->routes().size(), 2);
  QTest::mouseClick(second->crumbViews()[0], Qt::LeftButton);
  EXPECT_EQ(nav->routes().size(), 1);
}

TEST_F(PageFrameTest, StackedActionsGoUnderTheTitleWhenSpaceIsShort) {
  for (bool stack : {true, false}) {
    QWidget window;
    auto* outer = new QHBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* action = new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Export"), {}, false});
    auto* header = new KivoPageHeader({QStringLiteral("Invoices"), {}, {action}, false, stack});
    header->setFixedWidth(500);
    outer->addWidget(header, 0, Qt::AlignTop);
    outer->addStretch();
    settle(&window, QSize(900, 600));
    if (stack) {
      EXPECT_EQ(header->arrangement(), KivoPageHeader::Arrangement::Stacked);
      EXPECT_GT(action->mapTo(header, QPoint(0, 0)).y(), header->titleLabel()->mapTo(header, QPoint(0, 0)).y() +
                                                             header->titleLabel()->height() - 1);
      EXPECT_EQ(action->mapTo(header, QPoint(action->width(), 0)).x(), 500 - 16);
    } else {
      EXPECT_EQ(header->arrangement(), KivoPageHeader::Arrangement::Row);
      EXPECT_GT(action->mapTo(header, QPoint(0, 0)).x(), header->titleLabel()->mapTo(header, QPoint(0, 0)).x());
      EXPECT_LT(std::abs(action->mapTo(header, QPoint(0, action->height() / 2)).y() - header->height() / 2), 3);
    }
  }
}

// ---- Page body ----

TEST_F(PageFrameTest, PageBodyPadsAndSpacesSections) {
  auto* a = new QWidget;
  a->setFixedHeight(40);
  auto* b = new QWidget;
  b->setFixedHeight(40);
  KivoPageBody body({{a, b}});
  layoutAt(&body, QSize(600, 400));
  EXPECT_EQ(a->mapTo(body.content(), QPoint(0, 0)), QPoint(16, 16));
  EXPECT_EQ(b->y() - a->geometry().bottom() - 1, 16);
  EXPECT_EQ(a->width(), 600 - 32);
  EXPECT_EQ(body.scrollArea()->viewport()->palette().color(QPalette::Window), body.theme().scaffoldBackground);
  useMobile();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(a->mapTo(body.content(), QPoint(0, 0)), QPoint(8, 8));
  // Children passed again stay; those left out are deleted.
  QPointer<QWidget> gone(b);
  auto* c = new QWidget;
  body.setParams({{c, a}});
  EXPECT_TRUE(gone.isNull());
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_LT(c->y(), a->y());
}

}  // namespace
}  // namespace kivo::ui::test
