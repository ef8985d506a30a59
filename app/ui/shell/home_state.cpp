#include "ui/shell/home_state.h"

#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/chat_presence/chat_presence.h"
#include "core/chat_search/chat_search_controller.h"
#include "core/global_search/global_search.h"
#include "core/global_search/global_search_controller.h"
#include "core/session/session.h"
#include "core/sidebar_order/sidebar_order.h"

namespace kivo::ui {

namespace home_state_detail {
const QString kPageIds[] = {QStringLiteral("chat"), QStringLiteral("workspace"), QStringLiteral("me"),
                            QStringLiteral("activity")};
}  // namespace home_state_detail

QString HomeState::pageId(int page) {
  return page >= 0 && page < 4 ? home_state_detail::kPageIds[page] : QString();
}

std::optional<int> HomeState::pageOf(const QString& id) {
  for (int i = 0; i < 4; ++i) {
    if (home_state_detail::kPageIds[i] == id) return i;
  }
  return std::nullopt;
}

HomeState::HomeState(Session* session, QObject* parent) : QObject(parent), session_(session) {
  sidebarOrder_ = new SidebarOrder(session, this);
  globalSearch_ = new GlobalSearchController(session, this);
  QPointer<HomeState> self(this);
  presence_ = new ChatPresence(
      session, [self] { return self && !self->disposed_ && self->activeApp() == QLatin1String("chat"); }, this);
  connect(sidebarOrder_, &SessionModel::changed, this, &HomeState::changed);
  connect(presence_, &ChatPresence::changed, this, &HomeState::changed);
  // Where the user starts before the sidebar preferences arrive.
  page_ = returnPage_ = chatAllowed() ? ChatPage : WorkspacePage;
}

HomeState::~HomeState() { dispose(); }

ChatSearchController* HomeState::chatSearch() {
  if (!chatSearch_ && !disposed_) {
    chatSearch_ = new ChatSearchController(session_, std::nullopt, this);
    connect(chatSearch_, &ChatSearchController::changed, this, &HomeState::changed);
  }
  return chatSearch_;
}

void HomeState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  sidebarOrder_->dispose();
  presence_->dispose();
  if (chatSearch_) {
    chatSearch_->disconnect(this);
    chatSearch_->dispose();
  }
  globalSearch_->dispose();
}

QString HomeState::activeApp() const { return shownApp_ ? *shownApp_ : pageId(page_); }

bool HomeState::chatAllowed() const {
  const WorkspaceApp* chat = workspace_apps::find(u"chat");
  return session_ && chat && chat->allowed(session_->me());
}

QString HomeState::landingApp(bool wide) const {
  if (auto start = sidebarOrder_->availableStart()) return *start;
  const QStringList visible = sidebarOrder_->resolved();
  if (!visible.isEmpty()) return visible.first();
  if (wide && sidebarOrder_->hidden().contains(QLatin1String("chat"))) return pageId(WorkspacePage);
  return chatAllowed() ? pageId(ChatPage) : pageId(WorkspacePage);
}

void HomeState::setPage(int page) {
  if (page < ChatPage || page > ActivityPage) return;
  navigated_ = true;
  const bool toSide = page == MePage || page == ActivityPage;
  const bool fromSide = page_ == MePage || page_ == ActivityPage;
  // Going from the me page to the activity page keeps the earlier return target.
  if (toSide && (shownApp_ || !fromSide)) {
    returnPage_ = page_;
    returnApp_ = shownApp_;
  }
  page_ = page;
  shownApp_.reset();
  remember(activeApp());
  Q_EMIT changed();
}

void HomeState::showApp(const QString& id, Builder builder, bool replace) {
  navigated_ = true;
  remember(id);
  if (replace || !builders_.contains(id)) builders_.insert(id, std::move(builder));
  shownApp_ = id;
  Q_EMIT changed();
}

void HomeState::closeApp() {
  if (!shownApp_) return;
  shownApp_.reset();
  Q_EMIT changed();
}

void HomeState::returnFromHomePage() {
  page_ = returnPage_;
  shownApp_ = returnApp_;
  Q_EMIT changed();
}

bool HomeState::reportCanPop(const QString& id, bool canPop) {
  if (canPop_.value(id, false) == canPop) return false;
  if (id == activeApp() && canPop) navigated_ = true;
  canPop_.insert(id, canPop);
  Q_EMIT changed();
  return true;
}

bool HomeState::openChatWide(const QCborMap& conversation, std::optional<qint64> messageId,
                             std::optional<qint64> threadId) {
  const qint64 id = JsonValues::number(conversation, QStringLiteral("id"));
  if (activeApp() == QLatin1String("chat") && chat_ &&
      JsonValues::number(chat_->conversation, QStringLiteral("id")) == id && !messageId && !threadId)
    return false;
  chat_ = ChatOpening{conversation, messageId, threadId, ++chatCounter_};
  navigated_ = true;
  page_ = ChatPage;
  shownApp_.reset();
  remember(activeApp());
  Q_EMIT changed();
  return true;
}

void HomeState::closeChat() {
  if (!chat_) return;
  chat_.reset();
  Q_EMIT changed();
}

void HomeState::setConversationOpen(bool open) {
  if (conversationOpen_ == open) return;
  conversationOpen_ = open;
  Q_EMIT changed();
}

void HomeState::setChatTip(bool shown) {
  if (chatTip_ == shown) return;
  chatTip_ = shown;
  Q_EMIT changed();
}

std::optional<QCborMap> HomeState::stepTarget(const QList<QCborMap>& conversations, std::optional<qint64> openId,
                                              int delta, bool unreadOnly) {
  if (conversations.isEmpty() || delta == 0) return std::nullopt;
  qsizetype index = -1;
  if (openId) {
    for (qsizetype i = 0; i < conversations.size(); ++i) {
      if (JsonValues::number(conversations[i], QStringLiteral("id")) == *openId) {
        index = i;
        break;
      }
    }
  }
  index = index < 0 ? (delta < 1 ? conversations.size() - 1 : 0) : index + delta;
  for (; index >= 0 && index < conversations.size(); index += delta) {
    const QCborMap& c = conversations[index];
    if (!unreadOnly || JsonValues::number(c, QStringLiteral("unread")) > 0 ||
        JsonValues::flag(c, QStringLiteral("marked_unread")))
      return c;
  }
  return std::nullopt;
}

void HomeState::remember(const QString& id) {
  if (disposed_ || !globalSearch_) return;
  // The app in front becomes the first recent page of the search palette.
  globalSearch_->remember(global_search::searchAppKey(id));
}

}  // namespace kivo::ui
