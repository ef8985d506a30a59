#include "core/chat/composer_send.h"

#include <QCborArray>
#include <exception>
#include <stdexcept>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/outbox/outbox.h"
#include "core/session/session.h"
#include "core/transfers/upload_queue.h"
#include "kivo/clock.h"

namespace kivo {

namespace chat {

OutgoingDraft OutgoingDraft::of(const ChatDraft& draft) {
  OutgoingDraft d;
  d.ref = draft.ref();
  d.text = draft.text();
  d.urgent = draft.urgent();
  d.broadcast = draft.broadcast();
  d.quote = draft.quote();
  d.attachments = draft.attachments();
  d.picked = draft.picked();
  return d;
}

QCborMap outgoingRecord(const OutgoingDraft& draft, const ComposerInputs& inputs, const QDateTime& now) {
  QCborMap record;
  record[QStringLiteral("ref")] = draft.ref;
  record[QStringLiteral("conversation_id")] = inputs.conversationId;
  if (inputs.parentId) record[QStringLiteral("parent_id")] = *inputs.parentId;
  record[QStringLiteral("body")] = draft.text.trimmed();
  record[QStringLiteral("created_at")] = now.toUTC().toString(Qt::ISODateWithMs);
  record[QStringLiteral("urgent")] = draft.urgent;
  record[QStringLiteral("broadcast")] = draft.broadcast;
  // Only current members count: a chosen non-member who was never added
  // cannot be notified.
  QCborArray picked;
  for (qint64 id : composer::presentMentions(draft.text, draft.picked, inputs.members)) picked.append(id);
  record[QStringLiteral("picked")] = picked;
  if (draft.quote) record[QStringLiteral("quoted_id")] = JsonValues::number(*draft.quote, QStringLiteral("id"));
  else if (inputs.quotedId) record[QStringLiteral("quoted_id")] = *inputs.quotedId;
  QCborArray attachments;
  for (const QCborMap& attachment : draft.attachments) attachments.append(attachment);
  record[QStringLiteral("attachments")] = attachments;
  return record;
}

QCborMap scheduledBody(const QString& text, const QList<QCborMap>& attachments, const QDateTime& moment) {
  QCborMap body;
  body[QStringLiteral("body")] = text.trimmed();
  QCborArray list;
  for (const QCborMap& attachment : attachments) list.append(attachment);
  body[QStringLiteral("attachments")] = list;
  body[QStringLiteral("scheduled_at")] = moment.toUTC().toString(Qt::ISODateWithMs);
  return body;
}

std::optional<QDateTime> scheduleMoment(ScheduleChoice choice, const QDateTime& now) {
  switch (choice) {
    case ScheduleChoice::in30Minutes:
      return now.addSecs(30 * 60);
    case ScheduleChoice::in2Hours:
      return now.addSecs(2 * 60 * 60);
    case ScheduleChoice::tomorrow9: {
      // The next calendar day, not 24 hours on: the month and year roll
      // over as the calendar does.
      const QDateTime local = now.toLocalTime();
      return QDateTime(local.date().addDays(1), QTime(9, 0), Qt::LocalTime);
    }
    case ScheduleChoice::custom:
      break;
  }
  return std::nullopt;
}

CustomMomentBounds customMomentBounds(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const QDateTime inAnHour = local.addSecs(60 * 60);
  return {local.date(), local.date(), local.addDays(365).date(), QTime(inAnHour.time().hour(), inAnHour.time().minute())};
}

QList<std::pair<ScheduleChoice, QString>> scheduleChoices() {
  return {{ScheduleChoice::in30Minutes, QStringLiteral("chat.in30Minutes")},
          {ScheduleChoice::in2Hours, QStringLiteral("chat.in2Hours")},
          {ScheduleChoice::tomorrow9, QStringLiteral("chat.tomorrow9")},
          {ScheduleChoice::custom, QStringLiteral("chat.chooseDateTime")}};
}

}  // namespace chat

// The steps of a send or a schedule that run across awaits; they reach the
// composer only through a guarded pointer, so a composer gone meanwhile is
// left alone.
struct ComposerSendRun {
  static QCoro::Task<> send(QPointer<ComposerState> self, Session* session, QPointer<ChatDraft> draft,
                            ComposerInputs inputs) {
    std::exception_ptr failure;
    try {
      co_await draft->restored();
      if (!draft) throw std::runtime_error("system.request.failed");
      // Taken before queueing: text typed while the outbox stores the
      // message moves the revision on, and the clearing below keeps it.
      const int revision = draft->revision();
      const QCborMap record = chat::outgoingRecord(chat::OutgoingDraft::of(*draft), inputs, session->clock()->now());
      co_await session->outbox()->enqueue(record);
      if (draft) draft->clearIfUnchanged(revision);
      if (self && !self->ended_ && self->callbacks_.onQueued) self->callbacks_.onQueued();
      // Delivery runs on its own; the message counts as sent once queued.
      if (self && !self->ended_) async::runDetached(ComposerState::flushOutbox(self));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self || self->ended_) co_return;
    if (failure) self->error_ = api::errorText(failure);
    self->busy_ = false;
    self->sendingMessage_ = false;
    self->rebuild();
  }

