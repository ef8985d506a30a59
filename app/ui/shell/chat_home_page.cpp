#include "ui/shell/chat_home_page.h"

#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/chat_display/chat_display_preference.h"
#include "core/chat_presence/chat_presence.h"
#include "core/chat_search/chat_search_controller.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/input.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/tabs.h"
#include "ui/shell/chat_inbox_model.h"
#include "ui/shell/chat_inbox_parts.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivo::ui {

namespace chat_home_page_detail {

struct ChipSpec {
  const char* id;
  const char* labelKey;
  const char* icon;
  QRgb color;
};

// The five chips, in order, with their icons in colours of their own.
constexpr ChipSpec kChips[] = {
    {"unreads", "chat.catchup.allUnreads", "mark_chat_unread", 0xFF3268C6},
    {"activity", "chat.catchup.activity", "alternate_email", 0xFFC15B47},
    {"threads", "chat.catchup.threads", "forum", 0xFF28867B},
    {"saved", "home.saved", "bookmark", 0xFFB58028},
    {"contacts", "apps.contacts.title", "contacts", 0xFF6565A8},
};

QWidget* filledLine(QWidget* parent, const QString& name) {
  auto* line = new QWidget(parent);
  line->setObjectName(name);
  line->setFixedWidth(1);
  line->setAutoFillBackground(true);
  return line;
}

}  // namespace chat_home_page_detail

using chat_home_page_detail::kChips;

