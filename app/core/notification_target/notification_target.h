#pragma once
// Where an alert leads: the receiving account (workspace and user) and the
// conversation, call, calendar occurrence, approval or module record it
// opens. The home screen's openers take one; `parse` makes one from a push,
// alert-feed or activity payload.
//
// The rules are pure and read the payload through JsonValues: numbers may
// come as JSON numbers or as texts of digits, as push data carries them.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QUrl>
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

  // The target of a payload, or none when it names no workspace, no user
  // (above 0) or nothing to open.
  static std::optional<NotificationTarget> parse(const QCborMap& payload);

  // The kind `key` tells apart, tested in this order.
  bool isApproval() const { return approval; }
  bool isActivity() const { return !approval && app.has_value(); }
  bool isCalendar() const { return !approval && !app && eventId.has_value(); }

  // One text per alert destination, the same for every delivery of it:
  //   approval  W:U:approval:<type or "inbox">:<id>
  //   activity  W:U:activity:<app>:<record>:<board>
  //   calendar  W:U:calendar:<event>:<occurrence start>
  //   chat      W:U:<conversation>:<message>:<parent>:<call>
  // (W workspace, U user; an absent number is 0, an absent text empty).
  QString key() const;
  // W:U:<call> (0 without a call).
  QString callKey() const;
  // The payload a local notification carries, keys in a fixed order;
  // `parse` of it gives this target again (an approval loses its url).
  QCborMap data() const;
  // The one account record (each with "me" holding "workspace_id" and
  // "user"."id") of this workspace and user; none when none or several
  // match.
  std::optional<QCborMap> account(const QList<QCborMap>& accounts) const;
};

namespace notification_target {

// The payload of an activity inbox record for opening it: the record with
// "type" "erp_notification", the me record's "workspace_id" and its user's
// "id" as "to_user_id".
KIVO_APP_EXPORT QCborMap activityPayload(const QCborMap& record, const QCborMap& me);

// Where an activity item leads: an app (one of the twenty of
// NotificationTarget::app), with an optional board and record.
struct KIVO_APP_EXPORT Destination {
  QString app;
  std::optional<QString> board;
  std::optional<qint64> recordId;
  friend bool operator==(const Destination&, const Destination&) = default;
};

// An approval to open: both absent is the approvals inbox.
struct KIVO_APP_EXPORT ApprovalRoute {
  std::optional<qint64> recordId;
  std::optional<QString> approvalType;  // "expense_claim", "increment", "bonus", "purchase_request", "purchase_order", "leave"
  friend bool operator==(const ApprovalRoute&, const ApprovalRoute&) = default;
};

// The destination of an activity, mail, moment, discussion or back-office
// ("erp_notification") payload; for a back-office one the path of its "url"
// decides, and anything unknown is "activity". None for other types.
KIVO_APP_EXPORT std::optional<Destination> activityDestination(const QCborMap& payload);
// A requester view ("increments", "bonuses", "manpower", "info-changes")
// named by "requester_app" (else "app") with a "record_id" above 0.
KIVO_APP_EXPORT std::optional<Destination> requesterDestination(const QCborMap& payload);
// The approval a web link points to: "/approvals" is the inbox; a path
// holding an approval kind's segment (optionally "/" or "/requests/" and a
// number) is that kind with the record. None for anything else.
KIVO_APP_EXPORT std::optional<ApprovalRoute> approvalRoute(const QString& link);
// `link` (a path of the web app, or an http(s) address) on the workspace's
// own address: the workspace's scheme, host and port with the link's path,
// query and fragment. None unless the workspace is http(s), the link has no
// other scheme, no user information and a path starting with "/".
KIVO_APP_EXPORT std::optional<QUrl> activityWebUri(const QString& workspace, const QString& link);

// The text that identifies one approval or activity alert, so that it is
// shown once: "W:U:erp:<notification>" when the target names its server
// notification; otherwise the approval key below for an approval, and for
// an activity the target key followed by the payload's "notification_id",
// "sent_at", "title" and "body". None for other payloads.
KIVO_APP_EXPORT std::optional<QString> activityAlertEventKey(const QCborMap& payload);
// The alert key of an approval payload: the target key with ":erp:" and the
// back-office id, else with the first of "notification_id", "alert_id",
// "message_id", "sent_at" that is written (":" name ":" value), else with
// ":content:" and the event, status, title and body joined by U+0000. None
// for other payloads or when all of those are empty.
KIVO_APP_EXPORT std::optional<QString> approvalAlertEventKey(const QCborMap& payload);

}  // namespace notification_target

}  // namespace kivo
