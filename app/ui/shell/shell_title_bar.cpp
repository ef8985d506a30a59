#include "ui/shell/shell_title_bar.h"

#include "core/i18n/text.h"
#include "ui/kit/label.h"
#include "ui/kit/page_actions.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

ShellTitleBar::ShellTitleBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("shell-title-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(48);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 16, 1);
  title_ = new Label({}, this);
  title_->setElideMode(Qt::ElideRight);
  row->addWidget(title_, 1, Qt::AlignVCenter);
  setParams(params);
  refreshEnvironment(true);
}

void ShellTitleBar::setParams(const Params& params) {
  params_ = params;
  if (params.controller != controller_) {
    disconnect(connection_);
    controller_ = params.controller;
    if (controller_) connection_ = connect(controller_, &ShellTitleController::changed, this, [this] { follow(); });
  }
  follow();
}

QString ShellTitleBar::shownTitle() const {
  if (controller_ && controller_->title()) return controller_->title()->text;
  return i18n::text(params_.fallbackTitle);
}

void ShellTitleBar::follow() { title_->setText(shownTitle()); }

void ShellTitleBar::environmentChanged() {
  title_->setFont(Theme::font(15, 600));
  title_->setTextColor(theme().scheme.onSurface);
  follow();
  update();
}

void ShellTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Theme& t = theme();
  p.fillRect(rect(), t.scheme.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
}

}  // namespace kivo::ui
