#include "features/office_shared/office_list_body.h"

#include "features/office_shared/office_heading.h"
#include "features/office_shared/office_pager.h"
#include "features/office_shared/office_table.h"
#include "ui/kit/card.h"
#include "ui/kit/page_body.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace kivo::office_shared {

namespace office_list_body_detail {

// The spinning arc shown while a pulled refresh runs.
class RefreshIndicator : public QWidget {
 public:
  explicit RefreshIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("office-refresh-indicator"));
    setFixedHeight(40);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  void setRunning(bool running) {
    setVisible(running);
    if (running) spin_->start();
    else spin_->stop();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::Theme& t = ui::Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.scheme.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF box(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
    const int start = int(-spin_->currentValue().toDouble() * 16);
    p.drawArc(box, start, 270 * 16);
  }

 private:
  QVariantAnimation* spin_;
};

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
  if (indicator_) indicator_->setParent(nullptr);
  delete indicator_;
  indicator_ = nullptr;
  delete frame_;
  frame_ = nullptr;
  list_ = nullptr;
  desktop_ = desktop;
  built_ = true;
  auto* outer = static_cast<QVBoxLayout*>(layout());
  if (desktop) {
    auto* card = new ui::KivoCard({column_, QMargins()});
    frame_ = new ui::KivoPageBody({{card}}, this);
  } else {
    auto* holder = new QWidget(this);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);
    auto* indicator = new RefreshIndicator(holder);
    indicator->setRunning(refreshing_);
    indicator_ = indicator;
    holderColumn->addWidget(indicator);
    list_ = new QScrollArea(holder);
    list_->setObjectName(QStringLiteral("office-list-scroll"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* flat = new FlatCard;
    auto* flatColumn = new QVBoxLayout(flat);
    flatColumn->setContentsMargins(0, 0, 0, 0);
    flatColumn->addWidget(column_);
    list_->setWidget(flat);
    list_->viewport()->installEventFilter(this);
    holderColumn->addWidget(list_, 1);
    frame_ = holder;
  }
  column_->show();
  outer->addWidget(frame_, 1);
  frame_->show();
}

bool OfficeListBody::eventFilter(QObject* watched, QEvent* event) {
  if (list_ && watched == list_->viewport() && params_.onRefresh) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        pullStart_ = list_->verticalScrollBar()->value() == 0 ? int(static_cast<QMouseEvent*>(event)->position().y()) : -1;
        break;
      case QEvent::MouseMove:
        if (pullStart_ >= 0 && static_cast<QMouseEvent*>(event)->position().y() - pullStart_ >= kPullDistance) {
          pullStart_ = -1;
          refresh();
        }
        break;
      case QEvent::MouseButtonRelease: pullStart_ = -1; break;
      default: break;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

void OfficeListBody::refresh() {
  if (refreshing_ || !params_.onRefresh || desktop_) return;
  runRefresh();
}

QCoro::Task<> OfficeListBody::runRefresh() {
  QPointer<OfficeListBody> self(this);
  refreshing_ = true;
  if (auto* indicator = static_cast<RefreshIndicator*>(indicator_)) indicator->setRunning(true);
  const auto onRefresh = params_.onRefresh;
  try {
    auto task = onRefresh();
    co_await std::move(task);
  } catch (...) {
    // The page shows its own load failure; the indicator only goes away.
  }
  if (!self) co_return;
  refreshing_ = false;
  if (auto* indicator = static_cast<RefreshIndicator*>(indicator_)) indicator->setRunning(false);
}

}  // namespace kivo::office_shared
