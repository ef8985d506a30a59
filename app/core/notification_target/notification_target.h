#pragma once
// Where an alert leads: the receiving account (workspace and user) and the
// conversation, call, calendar occurrence, approval or module record it
// opens. The home screen's openers take one; the payload parser and the
// destination rules that make one from a push or activity payload come with
// the notifications subsystem.
#include "app_export.h"

#include <QString>
#include <optional>

namespace kivo {

struct KIVO_APP_EXPORT NotificationTarget {
  QString workspaceId;                    // "workspace_id": the receiving account's workspace
  qint64 toUserId = 0;                    // "to_user_id": the receiving user
  qint64 conversationId = 0;              // "conversation_id"; 0 for no chat target
  std::optional<qint64> messageId;        // "message_id"
  std::optional<qint64> parentMessageId;  // "parent_message_id": the thread parent
  std::optional<qint64> callId;           // "call_id"
  std::optional<qint64> eventId;          // "event_id": the calendar event of a reminder
  std::optional<QString> occurrenceStart; // "occurrence_start", as sent
  bool approval = false;                  // the target is an approval (inbox or one)
  std::optional<QString> approvalType;    // "approval_type"
  std::optional<qint64> id;               // "id": the approval's record
  std::optional<qint64> notificationId;   // "notification_id": the server notification behind it
  std::optional<qint64> recordId;         // "record_id": the module record
  // The app that shows it: "increments", "bonuses", "manpower",
  // "info-changes", "attendance", "agreements", "activity", "mail",
  // "moments", "discussions", "projects", "project-task", "payslips",
  // "benefits", "warnings", "learning", "shifts", "contracts", "appraisals"
  // or "calendar"; none for a chat target.
  std::optional<QString> app;
  std::optional<QString> board;           // "board": discussion or activity board
  std::optional<QString> url;             // "url": the server's link of the item

  friend bool operator==(const NotificationTarget&, const NotificationTarget&) = default;
};

}  // namespace kivo
