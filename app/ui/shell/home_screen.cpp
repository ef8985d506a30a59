#include "ui/shell/home_screen.h"
#include "ui/docked/docked_windows_controller.h"

#include "core/activity/activity_inbox.h"
#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/auth/auth_controller.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/chat_presence/chat_presence.h"
#include "core/chat_search/chat_search_controller.h"
#include "core/communications/calendar_reminders.h"
#include "core/global_search/global_search_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/sidebar_order/sidebar_order.h"
#include "core/storage/store.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/app_root_slot.h"
#include "ui/shell/chat_home_page.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/mobile_shell_more.h"
#include "ui/shell/mobile_shell_top_bar.h"
#include "ui/shell/mobile_tab_bar.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/shell_rail.h"
#include "ui/shell/shell_top_bar.h"
#include "ui/shell/sidebar_customize.h"
#include "ui/shell/workspace_home_page.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QCoro/QCoroTimer>

namespace kivo::ui {

using home_screen_detail::AppRootSlot;

HomeScreen::HomeScreen(Params params, QWidget* parent)
    : KitWidget(parent), params_(std::move(params)), session_(params_.session) {
  setObjectName(QStringLiteral("home-screen"));
  state_ = new HomeState(params_.session, this);
  titles_ = new ShellTitleController(this);

  frame_ = new QWidget;
  frame_->setObjectName(QStringLiteral("home-shell"));
  row_ = new QHBoxLayout(frame_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  rail_ = new ShellRail(frame_);
  row_->addWidget(rail_);
  railDivider_ = new QWidget(frame_);
  railDivider_->setObjectName(QStringLiteral("rail-divider"));
  railDivider_->setFixedWidth(1);
  railDivider_->setAutoFillBackground(true);
  row_->addWidget(railDivider_);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  row_->addLayout(column, 1);
  topBar_ = new ShellTopBar({}, frame_);
  column->addWidget(topBar_);
  mobileTopBar_ = new MobileShellTopBar({}, frame_);
  column->addWidget(mobileTopBar_);

  // The page area: the announcement banner over the page canvas, inside the
  // scope through which pages hand their titles to the bars.
  auto* pageArea = new ShellTitleScope(titles_, frame_);
  auto* pageColumn = new QVBoxLayout(pageArea);
  pageColumn->setContentsMargins(0, 0, 0, 0);
  pageColumn->setSpacing(0);
  ModuleContext bannerContext;
  bannerContext.session = params_.session;
  banner_ = ModuleRegistry::instance().create(QStringLiteral("ContentBanner"), bannerContext, pageArea);
  pageColumn->addWidget(banner_);
  canvas_ = new QWidget(pageArea);
  canvas_->setObjectName(QStringLiteral("app-page-canvas"));
  canvas_->setAutoFillBackground(true);
  auto* canvasColumn = new QVBoxLayout(canvas_);
  canvasColumn->setContentsMargins(0, 0, 0, 0);
  pageColumn->addWidget(canvas_, 1);
  column->addWidget(pageArea, 1);
  tabBar_ = new MobileTabBar({}, frame_);
  column->addWidget(tabBar_);

  QPointer<HomeScreen> self(this);
  PersistentAppNavigator::Params navParams;
  navParams.activeId = state_->activeApp();
  navParams.builders.insert(navParams.activeId, [self, id = navParams.activeId] { return self->buildRoot(id); });
  navigator_ = new PersistentAppNavigator(navParams, canvas_);
  navigator_->setObjectName(QStringLiteral("app-navigators"));
  canvasColumn->addWidget(navigator_);

  // The global search host holds the whole frame and hears the palette's choice.
  ModuleContext hostContext;
  hostContext.session = params_.session;
  hostContext.model = state_->globalSearch();
  hostContext.child = frame_;
  hostContext.onOpenSearch = [self](const SearchSelection& selection) {
    if (self) self->openSearchResult(selection);
  };
  hostContext.onBeforeOpen = [] {
    if (const auto close = app_navigation::closeShellMenu()) close();
  };
  QWidget* host = ModuleRegistry::instance().create(QStringLiteral("GlobalSearchHost"), hostContext, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(host);

  rail_->onLogo = [self] {
    if (self) self->state_->setPage(HomeState::WorkspacePage);
  };
  rail_->onTap = [self](const RailItem& item) {
    if (!self) return;
    if (!item.appId.isEmpty()) {
      self->openSidebarApp(item.appId);
    } else if (!self->reselected(HomeState::pageId(item.page))) {
      self->state_->setPage(item.page);
    }
  };
  rail_->onMenu = [self](QPoint at) {
    if (self) self->sidebarMenu(at);
  };
  rail_->onReorder = [self](int from, int to) {
    if (self) self->reorderSidebar(from, to);
  };

  connect(state_, &HomeState::changed, this, &HomeScreen::scheduleRebuild);
  commandTarget_ = new WorkspaceCommandTarget(this, 0, [self] {
    return self ? self->workspaceCommands() : WorkspaceCommandMap{};
  });
  start();
  rebuildShell();
}

HomeScreen::~HomeScreen() { stop(); }

Session* HomeScreen::session() const { return session_; }

bool HomeScreen::wide() const { return theme::desktopShellLayout(this); }

QString HomeScreen::landingApp() const { return state_->landingApp(wide()); }

// ---- Lifecycle ---------------------------------------------------------------

void HomeScreen::start() {
  if (started_ || !session_) return;
  started_ = true;
  Session* s = session_;
  readChatTip();
  // The sidebar preferences are read again with every refresh of the session.
  connect(s, &Session::updates, this, [this] {
    state_->sidebarOrder()->refresh();
    scheduleRebuild();
  });
  inbox_ = s->inbox();
  connect(inbox_, &Resource::changed, this, &HomeScreen::inboxUpdated);
  mailSummary_ = s->mailSummary();
  pendingApprovals_ = s->pendingApprovals();
  for (Resource* r : {inbox_.data(), mailSummary_.data(), pendingApprovals_.data()})
    connect(r, &Resource::changed, this, &HomeScreen::scheduleRebuild);
  if (ActivityInbox* activity = s->activity()) {
    connect(activity, &ActivityInbox::changed, this, &HomeScreen::scheduleRebuild);
    activity->start();
  }
  if (ChatDisplayPreference* display = s->chatDisplay())
    connect(display, &ChatDisplayPreference::changed, this, &HomeScreen::scheduleRebuild);
  // Mail alerts stay quiet while the mail app is in front.
  QPointer<HomeScreen> self(this);
  // A docked chat's open-in-chat button opens the conversation here.
  if (DockedWindowsController* docked = DockedWindowsScope::maybeOf(this)) {
    docked->account(s).onOpenChat = [self](const QCborMap& conversation) {
      if (self) self->openChat(conversation);
    };
  }
  s->setMailView(this, [self] { return self && self->state_->activeApp() == QLatin1String("mail"); });
  // The reminder dialog rises over the shell only in the desktop layout.
  if (theme::desktopLayout(this) && s->can(QStringLiteral("view-calendar"))) {
    if (CalendarReminders* reminders = s->calendarReminders()) {
      connect(reminders, &CalendarReminders::changed, this, [self] {
        if (self) self->remindersDue();
      });
    }
  }
  if (params_.desktop) {
    params_.desktop->onOpenConversation = [self](qint64 conversationId) {
      if (!self) return;
      for (const QCborMap& c : self->conversations()) {
        if (JsonValues::number(c, QStringLiteral("id")) == conversationId) {
          self->openChat(c);
          return;
        }
      }
    };
  }
}

void HomeScreen::stop() {
  if (!started_) return;
  started_ = false;
  if (session_) {
    session_->removeMailView(this);
    if (CalendarReminders* reminders = session_->calendarReminders()) disconnect(reminders, nullptr, this, nullptr);
    disconnect(session_, nullptr, this, nullptr);
  }
  for (Resource* r : {inbox_.data(), mailSummary_.data(), pendingApprovals_.data()})
    if (r) disconnect(r, nullptr, this, nullptr);
  state_->dispose();
  titles_->dispose();
  if (params_.desktop) params_.desktop->resetAccount();
}

void HomeScreen::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (landingChecked_) return;
  landingChecked_ = true;
  // After the first frame: the landing app, once the sidebar preferences are in.
  QTimer::singleShot(0, this, [this] { checkLanding(); });
}

QCoro::Task<> HomeScreen::checkLanding() {
  QPointer<HomeScreen> self(this);
  auto ready = state_->sidebarOrder()->ready();
  co_await std::move(ready);
  if (!self || self->state_->navigated()) co_return;
  if (self->state_->activeApp() != self->landingApp()) self->openLanding();
}

QCoro::Task<> HomeScreen::readChatTip() {
  QPointer<HomeScreen> self(this);
  std::shared_ptr<Store> store = session_->store();
  const QString key = QStringLiteral("kivo-chat-settings-tip");
  try {
    auto read = store->read(key);
    const std::optional<QString> value = co_await std::move(read);
    if (!value && self) self->state_->setChatTip(true);
  } catch (const std::exception&) {
    // An unreadable store keeps the tip hidden.
  }
}

void HomeScreen::inboxUpdated() {
  scheduleRebuild();
  // Desktop notifications only from a fresh inbox, never from the cache.
  if (!inbox_ || inbox_->stale() || !params_.desktop) return;
  params_.desktop->updateUnread(conversations());
}

QCoro::Task<> HomeScreen::nextFrame() {
  if (rebuildQueued_) rebuildShell();
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(0);
  co_await timer;
}

bool HomeScreen::sessionOpen() const { return session_ && !session_->isClosed(); }

bool HomeScreen::current(quint64 generation) const {
  return sessionOpen() && state_->openGeneration() == generation;
}

void HomeScreen::showError(const QString& keyOrText) { theme::showError(this, keyOrText); }

void HomeScreen::showError(const std::exception& error) { theme::showError(this, error); }

// ---- Frame -------------------------------------------------------------------

void HomeScreen::scheduleRebuild() {
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (rebuildQueued_) rebuildShell();
      },
      Qt::QueuedConnection);
}

