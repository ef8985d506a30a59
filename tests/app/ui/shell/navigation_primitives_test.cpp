#include "core/i18n/text.h"
#include "shell_test_support.h"
#include "support/test_support.h"
#include "ui/kit/add_action.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/popover_list.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/phone_actions.h"
#include "ui/shell/shell_title_bar.h"

#include <QTest>

namespace kivo::ui::test {
namespace {

using Setting = KivoBarBase::Setting;

QCoro::Task<void> awaitModal(QWidget* context, std::function<QWidget*()> builder, qreal width, qreal height,
                             QVariant* result, bool* done) {
  *result = co_await navigation::showKivoModal(context, std::move(builder), width, height);
  *done = true;
}

// A window with a navigator (inside a shell title scope for the shell
// settings) holding a list page and, above it, the page under test.
class PrimitivesTest : public ShellTest {
 protected:
  void TearDown() override {
    closeModal();
    delete window;
    ShellTest::TearDown();
  }
  // Ends an open modal, so that no waiting caller outlives the test.
  void closeModal() {
    if (nav && !tasks.empty() && !modalDone) {
      nav->pop();
      EXPECT_TRUE(kivo::test::spinUntil([&] { return modalDone; }, 1000));
    }
    tasks.clear();
    modalDone = false;
    modalResult = {};
  }
  // Opens a modal of `size` from `context` with a plain page.
  QWidget* openModal(QWidget* context, qreal width, qreal height) {
    QPointer<QWidget> page;
    tasks.push_back(awaitModal(context, [&page] { return page = new QWidget; }, width, height, &modalResult, &modalDone));
    settle();
    return page;
  }
  void build(bool shell, int width, int height = 700) {
    window = new QWidget;
    window->resize(width, height);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetNoConstraint);  // short windows stay short
    nav = new Navigator;
    if (shell) {
      auto* scope = new ShellTitleScope(&controller);
      auto* inner = new QVBoxLayout(scope);
      inner->setContentsMargins(0, 0, 0, 0);
      inner->addWidget(nav);
      column->addWidget(scope);
    } else {
      column->addWidget(nav);
    }
    nav->push(new Route(Route::Kind::Page, listPage(QStringLiteral("list")), QStringLiteral("list")));
    window->show();
    settle();
  }
  // The page under test: `bar` over a stretch, pushed above the list.
  QWidget* pageWith(QWidget* bar) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    column->addStretch(1);
    return page;
  }
  KivoPageBar* pushBar(KivoPageBar::Params params) {
    auto* bar = new KivoPageBar(std::move(params));
    nav->push(new Route(Route::Kind::Page, pageWith(bar), QStringLiteral("page")));
    settle();
    return bar;
  }
  KivoPageBar* barIn(Setting setting, KivoPageBar::Params params) {
    switch (setting) {
      case Setting::Modal: {
        build(false, 1200, 900);
        KivoPageBar* bar = nullptr;
        tasks.push_back(awaitModal(
            nav,
            [&bar, params, this] {
              bar = new KivoPageBar(params);
              return pageWith(bar);
            },
            640, 480, &modalResult, &modalDone));
        settle();
        return bar;
      }
      case Setting::WideShell:
        build(true, 1000);
        break;
      case Setting::NarrowShell:
        build(true, 600);
        break;
      case Setting::WideOutside:
        build(false, 1000);
        break;
      case Setting::NarrowOutside:
        LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
        build(false, 600);
        break;
    }
    return pushBar(std::move(params));
  }
  static KitIconButton* iconButton(const QString& key) {
    auto* b = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("common.retry"), {}});
    b->setObjectName(key);
    return b;
  }
  static KitButton* textButton(const QString& key, const QString& label) {
    auto* b = new KitButton({KitButton::Variant::Text, {}, label, {}, false});
    b->setObjectName(key);
    return b;
  }
  static QStringList keys(const QList<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets) out.append(w->objectName());
    return out;
  }
  static QStringList keys(const QList<ShellAction>& actions) {
    QStringList out;
    for (const ShellAction& a : actions) out.append(a.key);
    return out;
  }

  QWidget* window = nullptr;
  Navigator* nav = nullptr;
  ShellTitleController controller;
  std::vector<QCoro::Task<void>> tasks;
  QVariant modalResult;
  bool modalDone = false;
};

