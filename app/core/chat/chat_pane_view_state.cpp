// The pane state the view reads beyond the message window: the edited
// message, selection, the side panel, the composer's focus and the floating
// day label.
#include "core/chat/chat_pane_state.h"

#include <QCborArray>

#include "core/api/json_values.h"
#include "core/chat_presence/chat_presence.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "kivo/clock.h"

namespace kivo {

QCborMap ChatPaneState::currentConversation() const {
  if (detail_ && detail_->data()) {
    const QCborMap loaded = JsonValues::obj(*detail_->data(), QStringLiteral("conversation"));
    // A detail without its record (or with one of the wrong type) changes
    // nothing: the pane keeps showing what it was opened with.
    if (!loaded.isEmpty()) return loaded;
  }
  return inputs_.conversation;
}

int ChatPaneState::unseenMentions() const {
  if (!mentions_ || !mentions_->data()) return 0;
  int count = 0;
  const QCborArray ids = mentions_->data()->value(QStringLiteral("message_ids")).toArray();
  for (const QCborValue& id : ids) {
    const std::optional<qint64> value = JsonValues::wholeOf(id);
    if (value && !acknowledgedMentions_.contains(*value)) ++count;
  }
  return count;
}

std::optional<QString> ChatPaneState::peerPresence() const {
  const std::optional<qint64> peer = ChatPresence::peer(currentConversation());
  if (!peer || !live_ || !live_->data() || !live_->error().isEmpty() || live_->stale()) return std::nullopt;
  const QCborMap presence = JsonValues::obj(*live_->data(), QStringLiteral("presence"));
  const QString status = JsonValues::text(presence, QString::number(*peer));
  return status.isEmpty() ? QStringLiteral("offline") : status;
}

void ChatPaneState::setEditing(std::optional<QCborMap> message) {
  if (editing_ == message) return;
  editing_ = std::move(message);
  rebuild();
}

void ChatPaneState::setSelecting(bool selecting) {
  if (selecting_ == selecting) return;
  selecting_ = selecting;
  if (!selecting) selectedIds_.clear();
  rebuild();
}

void ChatPaneState::toggleSelected(qint64 messageId) {
  if (!selectedIds_.remove(messageId)) selectedIds_.insert(messageId);
  rebuild();
}

void ChatPaneState::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  rebuild();
}

void ChatPaneState::setDragOver(bool over) {
  if (dragOver_ == over) return;
  dragOver_ = over;
  rebuild();
}

void ChatPaneState::focusComposer() {
  composerFocus_ = true;
  ++composerKey_;
  rebuild();
}

void ChatPaneState::openThread(qint64 parentId, std::optional<qint64> focusMessageId) {
  drawerThreadId_ = parentId;
  drawerFocusId_ = focusMessageId;
  infoOpen_ = false;
  rebuild();
}

void ChatPaneState::openInfo() {
  drawerThreadId_.reset();
  drawerFocusId_.reset();
  infoOpen_ = true;
  rebuild();
}

std::optional<QString> ChatPaneState::floatingDayShown() const {
  if (!floatingDayVisible_) return std::nullopt;
  return floatingDay_;
}

void ChatPaneState::showFloatingDay(const QString& label) {
  if (ended_ || label.isEmpty()) return;
  const bool changedNow = floatingDay_ != label || !floatingDayVisible_;
  floatingDay_ = label;
  floatingDayVisible_ = true;
  if (!floatingDayTimer_ && session_) {
    floatingDayTimer_ = session_->clock()->createTimer(this);
    floatingDayTimer_->setSingleShot(true);
    connect(floatingDayTimer_, &Timer::timeout, this, [this] {
      if (ended_ || !floatingDayVisible_) return;
      floatingDayVisible_ = false;
      Q_EMIT floatingDayChanged();
    });
  }
  if (floatingDayTimer_) {
    floatingDayTimer_->stop();
    floatingDayTimer_->start(kFloatingDayHide);
  }
  if (changedNow) Q_EMIT floatingDayChanged();
}

}  // namespace kivo
