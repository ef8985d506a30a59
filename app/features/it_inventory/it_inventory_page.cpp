#include "features/it_inventory/it_inventory_page.h"

#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kivo::it_inventory {

namespace it_inventory_detail {

// One area of the page: its page key, the gate it needs, the module that
// shows it, its title and its line of explanation.
struct ItArea {
  const char* key;
  const char* gate;
  const char* module;
  const char* titleKey;
  const char* hintKey;
  const char* icon;
};

constexpr ItArea kItAreas[] = {
    {"vpn", "manage-infra", "VpnAdminPage", "it.vpn.nav.title", "it.inventory.vpn_hint", "vpn_lock"},
};

const ItArea* findArea(const QString& key) {
  for (const ItArea& area : kItAreas)
    if (key == QLatin1String(area.key)) return &area;
  return nullptr;
}

}  // namespace it_inventory_detail

using it_inventory_detail::kItAreas;

ItInventoryPage::ItInventoryPage(Session* session, QList<ui::KivoCrumb> breadcrumbs, QWidget* parent)
    : KitWidget(parent), session_(session), breadcrumbs_(std::move(breadcrumbs)) {
  setObjectName(QStringLiteral("it-inventory-page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = ui::navigation::kivoPageBar({i18n::text(QStringLiteral("it.nav.it")), {}, breadcrumbs_}, this);
  column->addWidget(bar_);
  TranslationsScope::watch(this, [this] {
    bar_->setParams({i18n::text(QStringLiteral("it.nav.it")), {}, breadcrumbs_});
    rebuild();
  });
  rebuild();
}

ItInventoryPage::~ItInventoryPage() = default;

QStringList ItInventoryPage::areas() const {
  QStringList out;
  if (!session_) return out;
  for (const auto& area : kItAreas)
    if (session_->can(QString::fromLatin1(area.gate))) out << QString::fromLatin1(area.key);
  return out;
}

void ItInventoryPage::open(const QString& key) {
  const auto* area = it_inventory_detail::findArea(key);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!area || !nav || !areas().contains(key)) return;
  ui::ModuleContext context;
  context.session = session_.data();
  context.breadcrumbs = breadcrumbs_;
  context.breadcrumbs.append(ui::KivoBreadcrumb::toRoute(this, i18n::text(QStringLiteral("it.nav.it"))));
  QWidget* page = ui::ModuleRegistry::instance().create(QString::fromLatin1(area->module), context);
  nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("it-") + key));
}

void ItInventoryPage::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  QList<QWidget*> children;
  auto* subtitle = new ui::Label(t(QStringLiteral("it.inventory.subtitle")));
  subtitle->setWordWrap(true);
  subtitle->setTextStyle(ui::Theme::of(this).text.bodyMedium, ui::Theme::of(this).scheme.onSurfaceVariant);
  children << subtitle;
  const QStringList shown = areas();
  for (const auto& area : kItAreas) {
    const QString key = QString::fromLatin1(area.key);
    if (!shown.contains(key)) continue;
    auto* tile = new ui::KitListTile({t(QString::fromLatin1(area.titleKey)), t(QString::fromLatin1(area.hintKey)),
                                      QString::fromLatin1(area.icon)});
    tile->setObjectName(QStringLiteral("it-page-") + key);
    connect(tile, &QAbstractButton::clicked, this, [this, key] { open(key); });
    children << tile;
  }
  if (shown.isEmpty()) {
    auto* empty = new ui::EmptyState({t(QStringLiteral("it.inventory.empty")), QString(), QStringLiteral("dns")});
    empty->setObjectName(QStringLiteral("it-page-empty"));
    children << empty;
  }
  auto* list = new ui::KivoPageList({children, QMargins(20, 16, 20, 20)});
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (list_) {
    delete layout->replaceWidget(list_, list);
    list_->hide();
    list_->deleteLater();
  } else {
    layout->addWidget(list, 1);
  }
  list_ = list;
}

void ItInventoryPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::it_inventory