QString HomeScreen::wideTitle() const {
  const QString active = state_->activeApp();
  if (active == QLatin1String("me")) return i18n::text(QStringLiteral("home.me"));
  if (active == QLatin1String("workspace")) return i18n::text(QStringLiteral("tabs.workspace"));
  return i18n::text(app_hub::workspaceAppTitleKey(active));
}

QString HomeScreen::compactTitle() const {
  const QString active = state_->activeApp();
  if (active == QLatin1String("chat")) return session_ ? session_->brand() : QStringLiteral("Kivo");
  if (active == QLatin1String("activity")) return i18n::text(QStringLiteral("home.activity"));
  return wideTitle();
}

bool HomeScreen::compactBack() const {
  const QString active = state_->activeApp();
  if (state_->canPop(active)) return true;
  if (active == QLatin1String("approvals") && !state_->approvalsAtRoot()) return true;
  return active != QLatin1String("workspace") && !state_->sidebarOrder()->resolved().contains(active);
}

ShellActions HomeScreen::shellActions() {
  QPointer<HomeScreen> self(this);
  ShellActions actions;
  const auto toPage = [self](int page) {
    return [self, page] {
      if (self) self->state_->setPage(page);
    };
  };
  actions.profile = toPage(HomeState::MePage);
  actions.activity = toPage(HomeState::ActivityPage);
  actions.workspace = [self] {
    if (self) self->openSidebarApp(QStringLiteral("workspace"));
  };
  actions.customize = [self] {
    if (self) self->arrangeSidebar();
  };
  actions.manageAccounts = [self] {
    if (self) self->manageAccounts();
  };
  actions.accounts = [self](QWidget* anchor) {
    if (self) self->accounts(anchor);
  };
  if (!signingOut_) {
    actions.signOut = [self] {
      if (self) self->signOut();
    };
  }
  actions.openApp = [self](const QString& id) {
    if (self) self->openSidebarApp(id);
  };
  actions.addAccount = [self] {
    if (self) self->addAccount();
  };
  actions.openChat = [self](const QCborMap& conversation) {
    if (self) self->openChat(conversation);
  };
  actions.openNotification = [self](const NotificationTarget& target) {
    if (self) self->openNotification(target);
  };
  return actions;
}

