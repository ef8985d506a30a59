#pragma once
// What a composer sends: the outgoing message record queued in the outbox,
// the body of a scheduled send and the moments the schedule menu offers.
// Pure functions; `ComposerState::send` and `schedule` use them.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/chat/composer_state.h"

namespace kivo {
class ChatDraft;
}

namespace kivo::chat {

// The draft's values a send reads.
struct KIVO_APP_EXPORT OutgoingDraft {
  QString ref;
  QString text;
  bool urgent = false;
  bool broadcast = false;
  std::optional<QCborMap> quote;
  QList<QCborMap> attachments;
  QList<qint64> picked;
  static OutgoingDraft of(const ChatDraft& draft);
};

// "ref", "conversation_id", "parent_id" (thread only), "body" (trimmed),
// "created_at" (`now` in UTC with milliseconds), "urgent", "broadcast",
// "picked" (picked members still mentioned in the text), "quoted_id" (the
// draft's quote, else the pane's quoted id; absent with neither) and
// "attachments", in that order.
KIVO_APP_EXPORT QCborMap outgoingRecord(const OutgoingDraft& draft, const ComposerInputs& inputs,
                                        const QDateTime& now);

// "body" (trimmed), "attachments", "scheduled_at" (`moment` in UTC).
KIVO_APP_EXPORT QCborMap scheduledBody(const QString& text, const QList<QCborMap>& attachments,
                                       const QDateTime& moment);

// The moment of a fixed choice from local time `now`: now + 30 minutes,
// now + 2 hours, or 09:00 local time on the next calendar day. None for
// `ScheduleChoice::custom`.
KIVO_APP_EXPORT std::optional<QDateTime> scheduleMoment(ScheduleChoice choice, const QDateTime& now);

// The custom choice's pickers: today to a year ahead, and the time an hour
// from now.
struct KIVO_APP_EXPORT CustomMomentBounds {
  QDate initialDate;
  QDate firstDate;
  QDate lastDate;
  QTime initialTime;
};
KIVO_APP_EXPORT CustomMomentBounds customMomentBounds(const QDateTime& now);

// The label keys of the schedule menu, in order.
KIVO_APP_EXPORT QList<std::pair<ScheduleChoice, QString>> scheduleChoices();

}  // namespace kivo::chat
