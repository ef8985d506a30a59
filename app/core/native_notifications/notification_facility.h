#pragma once
// What the platform's local-notification facility must offer the app:
// categories of actions (buttons and a text input), notifications with an
// id of ours, a title, a body, a category, a sound flag and a payload, the
// closing of one by id, and each response (the action, any typed text and
// the payload) handed to one callback. On Linux it is the D-Bus notifier
// (core/desktop/desktop_notifier.h); tests put a fake in its place.
#include "app_export.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo {

// One action of a category: a button, or a text input with its send
// button and placeholder. Titles are texts already translated.
struct KIVO_APP_EXPORT NotificationAction {
  QString id;  // "answer", "decline", "reply", "read"
  QString title;
  bool textInput = false;
  QString sendTitle;
  QString placeholder;
  bool foreground = false;  // brings the application to the front
  bool operator==(const NotificationAction&) const = default;
};

struct KIVO_APP_EXPORT NotificationCategory {
  QString id;  // "KIVO_CALL", "CHAT_MESSAGE"
  QList<NotificationAction> actions;
  bool operator==(const NotificationCategory&) const = default;
};

// One notification to show. Showing an id again replaces what it showed.
struct KIVO_APP_EXPORT LocalNotification {
  qint32 id = 0;      // 0 to 2^31 - 1 (notification_ids.h)
  QString title;
  QString body;
  QString category;   // empty: no actions but the tap
  bool sound = false;
  QString payload;    // JSON text handed back with every response
};

// What the user did with a notification: the action's id ("default" for a
// tap), the typed text of a text input, and the notification's payload.
struct KIVO_APP_EXPORT NotificationResponse {
  QString action;
  QString input;
  QString payload;
  bool operator==(const NotificationResponse&) const = default;
};

class KIVO_APP_EXPORT NotificationFacility {
 public:
  virtual ~NotificationFacility() = default;
  // Registers the categories and the one receiver of responses.
  virtual void configure(QList<NotificationCategory> categories,
                         std::function<void(const NotificationResponse&)> onResponse) = 0;
  // Shows (or replaces) a notification. Fails with the system's reason when
  // the facility refuses it; a system without a notification service shows
  // nothing and does not fail (a desktop may drop alerts the same way).
  virtual QCoro::Task<> showNotification(LocalNotification notification) = 0;
  // Closes the notification shown under our id, if any.
  virtual QCoro::Task<> cancelNotification(qint32 id) = 0;
};

}  // namespace kivo