// The same page bar (a title, one icon action and an add action, the page
// pushed above a list) in each of the five settings.
TEST_F(PrimitivesTest, ThePageBarInEachSetting) {
  struct Case {
    Setting setting;
    int toolbarHeight;
    bool divider;
    const char* titleKind;     // "label", "crumbs" or "" (none in the toolbar)
    QStringList barActions;    // keys of the toolbar's action row
    const char* leading;       // key of the toolbar's leading control, or ""
    bool shellTitle;           // registered with the shell's bar
    bool shellBreadcrumbs;
    QStringList shellActions;  // keys of the actions handed to the shell's bar
    int titleSpacing;
  };
  const QString back = QStringLiteral("page-bar-back");
  const Case cases[] = {
      {Setting::Modal, 48, true, "label", {"refresh", "new-record", "page-bar-close"}, "", false, false, {}, 16},
      {Setting::WideShell, 48, true, "", {"refresh", "new-record"}, "page-bar-back", true, true, {}, 18},
      {Setting::NarrowShell, 0, false, "", {}, "", true, false, {"refresh", "new-record"}, 16},
      {Setting::WideOutside, 48, true, "crumbs", {"refresh", "new-record"}, "page-bar-back", false, false, {}, 18},
      {Setting::NarrowOutside, 48, false, "label", {"refresh", "new-record"}, "page-bar-back", false, false, {}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.setting));
    auto* add = new KivoAddAction({QStringLiteral("New record"), [] {}});
    add->setObjectName(QStringLiteral("new-record"));
    KivoPageBar* bar = barIn(c.setting, {QStringLiteral("Invoices"), {iconButton(QStringLiteral("refresh")), add}});
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->setting(), c.setting);
    EXPECT_EQ(bar->toolbarHeight(), c.toolbarHeight);
    EXPECT_EQ(bar->hasDivider(), c.divider);
    EXPECT_EQ(bar->titleSpacing(), c.titleSpacing);
    const QString kind = qobject_cast<Label*>(bar->titleView())             ? QStringLiteral("label")
                         : qobject_cast<KivoBreadcrumbs*>(bar->titleView()) ? QStringLiteral("crumbs")
                                                                            : QString();
    EXPECT_EQ(kind, QString::fromLatin1(c.titleKind));
    EXPECT_EQ(keys(bar->barActions()), c.barActions);
    EXPECT_EQ(bar->leadingView() ? bar->leadingView()->objectName() : QString(), QString::fromLatin1(c.leading));
    EXPECT_EQ(bar->shellTitle() != nullptr, c.shellTitle);
    if (c.shellTitle) {
      ASSERT_TRUE(controller.title());
      EXPECT_EQ(controller.title()->text, QStringLiteral("Invoices"));
      EXPECT_EQ(controller.title()->breadcrumbs, c.shellBreadcrumbs);
      EXPECT_EQ(keys(controller.actions()), c.shellActions);
    }
    EXPECT_EQ(bar->height(), c.toolbarHeight + (c.divider ? 1 : 0));
    closeModal();
    delete window;
    window = nullptr;
    resetEnvironment();
  }
}

TEST_F(PrimitivesTest, IconOnlyActionsInTheWideShellLeaveTheToolbarEmpty) {
  build(true, 1000);
  KivoPageBar* bar = pushBar({QStringLiteral("Report"), {iconButton(QStringLiteral("refresh"))}});
  EXPECT_EQ(bar->toolbarHeight(), 0);
  EXPECT_FALSE(bar->hasDivider());
  EXPECT_EQ(bar->height(), 0);
  ASSERT_TRUE(controller.title());
  ASSERT_TRUE(controller.title()->leading);
  EXPECT_EQ(controller.title()->leading->key, QStringLiteral("page-bar-back"));
  EXPECT_EQ(keys(controller.actions()), QStringList{QStringLiteral("refresh")});
  // The back control handed to the shell pops the page.
  controller.title()->leading->onPressed();
  settle();
  EXPECT_EQ(nav->routes().size(), 1);
}

