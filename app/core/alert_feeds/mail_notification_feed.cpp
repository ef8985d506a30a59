#include "core/alert_feeds/mail_notification_feed.h"

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"

#include <QStringList>
#include <algorithm>

namespace kivo {

namespace mail_feed_detail {

bool present(const QCborMap& map, const QString& key) {
  const QCborValue value = map.value(key);
  return !value.isUndefined() && !value.isNull();
}

qint64 messageId(const QCborMap& message) { return JsonValues::number(message, QStringLiteral("id")); }

}  // namespace mail_feed_detail

using namespace mail_feed_detail;

MailNotificationFeed::MailNotificationFeed(Session* session)
    : AlertFeed(AccountServiceKind::MailFeed, session, kCursorKey) {}

bool MailNotificationFeed::applies() const { return session_ && session_->hasModule(QStringLiteral("mail")); }

QCborMap MailNotificationFeed::announcement(const QCborMap& message) {
  const Translations& t = Translations::current();
  QCborMap out;
  out.insert(QStringLiteral("type"), QStringLiteral("mail"));
  out.insert(QStringLiteral("message_id"), messageId(message));
  out.insert(QStringLiteral("mailbox_id"), JsonValues::number(message, QStringLiteral("mailbox_id")));
  out.insert(QStringLiteral("folder_id"), JsonValues::number(message, QStringLiteral("folder_id")));
  QString title = t(QStringLiteral("notifications.newMail"));
  if (present(message, QStringLiteral("from_name")))
    title = JsonValues::text(message, QStringLiteral("from_name"));
  else if (present(message, QStringLiteral("from_email")))
    title = JsonValues::text(message, QStringLiteral("from_email"));
  out.insert(QStringLiteral("title"), title);
  const QString subject = present(message, QStringLiteral("subject")) ? JsonValues::text(message, QStringLiteral("subject"))
                                                                      : t(QStringLiteral("mail.noSubject"));
  QStringList parts{subject, JsonValues::text(message, QStringLiteral("snippet"))};
  parts.removeAll(QString());
  out.insert(QStringLiteral("body"), parts.join(QLatin1Char('\n')));
  return out;
}

QCoro::Task<> MailNotificationFeed::run(Notify notify, Active active) {
  QPointer<Session> session = session_;
  const std::optional<qint64> cursor = co_await readCursor();
  if (!active()) co_return;
  const QCborMap reply = co_await session->client()->request(kPath);
  if (!active()) co_return;
  if (!reply.value(QStringLiteral("messages")).isArray()) co_return;
  QList<QCborMap> messages = JsonValues::list(reply, QStringLiteral("messages"));
  qint64 latest = 0;
  for (const QCborMap& message : messages) latest = std::max(latest, messageId(message));
  if (cursor) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const QCborMap& a, const QCborMap& b) { return messageId(a) < messageId(b); });
    for (const QCborMap& message : messages) {
      if (!active()) co_return;
      if (messageId(message) <= *cursor || JsonValues::flag(message, QStringLiteral("is_seen"))) continue;
      auto told = notify(addressed(announcement(message)));
      co_await std::move(told);
    }
    if (!active()) co_return;
    if (*cursor >= latest) co_return;
  }
  co_await writeCursor(latest);
}

}  // namespace kivo
