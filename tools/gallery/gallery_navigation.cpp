#include "gallery_navigation.h"

#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "ui/kit/add_action.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/shell/shell_rail.h"
#include "ui/shell/shell_title_bar.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace kivo::ui;

namespace {

KitIconButton* galleryIcon(const QString& icon, const QString& key) {
  auto* b = new KitIconButton({icon, QStringLiteral("common.retry"), {}});
  b->setObjectName(key);
  return b;
}

KitButton* galleryText(const QString& label) { return new KitButton({KitButton::Variant::Text, {}, label, {}, false}); }

// A page: `bar` over a few list tiles.
QWidget* galleryPage(QWidget* bar, const QString& what) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(bar);
  for (int i = 1; i <= 4; ++i)
    v->addWidget(new KitListTile({QStringLiteral("%1 %2").arg(what).arg(i), QStringLiteral("Updated today")}));
  v->addStretch(1);
  return page;
}

// The shell: its bar over the app navigators; the invoices app shows a
// detail page pushed over its list.
QWidget* shellColumn() {
  auto* column = new QWidget;
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* titles = new ShellTitleController(column);
  v->addWidget(new ShellTitleBar({titles, QStringLiteral("Workspace")}));
  auto* scope = new ShellTitleScope(titles);
  auto* inner = new QVBoxLayout(scope);
  inner->setContentsMargins(0, 0, 0, 0);
  v->addWidget(scope, 1);
  PersistentAppNavigator::Params p;
  p.activeId = QStringLiteral("invoices");
  p.builders.insert(QStringLiteral("invoices"), [] {
    auto* add = new KivoAddAction({QStringLiteral("New invoice"), [] {}});
    return galleryPage(new KivoPageBar({QStringLiteral("Invoices"), {add}, {}, nullptr, true}), QStringLiteral("Invoice"));
  });
  auto* apps = new PersistentAppNavigator(p);
  inner->addWidget(apps);
  QPointer<PersistentAppNavigator> guard(apps);
  QTimer::singleShot(0, apps, [guard] {
    if (!guard || !guard->current()) return;
    Navigator* nav = guard->current();
    QWidget* list = nav->current()->content();
    auto* bar = new KivoPageBar({QStringLiteral("INV-1040"),
                                 {galleryIcon(QStringLiteral("print"), QStringLiteral("print")), galleryText(QStringLiteral("Send")),
                                  galleryText(QStringLiteral("Void"))},
                                 {KivoBreadcrumb::toRoute(list, QStringLiteral("Invoices"))}});
    nav->push(new Route(Route::Kind::Page, galleryPage(bar, QStringLiteral("Line")), QStringLiteral("detail")));
  });
  return column;
}

// The wide shell's rail: the default sidebar apps (the list overflows and
// fades), the projects app selected, badges of 3 and 120 (shown "99+").
ShellRail* galleryRail() {
  auto* rail = new ShellRail;
  QList<RailItem> sidebar;
  for (const QString& id : kivo::workspace_apps::sidebarDefaults()) {
    RailItem item;
    item.appId = id;
    item.icon = kivo::app_hub::workspaceAppIcon(id);
    item.title = kivo::i18n::text(kivo::app_hub::workspaceAppTitleKey(id));
    item.selected = id == QLatin1String("projects");
    if (id == QLatin1String("chat")) {
      item.badgeLabel = QStringLiteral("Messages");
      item.count = 3;
    } else if (id == QLatin1String("mail")) {
      item.count = 120;
    }
    sidebar.append(item);
  }
  RailItem workspace;
  workspace.page = 1;
  workspace.icon = kivo::app_hub::defaultAppIcon();
  workspace.title = kivo::i18n::text(QStringLiteral("tabs.workspace"));
  workspace.badgeLabel = QStringLiteral("Workspace");
  rail->setItems(sidebar, workspace);
  return rail;
}

// Outside the shell: a sub-page with a trail and actions, and a modal page.
QWidget* outsideColumn() {
  auto* nav = new Navigator;
  auto* list = galleryPage(new KivoPageBar({QStringLiteral("Projects"), {}, {}, nullptr, true}), QStringLiteral("Project"));
  nav->push(new Route(Route::Kind::Page, list, QStringLiteral("projects")));
  auto* add = new KivoAddAction({QStringLiteral("New task"), [] {}});
  auto* bar = new KivoPageBar({QStringLiteral("Website relaunch"),
                               {galleryIcon(QStringLiteral("refresh"), QStringLiteral("refresh")), galleryText(QStringLiteral("Archive")), add},
                               {KivoBreadcrumb::toRoute(list, QStringLiteral("Projects")), {QStringLiteral("Marketing"), {}}}});
  nav->push(new Route(Route::Kind::Page, galleryPage(bar, QStringLiteral("Task")), QStringLiteral("project")));
  QPointer<Navigator> guard(nav);
  QTimer::singleShot(50, nav, [guard] {
    if (!guard) return;
    [[maybe_unused]] auto shown = navigation::showKivoModal(
        guard,
        [] {
          auto* bar = new KivoPageBar({QStringLiteral("Edit task"), {galleryText(QStringLiteral("Save"))}});
          return galleryPage(bar, QStringLiteral("Field"));
        },
        420, 300);
  });
  return nav;
}

}  // namespace

QWidget* navigationGallerySide(bool narrow) {
  auto* side = new QWidget;
  auto* h = new QHBoxLayout(side);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  h->addWidget(galleryRail());
  h->addWidget(shellColumn(), 1);
  if (!narrow) h->addWidget(outsideColumn(), 1);
  return side;
}