void HomeScreen::rebuildShell() {
  rebuildQueued_ = false;
  if (!session_) return;
  ++rebuilds_;
  // What the home screen offers follows the page in front and the inbox.
  if (commandTarget_) commandTarget_->commandsChanged();
  const bool isWide = wide();
  lastWide_ = isWide;
  SidebarOrder* order = state_->sidebarOrder();
  const QStringList visible = order->resolved();
  const QString active = state_->activeApp();
  const qint64 chatUnread = session_->chatUnread();

  // The app stacks: the four home pages, then every app shown so far.
  QPointer<HomeScreen> self(this);
  PersistentAppNavigator::Params nav;
  nav.activeId = active;
  for (int page = 0; page < 4; ++page) {
    const QString id = HomeState::pageId(page);
    nav.builders.insert(id, [self, id] { return self->buildRoot(id); });
  }
  for (auto it = state_->builders().cbegin(); it != state_->builders().cend(); ++it) {
    const QString id = it.key();
    const HomeState::Builder builder = it.value();
    nav.builders.insert(id, [id, builder] { return new AppRootSlot(id, builder()); });
  }
  nav.onBack = [self] {
    if (self) self->backToApp();
  };
  nav.popsAtRoot = active == landingApp();
  nav.onCanPopChanged = [self](const QString& id, bool canPop) {
    if (self) self->state_->reportCanPop(id, canPop);
  };
  nav.openForwardedChat = [self](const QCborMap& conversation, const QString& messageId) {
    if (!self) return;
    const std::optional<qint64> message = JsonValues::parseWhole(messageId);
    self->openForwardedChat(conversation, message);
  };
  nav.openChatAtMessage = nav.openForwardedChat;
  navigator_->setParams(nav);

  // The chat and workspace pages follow the open conversation and the layout.
  if (auto* chat = qobject_cast<ChatHomePage*>(rootPage(QStringLiteral("chat")))) chat->setOpening(state_->openChat(), isWide);
  if (auto* workspace = qobject_cast<WorkspaceHomePage*>(rootPage(QStringLiteral("workspace")))) {
    WorkspaceHomePage::Params p = workspace->params();
    if (p.wide != isWide) {
      p.wide = isWide;
      workspace->setParams(p);
    }
  }

  const ShellActions actions = shellActions();
  rail_->setVisible(isWide);
  railDivider_->setVisible(isWide);
  topBar_->setVisible(isWide);
  mobileTopBar_->setVisible(!isWide);
  tabBar_->setVisible(!isWide && !state_->conversationOpen());
  if (isWide) {
    QList<RailItem> items;
    items.reserve(visible.size());
    for (const QString& id : visible) {
      RailItem item;
      item.appId = id;
      item.icon = app_hub::workspaceAppIcon(id);
      item.title = sidebar_order::sidebarTitle(id, Translations::current());
      if (id == QLatin1String("chat")) {
        item.count = int(qMin<qint64>(chatUnread, INT_MAX));
        item.badgeLabel = QStringLiteral("Messages");
      } else if (id == QLatin1String("mail")) {
        item.count = int(qMin<qint64>(session_->focusedMailUnread(), INT_MAX));
      } else if (id == QLatin1String("approvals")) {
        item.count = session_->pendingApprovalCount();
      }
      item.selected = active == id;
      items.append(item);
    }
    RailItem workspace;
    workspace.page = HomeState::WorkspacePage;
    workspace.icon = app_hub::defaultAppIcon();
    workspace.title = i18n::text(QStringLiteral("tabs.workspace"));
    workspace.badgeLabel = QStringLiteral("Workspace");
    workspace.selected = !state_->shownApp() && state_->page() == HomeState::WorkspacePage;
    rail_->setItems(items, workspace);
    rail_->setDragEnabled(!order->saving() && !order->uncertain());

    ShellTopBar::Params bar;
    bar.session = session_;
    bar.auth = params_.auth;
    bar.titles = titles_;
    bar.fallbackTitle = wideTitle();
    bar.actions = actions;
    bar.theme = params_.theme;
    bar.onThemeChange = themeChange();
    topBar_->setParams(bar);
  } else {
    MobileShellTopBar::Params bar;
    bar.titles = titles_;
    bar.title = compactTitle();
    if (compactBack()) {
      bar.onBack = [self] {
        if (self) self->backToApp();
      };
    }
    bar.actions = actions;
    bar.session = session_;
    bar.auth = params_.auth;
    mobileTopBar_->setParams(bar);

    MobileTabBar::Params tabs;
    tabs.me = session_->me();
    tabs.saved = order->saved();
    tabs.hidden = order->hidden();
    tabs.activeApp = active;
    tabs.chatUnread = chatUnread;
    tabs.mailUnread = session_->focusedMailUnread();
    tabs.approvals = session_->pendingApprovalCount();
    tabs.onSelect = [self](const QString& id) {
      if (self) self->selectMobileTab(id);
    };
    tabs.onMore = [self] {
      if (self) self->showMobileMore();
    };
    tabBar_->setParams(tabs);
  }
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // Crossing 640 switches the layout at once and keeps every state.
  if (wide() != lastWide_) rebuildShell();
}

