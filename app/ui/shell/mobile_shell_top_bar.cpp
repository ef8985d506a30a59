#include "ui/shell/mobile_shell_top_bar.h"

#include "core/session/session.h"
#include "ui/kit/page_actions.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_chrome.h"
#include "ui/shell/shell_title_bar.h"
#include "ui/shell/shell_top_bar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kivo::ui {

MobileShellTopBar::MobileShellTopBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("mobile-shell-top-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 6, 0);
  row_->setSpacing(0);
  ShellBarButton::Params back;
  back.icon = QStringLiteral("arrow_back");
  back.tooltipKey = QStringLiteral("common.back");
  back_ = new ShellBarButton(back, this);
  back_->setObjectName(QStringLiteral("mobile-shell-back"));
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onBack) fn();
  });
  gap_ = new QWidget(this);
  gap_->setFixedSize(12, 1);
  ShellTitleBar::Params title;
  title.bare = true;
  title.chrome = true;
  title.titleSize = 18;
  title.topActionsOnly = true;
  title.actionsKey = QStringLiteral("mobile-shell-actions");
  title_ = new ShellTitleBar(title, this);
  account_ = new ShellAccountButton({}, this);
  row_->addWidget(back_, 0, Qt::AlignVCenter);
  row_->addWidget(gap_);
  row_->addWidget(title_, 1);
  row_->addWidget(account_, 0, Qt::AlignVCenter);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void MobileShellTopBar::setParams(Params params) {
  params_ = std::move(params);
  ShellTitleBar::Params title = title_->params();
  title.controller = params_.titles;
  title.fallbackTitle = params_.title;
  title_->setParams(title);
  if (params_.titles != titles_) {
    disconnect(titlesConnection_);
    titles_ = params_.titles;
    if (titles_) titlesConnection_ = connect(titles_, &ShellTitleController::changed, this, [this] { follow(); });
  }
  if (!search_ || session_ != params_.session) {
    session_ = params_.session;
    delete search_;
    search_ = shell_top_bar::searchButton(params_.session, true);
    search_->setParent(this);
    // The compact search is an icon: it never takes the title's room.
    search_->setMaximumWidth(48);
    row_->insertWidget(row_->indexOf(account_), search_, 0, Qt::AlignVCenter);
  }
  ShellAccountButton::Params account;
  account.session = params_.session;
  account.auth = params_.auth;
  account.actions = params_.actions;
  account_->setParams(account);
  follow();
}

void MobileShellTopBar::follow() {
  const bool back = bool(params_.onBack);
  const bool leading = titles_ && titles_->leading();
  back_->setVisible(back && !leading);
  gap_->setVisible(!back && !leading);
  // A second search button never stands beside a page's own.
  const QList<ShellAction> actions = titles_ ? titles_->topActions() : QList<ShellAction>();
  bool ownSearch = false;
  for (const ShellAction& a : actions)
    if (a.kind == ShellAction::Kind::Icon && a.icon == QLatin1String("search")) ownSearch = true;
  if (search_) search_->setVisible(actions.isEmpty() || (!back && !ownSearch));
  account_->setVisible(!back);
}

void MobileShellTopBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), shell_chrome::background(theme()));
}

}  // namespace kivo::ui
