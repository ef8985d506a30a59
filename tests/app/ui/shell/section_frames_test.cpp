// The section frames of the business apps, driven with real clicks: the
// section workspace (sidebar from 900 of its own width, else a menu; kept
// section stacks; re-selecting pops to the first page; sections leaving the
// items drop their navigator), the hub page (grouping, hero and its count,
// cards that open their module), the office module page (any-of gates, the
// no-access text) and the two helpers that feed them.
#include <QApplication>
#include <QCborArray>
#include <QScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/i18n/translations.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_list.h"
#include "ui/kit/popover_list.h"
#include "ui/shell/office_module_page.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/section_hub.h"
#include "ui/shell/section_hub_page.h"
#include "ui/shell/section_workspace.h"

namespace kivo::ui {
namespace {

void settleFrames() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void clickOn(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  settleFrames();
}

SectionHubModule hubModule(const QString& id, const QString& group, QStringList* opened = nullptr) {
  SectionHubModule m;
  m.id = id;
  m.title = id.toUpper();
  m.description = id + QStringLiteral(" blurb");
  m.group = group;
  if (opened) m.open = [opened, id] { opened->append(id); };
  return m;
}

class SectionFramesTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    window.resize(1200, 800);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    window.show();
  }
  void TearDown() override {
    while (nav->canPop()) nav->pop();
    settleFrames();
  }
  // Shows `w` as the navigator's page in a window `size` large.
  template <class W>
  W* show(W* w, QSize size) {
    window.resize(size);
    nav->setGeometry(window.rect());
    nav->push(new Route(Route::Kind::Page, w, QStringLiteral("page")));
    settleFrames();
    return w;
  }
  // A section whose first page can push a detail page.
  static QWidget* sectionPage(const QString& key) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-") + key);
    auto* open = new QPushButton(QStringLiteral("Open"), page);
    open->setObjectName(QStringLiteral("open-") + key);
    QObject::connect(open, &QPushButton::clicked, page, [page, key] {
      auto* detail = new QWidget;
      detail->setObjectName(QStringLiteral("detail-") + key);
      Navigator::of(page)->push(new Route(Route::Kind::Page, detail, QStringLiteral("detail")));
    });
    return page;
  }
  SectionWorkspace::Params workspaceParams() {
    SectionWorkspace::Params p;
    p.id = QStringLiteral("inventory");
    p.title = QStringLiteral("Inventory");
    p.items = {{"stock", "Stock", "Master data", "What is on hand"},
               {"counts", "Counts", "Master data", ""},
               {"movements", "Movements", "Operations", ""}};
    p.builder = sectionPage;
    p.empty = [] {
      auto* label = new Label(QStringLiteral("Nothing selected"));
      return label;
    };
    return p;
  }

  QWidget window;
  Navigator* nav = nullptr;
};

TEST_F(SectionFramesTest, WebHubOverlayAndSectionItems) {
  const Translations& t = Translations::english();
  QStringList opened;
  const QList<SectionHubModule> own = {hubModule("stock", "Own", &opened), hubModule("shipments", "Own", &opened),
                                       hubModule("desk-only", "Own", &opened)};
  const QList<WebHubRecord> web = {
      {"inbound", "apps.title", "no.such.blurb", "shell.hub.modules", "/inbound"},
      {"gone", "apps.title", "", "", "/gone"},
      {"stock", "no.such.label", "", "", "/stock"},
  };
  const QList<SectionHubModule> merged = section_hub::webHubModules(t, web, own, {{"inbound", "shipments"}});
  ASSERT_EQ(merged.size(), 3);
  // The server's order and known texts; the alias finds the module; glyph = the web id.
  EXPECT_EQ(merged[0].id, "shipments");
  EXPECT_EQ(merged[0].title, t("apps.title"));
  EXPECT_EQ(merged[0].description, "shipments blurb") << "an unknown key keeps the module's text";
  EXPECT_EQ(merged[0].group, t("shell.hub.modules"));
  EXPECT_EQ(merged[0].glyph, "inbound");
  EXPECT_EQ(merged[1].id, "stock");
  EXPECT_EQ(merged[1].title, "STOCK");
  // Modules the table does not list follow unchanged.
  EXPECT_EQ(merged[2].id, "desk-only");
  EXPECT_EQ(merged[2].glyph, "");
  merged[0].open();
  EXPECT_EQ(opened, QStringList({"shipments"}));

  const QList<SectionItem> items = section_hub::sectionItems(merged, [](const SectionHubModule& m) -> std::optional<QString> {
    if (m.id == "stock") return QStringLiteral("Stock on hand");
    return std::nullopt;
  });
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], (SectionItem{"shipments", t("apps.title"), t("shell.hub.modules"), "shipments blurb"}));
  EXPECT_EQ(items[1].label, "Stock on hand");
  EXPECT_EQ(items[2].label, "DESK-ONLY");
}

