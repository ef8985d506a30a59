#include "features/global_search/search_scope.h"

#include <QVBoxLayout>

#include "ui/kit/scope.h"

namespace kivo::features {

SearchScope::SearchScope(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("global-search-scope"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

SearchScope* SearchScope::of(const QWidget* widget) { return ui::findScope<SearchScope>(widget, true); }

void SearchScope::setOpen(std::function<void()> open) {
  open_ = std::move(open);
  Q_EMIT changed();
}

}  // namespace kivo::features