TEST_F(PrimitivesTest, ASubPageWithAncestorsHasNoBackButton) {
  build(true, 1000);
  const KivoCrumb crumb = KivoBreadcrumb::toRoute(nav->current()->content(), QStringLiteral("Lists"));
  auto* add = new KivoAddAction({QStringLiteral("New"), [] {}});
  KivoPageBar* bar = pushBar({QStringLiteral("Detail"), {add}, {crumb}});
  EXPECT_EQ(bar->leadingView(), nullptr);
  ASSERT_TRUE(controller.title());
  ASSERT_EQ(controller.title()->ancestors.size(), 1);
  EXPECT_FALSE(add->iconOnly()) << "a labelled filled button in the wide shell";
  // On a window narrower than 640 the add action becomes an icon and rises.
  window->resize(600, 700);
  settle();
  EXPECT_EQ(bar->setting(), Setting::NarrowShell);
  EXPECT_EQ(bar->toolbarHeight(), 0);
  EXPECT_EQ(controller.actions().size(), 1);
  EXPECT_EQ(controller.actions().first().kind, ShellAction::Kind::Add);
}

TEST_F(PrimitivesTest, AHoistedMenuOpensUnderTheBarsControl) {
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  build(true, 600);
  // The shell's bar above the page area, showing what the page hands up.
  auto* shellBar = new ShellTitleBar({&controller, QStringLiteral("Orders")});
  static_cast<QVBoxLayout*>(window->layout())->insertWidget(0, shellBar);
  int archived = 0;
  KitButton* archive = textButton(QStringLiteral("archive"), QStringLiteral("Archive"));
  QObject::connect(archive, &QAbstractButton::clicked, [&archived] { ++archived; });
  KivoPageBar* bar = pushBar({QStringLiteral("Orders"), {archive}});
  ASSERT_EQ(bar->setting(), Setting::NarrowShell);
  settle();
  KivoMenuButton* original = bar->moreMenu();
  ASSERT_NE(original, nullptr);
  EXPECT_FALSE(original->isVisible());
  auto* control = shellBar->findChild<QAbstractButton*>(QStringLiteral("page-actions-more"));
  ASSERT_TRUE(control && control->isVisible());
  QTest::mouseClick(control, Qt::LeftButton);
  settle();
  ASSERT_TRUE(original->isMenuOpen());
  // Right under the control that was pressed, its right edge on the control's.
  const QRect menu = original->popover()->geometry();
  const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
  EXPECT_EQ(menu.top(), at.bottom() + 1 + 4);
  EXPECT_EQ(menu.right(), at.right());
  // Pressing the control again closes it; a pick still runs the action.
  QTest::mouseClick(control, Qt::LeftButton);
  EXPECT_FALSE(original->isMenuOpen());
  QTest::mouseClick(control, Qt::LeftButton);
  original->popover()->pickRow(0);
  EXPECT_EQ(archived, 1);
}