  static QCoro::Task<> schedule(QPointer<ComposerState> self, Session* session, QPointer<ChatDraft> draft,
                                qint64 conversationId, ComposerState::ScheduleChooser chooser) {
    Clock* clock = session->clock();
    std::optional<QDateTime> moment;
    try {
      auto choosing = chooser(clock->now().toLocalTime());
      moment = co_await std::move(choosing);
    } catch (...) {
      moment.reset();
    }
    if (!self || self->ended_ || !moment || !draft) co_return;
    if (*moment <= clock->now()) {
      self->error_ = ComposerState::kFutureOnly;
      self->rebuild();
      co_return;
    }
    self->busy_ = true;
    self->error_.clear();
    self->rebuild();
    std::exception_ptr failure;
    try {
      co_await draft->restored();
      if (!draft) throw std::runtime_error("system.request.failed");
      const int revision = draft->revision();
      const QCborMap body = chat::scheduledBody(draft->text(), draft->attachments(), *moment);
      co_await session->client()->request(
          QStringLiteral("/api/v1/chat/conversations/") + QString::number(conversationId) + QStringLiteral("/scheduled"),
          QStringLiteral("POST"), body);
      if (draft) draft->clearIfUnchanged(revision);
      if (self && !self->ended_) {
        Q_EMIT self->message(ComposerState::kMessageScheduled);
        if (self && !self->ended_ && self->callbacks_.onSent) self->callbacks_.onSent();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self || self->ended_) co_return;
    if (failure) self->error_ = api::errorText(failure);
    self->busy_ = false;
    self->rebuild();
  }
};

bool ComposerState::pendingUploads() const {
  return uploads_ && !uploads_->forChat(inputs_.conversationId, inputs_.parentId).isEmpty();
}

bool ComposerState::canSend() const {
  if (!inputs_.canPost || busy_ || ended_) return false;
  if (isEditing()) return !trimmedText().isEmpty();
  if (pendingUploads()) return false;
  return !trimmedText().isEmpty() || (draft_ && !draft_->attachments().isEmpty());
}

QCoro::Task<> ComposerState::send() {
  if (isEditing()) return saveEdit();
  if (!canSend() || !draft_) return []() -> QCoro::Task<> { co_return; }();
  Q_EMIT focusRequested();
  // The field stays enabled: the user may go on typing while it is queued.
  busy_ = true;
  sendingMessage_ = true;
  error_.clear();
  rebuild();
  return ComposerSendRun::send(this, session_, draft_, inputs_);
}

QCoro::Task<> ComposerState::schedule(ScheduleChooser chooser) {
  auto nothing = []() -> QCoro::Task<> { co_return; };
  if (ended_ || isEditing() || busy_ || !inputs_.canPost || pendingUploads() || !draft_) return nothing();
  if (trimmedText().isEmpty() && draft_->attachments().isEmpty()) return nothing();
  if (draft_->urgent() || draft_->quote()) {
    // The server keeps neither flag nor quote with a scheduled message.
    error_ = kScheduleUnsupported;
    rebuild();
    return nothing();
  }
  return ComposerSendRun::schedule(this, session_, draft_, inputs_.conversationId, std::move(chooser));
}

QCoro::Task<> ComposerState::flushOutbox(QPointer<ComposerState> self) {
  if (!self) co_return;
  Outbox* outbox = self->session_->outbox();
  try {
    co_await outbox->flush();
  } catch (...) {
    if (self && !self->ended_) {
      self->error_ = api::errorText(std::current_exception());
      self->rebuild();
    }
  }
}

void ComposerState::toggleUrgent() {
  if (draft_) draft_->setUrgent(!draft_->urgent());
}

void ComposerState::setBroadcast(std::optional<bool> value) {
  if (draft_) draft_->setBroadcast(value.value_or(false));
}

}  // namespace kivo
