#include "features/search/search_category_tabs.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include "core/i18n/translations_scope.h"
#include "ui/kit/environment.h"
#include "core/i18n/text.h"
#include "ui/kit/tabs.h"

#include <cmath>

namespace kivo::ui {

SearchCategoryTabs::SearchCategoryTabs(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  SelectionTrack::Params strip;
  strip.tabs = false;
  strip.onChanged = [](const QVariant&) {};
  tabs_ = new SelectionTrack(strip, this);
  tabs_->setObjectName(QStringLiteral("search-category-tabs"));
  row->addWidget(tabs_);
  rebuild();
  TranslationsScope::watch(this, [this] { rebuild(); });
  refreshEnvironment(true);
}

void SearchCategoryTabs::setParams(const Params& params) {
  params_ = params;
  rebuild();
}

void SearchCategoryTabs::rebuild() {
  SelectionTrack::Params p;
  p.tabs = false;
  for (ChatSearchCategory category : params_.categories) {
    KivoSegment segment;
    segment.value = int(category);
    segment.label = i18n::text(QStringLiteral("search.category.") + chat_search::categoryName(category));
    segment.key = QStringLiteral("search-category-") + chat_search::categoryName(category);
    p.segments.append(segment);
  }
  p.value = int(params_.selected);
  p.onChanged = [this](const QVariant& value) {
    if (auto fn = params_.onSelect) fn(ChatSearchCategory(value.toInt()));
  };
  tabs_->setParams(p);
  sizeTabs();
}

int SearchCategoryTabs::tabWidth(int rowWidth) const {
  const qreal scale = LayoutEnvironment::instance()->textScale();
  const int least = int(std::ceil((theme::desktopLayout(this) ? 76 : 84) * scale));
  // The strip's track keeps 2 around its items and 2 between them.
  return std::max((rowWidth - 8) / 3, least);
}

void SearchCategoryTabs::sizeTabs() {
  const int w = tabWidth(width());
  const int h = theme::desktopLayout(this) ? 32 : 44;
  for (SelectionTrackItem* item : tabs_->items()) {
    item->setFixedWidth(w);
    item->setMinimumHeight(h);
  }
}

void SearchCategoryTabs::environmentChanged() { sizeTabs(); }

void SearchCategoryTabs::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  sizeTabs();
}

}  // namespace kivo::ui