TEST_F(PrimitivesTest, NarrowLayoutsGatherLabelledButtonsBehindMore) {
  build(false, 600);
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  int archived = 0;
  KitButton* archive = textButton(QStringLiteral("archive"), QStringLiteral("Archive"));
  QObject::connect(archive, &QAbstractButton::clicked, [&archived] { ++archived; });
  KitButton* export_ = textButton(QStringLiteral("export"), QStringLiteral("Export"));
  export_->setEnabled(false);  // no press callback
  // The icon button sits in a plain wrapper, which is looked through.
  auto* wrapper = new QWidget;
  auto* wrap = new QVBoxLayout(wrapper);
  wrap->setContentsMargins(4, 0, 4, 0);
  wrap->addWidget(iconButton(QStringLiteral("refresh")));
  KivoPageBar* bar = pushBar({QStringLiteral("Orders"), {archive, wrapper, export_}});
  ASSERT_EQ(bar->setting(), Setting::NarrowOutside);
  EXPECT_EQ(keys(bar->barActions()), (QStringList{QStringLiteral("refresh"), QStringLiteral("page-actions-more")}));
  KivoMenuButton* more = bar->moreMenu();
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->toolTip(), i18n::text(QStringLiteral("common.more_actions")));
  QTest::mouseClick(more, Qt::LeftButton);
  ASSERT_TRUE(more->isMenuOpen());
  ASSERT_EQ(more->openItems().size(), 2);
  EXPECT_EQ(more->openItems()[0].key, QStringLiteral("archive"));
  EXPECT_EQ(more->openItems()[0].label, QStringLiteral("Archive"));
  EXPECT_TRUE(more->openItems()[0].enabled);
  EXPECT_FALSE(more->openItems()[1].enabled);
  EXPECT_TRUE(more->popover()->isVisible());
  more->popover()->pickRow(1);  // disabled: nothing
  EXPECT_TRUE(more->isMenuOpen());
  more->popover()->pickRow(0);
  EXPECT_FALSE(more->isMenuOpen());
  EXPECT_EQ(archived, 1);
  // Escape and a press outside close it too.
  QTest::mouseClick(more, Qt::LeftButton);
  ASSERT_TRUE(more->isMenuOpen());
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_FALSE(more->isMenuOpen());
}

TEST_F(PrimitivesTest, AMenuIsWideEnoughForItsRowsSecondaryText) {
  build(false, 1000);
  KivoMenuButton::Params params;
  params.items = [] {
    KivoMenuButton::Item who;
    who.key = QStringLiteral("who");
    who.label = QStringLiteral("Dana Demo");
    who.meta = QStringLiteral("demo@kivo.test");
    who.enabled = false;
    KivoMenuButton::Item profile;
    profile.key = QStringLiteral("profile");
    profile.label = QStringLiteral("Profile");
    return QList<KivoMenuButton::Item>{who, profile};
  };
  auto* button = new KivoMenuButton(params, window);
  button->move(900, 8);
  button->show();
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(button->isMenuOpen());
  const qreal label = QFontMetricsF(Theme::font(13)).horizontalAdvance(QStringLiteral("Dana Demo"));
  const qreal meta = QFontMetricsF(Theme::font(11)).horizontalAdvance(QStringLiteral("demo@kivo.test"));
  EXPECT_GE(button->popover()->width(), label + 12 + meta + 48);
  EXPECT_LE(button->popover()->geometry().right(), window->width() - 8);
  button->closeMenu();
}

TEST_F(PrimitivesTest, PhoneSortKeepsOrderWithinGroups) {
  auto* spacer = new QWidget;
  spacer->setFixedSize(8, 8);
  auto* spacerWrapper = new QWidget;
  (new QVBoxLayout(spacerWrapper))->addWidget(spacer);
  KitIconButton* icon = iconButton(QStringLiteral("refresh"));
  auto* iconWrapper = new QWidget;
  (new QVBoxLayout(iconWrapper))->addWidget(icon);
  auto* add = new KivoAddAction({QStringLiteral("Add"), [] {}});
  KitButton* a = textButton(QStringLiteral("a"), QStringLiteral("A"));
  KitButton* b = textButton(QStringLiteral("b"), QStringLiteral("B"));
  auto* field = new QLineEdit;
  const QList<QWidget*> actions{a, iconWrapper, field, add, spacerWrapper, b};
  navigation::PhoneActions sorted = navigation::phoneActions(actions);
  ASSERT_NE(sorted.more, nullptr);
  EXPECT_EQ(sorted.iconLike, (QList<QWidget*>{icon, add, spacerWrapper, sorted.more}));
  EXPECT_EQ(sorted.labelled, (QList<QAbstractButton*>{a, b}));
  EXPECT_EQ(sorted.other, QList<QWidget*>{field});
  EXPECT_EQ(sorted.more->objectName(), QStringLiteral("page-actions-more"));
  EXPECT_TRUE(navigation::iconOnly({}));
  EXPECT_TRUE(navigation::iconOnly({iconWrapper, spacerWrapper}));
  EXPECT_FALSE(navigation::iconOnly({add}));
  delete sorted.more;
  qDeleteAll(actions);
}

