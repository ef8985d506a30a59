#pragma once
// The shell's fourth home page, "activity": the session's ActivityInbox as a
// list of workspace updates with the unread count, the all/unread tabs,
// mark read and mark all read, a load-more control and the changed banner.
// The screen keeps no list of its own: the inbox outlives it, so coming
// back shows the last list at once and only a session's first visit loads.
//
// Opening an update marks it read first, then hands its target to the
// shell (`onOpenNotification`), or shows the detail sheet when the link
// leads to none of the app's own pages. Cards are built only while in view.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/notification_target/notification_target.h"
#include "ui/kit/tabs.h"

namespace kivo {
class ActivityInbox;
class Clock;
class Session;
}  // namespace kivo

namespace kivo::ui {
class EmptyState;
class KitButton;
class KitIconButton;
class KivoBusyBar;
class KivoLazyColumn;
class KivoPageBar;
class KivoPullRefresh;
class Label;
class Notice;
}  // namespace kivo::ui

namespace kivo::activity {

class KIVO_APP_EXPORT ActivityScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    std::function<void(const NotificationTarget&)> onOpenNotification;
    std::function<void()> onSettings;  // the notification-settings control
  };
  explicit ActivityScreen(Params params, QWidget* parent = nullptr);
  ~ActivityScreen() override;

  ActivityInbox* inbox() const;
  // Marks one update read (every one without an id); a failure shows as a
  // message bar while the screen is shown.
  QCoro::Task<> markRead(std::optional<qint64> id = std::nullopt);
  // Opens one update (ignored while another opens or a write runs).
  QCoro::Task<> open(QCborMap item);
  bool opening() const { return opening_; }
  // The updates shown: the inbox's items, only the unread ones under the
  // unread tab.
  QList<QCborMap> shownItems() const;

  ui::Label* countLabel() const { return count_; }
  ui::KitIconButton* markAllButton() const { return markAll_; }
  ui::KitIconButton* refreshButton() const { return refresh_; }
  ui::KivoTabs* tabs() const { return tabs_; }
  ui::Notice* errorNotice() const { return notice_; }
  ui::KitButton* changedButton() const { return changed_; }
  ui::EmptyState* emptyState() const { return empty_; }
  ui::KivoLazyColumn* list() const { return list_; }
  // Around the list: pulled down at its start, it reloads the inbox.
  ui::KivoPullRefresh* pullRefresh() const { return pull_; }
  bool busyShown() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  void rebuild();
  void retranslate();
  void updateTexts();
  void updateLoadMore(ui::KitButton* button) const;
  QWidget* buildItem(int index, int width);
  void reloadInbox(std::optional<bool> onlyUnread = std::nullopt);
  QCoro::Task<> pulled();
  ui::KivoTabs::Params tabParams(QList<ui::KivoSegment> segments) const;

  static constexpr int kSideMargin = 24;
  Params params_;
  QPointer<ActivityInbox> inbox_;
  Clock* clock_ = nullptr;
  bool opening_ = false;
  QList<QCborMap> shown_;
  // What the cards were last built from: the inbox's list (by identity:
  // the inbox replaces it whole on every change), the filter and the flags
  // the cards show.
  struct ListKey {
    const void* items = nullptr;
    qsizetype size = -1;
    bool onlyUnread = false;
    bool hasMore = false;
    bool writing = false;
    bool opening = false;
    bool operator==(const ListKey&) const = default;
  };
  ListKey listKey_;
  quint64 builtGeneration_ = 0;
  int shownCount_ = -1;  // rows the list was last given (-1: never)
  ui::KivoPageBar* bar_;
  ui::KitIconButton* settings_;
  ui::KitIconButton* refresh_;
  ui::Label* count_;
  ui::Label* subtitle_;
  ui::KitIconButton* markAll_;
  ui::KivoTabs* tabs_;
  QWidget* busyHolder_;
  QPointer<ui::KivoBusyBar> busy_;
  ui::Notice* notice_;
  ui::KitButton* changed_;
  ui::EmptyState* empty_;
  ui::KivoLazyColumn* list_;
  ui::KivoPullRefresh* pull_;
};

}  // namespace kivo::activity