ChatHomePage::ChatHomePage(HomeState* state, Hooks hooks, QWidget* parent)
    : KitWidget(parent), state_(state), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("chat-home"));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);

  inbox_ = new QWidget(this);
  inbox_->setObjectName(QStringLiteral("chat-inbox"));
  inboxColumn_ = new QVBoxLayout(inbox_);
  inboxColumn_->setContentsMargins(0, 0, 0, 0);
  inboxColumn_->setSpacing(0);

  // The header: search row, chips and the tip.
  header_ = new QWidget(inbox_);
  header_->setObjectName(QStringLiteral("chat-collapsing-header"));
  auto* headerColumn = new QVBoxLayout(header_);
  headerColumn->setContentsMargins(12, 10, 12, 10);
  headerColumn->setSpacing(8);
  searchRow_ = new QHBoxLayout;
  searchRow_->setSpacing(2);
  searchText_ = new TextController(QString(), this);
  clear_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("home.clearSearch")});
  clear_->setObjectName(QStringLiteral("chat-search-clear"));
  clear_->hide();
  KivoInput::Params searchParams;
  searchParams.controller = searchText_;
  searchParams.hint = i18n::text(QStringLiteral("home.searchChats"));
  searchParams.showLabel = false;
  searchParams.showCounter = false;
  searchParams.prefixIcon = QStringLiteral("search");
  searchParams.capitalization = TextCapitalization::none;
  searchParams.suffix = clear_;
  searchParams.key = QStringLiteral("global-chat-search");
  search_ = new KivoInput(searchParams, header_);
  searchRow_->addWidget(search_, 1);
  searchRow_->addSpacing(4);
  menuButton_ = new KitIconButton({QStringLiteral("more_vert"), QStringLiteral("home.inboxActions")}, header_);
  menuButton_->setObjectName(QStringLiteral("chat-inbox-more"));
  settingsButton_ = new KitIconButton({QStringLiteral("tune"), QStringLiteral("chat.settings.title")}, header_);
  settingsButton_->setObjectName(QStringLiteral("chat-settings-button"));
  newButton_ = new KitIconButton({QStringLiteral("edit"), QStringLiteral("home.newConversation")}, header_);
  newButton_->setObjectName(QStringLiteral("chat-new-conversation"));
  searchRow_->addWidget(menuButton_);
  searchRow_->addWidget(settingsButton_);
  searchRow_->addWidget(newButton_);
  headerColumn->addLayout(searchRow_);
  tipSlot_ = new QWidget(header_);
  auto* tipColumn = new QVBoxLayout(tipSlot_);
  tipColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->addWidget(tipSlot_);
  inboxColumn_->addWidget(header_);
  headerDivider_ = new KitDivider(0, 1.0, inbox_);
  inboxColumn_->addWidget(headerDivider_);

  // The body under the header: tabs, notices, the list or its empty state.
  body_ = new QWidget(inbox_);
  body_->setObjectName(QStringLiteral("chat-inbox-body"));
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  QPointer<ChatHomePage> self(this);
  KivoTabs::Params tabs;
  for (int i = 0; i < 4; ++i) {
    const QString name = chat_inbox::filterName(chat_inbox::Filter(i));
    tabs.segments.append({i, i18n::text(QStringLiteral("home.filter.") + name), std::nullopt, true,
                          QStringLiteral("chat-filter-") + name});
  }
  tabs.value = 0;
  tabs.onChanged = [self](const QVariant& value) {
    if (self) self->setFilter(chat_inbox::Filter(value.toInt()));
  };
  tabs_ = new KivoTabs(tabs, body_);
  tabs_->setObjectName(QStringLiteral("chat-filter-tabs"));
  bodyColumn->addWidget(tabs_);
  tabsDivider_ = new KitDivider(0, 1.0, body_);
  bodyColumn->addWidget(tabsDivider_);
  Notice::Params error;
  error.onRetry = [self] {
    if (!self) return;
    if (Resource* inbox = self->inboxResource()) inbox->reload();
  };
  error.margin = QMargins(12, 8, 12, 0);
  errorNotice_ = new Notice(error, body_);
  errorNotice_->setObjectName(QStringLiteral("chat-inbox-error"));
  bodyColumn->addWidget(errorNotice_);
  Notice::Params offline;
  offline.margin = QMargins(12, 8, 12, 0);
  offlineNotice_ = new Notice(offline, body_);
  offlineNotice_->setObjectName(QStringLiteral("chat-inbox-offline"));
  bodyColumn->addWidget(offlineNotice_);
  busyBar_ = new KivoBusyBar(body_, state_ && state_->session() ? state_->session()->clock() : nullptr);
  bodyColumn->addWidget(busyBar_);

  model_ = new ChatInboxModel(this);
  list_ = new QListView(body_);
  list_->setObjectName(QStringLiteral("chat-inbox-list"));
  list_->setModel(model_);
  delegate_ = new ChatInboxDelegate(list_, model_);
  list_->setItemDelegate(delegate_);
  list_->setUniformItemSizes(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // Keyboard users tab into the list; a click opens without leaving a focus ring.
  list_->setFocusPolicy(Qt::TabFocus);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  bodyColumn->addWidget(list_, 1);
  empty_ = new EmptyState({}, body_);
  empty_->setObjectName(QStringLiteral("chat-inbox-empty"));
  bodyColumn->addWidget(empty_, 1);
  inboxColumn_->addWidget(body_, 1);
  row_->addWidget(inbox_);

  divider_ = chat_home_page_detail::filledLine(this, QStringLiteral("chat-pane-divider"));
  row_->addWidget(divider_);
  right_ = new QWidget(this);
  right_->setObjectName(QStringLiteral("chat-right-pane"));
  auto* rightColumn = new QVBoxLayout(right_);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  row_->addWidget(right_, 1);

  connect(searchText_, &TextController::changed, this, [this] {
    clear_->setVisible(!searchText_->text().isEmpty());
    if (chatSearch_) chatSearch_->setQuery(searchText_->text());
    scheduleRefresh();
  });
  connect(clear_, &QAbstractButton::clicked, this, &ChatHomePage::clearSearch);
  if (QWidget* editor = search_->focus()) editor->installEventFilter(this);
  connect(menuButton_, &QAbstractButton::clicked, this, [this] { inboxMenu(menuButton_); });
  connect(settingsButton_, &QAbstractButton::clicked, this, &ChatHomePage::openChatSettings);
  connect(newButton_, &QAbstractButton::clicked, this, [this] {
    if (hooks_.newConversation) hooks_.newConversation();
  });
  // Right clicks and the menu key open the row menu (the event filter).
  list_->setContextMenuPolicy(Qt::NoContextMenu);

  if (Session* s = session()) {
    connect(s->inbox(), &Resource::changed, this, &ChatHomePage::scheduleRefresh);
    if (ChatDisplayPreference* display = s->chatDisplay())
      connect(display, &ChatDisplayPreference::changed, this, &ChatHomePage::scheduleRefresh);
  }
  if (state_) {
    if (ChatPresence* presence = state_->presence())
      connect(presence, &ChatPresence::changed, this, &ChatHomePage::scheduleRefresh);
    // The tip flag.
    connect(state_, &HomeState::changed, this, &ChatHomePage::updateHeader);
  }
  TranslationsScope::watch(this, [this] {
    model_->clearDayTexts();
    KivoInput::Params p = search_->params();
    p.hint = i18n::text(QStringLiteral("home.searchChats"));
    search_->setParams(p);
    KivoTabs::Params t{tabs_->params().segments, tabs_->params().value, tabs_->params().onChanged};
    for (int i = 0; i < t.segments.size(); ++i)
      t.segments[i].label = i18n::text(QStringLiteral("home.filter.") + chat_inbox::filterName(chat_inbox::Filter(i)));
    tabs_->setParams(t);
    chipsBuilt_ = false;
    updatePageRegistrations();
    refresh();
  });
  refresh();
  refreshEnvironment(true);
}