TEST_F(SectionFramesTest, WorkspaceSwitchesFormAtNineHundredOfItsOwnWidth) {
  // Its own width decides, not the window's.
  auto ws = std::make_unique<SectionWorkspace>(workspaceParams());
  for (const int width : {899, 900, 1100, 640}) {
    ws->resize(width, 700);
    ws->show();
    settleFrames();
    EXPECT_EQ(ws->sidebarShown(), width >= 900) << width;
    EXPECT_EQ(ws->sidebar()->isVisible(), width >= 900) << width;
    EXPECT_EQ(ws->menuButton()->isVisible(), width < 900) << width;
    if (width >= 900) {
      EXPECT_EQ(ws->sidebar()->width(), 232);
    }
  }
}

TEST_F(SectionFramesTest, WorkspaceKeepsSectionStacksAndReselectingPopsToTheFirstPage) {
  auto* ws = show(new SectionWorkspace(workspaceParams()), {1200, 800});
  ASSERT_TRUE(ws->selected());
  EXPECT_EQ(*ws->selected(), "stock") << "no initial: the first item";
  EXPECT_EQ(ws->findChildren<Label*>("inventory-group").size(), 2) << "one heading per run of a group";
  EXPECT_EQ(ws->entry("stock")->toolTip(), "What is on hand");
  // The shown section's entry: semibold in the primary colour.
  EXPECT_EQ(ws->entry("stock")->label()->font().weight(), QFont::DemiBold);
  EXPECT_EQ(ws->entry("stock")->label()->palette().color(QPalette::WindowText),
            Theme::of(ws).scheme.primary);
  EXPECT_EQ(ws->entry("counts")->label()->font().weight(), QFont::Normal);
  EXPECT_TRUE(ws->entry("counts")->toolTip().isEmpty());

  clickOn(ws->findChild<QWidget*>("open-stock"));
  EXPECT_EQ(ws->navigatorOf("stock")->routes().size(), 2);
  EXPECT_TRUE(ws->canHandleBack());

  clickOn(ws->entry("movements"));
  EXPECT_EQ(*ws->selected(), "movements");
  EXPECT_FALSE(ws->layerOf("stock")->isVisible());
  EXPECT_TRUE(ws->layerOf("movements")->isVisible());
  EXPECT_EQ(ws->layerOf("movements")->objectName(), "section-movements");
  EXPECT_FALSE(ws->canHandleBack()) << "back belongs to the shown section only";

  // Coming back finds the earlier stack; selecting it again pops to its first page.
  clickOn(ws->entry("stock"));
  EXPECT_EQ(ws->navigatorOf("stock")->routes().size(), 2);
  EXPECT_EQ(ws->keptSections(), QStringList({"stock", "movements"}));
  clickOn(ws->entry("stock"));
  EXPECT_EQ(ws->navigatorOf("stock")->routes().size(), 1);

  // A back request pops the shown section.
  clickOn(ws->findChild<QWidget*>("open-stock"));
  EXPECT_TRUE(ws->handleBack());
  settleFrames();
  EXPECT_EQ(ws->navigatorOf("stock")->routes().size(), 1);

  // The selected section leaves the items: its navigator goes and the
  // content stays empty until another entry is chosen. A later initial is
  // not applied.
  SectionWorkspace::Params next = workspaceParams();
  next.items.removeFirst();
  next.initial = QStringLiteral("counts");
  ws->setParams(next);
  settleFrames();
  EXPECT_EQ(ws->navigatorOf("stock"), nullptr);
  EXPECT_EQ(ws->keptSections(), QStringList({"movements"}));
  ASSERT_NE(ws->emptyView(), nullptr);
  EXPECT_TRUE(ws->emptyView()->isVisible());
  clickOn(ws->entry("counts"));
  EXPECT_EQ(*ws->selected(), "counts");
  EXPECT_FALSE(ws->emptyView()->isVisible());
}

