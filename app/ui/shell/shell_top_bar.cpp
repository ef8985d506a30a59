#include "ui/shell/shell_top_bar.h"

#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/session/session.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_chrome.h"
#include "ui/shell/shell_title_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPainter>

namespace kivo::ui {

namespace shell_top_bar {
QWidget* searchButton(Session* session, bool compact) {
  ModuleContext context;
  context.session = session;
  context.compact = compact;
  QWidget* search = ModuleRegistry::instance().create(QStringLiteral("GlobalSearchButton"), context);
  search->setObjectName(compact ? QStringLiteral("shell-search-compact") : QStringLiteral("shell-search"));
  return search;
}
}  // namespace shell_top_bar

namespace shell_top_bar_detail {

constexpr int kSide = 16;

bool allowed(Session* session, const char* appId) {
  const WorkspaceApp* app = workspace_apps::find(QString::fromLatin1(appId));
  return session && app && app->allowed(session->me());
}

}  // namespace shell_top_bar_detail

using shell_top_bar_detail::kSide;

ShellTopBar::Geometry ShellTopBar::geometryFor(int width, int actionsWidth, int compactSearchWidth) {
  Geometry g;
  const int w = std::max(0, width - 2 * kSide);
  if (w >= 960) {
    const int s = std::clamp(w - 540, 180, 520);
    g.search = Geometry::Search::Full;
    g.titleWidth = (w - s - 24) / 2;
    g.searchX = kSide + g.titleWidth + 12;
    g.searchWidth = s;
  } else if (w >= 700) {
    g.search = Geometry::Search::Narrow;
    g.searchWidth = 180;
    g.searchX = kSide + w - actionsWidth - 8 - 180;
    g.titleWidth = std::max(0, g.searchX - 8 - kSide);
  } else {
    g.search = Geometry::Search::Compact;
    g.searchWidth = compactSearchWidth;
    g.searchX = kSide + w - actionsWidth - 8 - compactSearchWidth;
    g.titleWidth = std::max(0, g.searchX - 8 - kSide);
  }
  return g;
}

ShellTopBar::ShellTopBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("shell-top-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
  ShellTitleBar::Params title;
  title.bare = true;
  title.chrome = true;
  title.titleSize = 13;
  title_ = new ShellTitleBar(title, this);

  actions_ = new QWidget(this);
  actions_->setObjectName(QStringLiteral("desktop-shell-actions"));
  auto* row = new QHBoxLayout(actions_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  const auto barButton = [this](const char* id, const char* icon, const char* tooltip) {
    ShellBarButton::Params p;
    p.icon = QLatin1String(icon);
    p.tooltipKey = QLatin1String(tooltip);
    p.dense = true;
    auto* button = new ShellBarButton(p, actions_);
    button->setObjectName(QStringLiteral("shell-") + QLatin1String(id));
    return button;
  };
  whatsNew_ = barButton("whats-new", "new_releases", "apps.whats-new.title");
  chat_ = new ShellChatButton({}, actions_);
  admin_ = barButton("admin", "admin_panel_settings", "shell.nav.administration");
  knowledge_ = barButton("knowledge", "menu_book", "knowledge_base.nav.title");
  notifications_ = new ShellNotificationButton({}, actions_);
  language_ = new ShellLanguageMenu({}, actions_);
  themeMenu_ = new ShellThemeMenu({}, actions_);
  account_ = new ShellAccountButton({}, actions_);
  for (QWidget* w : std::initializer_list<QWidget*>{whatsNew_, chat_, admin_, knowledge_, notifications_, language_,
                                                     themeMenu_, account_})
    row->addWidget(w, 0, Qt::AlignVCenter);
  const auto open = [this](const char* app) {
    return [this, id = QString::fromLatin1(app)] {
      if (auto fn = params_.actions.openApp) fn(id);
    };
  };
  connect(whatsNew_, &QAbstractButton::clicked, this, open("whats-new"));
  connect(admin_, &QAbstractButton::clicked, this, open("system"));
  connect(knowledge_, &QAbstractButton::clicked, this, open("knowledge-base"));
  setParams(std::move(params));
  refreshEnvironment(true);
}

QWidget* ShellTopBar::search() const {
  if (search_ && search_->isVisible()) return search_;
  return compactSearch_ && compactSearch_->isVisible() ? compactSearch_ : search_;
}

void ShellTopBar::setParams(Params params) {
  params_ = std::move(params);
  ShellTitleBar::Params title = title_->params();
  title.controller = params_.titles;
  title.fallbackTitle = params_.fallbackTitle;
  title_->setParams(title);
  if (!search_ || session_ != params_.session) {
    session_ = params_.session;
    delete search_;
    delete compactSearch_;
    search_ = shell_top_bar::searchButton(params_.session, false);
    search_->setParent(this);
    compactSearch_ = shell_top_bar::searchButton(params_.session, true);
    compactSearch_->setParent(this);
    compactSearch_->setMaximumWidth(40);
  }
  Session* s = params_.session;
  const ShellActions& a = params_.actions;
  whatsNew_->setVisible(shell_top_bar_detail::allowed(s, "whats-new"));
  ShellBarButton::Params whatsNew = whatsNew_->params();
  whatsNew.badge = s ? JsonValues::number(s->me(), QStringLiteral("whats_new_unread")) : 0;
  whatsNew_->setParams(whatsNew);
  chat_->setVisible(shell_top_bar_detail::allowed(s, "chat"));
  ShellChatButton::Params chat;
  chat.session = s;
  // A conversation picked here opens as a docked chat where docked windows
  // exist, and in the chat app otherwise.
  chat.onOpenChat = [bar = QPointer<ShellTopBar>(this), session = QPointer<Session>(s),
                     open = a.openChat](const QCborMap& conversation) {
    DockedWindowsController* docked = bar ? DockedWindowsScope::maybeOf(bar) : nullptr;
    if (docked && session) {
      docked->openChat(session, conversation);
      return;
    }
    if (open) open(conversation);
  };
  if (const auto openApp = a.openApp) chat.onOpenChatApp = [openApp] { openApp(QStringLiteral("chat")); };
  chat_->setParams(chat);
  admin_->setVisible(shell_top_bar_detail::allowed(s, "system"));
  knowledge_->setVisible(shell_top_bar_detail::allowed(s, "knowledge-base"));
  notifications_->setParams({s, a.activity, a.openNotification, true, true});
  language_->setParams({s, true});
  themeMenu_->setParams({params_.theme, params_.onThemeChange, true, true});
  account_->setParams({s, params_.auth, true, true, a});
  relayout();
}

void ShellTopBar::relayout() {
  actions_->adjustSize();
  const int actionsWidth = actions_->sizeHint().width();
  const int compactWidth = compactSearch_ ? std::min(40, compactSearch_->sizeHint().width()) : 28;
  const Geometry g = geometryFor(width(), actionsWidth, compactWidth);
  const int h = height();
  const auto centred = [h](QWidget* w, int x, int width) {
    const int wh = std::min(h, std::max(24, w->sizeHint().height()));
    w->setGeometry(x, (h - wh) / 2, std::max(0, width), wh);
  };
  title_->setGeometry(kSide, 0, g.titleWidth, h);
  const bool compact = g.search == Geometry::Search::Compact;
  if (search_) {
    search_->setVisible(!compact);
    if (!compact) centred(search_, g.searchX, g.searchWidth);
  }
  if (compactSearch_) {
    compactSearch_->setVisible(compact);
    if (compact) centred(compactSearch_, g.searchX, g.searchWidth);
  }
  const int right = width() - kSide;
  actions_->setGeometry(right - actionsWidth, (h - actions_->sizeHint().height()) / 2, actionsWidth,
                        actions_->sizeHint().height());
}

void ShellTopBar::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  relayout();
}

void ShellTopBar::environmentChanged() {
  relayout();
  update();
}

void ShellTopBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), shell_chrome::background(theme()));
}

}  // namespace kivo::ui
