// The pane's attention pass: one pass after a frame in which messages,
// mentions or the scroll position changed. It follows new messages at the
// newest end, decides whether the reader is at the latest messages, counts
// arrivals, posts reads and acknowledges mentions, and opens the window at
// the first unread message once the conversation's detail is known.
// Nothing is posted from cached or offline data, from a hidden page, from
// an inactive application or from a thread pane.
#include "core/chat/chat_pane_state.h"

#include <QCborArray>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"

namespace kivo {

namespace chat_pane_attention_detail {

qint64 attentionMessageId(const QCborMap& message) { return JsonValues::number(message, QStringLiteral("id")); }

QString conversationPath(qint64 id) { return QStringLiteral("/api/v1/chat/conversations/") + QString::number(id); }

}  // namespace chat_pane_attention_detail

using chat_pane_attention_detail::attentionMessageId;

bool ChatPaneState::focusRefused() const {
  if (!mainPane() || !anchorId_ || !messages_) return false;
  const QString& code = messages_->errorCode();
  return code == QLatin1String("message_deleted") || code == QLatin1String("message_unavailable");
}

void ChatPaneState::setNewSinceDismissed(bool dismissed) {
  if (newSinceDismissed_ == dismissed) return;
  newSinceDismissed_ = dismissed;
  rebuild();
}

void ChatPaneState::stopReadPosting() { readPosted_ = std::numeric_limits<qint64>::max(); }

void ChatPaneState::received() {
  if (ended_ || attentionScheduled_) return;
  attentionScheduled_ = true;
  // After the frame: any number of triggers within it make one pass. The
  // pane is the context object, so a pane that is gone runs nothing.
  QMetaObject::invokeMethod(
      this,
      [this] {
        attentionScheduled_ = false;
        if (!ended_) updateAttention();
      },
      Qt::QueuedConnection);
}

void ChatPaneState::updateAttention() {
  if (ended_ || !started_ || !pageVisible() || !messages_) return;

  // The server refused to open the window around a message that is gone.
  if (focusRefused()) {
    const bool gone = !anchorFromUnread_;
    drawerThreadId_.reset();
    drawerFocusId_.reset();
    replaceMessageWindow(std::nullopt);
    requestedGone_ = gone;
    rebuild();
    return;
  }

  deliveredSendStep();

  // Following new messages to the newest end of the anchored list.
  if (followLatest_ && scroll_.hasPosition) {
    if (!scroll_.scrolling && std::abs(scroll_.maxExtent - scroll_.offset) > 1) {
      Q_EMIT jumpToEnd();
      received();
      return;
    }
    followLatest_ = false;
  }

  const QList<QCborMap> window = allMessages();
  const bool positioned = scroll_.hasPosition;
  const double distance = anchoredListShown() ? std::max(0.0, scroll_.maxExtent - scroll_.offset)
                                              : std::max(0.0, scroll_.offset - scroll_.minExtent);
  const bool near = positioned && distance < kNearLatest;

  bool reaching = !anchorId_ || !mainPane();
  if (!reaching && latestFeed_ && !latestFeed_->stale() && latestFeed_->data() && !window.isEmpty()) {
    const QList<QCborMap> feed = JsonValues::list(*latestFeed_->data(), QStringLiteral("messages"));
    reaching = !feed.isEmpty() && attentionMessageId(window.last()) >= attentionMessageId(feed.last());
  }
  const bool fresh = !messages_->stale();
  const bool atLatestNow = near && reaching && fresh;
  const bool awayNow = positioned && !window.isEmpty() && (!near || !reaching);

  if (near && !reaching && anchorId_ && mainPane()) async::runDetached(newer());

  // The new-since banner goes by itself once the user, having scrolled,
  // reaches the latest messages.
  const bool dismiss = !newSinceDismissed_ && userScrolled_ && atLatestNow && !openingUnread_;
  if (atLatestNow != atLatest_ || awayNow != awayFromLatest_ || dismiss) {
    atLatest_ = atLatestNow;
    awayFromLatest_ = awayNow;
    if (dismiss) newSinceDismissed_ = true;
    rebuild();
  }

  const qsizetype arrivals = attention_.arrivals().size();
  if (fresh) attention_.observe(window, atLatestNow, userId());
  if (attention_.arrivals().size() != arrivals) rebuild();

  // Reads: only what the user really sees, from fresh data, in the
  // conversation itself, and not just before the window moves to the first
  // unread message.
  if (!mainPane() || !attention_.opened() || openingUnread_ || !atLatestNow || !fresh || window.isEmpty() ||
      !pageVisible() || !appActive())
    return;
  const qint64 newest = attentionMessageId(window.last());
  if (readPosted_ < newest) {
    readPosted_ = newest;
    async::runDetached(postRead(newest));
  }
  async::runDetached(acknowledgeMentions(false));
}

QCoro::Task<> ChatPaneState::postRead(qint64 newest) {
  QPointer<ChatPaneState> self(this);
  QPointer<Session> session = session_;
  if (!session) co_return;
  const qint64 conversation = id();
  const QString path = chat_pane_attention_detail::conversationPath(conversation) + QStringLiteral("/read");
  bool ok = false;
  try {
    co_await session->client()->request(path, QStringLiteral("POST"));
    ok = true;
  } catch (...) {
  }
  if (ok) {
    if (session) session->refreshChatReadState(conversation);
    co_return;
  }
  // A later pass posts again, unless a newer read went out meanwhile.
  if (self && readPosted_ == newest) readPosted_ = 0;
}

void ChatPaneState::detailReceived() {
  if (ended_ || !pageVisible() || !detail_ || detail_->stale() || attention_.opened() || !detail_->data()) return;
  const QCborMap conversation = JsonValues::obj(*detail_->data(), QStringLiteral("conversation"));
  qint64 lastRead = 0;
  const qint64 me = userId();
  for (const QCborMap& member : JsonValues::list(conversation, QStringLiteral("members")))
    if (JsonValues::number(member, QStringLiteral("user_id")) == me) {
      lastRead = JsonValues::number(member, QStringLiteral("last_read_message_id"));
      break;
    }
  const bool hasUnread = JsonValues::number(conversation, QStringLiteral("unread")) >= 1 ||
                         JsonValues::number(inputs_.conversation, QStringLiteral("unread")) >= 1;
  attention_.open(lastRead, hasUnread);
  // Opened on the newest messages although some are unread: go to the
  // first unread one.
  if (mainPane() && !anchorId_ && attention_.lastRead())
    async::runDetached(openUnread());
  else
    received();
}

QCoro::Task<> ChatPaneState::openUnread() {
  if (openingUnread_ || !attention_.lastRead() || ended_ || !session_) co_return;
  QPointer<ChatPaneState> self(this);
  openingUnread_ = true;
  const QString path = basePath() + QStringLiteral("?after=") + QString::number(*attention_.lastRead()) +
                       QStringLiteral("&limit=1");
  std::exception_ptr failure;
  QCborMap reply;
  try {
    reply = co_await session_->client()->request(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  openingUnread_ = false;
  if (ended_) co_return;
  if (failure) {
    errorText_ = api::errorText(failure);
    rebuild();
    co_return;
  }
  const QList<QCborMap> first = JsonValues::list(reply, QStringLiteral("messages"));
  if (!first.isEmpty()) replaceMessageWindow(attentionMessageId(first.first()));
}

QCoro::Task<> ChatPaneState::acknowledgeMentions(bool all) {
  if (acknowledging_ || ended_ || !session_ || !mentions_ || mentions_->stale()) co_return;
  const QList<QCborMap>& window = allMessages();
  const qint64 newest = window.isEmpty() ? 0 : attentionMessageId(window.last());
  QCborArray candidates;
  QList<qint64> ids;
  if (mentions_->data())
    for (const QCborValue& value : mentions_->data()->value(QLatin1String("message_ids")).toArray()) {
      if (!value.isInteger()) continue;
      const qint64 mention = value.toInteger();
      if ((!all && mention > newest) || acknowledgedMentions_.contains(mention) || ids.contains(mention)) continue;
      ids.append(mention);
      candidates.append(mention);
    }
  if (ids.isEmpty()) co_return;

  QPointer<ChatPaneState> self(this);
  QPointer<Session> session = session_;
  acknowledging_ = true;
  for (qint64 mention : ids) acknowledgedMentions_.insert(mention);
  rebuild();
  const qint64 conversation = id();
  const QString path = chat_pane_attention_detail::conversationPath(conversation) + QStringLiteral("/mentions/seen");
  const QCborValue body(QCborMap{{QStringLiteral("message_ids"), candidates}});
  bool ok = false;
  try {
    co_await session->client()->request(path, QStringLiteral("POST"), body);
    ok = true;
  } catch (...) {
  }
  if (!self || ended_) co_return;
  if (ok) {
    if (session) session->refreshChatReadState(conversation);
  } else {
    // They count as unseen again; a later pass tries again.
    for (qint64 mention : ids) acknowledgedMentions_.remove(mention);
  }
  acknowledging_ = false;
  rebuild();
}

}  // namespace kivo