void HomeScreen::environmentChanged() {
  const Theme& th = theme();
  QPalette divider = railDivider_->palette();
  divider.setColor(QPalette::Window, th.scheme.outlineVariant);
  railDivider_->setPalette(divider);
  QPalette canvas = canvas_->palette();
  canvas.setColor(QPalette::Window, theme::pageCanvas(this));
  canvas_->setPalette(canvas);
  if (session_) scheduleRebuild();
  update();
}

void HomeScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), theme::pageCanvas(this));
}

void HomeScreen::sidebarMenu(QPoint globalPos) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("sidebar-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* customize = menu->addAction(i18n::text(QStringLiteral("sidebar.customize")));
  customize->setObjectName(QStringLiteral("sidebar-menu-customize"));
  QPointer<HomeScreen> self(this);
  connect(customize, &QAction::triggered, this, [self] {
    if (self) self->arrangeSidebar();
  });
  menu->popup(globalPos);
}

QCoro::Task<> HomeScreen::arrangeSidebar() {
  QPointer<HomeScreen> self(this);
  auto dialog = sidebar_order::customizeSidebar(this, state_->sidebarOrder());
  co_await std::move(dialog);
  if (!self) co_return;
  const QString error = self->state_->sidebarOrder()->error();
  if (!error.isEmpty()) self->showError(error);
}