ChatHomePage::~ChatHomePage() = default;

Session* ChatHomePage::session() const { return state_ ? state_->session() : nullptr; }

Resource* ChatHomePage::inboxResource() const {
  Session* s = session();
  return s && !s->isClosed() ? s->inbox() : nullptr;
}

QList<QCborMap> ChatHomePage::conversations() const {
  const Resource* inbox = inboxResource();
  if (!inbox || !inbox->data()) return {};
  return JsonValues::list(*inbox->data(), QStringLiteral("conversations"));
}

QList<QCborMap> ChatHomePage::visibleConversations() const {
  return chat_inbox::visibleConversations(conversations(), filter_);
}

bool ChatHomePage::hasUnread() const { return chat_inbox::hasUnread(conversations()); }

bool ChatHomePage::compact() const {
  if (!wide_) return false;
  Session* s = session();
  ChatDisplayPreference* display = s && !s->isClosed() ? s->chatDisplay() : nullptr;
  // Compact for a user who never chose.
  return !display || display->value() == ChatDisplayMode::compact;
}

void ChatHomePage::setFilter(chat_inbox::Filter filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  refresh();
}

void ChatHomePage::toggleSection(const QString& key) {
  if (!collapsed_.remove(key)) collapsed_.insert(key);
  refresh();
}

void ChatHomePage::setOpening(const std::optional<HomeState::ChatOpening>& opening, bool wide) {
  const bool layoutChanged = wide != wide_;
  wide_ = wide;
  const std::optional<qint64> before =
      opening_ ? std::optional<qint64>(JsonValues::number(opening_->conversation, QStringLiteral("id"))) : std::nullopt;
  opening_ = opening;
  if (opening && opening->counter != shownCounter_) {
    // Opening a conversation takes the catch-up view's place.
    shownCounter_ = opening->counter;
    catchUp_.reset();
  }
  const std::optional<qint64> after =
      opening_ ? std::optional<qint64>(JsonValues::number(opening_->conversation, QStringLiteral("id"))) : std::nullopt;
  if (layoutChanged || before != after) refresh();
  updateRightPane();
}

void ChatHomePage::setSearch(ChatSearchController* search, QWidget* results) {
  if (chatSearch_) disconnect(chatSearch_, nullptr, this, nullptr);
  chatSearch_ = search;
  if (results_) results_->deleteLater();
  results_ = results;
  if (results) {
    results->setParent(inbox_);
    // Under the header, in the body's place.
    inboxColumn_->insertWidget(inboxColumn_->indexOf(body_), results, 1);
  }
  if (search) {
    connect(search, &ChatSearchController::changed, this, &ChatHomePage::scheduleRefresh);
    if (search->active()) searchText_->setText(search->query());
  }
  refresh();
}

void ChatHomePage::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QPointer<ChatHomePage> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && self->refreshQueued_) self->refresh();
      },
      Qt::QueuedConnection);
}

