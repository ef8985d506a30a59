#pragma once
// The alert feed of the user's server notifications (approvals and
// back-office activity): GET "/api/v1/notifications?per_page=50&since="
// cursor, then, while "has_more", further pages with "&page=" n and
// "&until_id=" the first page's "latest_id". Items above the cursor and up
// to that latest id that are not read and parse to an approval or activity
// target are announced in ascending id order as "erp_notification"
// payloads; the cursor then becomes the latest id. A reply without an
// integer "latest_id" or a "notifications" list changes nothing.
//
// A backlog of more than 100 pages since the cursor is treated like a
// first run: nothing is announced and the cursor moves to the latest id.
// (Stopping there without moving the cursor would fetch the same, ever
// growing backlog on every later run and never announce again.)
#include "core/alert_feeds/alert_feed.h"

namespace kivo {

class KIVO_APP_EXPORT ApprovalNotificationFeed : public AlertFeed {
  Q_OBJECT
 public:
  static constexpr int kPerPage = 50;
  static constexpr int kMaxPages = 100;
  static inline const QString kCursorKey = QStringLiteral("approval-alert-cursor");

  explicit ApprovalNotificationFeed(Session* session);

 protected:
  QCoro::Task<> run(Notify notify, Active active) override;
};

}  // namespace kivo