QCoro::Task<> HomeScreen::reorderSidebar(int from, int to) {
  QPointer<HomeScreen> self(this);
  QStringList order = state_->sidebarOrder()->resolved();
  if (from < 0 || from >= order.size()) co_return;
  const QString moved = order.takeAt(from);
  order.insert(qBound(0, to, int(order.size())), moved);
  auto arrange = state_->sidebarOrder()->arrange(order);
  co_await std::move(arrange);
  if (!self) co_return;
  const QString error = self->state_->sidebarOrder()->error();
  if (!error.isEmpty()) self->showError(error);
}

void HomeScreen::selectMobileTab(const QString& id) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  if (reselected(id)) return;
  if (id == QLatin1String("more")) {
    showMobileMore();
  } else if (id == QLatin1String("approvals")) {
    approvals(true);
  } else if (id == QLatin1String("chat")) {
    state_->setPage(HomeState::ChatPage);
  } else if (id == QLatin1String("workspace")) {
    state_->setPage(HomeState::WorkspacePage);
  } else {
    openSidebarApp(id);
  }
}

QCoro::Task<> HomeScreen::showMobileMore() {
  MobileShellMore::Params more;
  more.session = session_;
  more.auth = params_.auth;
  more.actions = shellActions();
  more.theme = params_.theme;
  more.onThemeChange = themeChange();
  auto sheet = showMobileShellMore(this, more);
  co_await std::move(sheet);
}