TEST_F(PrimitivesTest, TheModalBarClosesItsModalWithoutAValue) {
  KivoPageBar* bar = barIn(Setting::Modal, {QStringLiteral("Edit")});
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->closeButton(), nullptr);
  EXPECT_EQ(bar->closeButton()->toolTip(), i18n::text(QStringLiteral("common.close")));
  QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return modalDone; }, 1000));
  EXPECT_FALSE(modalResult.isValid());
}

TEST_F(PrimitivesTest, TheModalSizeFollowsTextScaleAndWindow) {
  struct Case {
    double textScale;
    QSize window;
    QSize expected;
  };
  const Case cases[] = {
      {1.0, {1400, 900}, {800, 740}},
      {1.5, {1400, 1300}, {800, 1110}},
      {1.5, {1400, 900}, {800, 900 - 48}},  // cut to the window less 48
      {1.0, {1400, 40}, {800, 0}},          // a window shorter than 48
      {1.0, {700, 900}, {700 - 48, 740}},   // at least 24 from each side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textScale);
    LayoutEnvironment::instance()->setTextScale(c.textScale);
    build(false, c.window.width(), c.window.height());
    QPointer<QWidget> page = openModal(nav, 800, 740);
    ASSERT_TRUE(page);
    auto* frame = qobject_cast<KivoModalScope*>(page->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(KivoModalScope::contains(page));
    EXPECT_EQ(frame->size(), c.expected);
    EXPECT_EQ(frame->geometry().center().x(), window->rect().center().x());
    closeModal();
    delete window;
    window = nullptr;
  }
}

TEST_F(PrimitivesTest, TheModalIgnoresPressesOutsideAndEscapeAndGivesThePoppedValue) {
  build(false, 1400, 900);
  QPointer<QWidget> page = openModal(nav->current()->content(), 540, 680);
  ASSERT_TRUE(page);
  ModalBarrier* barrier = OverlayLayer::of(window)->barrierOf(page->parentWidget());
  ASSERT_NE(barrier, nullptr);
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(page, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(modalDone);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->parentWidget()->size(), QSize(540, 680));
  // Popped with a value: the caller gets it.
  nav->pop(QStringLiteral("saved"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return modalDone; }, 1000));
  EXPECT_EQ(modalResult.toString(), QStringLiteral("saved"));
}

TEST_F(PrimitivesTest, TheModalOpensOverTheWholeWindow) {
  // From a page of an inner navigator, the modal stands on the outermost one.
  build(false, 1400, 900);
  auto* inner = new Navigator;
  nav->push(new Route(Route::Kind::Page, inner, QStringLiteral("app")));
  auto* innerPage = new QWidget;
  inner->push(new Route(Route::Kind::Page, innerPage, QStringLiteral("inner")));
  settle();
  QPointer<QWidget> page = openModal(innerPage, 800, 740);
  ASSERT_TRUE(page);
  EXPECT_EQ(Navigator::of(page), nav);
  EXPECT_EQ(inner->routes().size(), 1);
  EXPECT_EQ(nav->current()->content(), page->parentWidget());
  modal::closeDialog(page, 7);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return modalDone; }, 1000));
  EXPECT_EQ(modalResult.toInt(), 7);
}

