// Switching apps in the workspace shell: 30 kept-alive app navigators, each
// holding a list page and a detail page of kit widgets; one switch between
// two of them up to the painted frame (the target is one frame, 16 ms).
#include "ui/kit/add_action.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/text_field.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/shell/shell_title_bar.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo::ui;

// A page: its bar, then a scrolling column of list tiles and a text field.
QWidget* benchPage(const QString& title, QList<KivoCrumb> ancestors, bool root) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QList<QWidget*> actions{new KitIconButton({QStringLiteral("refresh"), QStringLiteral("common.retry"), {}})};
  if (root) actions.append(new KivoAddAction({QStringLiteral("New"), [] {}}));
  column->addWidget(new KivoPageBar({title, actions, std::move(ancestors), nullptr, root}));
  auto* list = new QScrollArea;
  list->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->addWidget(new KitTextField);
  for (int i = 0; i < 12; ++i) {
    rows->addWidget(new KitListTile({QStringLiteral("%1 entry %2").arg(title).arg(i), QStringLiteral("Updated today")}));
  }
  rows->addStretch(1);
  list->setWidget(body);
  column->addWidget(list, 1);
  return page;
}

struct Shell {
  QWidget window;
  ShellTitleController titles;
  PersistentAppNavigator* apps = nullptr;

  explicit Shell(int count) {
    window.resize(1280, 800);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ShellTitleBar({&titles, QStringLiteral("Workspace")}));
    auto* scope = new ShellTitleScope(&titles);
    auto* inner = new QVBoxLayout(scope);
    inner->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scope, 1);
    PersistentAppNavigator::Params p;
    for (int i = 0; i < count; ++i) {
      const QString id = QStringLiteral("app-%1").arg(i);
      p.builders.insert(id, [id] { return benchPage(id, {}, true); });
    }
    p.activeId = QStringLiteral("app-0");
    apps = new PersistentAppNavigator(p);
    inner->addWidget(apps);
    window.show();
    // Every app visited once, each with a detail page pushed over its list.
    for (int i = 0; i < count; ++i) {
      activate(QStringLiteral("app-%1").arg(i));
      Navigator* nav = apps->current();
      QWidget* list = nav->current()->content();
      nav->push(new Route(Route::Kind::Page,
                          benchPage(QStringLiteral("Detail"), {KivoBreadcrumb::toRoute(list, QStringLiteral("List"))}, false)));
      frame();
    }
  }
  void activate(const QString& id) {
    PersistentAppNavigator::Params p = apps->params();
    p.activeId = id;
    apps->setParams(p);
  }
  // Layout, queued registrations and a synchronous paint of the window.
  void frame() {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    window.repaint();
  }
};

void switchApps(benchmark::State& state, bool reducedMotion) {
  LayoutEnvironment::instance()->setReducedMotion(reducedMotion);
  Shell shell(30);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    shell.activate(flip ? QStringLiteral("app-7") : QStringLiteral("app-21"));
    shell.frame();
    if (QVariantAnimation* fade = shell.apps->fadeAnimation()) {
      // A frame half-way through the fade, painted through the opacity effect.
      fade->setCurrentTime(PersistentAppNavigator::kFadeMs / 2);
      shell.window.repaint();
    }
  }
  LayoutEnvironment::instance()->setReducedMotion(false);
}

// One switch with the 140 ms fade: the switch's frame and one frame in the
// middle of the fade (painted through the opacity effect).
void BM_AppNavigatorSwitchWithFade(benchmark::State& state) { switchApps(state, false); }
BENCHMARK(BM_AppNavigatorSwitchWithFade)->Unit(benchmark::kMillisecond);

// One switch without animation (reduced motion).
void BM_AppNavigatorSwitch(benchmark::State& state) { switchApps(state, true); }
BENCHMARK(BM_AppNavigatorSwitch)->Unit(benchmark::kMillisecond);

// Building the 30 apps (each with its two pages) once, for scale.
void BM_AppNavigatorBuild30(benchmark::State& state) {
  LayoutEnvironment::instance()->setReducedMotion(true);
  for (auto _ : state) {
    Shell shell(30);
    benchmark::DoNotOptimize(shell.apps->ids().size());
  }
  LayoutEnvironment::instance()->setReducedMotion(false);
}
BENCHMARK(BM_AppNavigatorBuild30)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
