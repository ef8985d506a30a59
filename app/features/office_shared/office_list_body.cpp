#include "features/office_shared/office_list_body.h"

#include "features/office_shared/office_heading.h"
#include "features/office_shared/office_pager.h"
#include "features/office_shared/office_table.h"
#include "ui/kit/card.h"
#include "ui/kit/page_body.h"
#include "ui/kit/pull_refresh.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::office_shared {

namespace office_list_body_detail {

// The flat surface of the narrow layout: a card scope (so that tables lay
// their rows flat) painted in the surface colour, without border or corners.
class FlatCard : public ui::CardScope {
 public:
  using ui::CardScope::CardScope;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ui::Theme::of(this).scheme.surface);
  }
};

bool edgeToEdge(QWidget* child) {
  return qobject_cast<OfficeTable*>(child) || qobject_cast<OfficePager*>(child);
}

}  // namespace office_list_body_detail

using namespace office_list_body_detail;

OfficeListBody::OfficeListBody(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  QList<QWidget*> rest = params_.children;
  if (!rest.isEmpty()) {
    if (auto* heading = qobject_cast<OfficeHeading*>(rest.first())) {
      heading_ = heading;
      heading_->setLeading(true);
      rest.removeFirst();
      outer->addWidget(heading_);
    }
  }
  column_ = new QWidget;
  column_->setObjectName(QStringLiteral("office-list-column"));
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < rest.size(); ++i) {
    QWidget* child = rest[i];
    if (edgeToEdge(child)) {
      column->addWidget(child);
      continue;
    }
    auto* place = new QWidget;
    place->setObjectName(QStringLiteral("office-list-padding"));
    auto* box = new QVBoxLayout(place);
    box->setContentsMargins(16, i == 0 ? 12 : 0, 16, i == rest.size() - 1 ? 16 : 0);
    box->setSpacing(0);
    box->addWidget(child);
    column->addWidget(place);
  }
  column->addStretch(1);
  build();
  refreshEnvironment(true);
}

OfficeListBody::~OfficeListBody() = default;

QWidget* OfficeListBody::placeOf(QWidget* child) const {
  if (!child) return nullptr;
  QWidget* parent = child->parentWidget();
  return parent && parent->objectName() == QLatin1String("office-list-padding") ? parent : child;
}

void OfficeListBody::environmentChanged() {
  if (desktopLayout() != desktop_) build();
}

void OfficeListBody::build() {
  const bool desktop = desktopLayout();
  if (built_ && desktop == desktop_) return;
  // The column moves into the new frame; the old frame goes.
  column_->setParent(this);
  delete frame_;
  frame_ = nullptr;
  list_ = nullptr;
  pull_ = nullptr;
  desktop_ = desktop;
  built_ = true;
  auto* outer = static_cast<QVBoxLayout*>(layout());
  if (desktop) {
    auto* card = new ui::KivoCard({column_, QMargins()});
    frame_ = new ui::KivoPageBody({{card}}, this);
  } else {
    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("office-list-scroll"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* flat = new FlatCard;
    auto* flatColumn = new QVBoxLayout(flat);
    flatColumn->setContentsMargins(0, 0, 0, 0);
    flatColumn->addWidget(column_);
    list_->setWidget(flat);
    pull_ = new ui::KivoPullRefresh({list_, list_, params_.onRefresh}, this);
    frame_ = pull_;
  }
  column_->show();
  outer->addWidget(frame_, 1);
  frame_->show();
}

bool OfficeListBody::refreshing() const { return pull_ && pull_->refreshing(); }

void OfficeListBody::refresh() {
  if (pull_) pull_->refresh();
}

}  // namespace kivo::office_shared