void HomeScreen::step(int delta, bool unreadOnly) {
  std::optional<qint64> open;
  if (const auto& chat = state_->openChat()) open = JsonValues::number(chat->conversation, QStringLiteral("id"));
  if (const auto target = HomeState::stepTarget(conversations(), open, delta, unreadOnly)) openChat(*target);
}

WorkspaceCommandMap HomeScreen::workspaceCommands() {
  QPointer<HomeScreen> self(this);
  WorkspaceCommandMap commands;
  commands.insert(WorkspaceCommand::NewConversation, [self] {
    if (self) self->people();
  });
  commands.insert(WorkspaceCommand::Settings, [self] {
    if (self) self->state_->setPage(HomeState::MePage);
  });
  if (state_->activeApp() != QLatin1String("chat")) return commands;
  commands.insert(WorkspaceCommand::Find, [self] {
    if (!self) return;
    if (auto* chat = self->findChild<ChatHomePage*>()) chat->focusSearch();
  });
  const auto stepper = [self](int delta, bool unreadOnly) {
    return [self, delta, unreadOnly] {
      if (self) self->step(delta, unreadOnly);
    };
  };
  commands.insert(WorkspaceCommand::PreviousConversation, stepper(-1, false));
  commands.insert(WorkspaceCommand::NextConversation, stepper(1, false));
  commands.insert(WorkspaceCommand::PreviousUnread, stepper(-1, true));
  commands.insert(WorkspaceCommand::NextUnread, stepper(1, true));
  // Listed without an action while nothing is unread: no other screen answers it.
  commands.insert(WorkspaceCommand::MarkAllRead, {});
  if (chat_inbox::hasUnread(conversations())) {
    commands.insert(WorkspaceCommand::MarkAllRead, [self] {
      if (!self) return;
      if (auto* chat = self->findChild<ChatHomePage*>()) chat->markAllRead();
    });
  }
  commands.insert(WorkspaceCommand::Shortcuts, [self] {
    if (!self) return;
    if (auto* chat = self->findChild<ChatHomePage*>()) chat->showShortcuts();
  });
  return commands;
}

void HomeScreen::accounts(QWidget* anchor) {
  QPointer<HomeScreen> self(this);
  ModuleContext context;
  context.session = session_;
  context.auth = params_.auth;
  context.onManage = [self] {
    if (self) self->manageAccounts();
  };
  context.onSettings = [self] {
    if (self) self->state_->setPage(HomeState::MePage);
  };
  ModuleRegistry::instance().showDialog(anchor ? anchor : this, QStringLiteral("accounts.showWorkspaceSwitcher"),
                                        context);
}

void HomeScreen::manageAccounts() {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  QPointer<HomeScreen> self(this);
  // The crumb back to the shell page closes the accounts screen.
  KivoCrumb crumb = homeBreadcrumb();
  crumb.label = wideTitle();
  crumb.until = [](Route* route) { return route->name() != QLatin1String("accounts"); };
  ModuleContext context;
  context.session = session_;
  context.auth = params_.auth;
  context.breadcrumbs = {crumb};
  context.onSettings = [self] {
    if (self) self->state_->setPage(HomeState::MePage);
  };
  nav->push(new Route(Route::Kind::Page, ModuleRegistry::instance().create(QStringLiteral("AccountsScreen"), context),
                      QStringLiteral("accounts")));
}

std::function<void(ThemeMode)> HomeScreen::themeChange() {
  const std::function<void(ThemeMode)> change = params_.onThemeChange;
  if (!change) return {};
  QPointer<HomeScreen> self(this);
  // The menus show the mode chosen last.
  return [self, change](ThemeMode mode) {
    if (self) {
      self->params_.theme = mode;
      self->scheduleRebuild();
    }
    change(mode);
  };
}

