#include "features/office_shared/office_page_bar.h"

#include "ui/kit/navigator.h"
#include "ui/kit/page_header.h"
#include "ui/shell/page_bar.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kivo::office_shared {

OfficePageBar::OfficePageBar(const QString& title, QList<QWidget*> actions, bool desktop, QWidget* parent)
    : KitWidget(parent) {
  setObjectName(QStringLiteral("office-page-bar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (desktop) {
    header_ = new ui::KivoPageHeader({title, {}, actions, false, false}, this);
    layout->addWidget(header_);
    setFixedHeight(kDesktopHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  } else {
    ui::KivoAppBar::Params params;
    params.title = title;
    params.actions = actions;
    appBar_ = ui::navigation::kivoAppBar(params, this);
    layout->addWidget(appBar_);
  }
  refreshEnvironment(true);
}

ui::KivoPageHeader* OfficePageBar::pageHeader() const { return header_; }
ui::KivoAppBar* OfficePageBar::appBar() const { return appBar_; }

bool OfficePageBar::canGoBack() const {
  const ui::Route* route = ui::Navigator::routeOf(this);
  if (!route || !route->navigator()) return false;
  return route->navigator()->routes().indexOf(const_cast<ui::Route*>(route)) > 0;
}

void OfficePageBar::syncBack() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (nav != navigator_) {
    disconnect(navigatorConnection_);
    navigator_ = nav;
    if (nav) navigatorConnection_ = connect(nav, &ui::Navigator::routesChanged, this, [this] { syncBack(); });
  }
  if (!header_) return;
  const bool back = canGoBack();
  if (header_->params().showBack == back) return;
  ui::KivoPageHeader::Params params = header_->params();
  params.showBack = back;
  header_->setParams(params);
}

void OfficePageBar::environmentChanged() { syncBack(); }

bool OfficePageBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) syncBack();
  return KitWidget::event(event);
}

OfficePageBar* officePageBar(QWidget* context, const QString& title, QList<QWidget*> actions) {
  const bool desktop = ui::theme::desktopLayout(context);
  return new OfficePageBar(title, std::move(actions), desktop);
}

}  // namespace kivo::office_shared