TEST_F(PrimitivesTest, BreadcrumbsLeadBackToTheirPage) {
  build(false, 1000);
  QWidget* root = nav->current()->content();
  auto* second = listPage(QStringLiteral("second"));
  nav->push(new Route(Route::Kind::Page, second, QStringLiteral("second")));
  const QList<KivoCrumb> trail{KivoBreadcrumb::toRoute(root, QStringLiteral("Lists")),
                               KivoBreadcrumb::toRoute(second, QStringLiteral("Second"))};
  KivoPageBar* bar = pushBar({QStringLiteral("Third"), {}, trail});
  auto* crumbs = qobject_cast<KivoBreadcrumbs*>(bar->titleView());
  ASSERT_NE(crumbs, nullptr);
  EXPECT_EQ(crumbs->accessibleName(), i18n::text(QStringLiteral("navigation.breadcrumbs")));
  ASSERT_EQ(crumbs->crumbButtons().size(), 2);
  EXPECT_EQ(crumbs->crumbButtons()[0]->toolTip(), QStringLiteral("Lists"));
  EXPECT_EQ(crumbs->titleLabel()->fullText(), QStringLiteral("Third"));
  EXPECT_EQ(bar->leadingView(), nullptr) << "the trail leads back, not a back button";
  QTest::mouseClick(crumbs->crumbButtons()[0], Qt::LeftButton);
  settle();
  EXPECT_EQ(nav->routes().size(), 1);
  EXPECT_EQ(nav->current()->content(), root);

  // A crumb whose page is gone does nothing; so does one made outside a route.
  nav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("again")));
  settle();
  ASSERT_TRUE(trail[1].until);
  KivoBreadcrumb::follow(nav->current()->content(), trail[1]);
  EXPECT_EQ(nav->routes().size(), 2);
  QWidget loose;
  EXPECT_FALSE(KivoBreadcrumb::toRoute(&loose, QStringLiteral("Nowhere")).until);
}

TEST_F(PrimitivesTest, TheTitleTakesItsRoomFirstAndTheCrumbsGiveWay) {
  QWidget host;
  auto* crumbs = new KivoBreadcrumbs({{{QStringLiteral("Activity"), {}}, {QStringLiteral("Workspace settings"), {}}},
                                      QStringLiteral("Accounts and workspaces")},
                                     &host);
  host.show();
  QList<QAbstractButton*> buttons = crumbs->crumbButtons();
  ASSERT_EQ(buttons.size(), 2);
  Label* title = crumbs->titleLabel();
  const int whole = crumbs->sizeHint().width();
  // The width at which the title is whole and every crumb down to an ellipsis.
  int least = whole;
  for (QAbstractButton* b : buttons) least -= b->sizeHint().width() - b->minimumSizeHint().width();
  struct Case {
    int width;
    bool titleWhole;
    int crumbsCut;  // crumbs narrower than their labels
    bool crumbsLeast;  // every crumb down to its least width
  };
  for (const Case& c : {Case{whole, true, 0, false}, Case{whole - 40, true, 1, false}, Case{least, true, 2, true},
                        Case{least - 30, false, 2, true}}) {
    SCOPED_TRACE(c.width);
    crumbs->setGeometry(0, 0, c.width, crumbs->sizeHint().height());
    EXPECT_EQ(title->text() == title->fullText(), c.titleWhole);
    EXPECT_LE(title->geometry().right(), c.width - 1);
    int cut = 0;
    for (QAbstractButton* b : buttons) {
      cut += b->width() < b->sizeHint().width();
      // A crumb given its asked width shows its whole label (6 inside each side).
      const QString shown = QFontMetricsF(Theme::font(13)).elidedText(b->text(), Qt::ElideRight, b->width() - 12);
      EXPECT_EQ(shown == b->text(), b->width() >= b->sizeHint().width()) << b->text().toStdString();
      if (c.crumbsLeast) EXPECT_EQ(b->width(), b->minimumSizeHint().width());
    }
    EXPECT_EQ(cut, c.crumbsCut);
    // In order, left to right, none overlapping.
    EXPECT_LT(buttons[0]->geometry().right(), buttons[1]->x());
    EXPECT_LT(buttons[1]->geometry().right(), title->x());
  }
  // Short labels stay whole while a long one gives way.
  crumbs->setParams({{{QStringLiteral("Me"), {}}, {QStringLiteral("A rather long section name"), {}}},
                     QStringLiteral("Accounts and workspaces")});
  buttons = crumbs->crumbButtons();
  crumbs->setGeometry(0, 0, crumbs->sizeHint().width() - 60, crumbs->sizeHint().height());
  EXPECT_EQ(title->text(), title->fullText());
  EXPECT_EQ(buttons[0]->width(), buttons[0]->sizeHint().width());
  EXPECT_EQ(buttons[1]->width(), buttons[1]->sizeHint().width() - 60);
}