void ChatHomePage::refresh() {
  refreshQueued_ = false;
  const bool searching = chatSearch_ && chatSearch_->active();
  const Resource* inbox = inboxResource();
  const bool firstLoad = !inbox || (inbox->loading() && !inbox->settled());

  // Layout: the pane widths, or the whole page.
  const int windowWidth = window() ? window()->width() : width();
  if (wide_) {
    inbox_->setFixedWidth(windowWidth >= kWideWindow ? kWidePane : kPane);
  } else {
    inbox_->setMinimumWidth(0);
    inbox_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  divider_->setVisible(wide_);
  right_->setVisible(wide_);
  for (QWidget* w : {static_cast<QWidget*>(menuButton_), static_cast<QWidget*>(settingsButton_),
                     static_cast<QWidget*>(newButton_)})
    w->setVisible(wide_);
  updatePageRegistrations();

  // Header and body.
  updateHeader();
  if (results_) results_->setVisible(searching);
  body_->setVisible(!searching);
  headerDivider_->setVisible(!searching);
  if (searching) return;

  Notice::Params error = errorNotice_->params();
  error.message = inbox ? inbox->error() : QString();
  errorNotice_->setParams(error);
  errorNotice_->setVisible(!error.message.isEmpty());
  Notice::Params offline = offlineNotice_->params();
  offline.message = inbox && inbox->offline() ? QStringLiteral("home.offline") : QString();
  offlineNotice_->setParams(offline);
  offlineNotice_->setVisible(!offline.message.isEmpty());
  busyBar_->setVisible(firstLoad);

  ChatInboxModel::Params p;
  p.conversations = visibleConversations();
  p.compact = compact();
  p.collapsed = collapsed_;
  if (wide_ && opening_) p.openId = JsonValues::number(opening_->conversation, QStringLiteral("id"));
  p.busy = busy_;
  if (state_ && state_->presence()) p.presence = state_->presence()->statuses();
  const bool any = !p.conversations.isEmpty();
  model_->setParams(std::move(p));
  const bool showList = any || firstLoad;
  list_->setVisible(showList);
  empty_->setVisible(!showList);
  if (!showList) {
    const bool all = filter_ == chat_inbox::Filter::all;
    EmptyState::Params e;
    e.title = i18n::text(all ? QStringLiteral("home.noConversations") : QStringLiteral("home.noMatches"));
    e.message = i18n::text(all ? QStringLiteral("home.noConversationsHint") : QStringLiteral("home.noMatchesHint"));
    e.icon = all ? QStringLiteral("forum") : QStringLiteral("filter_list");
    if (e.title != empty_->params().title || e.message != empty_->params().message) empty_->setParams(e);
  }
  KivoTabs::Params t{tabs_->params().segments, int(filter_), tabs_->params().onChanged};
  if (tabs_->params().value != t.value) tabs_->setParams(t);
}

void ChatHomePage::updateHeader() {
  const bool searching = chatSearch_ && chatSearch_->active();
  bool reshaped = false;
  if (!chipsBuilt_ || chipsWide_ != wide_) {
    buildChips();
    reshaped = true;
  }
  if (chips_->isHidden() != searching) {
    chips_->setVisible(!searching);
    reshaped = true;
  }
  updateChips();
  const bool tip = state_ && state_->chatTip() && !searching;
  if (tip && !tip_) {
    QPointer<ChatHomePage> self(this);
    tip_ = new ChatSettingsTip(
        [self] {
          if (self) self->dismissChatTip();
        },
        [self] {
          if (self) self->openChatSettings();
        },
        tipSlot_);
    tipSlot_->layout()->addWidget(tip_);
    reshaped = true;
  } else if (!tip && tip_) {
    tip_->hide();
    tip_->deleteLater();
    tip_ = nullptr;
    reshaped = true;
  }
  tipSlot_->setVisible(tip);
  if (!reshaped) return;
  // The chips and the tip wrap: the column measures the header at its width again.
  header_->layout()->invalidate();
  header_->updateGeometry();
}

void ChatHomePage::buildChips() {
  chipsBuilt_ = true;
  chipsWide_ = wide_;
  if (chips_) chips_->deleteLater();
  chipViews_.clear();
  auto* headerColumn = static_cast<QVBoxLayout*>(header_->layout());
  QPointer<ChatHomePage> self(this);
  const auto chip = [this, self](const QString& id, const QString& label, const QString& icon, QRgb color,
                                 QWidget* parent) {
    ChatShortcutChip::Params p;
    p.id = id;
    p.labelKey = label;
    p.icon = icon;
    p.iconColor = QColor::fromRgba(color);
    p.height = wide_ ? 26 : 30;
    auto* view = new ChatShortcutChip(p, parent);
    connect(view, &QAbstractButton::clicked, this, [self, id] {
      if (!self) return;
      const Hooks& h = self->hooks_;
      if (id == QLatin1String("saved")) {
        if (h.saved) h.saved();
      } else if (id == QLatin1String("contacts")) {
        if (h.contacts) h.contacts();
      } else if (id == QLatin1String("discussions") || id == QLatin1String("moments")) {
        if (h.openApp) h.openApp(id);
      } else {
        self->openCatchUp(id);
      }
    });
    return view;
  };
  chips_ = new QWidget(header_);
  chips_->setObjectName(QStringLiteral("chat-chips"));
  if (wide_) {
    auto* flow = new FlowLayout(chips_, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& c : kChips) {
      auto* view = chip(QString::fromLatin1(c.id), QString::fromLatin1(c.labelKey), QString::fromLatin1(c.icon), c.color, chips_);
      chipViews_.append(view);
      flow->addWidget(view);
    }
  } else {
    auto* column = new QVBoxLayout(chips_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The social apps the user may open, then the five chips.
    const QCborMap me = session() ? session()->me() : QCborMap();
    QStringList social;
    for (const char* id : {"discussions", "moments"}) {
      const WorkspaceApp* app = workspace_apps::find(QString::fromLatin1(id));
      if (app && app->allowed(me)) social.append(QString::fromLatin1(id));
    }
    if (!social.isEmpty()) {
      auto* line = new KivoScrollRow(8, false, chips_);
      line->setObjectName(QStringLiteral("chat-social-apps"));
      for (const QString& id : social)
        line->add(chip(id, app_hub::workspaceAppTitleKey(id), app_hub::workspaceAppIcon(id), 0xFF3268C6, line->row()));
      column->addWidget(line);
    }
    auto* line = new KivoScrollRow(8, false, chips_);
    line->setObjectName(QStringLiteral("chat-shortcut-line"));
    for (const auto& c : kChips) {
      auto* view = chip(QString::fromLatin1(c.id), QString::fromLatin1(c.labelKey), QString::fromLatin1(c.icon), c.color,
                        line->row());
      chipViews_.append(view);
      line->add(view);
    }
    column->addWidget(line);
  }
  headerColumn->insertWidget(headerColumn->indexOf(tipSlot_), chips_);
}

void ChatHomePage::updateChips() {
  const Resource* inbox = inboxResource();
  const chat_inbox::ChipCounts counts = chat_inbox::chipCounts(inbox && inbox->data() ? *inbox->data() : QCborMap());
  for (ChatShortcutChip* view : std::as_const(chipViews_)) {
    ChatShortcutChip::Params p = view->params();
    const QString& id = p.id;
    p.count = id == QLatin1String("unreads")   ? counts.unreads
              : id == QLatin1String("activity") ? counts.activity
              : id == QLatin1String("threads")  ? counts.threads
                                                : 0;
    p.loud = id == QLatin1String("activity");
    p.active = wide_ && catchUp_ && *catchUp_ == id;
    p.height = wide_ ? 26 : 30;
    if (p.count != view->params().count || p.active != view->params().active || p.loud != view->params().loud ||
        p.height != view->params().height)
      view->setParams(p);
  }
}

void ChatHomePage::updatePageRegistrations() {
  if (wide_) {
    delete pageTitle_;
    pageTitle_ = nullptr;
    delete pageActions_;
    pageActions_ = nullptr;
    return;
  }
  QPointer<ChatHomePage> self(this);
  ShellTitle title;
  title.text = i18n::text(QStringLiteral("tabs.chat"));
  const auto action = [](const char* icon, const char* label, const char* key, std::function<void()> onPressed) {
    ShellAction a;
    a.kind = ShellAction::Kind::Icon;
    a.icon = QString::fromLatin1(icon);
    a.label = i18n::text(QString::fromLatin1(label));
    a.key = QString::fromLatin1(key);
    a.onPressed = std::move(onPressed);
    return a;
  };
  const ShellAction activity = action("notifications", "home.activity", "chat-activity", [self] {
    if (self && self->hooks_.activity) self->hooks_.activity();
  });
  const ShellAction menu = action("more_vert", "home.inboxActions", "chat-inbox-more", [self] {
    if (self) self->inboxMenu();
  });
  const ShellAction add = action("edit", "home.newConversation", "chat-new-conversation", [self] {
    if (self && self->hooks_.newConversation) self->hooks_.newConversation();
  });
  if (!pageTitle_) {
    pageTitle_ = new ShellPageTitle(title, this);
    pageActions_ = new ShellPageActions({activity, menu, add}, this);
  } else if (pageTitle_->title().text != title.text) {
    pageTitle_->setTitle(title);
    pageActions_->setActions({activity, menu, add});
  }
}

void ChatHomePage::updateRightPane() {
  if (!wide_) return;
  QString kind;
  if (catchUp_)
    kind = QStringLiteral("catchup:") + *catchUp_;
  else if (opening_)
    kind = QStringLiteral("conversation:") + QString::number(opening_->counter);
  else
    kind = QStringLiteral("welcome");
  if (kind == paneKind_ && pane_) return;
  paneKind_ = kind;
  if (pane_) {
    pane_->hide();
    pane_->deleteLater();
  }
  QPointer<ChatHomePage> self(this);
  ModuleContext context;
  context.session = session();
  context.onOpenChat = [self](const QCborMap& conversation, std::optional<qint64> messageId,
                              std::optional<qint64> threadId) {
    if (self && self->hooks_.openChat) self->hooks_.openChat(conversation, messageId, threadId);
  };
  if (catchUp_) {
    context.area = *catchUp_;
    pane_ = new ChatCatchUpPane(*catchUp_, ModuleRegistry::instance().create(QStringLiteral("ChatCatchUpView"), context),
                                right_);
  } else if (opening_) {
    context.record = opening_->conversation;
    context.messageId = opening_->messageId;
    context.threadId = opening_->threadId;
    context.openCounter = opening_->counter;
    context.onClose = [self] {
      if (self && self->state_) self->state_->closeChat();
    };
    pane_ = ModuleRegistry::instance().create(QStringLiteral("RecentChatPanes"), context, right_);
  } else {
    pane_ = new ChatWelcomePane(session() ? session()->brand() : QStringLiteral("Kivo"), [self] {
      if (self && self->hooks_.newConversation) self->hooks_.newConversation();
    }, right_);
  }
  right_->layout()->addWidget(pane_);
  pane_->show();
}

void ChatHomePage::openCatchUp(const QString& kind) {
  if (!wide_) {
    ModuleContext context;
    context.session = session();
    context.area = kind;
    QPointer<ChatHomePage> self(this);
    context.onOpenChat = [self](const QCborMap& conversation, std::optional<qint64> messageId,
                                std::optional<qint64> threadId) {
      if (self && self->hooks_.openChat) self->hooks_.openChat(conversation, messageId, threadId);
    };
    if (hooks_.push)
      hooks_.push([context] { return ModuleRegistry::instance().create(QStringLiteral("ChatCatchUpPage"), context); },
                  QStringLiteral("chat-catchup-") + kind);
    return;
  }
  catchUp_ = kind;
  // The catch-up view takes the open conversation's place.
  if (state_ && state_->openChat()) state_->closeChat();
  updateChips();
  updateRightPane();
}

void ChatHomePage::clearSearch() {
  searchText_->setText(QString());
  if (chatSearch_) chatSearch_->setQuery(QString());
}

void ChatHomePage::focusSearch() {
  if (QWidget* editor = search_->focus()) {
    editor->setFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(editor, "selectAll");
  }
}

QRect ChatHomePage::elementRect(const QString& key) const {
  const auto rowRect = [this](int row) { return list_->visualRect(model_->index(row)); };
  const int direct = model_->rowOf(key);
  if (direct >= 0) return rowRect(direct);
  for (const QString& prefix : {QStringLiteral("chat-inbox-avatar-"), QStringLiteral("chat-unread-"),
                                QStringLiteral("compact-inbox-mentions-")}) {
    if (!key.startsWith(prefix)) continue;
    const QString id = key.mid(prefix.size());
    int row = model_->rowOf(QStringLiteral("chat-inbox-") + id);
    if (row < 0) row = model_->rowOf(QStringLiteral("compact-inbox-") + id);
    if (row < 0) return {};
    const ChatInboxRow& r = model_->row(row);
    const QRect at = rowRect(row);
    QRectF part;
    if (prefix == QLatin1String("chat-inbox-avatar-") && !model_->params().compact)
      part = delegate_->avatarRect(r, at);
    else if (prefix == QLatin1String("chat-unread-"))
      part = delegate_->badgeRect(r, at);
    else if (prefix == QLatin1String("compact-inbox-mentions-"))
      part = delegate_->mentionsRect(r, at);
    return part.toAlignedRect();
  }
  return {};
}

void ChatHomePage::pressed(const QModelIndex& index, const QPoint& at, Qt::MouseButton button, const QPoint& globalPos) {
  if (!index.isValid()) return;
  const ChatInboxRow& row = model_->row(index.row());
  if (row.kind == ChatInboxRow::Kind::section) {
    if (button == Qt::LeftButton) toggleSection(chat_inbox::sectionKey(row.section));
    return;
  }
  const QCborMap conversation = row.conversation;
  if (button == Qt::RightButton) {
    rowMenu(conversation, globalPos);
    return;
  }
  if (button != Qt::LeftButton) return;
  // The avatar of a direct chat leads to the person.
  const std::optional<qint64> peer = row.peer;
  if (peer && !model_->params().compact && delegate_->avatarRect(row, list_->visualRect(index)).contains(at)) {
    ModuleContext context;
    context.session = session();
    context.id = *peer;
    QPointer<ChatHomePage> self(this);
    context.onOpenChat = [self](const QCborMap& c, std::optional<qint64> messageId, std::optional<qint64> threadId) {
      if (self && self->hooks_.openChat) self->hooks_.openChat(c, messageId, threadId);
    };
    ModuleRegistry::instance().showDialog(this, QStringLiteral("chat_people.showPerson"), context);
    return;
  }
  if (hooks_.openChat) hooks_.openChat(conversation, std::nullopt, std::nullopt);
}

bool ChatHomePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
      const QPoint at = mouse->position().toPoint();
      const QModelIndex index = list_->indexAt(at);
      if (index.isValid()) list_->setCurrentIndex(index);
      pressed(index, at, mouse->button(), mouse->globalPosition().toPoint());
      return true;
    }
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = list_->currentIndex();
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) &&
        current.isValid()) {
      const QRect r = list_->visualRect(current);
      pressed(current, r.center(), Qt::LeftButton, list_->viewport()->mapToGlobal(r.center()));
      return true;
    }
    if ((key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() & Qt::ShiftModifier)) &&
        current.isValid()) {
      const QRect r = list_->visualRect(current);
      pressed(current, r.center(), Qt::RightButton, list_->viewport()->mapToGlobal(r.center()));
      return true;
    }
  }
  if (watched == search_->focus() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape clears the search, and is consumed only while a query is set.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      const bool querying = chatSearch_ && chatSearch_->active();
      if (!searchText_->text().isEmpty()) clearSearch();
      if (querying) return true;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

void ChatHomePage::environmentChanged() {
  const Theme& th = theme();
  QPalette line = divider_->palette();
  line.setColor(QPalette::Window, th.scheme.outlineVariant);
  divider_->setPalette(line);
  QPalette p = list_->palette();
  p.setColor(QPalette::Base, th.scheme.surface);
  p.setColor(QPalette::Text, th.scheme.onSurface);
  list_->setPalette(p);
  setAutoFillBackground(true);
  QPalette own = palette();
  own.setColor(QPalette::Window, th.scheme.surface);
  setPalette(own);
  list_->viewport()->update();
  scheduleRefresh();
}

void ChatHomePage::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if (!wide_) return;
  const int windowWidth = window() ? window()->width() : width();
  inbox_->setFixedWidth(windowWidth >= kWideWindow ? kWidePane : kPane);
}

}  // namespace kivo::ui