TEST_F(SectionFramesTest, NarrowWorkspaceChoosesFromItsMenu) {
  SectionWorkspace::Params p = workspaceParams();
  p.initial = QStringLiteral("counts");
  auto* ws = show(new SectionWorkspace(p), {800, 700});
  EXPECT_EQ(*ws->selected(), "counts");
  SectionMenuButton* menu = ws->menuButton();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->objectName(), "inventory-navigation");
  EXPECT_EQ(menu->shownText(), "Inventory › Counts");
  clickOn(menu);
  ASSERT_TRUE(menu->isMenuOpen());
  const QList<KivoMenuButton::Item>& items = menu->openItems();
  QStringList rows;
  for (const KivoMenuButton::Item& item : items)
    rows << (item.enabled ? item.key + (item.meta.isEmpty() ? "" : " " + item.meta) : "# " + item.label);
  EXPECT_EQ(rows, QStringList({"# Master data", "inventory-nav-stock", "inventory-nav-counts ✓", "# Operations",
                               "inventory-nav-movements"}));
  KivoPopoverList* list = menu->popover();
  const QRect row = list->rowRect(list->indexOfKey("inventory-nav-movements"));
  QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, row.center());
  settleFrames();
  EXPECT_EQ(*ws->selected(), "movements");
  EXPECT_EQ(menu->shownText(), "Inventory › Movements");
}

TEST_F(SectionFramesTest, HubPageGroupsModulesAndCountsThem) {
  QStringList opened;
  SectionHubPage::Params p;
  p.id = QStringLiteral("hr");
  p.title = QStringLiteral("People");
  p.modules = {hubModule("employees", "Core", &opened), hubModule("leave", "Time", &opened),
               hubModule("positions", "Core", &opened)};
  auto* hub = show(new SectionHubPage(p), {1000, 800});
  ASSERT_NE(hub->hero(), nullptr) << "a window at least 640 wide";
  EXPECT_EQ(hub->hero()->objectName(), "section-hub-hero-hr");
  EXPECT_EQ(hub->findChild<Label*>("section-hub-headline")->fullText(), "People") << "no headline: the title";
  EXPECT_EQ(hub->heroCount()->fullText(), "3 modules available");
  QStringList headings;
  for (Label* h : hub->headings()) headings << h->fullText();
  EXPECT_EQ(headings, QStringList({"Core", "Time"})) << "a group seen again joins its first run";
  QStringList cards;
  for (SectionHubCard* c : hub->cards()) cards << c->objectName();
  EXPECT_EQ(cards, QStringList({"hub-module-employees", "hub-module-positions", "hub-module-leave"}));
  EXPECT_EQ(hub->storageKey(), "section-hub-hr");
  EXPECT_EQ(hub->pageBar()->leadingView(), nullptr) << "a tab root has no back control";

  clickOn(hub->findChild<QWidget*>("hub-module-leave"));
  EXPECT_EQ(opened, QStringList({"leave"}));
}

TEST_F(SectionFramesTest, HubHeroFollowsTheWindowAndItsTexts) {
  struct Case {
    int window;
    QString headline;
    qsizetype modules;
    bool hero;
    QString count;
  };
  const QList<Case> cases = {
      {1000, "", 1, true, "1 module available"},
      {1000, "", 0, true, "0 modules available"},
      {600, "", 2, false, ""},
      {600, "Finance", 2, true, "2 modules available"},
  };
  for (const Case& c : cases) {
    SectionHubPage::Params p;
    p.id = QStringLiteral("accounting");
    p.title = QStringLiteral("Accounting");
    p.headline = c.headline;
    for (qsizetype i = 0; i < c.modules; ++i) p.modules.append(hubModule(QStringLiteral("m%1").arg(i), "G"));
    auto* hub = show(new SectionHubPage(p), {c.window, 700});
    EXPECT_EQ(hub->hero() != nullptr, c.hero) << c.window << qPrintable(c.headline);
    if (hub->hero()) {
      EXPECT_EQ(hub->heroCount()->fullText(), c.count);
    }
    nav->pop();
    settleFrames();
  }
}

