#include "features/global_search/global_search_host.h"

#include <QVBoxLayout>

#include "core/global_search/global_search_controller.h"
#include "ui/kit/scope.h"

namespace kivo::features {

GlobalSearchHost::GlobalSearchHost(GlobalSearchController* controller,
                                   std::function<void(const SearchSelection&)> onOpen, QWidget* child,
                                   std::function<void()> beforeOpen, QWidget* parent)
    : KitWidget(parent),
      controller_(controller),
      onOpen_(std::move(onOpen)),
      beforeOpen_(std::move(beforeOpen)),
      child_(child) {
  setObjectName(QStringLiteral("global-search-host"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (child) column->addWidget(child);
  refreshEnvironment(true);
}

GlobalSearchHost::~GlobalSearchHost() = default;

GlobalSearchController* GlobalSearchHost::controller() const { return controller_; }

GlobalSearchHost* GlobalSearchHost::of(const QWidget* widget) {
  return ui::findScope<GlobalSearchHost>(widget, true);
}

void GlobalSearchHost::open() {
  if (!controller_ || !controller_->alive()) return;
  if (beforeOpen_) beforeOpen_();
  Q_EMIT opened();
}

void GlobalSearchHost::finish(const std::optional<SearchSelection>& selection) {
  if (!selection || !controller_ || !controller_->alive()) return;
  if (selection->page) controller_->remember(selection->page->key);
  if (onOpen_) onOpen_(*selection);
}

}  // namespace kivo::features
