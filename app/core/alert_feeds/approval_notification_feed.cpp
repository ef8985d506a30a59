#include "core/alert_feeds/approval_notification_feed.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/notification_target/notification_target.h"
#include "core/session/session.h"

#include <map>

namespace kivo {

namespace approval_feed_detail {

// The page's items above `cursor` and at most `latest`, by id (a repeated
// id keeps the later item).
void collectAbove(const QCborMap& page, qint64 cursor, qint64 latest, std::map<qint64, QCborMap>& into) {
  for (const QCborMap& item : JsonValues::list(page, QStringLiteral("notifications"))) {
    const qint64 id = JsonValues::number(item, QStringLiteral("id"));
    if (id > cursor && id <= latest) into[id] = item;
  }
}

}  // namespace approval_feed_detail

ApprovalNotificationFeed::ApprovalNotificationFeed(Session* session)
    : AlertFeed(AccountServiceKind::ApprovalFeed, session, kCursorKey) {}

QCoro::Task<> ApprovalNotificationFeed::run(Notify notify, Active active) {
  QPointer<Session> session = session_;
  const std::optional<qint64> cursor = co_await readCursor();
  if (!active()) co_return;
  const QString base = QStringLiteral("/api/v1/notifications?per_page=%1&since=%2").arg(kPerPage).arg(cursor.value_or(0));
  QCborMap page = co_await session->client()->request(base);
  if (!active()) co_return;
  const QCborValue latestValue = page.value(QStringLiteral("latest_id"));
  if (!page.value(QStringLiteral("notifications")).isArray() || !latestValue.isInteger()) co_return;
  const qint64 latest = latestValue.toInteger();

  if (cursor) {
    std::map<qint64, QCborMap> collected;
    approval_feed_detail::collectAbove(page, *cursor, latest, collected);
    bool backlogTooLong = false;
    for (int number = 2; JsonValues::flag(page, QStringLiteral("has_more")); ++number) {
      if (number > kMaxPages) {
        backlogTooLong = true;
        break;
      }
      page = co_await session->client()->request(base + QStringLiteral("&page=%1&until_id=%2").arg(number).arg(latest));
      if (!active() || !page.value(QStringLiteral("notifications")).isArray()) co_return;
      approval_feed_detail::collectAbove(page, *cursor, latest, collected);
    }
    if (!backlogTooLong) {
      for (const auto& [id, item] : collected) {
        if (!active()) co_return;
        if (JsonValues::flag(item, QStringLiteral("read"))) continue;
        QCborMap announcement = addressed(item);
        announcement.insert(QStringLiteral("type"), QStringLiteral("erp_notification"));
        const std::optional<NotificationTarget> target = NotificationTarget::parse(announcement);
        if (!target || !(target->isApproval() || target->isActivity())) continue;
        auto told = notify(announcement);
        co_await std::move(told);
      }
    }
    if (!active()) co_return;
  }
  co_await writeCursor(latest);
}

}  // namespace kivo