TEST_F(SectionFramesTest, HubScrollPositionIsKeptUnderItsStorageKey) {
  SectionHubPage::Params p;
  p.id = QStringLiteral("scrolled");
  p.title = QStringLiteral("Scrolled");
  for (int i = 0; i < 40; ++i) p.modules.append(hubModule(QStringLiteral("m%1").arg(i), "G"));
  auto* hub = show(new SectionHubPage(p), {700, 500});
  QScrollBar* bar = hub->body()->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 300);
  bar->setValue(300);
  nav->pop();
  settleFrames();
  EXPECT_EQ(section_hub::storedScroll().value("section-hub-scrolled"), 300);
  auto* again = show(new SectionHubPage(p), {700, 500});
  EXPECT_EQ(again->body()->scrollArea()->verticalScrollBar()->value(), 300);
}

TEST_F(SectionFramesTest, OfficeModulePageOffersDestinationsByAnyOfTheirGates) {
  QCborMap record = me();
  record.insert(QStringLiteral("gates"), QCborArray({"handle-tenant-requests", "view-leases"}));
  auto session = makeSession(record);
  const auto destination = [](const QString& key, QStringList gates) {
    OfficeDestination d;
    d.key = key;
    d.titleKey = "title." + key;
    d.blurbKey = "blurb." + key;
    d.groupKey = "group";
    d.gates = gates;
    d.builder = [key](Session*) {
      auto* page = new QWidget;
      page->setObjectName("destination-" + key);
      return page;
    };
    return d;
  };
  OfficeModulePage::Params p;
  p.session = session.get();
  p.id = QStringLiteral("property");
  p.titleKey = QStringLiteral("apps.title");
  p.noAccessKey = QStringLiteral("property.ui.no_access");
  p.destinations = {destination("requests", {"view-tenant-requests", "handle-tenant-requests"}),
                    destination("ungated", {}), destination("deposits", {"view-deposits"}),
                    destination("leases", {"view-leases"})};
  auto* page = show(new OfficeModulePage(p), {1200, 800});
  SectionWorkspace* ws = page->workspace();
  ASSERT_NE(ws, nullptr) << "a wide shell";
  QStringList keys;
  for (const SectionItem& item : ws->params().items) keys << item.key;
  EXPECT_EQ(keys, QStringList({"requests", "leases"}));
  EXPECT_EQ(*ws->selected(), "requests") << "the first kept destination";
  EXPECT_NE(ws->findChild<QWidget*>("destination-requests"), nullptr);

  // Rights withdrawn: no destination is left, the no-access text shows.
  record.insert(QStringLiteral("gates"), QCborArray());
  session->updateMe(record);
  page->rebuild();
  settleFrames();
  ASSERT_EQ(page->workspace(), ws) << "the workspace is kept";
  EXPECT_TRUE(ws->params().items.isEmpty());
  auto* noAccess = qobject_cast<Label*>(ws->emptyView());
  ASSERT_NE(noAccess, nullptr);
  EXPECT_EQ(noAccess->fullText(), "property.ui.no_access");
  EXPECT_TRUE(noAccess->isVisible());

  // A narrow shell: a hub page with its title and no cards.
  nav->pop();
  settleFrames();
  auto* narrow = show(new OfficeModulePage(p), {500, 700});
  ASSERT_NE(narrow->hub(), nullptr);
  EXPECT_TRUE(narrow->hub()->cards().isEmpty());
  EXPECT_EQ(narrow->hub()->params().title, Translations::current()("apps.title"));

  // With the rights back, a card pushes its destination on the page's navigator.
  record.insert(QStringLiteral("gates"), QCborArray({"view-deposits"}));
  session->updateMe(record);
  narrow->rebuild();
  settleFrames();
  ASSERT_EQ(narrow->hub()->cards().size(), 1);
  clickOn(narrow->hub()->cards().first());
  ASSERT_EQ(nav->routes().size(), 2);
  EXPECT_EQ(nav->current()->content()->objectName(), "destination-deposits");
}

}  // namespace
}  // namespace kivo::ui