TEST_F(PrimitivesTest, NarrowOutsideTheShellGoesBackToTheApp) {
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  window = new QWidget;
  window->resize(600, 700);
  auto* column = new QVBoxLayout(window);
  auto* scope = new AppNavigationScope;
  int left = 0;
  scope->setCallbacks({[&left] { ++left; }, {}, {}});
  column->addWidget(scope);
  nav = new Navigator;
  scope->layout()->addWidget(nav);
  auto* bar = new KivoPageBar({QStringLiteral("Home")});
  nav->push(new Route(Route::Kind::Page, pageWith(bar), QStringLiteral("root")));
  window->show();
  settle();
  ASSERT_EQ(bar->setting(), Setting::NarrowOutside);
  ASSERT_EQ(bar->leadingView(), bar->backButton());
  QTest::mouseClick(bar->backButton(), Qt::LeftButton);
  EXPECT_EQ(left, 1);
  bar->setParams({QStringLiteral("Home"), {}, {}, nullptr, true});
  settle();
  EXPECT_EQ(bar->leadingView(), nullptr) << "a tab root has no back control";
}

TEST_F(PrimitivesTest, TheAppBarPutsOtherControlsInAStripOnNarrowLayouts) {
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  build(false, 600);
  auto* search = new QLineEdit;
  search->setObjectName(QStringLiteral("search"));
  KitButton* print = textButton(QStringLiteral("print"), QStringLiteral("Print"));
  auto* bar = new KivoAppBar({QStringLiteral("Stock"), {search, iconButton(QStringLiteral("refresh")), print}});
  nav->push(new Route(Route::Kind::Page, pageWith(bar), QStringLiteral("stock")));
  settle();
  EXPECT_EQ(keys(bar->barActions()), (QStringList{QStringLiteral("refresh"), QStringLiteral("page-actions-more")}));
  ASSERT_NE(bar->underView(), nullptr);
  EXPECT_EQ(bar->underView()->objectName(), QStringLiteral("page-bar-strip"));
  EXPECT_EQ(bar->underView()->height(), KivoBarBase::kStripHeight);
  EXPECT_TRUE(search->isVisible());
  EXPECT_TRUE(bar->underView()->isAncestorOf(search));
  // With a view of its own under the toolbar, the other controls join the actions.
  auto* tabs = new QWidget;
  tabs->setObjectName(QStringLiteral("tabs"));
  tabs->setFixedHeight(40);
  bar->setParams({QStringLiteral("Stock"), {search}, nullptr, tabs});
  settle();
  EXPECT_EQ(bar->underView(), tabs);
  EXPECT_EQ(keys(bar->barActions()), QStringList{QStringLiteral("search")});
  EXPECT_EQ(bar->height(), KivoBarBase::kToolbarHeight + 40);
  // Wide: the caller's actions as they are, with its spacing and height.
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
  bar->setParams({QStringLiteral("Stock"), {search}, nullptr, nullptr, true, 24, 56});
  settle();
  EXPECT_EQ(bar->setting(), Setting::WideOutside);
  EXPECT_EQ(bar->toolbarHeight(), 56);
  EXPECT_EQ(bar->titleSpacing(), 24);
  EXPECT_TRUE(bar->hasDivider());
  EXPECT_EQ(bar->leadingView(), bar->backButton());
}

}  // namespace
}  // namespace kivo::ui::test
