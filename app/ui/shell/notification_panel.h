#pragma once
// The notifications menu's content: the first 8 records of the session's
// activity inbox with a tone dot, the title (bold while unread) over its
// date, a toggle to mark each read or unread ("notification-toggle-" + id),
// "mark all read" and "see all". Every request goes through the
// `ActivityInbox`; the panel keeps no copy of the data and rebuilds on
// every change of it. While it exists it is a visibility probe of the
// inbox (no system notification for new activity meanwhile), and it
// reloads the list when the inbox turned stale. Opening a record marks it
// read first (a failure stops the opening), closes the menu, then opens
// its target or, when it leads to no app page, the activity detail.
#include "app_export.h"
#include "core/notification_target/notification_target.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>

class QVBoxLayout;

namespace kivo {
class ActivityInbox;
class Session;
}  // namespace kivo

namespace kivo::ui {

class KitButton;
class KivoBusyBar;

class KIVO_APP_EXPORT NotificationPanel : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kShown = 8;
  static constexpr int kListHeight = 380;

  struct Params {
    Session* session = nullptr;
    std::function<void()> onSeeAll;
    std::function<void()> close;
    std::function<void(const NotificationTarget&)> onOpenTarget;
  };
  explicit NotificationPanel(Params params, QWidget* parent = nullptr);
  ~NotificationPanel() override;

  bool busy() const { return busy_; }
  // The dot colour of a record.
  static QColor dotColour(const QCborMap& record, const Theme& theme);
  // Awaits `action`; a failure is shown as a message bar while the panel is there.
  QCoro::Task<> act(QCoro::Task<> action);
  QCoro::Task<> open(QCborMap record);
  // The inbox listener: rebuilds, and reloads a stale list.
  void refreshChanged();

 private:
  void rebuild();
  Params params_;
  QPointer<ActivityInbox> inbox_;
  bool busy_ = false;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
};

}  // namespace kivo::ui
