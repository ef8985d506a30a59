#include "ui/shell/mobile_shell_top_bar.h"

#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_title_bar.h"
#include "ui/shell/shell_top_bar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

MobileShellTopBar::MobileShellTopBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("mobile-shell-top-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(48);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(4, 0, 6, 1);
  row_->setSpacing(2);
  back_ = new KitIconButton({QStringLiteral("arrow_back"), QStringLiteral("common.back"), {}}, this);
  back_->setObjectName(QStringLiteral("mobile-back"));
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onBack) fn();
  });
  gap_ = new QWidget(this);
  gap_->setFixedSize(8, 1);
  title_ = new ShellTitleBar({params.titles, params.title, true, 18}, this);
  notifications_ = new ShellNotificationButton({params.activityCount, params.actions.activity}, this);
  account_ = new ShellAccountButton({params.session, params.actions}, this);
  row_->addWidget(back_, 0, Qt::AlignVCenter);
  row_->addWidget(gap_);
  row_->addWidget(title_, 1);
  row_->addWidget(notifications_, 0, Qt::AlignVCenter);
  row_->addWidget(account_, 0, Qt::AlignVCenter);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void MobileShellTopBar::setParams(Params params) {
  params_ = std::move(params);
  const bool back = bool(params_.onBack);
  back_->setVisible(back);
  gap_->setVisible(!back);
  title_->setParams({params_.titles, params_.title, true, 18});
  if (!search_ || session_ != params_.session) {
    session_ = params_.session;
    delete search_;
    search_ = shell_top_bar::searchButton(params_.session, true);
    // The compact search is an icon: it never takes the title's room.
    search_->setMaximumWidth(48);
    row_->insertWidget(row_->indexOf(notifications_), search_, 0, Qt::AlignVCenter);
  }
  // Below an app's root the bar keeps its room for the title.
  search_->setVisible(!back);
  notifications_->setParams({params_.activityCount, params_.actions.activity});
  account_->setParams({params_.session, params_.actions});
}

void MobileShellTopBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Theme& t = theme();
  p.fillRect(rect(), t.scheme.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), t.scheme.outlineVariant);
}

}  // namespace kivo::ui
