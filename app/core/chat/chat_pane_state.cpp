// The pane's lifecycle and resources: which paths it polls, with which
// options and intervals, and only while its page is on screen.
#include "core/chat/chat_pane_state.h"

#include <QCborArray>
#include <chrono>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/outbox/outbox.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "kivo/clock.h"

namespace kivo {

namespace chat_pane_detail {

const QString kConversationsPrefix = QStringLiteral("/api/v1/chat/conversations/");

}  // namespace chat_pane_detail

ChatPaneState::ChatPaneState(Session* session, ChatPaneInputs inputs, QObject* parent)
    : QObject(parent), session_(session), inputs_(std::move(inputs)) {}

ChatPaneState::~ChatPaneState() { end(); }

qint64 ChatPaneState::id() const { return JsonValues::number(inputs_.conversation, QStringLiteral("id")); }

qint64 ChatPaneState::userId() const { return session_ ? session_->userId() : 0; }

QString ChatPaneState::basePath() const {
  if (inputs_.parentId)
    return QStringLiteral("/api/v1/chat/messages/") + QString::number(*inputs_.parentId) + QStringLiteral("/thread");
  return chat_pane_detail::kConversationsPrefix + QString::number(id()) + QStringLiteral("/messages");
}

bool ChatPaneState::largeRoster() const {
  if (!detail_ || !detail_->data()) return false;
  const QCborValue members =
      detail_->data()->value(QLatin1String("conversation")).toMap().value(QLatin1String("members"));
  return members.isArray() && members.toArray().size() > kLargeRoster;
}

bool ChatPaneState::ownMessageInView() const {
  const qint64 me = userId();
  for (const QCborMap& message : allMessages())
    if (JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id")) == me) return true;
  return false;
}

std::optional<QCborMap> ChatPaneState::quote() const {
  if (!draft_) return std::nullopt;
  return draft_->quote();
}

ChatListContext ChatPaneState::listContext() const {
  ChatListContext context;
  context.conversation = currentConversation();
  const QCborMap& c = context.conversation;
  context.member = JsonValues::flag(c, QStringLiteral("can_post")) || !JsonValues::text(c, QStringLiteral("my_role")).isEmpty();
  if (!context.member) {
    const qint64 me = userId();
    for (const QCborMap& member : JsonValues::list(c, QStringLiteral("members")))
      if (JsonValues::number(member, QStringLiteral("user_id")) == me) {
        context.member = true;
        break;
      }
  }
  if (mainPane()) {
    if (receipts_ && receipts_->data()) context.readers = JsonValues::list(*receipts_->data(), QStringLiteral("members"));
  } else if (messages_ && messages_->data()) {
    context.readers = JsonValues::list(*messages_->data(), QStringLiteral("readers"));
  }
  return context;
}

bool ChatPaneState::appActive() const {
  if (!session_ || !session_->foreground()) return false;
  return appActive_ ? appActive_() : true;
}

std::optional<bool> ChatPaneState::visibleTest() const { return !ended_ && pageVisible(); }

void ChatPaneState::rebuild() {
  if (!ended_) Q_EMIT changed();
}

void ChatPaneState::setInfoOpen(bool open) {
  if (infoOpen_ == open) return;
  infoOpen_ = open;
  rebuild();
}

void ChatPaneState::closeDrawer() {
  drawerThreadId_.reset();
  drawerFocusId_.reset();
  rebuild();
}

void ChatPaneState::setErrorText(const QString& text) {
  if (errorText_ == text) return;
  errorText_ = text;
  rebuild();
}

// ---- Lifecycle ---------------------------------------------------------------

void ChatPaneState::chooseAnchor() {
  drawerThreadId_ = inputs_.openThreadId;
  drawerFocusId_ = inputs_.openThreadId ? inputs_.focusMessageId : std::nullopt;
  anchorId_ = (mainPane() && inputs_.openThreadId) ? inputs_.openThreadId : inputs_.focusMessageId;
  const qint64 firstUnread = JsonValues::number(inputs_.conversation, QStringLiteral("first_unread_id"));
  if (!anchorId_ && mainPane() && firstUnread > 0 &&
      JsonValues::number(inputs_.conversation, QStringLiteral("unread")) > 0) {
    anchorId_ = firstUnread;
    anchorFromUnread_ = true;
  }
}

void ChatPaneState::start() {
  if (started_ || ended_ || !session_) return;
  started_ = true;
  QPointer<ChatPaneState> self(this);

  draft_ = session_->drafts()->forChat(id(), inputs_.parentId);
  if (draft_) {
    seenQuote_ = draft_->quote();
    draftListener_ = connect(draft_, &ChatDraft::changed, this, &ChatPaneState::draftQuoteChanged);
  }

  session_->setChatView(this, [self](qint64 conversationId, std::optional<qint64> threadId) {
    return self && !self->ended_ && conversationId == self->id() && threadId == self->inputs_.parentId &&
           self->pageVisible();
  });

  chooseAnchor();

  const QString conversation = chat_pane_detail::kConversationsPrefix + QString::number(id());
  auto visible = [self]() -> std::optional<bool> { return self ? self->visibleTest() : false; };

  ResourceOptions detailOptions;
  detailOptions.cache = true;
  detailOptions.visibleWhen = visible;
  detail_ = new Resource(session_, conversation, detailOptions, this);
  connect(detail_, &Resource::changed, this, &ChatPaneState::detailReceived);
  connect(detail_, &Resource::changed, this, &ChatPaneState::rebuild);

  // Read receipts matter only while one of the user's messages is shown; a
  // large roster's status is costly, so it is polled and reloaded less often.
  ResourceOptions receiptOptions;
  receiptOptions.visibleWhen = [self]() -> std::optional<bool> {
    return self && self->visibleTest().value_or(false) && self->ownMessageInView();
  };
  receiptOptions.pollEvery = [self]() -> ResourceOptions::Interval {
    using namespace std::chrono_literals;
    return std::chrono::milliseconds(self && self->largeRoster() ? 60s : 12s);
  };
  receiptOptions.throttle = [self]() -> ResourceOptions::Interval {
    using namespace std::chrono_literals;
    return std::chrono::milliseconds(self && self->largeRoster() ? 30s : 0s);
  };
  receipts_ = new Resource(session_, conversation + QStringLiteral("/read-status"), receiptOptions, this);
  connect(receipts_, &Resource::changed, this, &ChatPaneState::rebuild);

  ResourceOptions plain;
  plain.visibleWhen = visible;
  live_ = new Resource(session_, conversation + QStringLiteral("/live"), plain, this);
  connect(live_, &Resource::changed, this, &ChatPaneState::rebuild);
  mentions_ = new Resource(session_, conversation + QStringLiteral("/mentions"), plain, this);
  connect(mentions_, &Resource::changed, this, &ChatPaneState::received);
  connect(mentions_, &Resource::changed, this, &ChatPaneState::rebuild);

  createMessages();
  syncLatestFeed();

  if (Outbox* outbox = session_->outbox()) {
    queueListener_ = connect(outbox, &Outbox::changes, this, [this] { async::runDetached(loadQueue()); });
    async::runDetached(loadQueue());
  }
  received();
}

void ChatPaneState::surroundingsChanged() {
  if (!started_ || ended_) return;
  const bool visible = pageVisible();
  for (Resource* resource : {detail_.data(), receipts_.data(), live_.data(), mentions_.data(), messages_.data(),
                             latestFeed_.data()})
    // Showing the page again reloads at once while the session is in the
    // foreground (Resource::setVisible).
    if (resource && resource->visible() != visible) resource->setVisible(visible);
  detailReceived();
  received();
}

void ChatPaneState::setInputs(ChatPaneInputs inputs) {
  const bool same = inputs.focusMessageId == inputs_.focusMessageId && inputs.openThreadId == inputs_.openThreadId &&
                    inputs.openRequest == inputs_.openRequest;
  inputs_ = std::move(inputs);
  if (same || !started_ || ended_) return;
  // Unlike the start, a new request never anchors on the first unread message.
  drawerThreadId_ = inputs_.openThreadId;
  drawerFocusId_ = inputs_.openThreadId ? inputs_.focusMessageId : std::nullopt;
  replaceMessageWindow((mainPane() && inputs_.openThreadId) ? inputs_.openThreadId : inputs_.focusMessageId);
}

void ChatPaneState::end() {
  if (ended_) return;
  ended_ = true;
  if (!started_) return;
  if (session_) session_->removeChatView(this);
  disconnect(draftListener_);
  auto drop = [](QPointer<Resource>& slot) {
    if (!slot) return;
    slot->dispose();
    slot->deleteLater();
    slot = nullptr;
  };
  drop(detail_);
  drop(live_);
  drop(receipts_);
  drop(mentions_);
  drop(latestFeed_);
  drop(messages_);
  disconnect(queueListener_);
  if (floatingDayTimer_) floatingDayTimer_->stop();
}

// ---- Message resources ---------------------------------------------------------

void ChatPaneState::createMessages() {
  QPointer<ChatPaneState> self(this);
  const bool anchored = anchorId_.has_value();
  QString path = basePath();
  if (anchored && mainPane()) path += QStringLiteral("?around=") + QString::number(*anchorId_);
  ResourceOptions options;
  // An anchored window is a slice away from the newest messages: never from
  // the cache, never followed through the changes feed.
  options.cache = !anchored;
  options.messageStream = !anchored && mainPane();
  options.visibleWhen = [self]() -> std::optional<bool> { return self ? self->visibleTest() : false; };
  messages_ = new Resource(session_, path, options, this);
  connect(messages_, &Resource::changed, this, [this] { ++messagesVersion_; });
  connect(messages_, &Resource::changed, this, &ChatPaneState::received);
  connect(messages_, &Resource::changed, this, &ChatPaneState::rebuild);
  ++windowGeneration_;
}

void ChatPaneState::disposeMessages() {
  if (!messages_) return;
  messages_->dispose();
  messages_->deleteLater();
  messages_ = nullptr;
  ++windowGeneration_;
}

void ChatPaneState::syncLatestFeed() {
  if (latestFeed_) {
    latestFeed_->dispose();
    latestFeed_->deleteLater();
    latestFeed_ = nullptr;
  }
  if (!anchorId_ || !mainPane() || ended_) return;
  QPointer<ChatPaneState> self(this);
  ResourceOptions options;
  options.messageStream = true;
  options.maxMessages = kFeedSize;
  options.visibleWhen = [self]() -> std::optional<bool> { return self ? self->visibleTest() : false; };
  latestFeed_ = new Resource(session_, basePath(), options, this);
  connect(latestFeed_, &Resource::changed, this, &ChatPaneState::latestReceived);
}

void ChatPaneState::draftQuoteChanged() {
  if (ended_ || !draft_) return;
  if (draft_->quote() == seenQuote_) return;
  seenQuote_ = draft_->quote();
  rebuild();
}

}  // namespace kivo
