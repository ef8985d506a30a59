#include "ui/shell/shell_top_bar.h"

#include "core/session/session.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_title_bar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

namespace shell_top_bar {
QWidget* searchButton(Session* session, bool compact) {
  ModuleContext context;
  context.session = session;
  context.compact = compact;
  QWidget* search = ModuleRegistry::instance().create(QStringLiteral("GlobalSearchButton"), context);
  search->setObjectName(QStringLiteral("shell-search"));
  return search;
}
}  // namespace shell_top_bar

ShellTopBar::ShellTopBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("shell-top-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(48);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(16, 0, 10, 1);
  row_->setSpacing(6);
  title_ = new ShellTitleBar({params.titles, params.fallbackTitle, true, 15}, this);
  row_->addWidget(title_, 1);
  notifications_ = new ShellNotificationButton({params.activityCount, params.actions.activity}, this);
  account_ = new ShellAccountButton({params.session, params.actions}, this);
  row_->addSpacing(6);
  row_->addWidget(notifications_, 0, Qt::AlignVCenter);
  row_->addWidget(account_, 0, Qt::AlignVCenter);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void ShellTopBar::setParams(Params params) {
  params_ = std::move(params);
  title_->setParams({params_.titles, params_.fallbackTitle, true, 15});
  if (!search_ || session_ != params_.session) {
    session_ = params_.session;
    delete search_;
    search_ = shell_top_bar::searchButton(params_.session, false);
    search_->setMaximumWidth(360);
    row_->insertWidget(1, search_, 1, Qt::AlignVCenter);
  }
  notifications_->setParams({params_.activityCount, params_.actions.activity});
  account_->setParams({params_.session, params_.actions});
}

void ShellTopBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Theme& t = theme();
  p.fillRect(rect(), t.scheme.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
}

}  // namespace kivo::ui