void HomeScreen::addAccount() {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  // A full page over the shell, kept while covered; its cancel pops it.
  auto holder = std::make_shared<QPointer<Route>>();
  ModuleContext login;
  login.auth = params_.auth;
  login.onClose = [holder] {
    if (*holder && (*holder)->navigator()) (*holder)->navigator()->removeRoute(*holder);
  };
  auto* route = new Route(Route::Kind::Page, ModuleRegistry::instance().create(QStringLiteral("LoginScreen"), login),
                          QStringLiteral("add-account"));
  *holder = route;
  nav->push(route);
}

QWidget* HomeScreen::rootPage(const QString& id) const {
  Navigator* nav = navigator_->navigatorOf(id);
  Route* root = nav ? nav->routes().value(0) : nullptr;
  return root ? root->content() : nullptr;
}

QWidget* HomeScreen::buildRoot(const QString& id) {
  QPointer<HomeScreen> self(this);
  ModuleContext context;
  context.session = session_;
  context.auth = params_.auth;
  context.desktop = params_.desktop;
  context.suggestedWorkspace = params_.suggestedWorkspace;
  QWidget* page = nullptr;
  if (id == QLatin1String("chat")) {
    ChatHomePage::Hooks hooks;
    hooks.openChat = [self](const QCborMap& conversation, std::optional<qint64> messageId,
                            std::optional<qint64> threadId) {
      if (self) self->openChat(conversation, messageId, threadId);
    };
    hooks.newConversation = [self] {
      if (self) self->people();
    };
    hooks.contacts = [self] {
      if (self) self->people(true);
    };
    hooks.saved = [self] {
      if (self) self->saved();
    };
    hooks.openApp = [self](const QString& appId) {
      if (self) self->openSidebarApp(appId);
    };
    hooks.push = [self](std::function<QWidget*()> build, const QString& name) {
      if (self) self->pushWithin(std::move(build), name);
    };
    hooks.activity = [self] {
      if (self) self->state_->setPage(HomeState::ActivityPage);
    };
    auto* chat = new ChatHomePage(state_, std::move(hooks));
    chat->setOpening(state_->openChat(), wide());
    ModuleContext search = context;
    search.model = state_->chatSearch();
    search.onOpenChat = [self](const QCborMap& conversation, std::optional<qint64> messageId,
                               std::optional<qint64> threadId) {
      if (!self) return;
      self->openChat(conversation, messageId, threadId);
      // The chosen hit may have changed what the inbox lists.
      if (self->inbox_) self->inbox_->reload();
    };
    chat->setSearch(state_->chatSearch(), ModuleRegistry::instance().create(QStringLiteral("ChatSearchResults"), search));
    page = chat;
  } else if (id == QLatin1String("workspace")) {
    WorkspaceHomePage::Params p;
    p.session = session_;
    p.wide = wide();
    p.clock = session_->clock();
    p.openApp = [self](const WorkspaceApp& app) {
      if (self) self->openApplication(app);
    };
    p.onAccounts = [self](QWidget* anchor) {
      if (self) self->accounts(anchor);
    };
    page = new WorkspaceHomePage(p);
  } else if (id == QLatin1String("me")) {
    // The me page works the home screen's account operations.
    context.model = this;
    page = ModuleRegistry::instance().create(QStringLiteral("MePage"), context);
  } else if (id == QLatin1String("activity")) {
    context.onOpenNotification = [self](const NotificationTarget& target) {
      if (self) self->openNotification(target);
    };
    context.onSettings = [self] {
      if (self) self->state_->setPage(HomeState::MePage);
    };
    page = ModuleRegistry::instance().create(QStringLiteral("ActivityScreen"), context);
  } else {
    page = ModuleRegistry::instance().create(QStringLiteral("unknown"), context);
  }
  return page;
}

}  // namespace kivo::ui
