#include "features/office_shared/office_pager.h"

#include "core/api/json_values.h"
#include "ui/kit/pagination.h"

#include <QVBoxLayout>
#include <algorithm>

namespace kivo::office_shared {

OfficePager::Paging OfficePager::read(const QCborMap& meta) {
  Paging paging;
  const QString pageKey = meta.contains(QStringLiteral("current_page")) ? QStringLiteral("current_page")
                                                                         : QStringLiteral("page");
  paging.page = std::clamp<qint64>(JsonValues::number(meta, pageKey), 1, kMaxPage);
  paging.lastPage = JsonValues::number(meta, QStringLiteral("last_page"));
  if (meta.contains(QStringLiteral("total"))) paging.total = JsonValues::number(meta, QStringLiteral("total"));
  return paging;
}

namespace office_pager_detail {
ui::KivoPagination::Params paginationParams(const OfficePager::Params& params) {
  const OfficePager::Paging paging = OfficePager::read(params.meta);
  ui::KivoPagination::Params p;
  p.page = paging.page;
  p.lastPage = paging.lastPage;
  p.total = paging.total;
  p.onPage = params.onPage;
  p.previousKey = QString::fromLatin1(OfficePager::kPreviousKey);
  p.nextKey = QString::fromLatin1(OfficePager::kNextKey);
  return p;
}
}  // namespace office_pager_detail

OfficePager::OfficePager(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pagination_ = new ui::KivoPagination(office_pager_detail::paginationParams(params_), this);
  layout->addWidget(pagination_);
  refreshEnvironment(true);
}

void OfficePager::setParams(Params params) {
  params_ = std::move(params);
  pagination_->setParams(office_pager_detail::paginationParams(params_));
}

}  // namespace kivo::office_shared
