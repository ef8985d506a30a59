#pragma once
// The alert feed of the focused unified mail inbox: GET
// "/api/v1/mail/unified/inbox/messages?bucket=focused"; each message above
// the cursor that is not seen is announced, in ascending id order, as a
// "mail" payload (sender as title, subject and snippet as body); the
// cursor then becomes the largest id listed (0 for an empty inbox). A reply
// without a "messages" list changes nothing. Sessions without the "mail"
// module poll nothing.
#include "core/alert_feeds/alert_feed.h"

namespace kivo {

class KIVO_APP_EXPORT MailNotificationFeed : public AlertFeed {
  Q_OBJECT
 public:
  static inline const QString kCursorKey = QStringLiteral("mail-alert-cursor");
  static inline const QString kPath = QStringLiteral("/api/v1/mail/unified/inbox/messages?bucket=focused");

  explicit MailNotificationFeed(Session* session);

  // The announcement of one listed message, without the account fields.
  static QCborMap announcement(const QCborMap& message);

 protected:
  bool applies() const override;
  QCoro::Task<> run(Notify notify, Active active) override;
};

}  // namespace kivo
