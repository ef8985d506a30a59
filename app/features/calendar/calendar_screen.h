#pragma once
// The calendar app's page over a `CalendarScreenState`: the page bar
// (refresh, the reminders bell with the due count, manage), the toolbar
// (today, previous and next, the period title, the view select, the create
// menu), a busy bar or a divider, the error banner, then the sidebar (from
// 1000 px in the desktop layout), the current view and the details panel
// of the selected event (from 1180 px), and the time-zone footer.
//
// The state asks for windows by signal and the page answers: details in
// the panel or a 540 × 680 modal, the editor in a 720 × 740 modal (its
// reply goes back to `edited`), toasts at the bottom right. Settings
// (680 × 720, then a load) and the reminders list (560 × 650) are the
// page's own.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/calendar/calendar_screen_state.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

class QHBoxLayout;
class QVBoxLayout;

namespace kivo {
class CalendarReminders;
class Clock;
class Session;
}  // namespace kivo

namespace kivo::ui {
class KitDivider;
class KivoBusyBar;
class KivoMenuButton;
class KivoPageBar;
class KivoSelect;
class Label;
class Notice;
}  // namespace kivo::ui

namespace kivo::features {

class CalendarSidebar;

class KIVO_APP_EXPORT CalendarScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    Session* session = nullptr;
    CalendarReminders* reminders = nullptr;
    CalendarScreenState::JoinCallback join;
    std::optional<qint64> eventId;
    QString occurrenceStart;
    bool tabRoot = false;
    Clock* clock = nullptr;
  };

  static constexpr int kSidebarFrom = 1000;  // window width for the sidebar
  static constexpr int kPanelFrom = 1180;    // window width for the details panel
  static constexpr int kPanelWidth = 330;
  static constexpr int kViewSelectWidth = 110;
  static constexpr QSize kDetailsModal{540, 680};
  static constexpr QSize kEditorModal{720, 740};
  static constexpr QSize kSettingsModal{680, 720};
  static constexpr QSize kRemindersModal{560, 650};

  explicit CalendarScreen(Params params, QWidget* parent = nullptr);
  ~CalendarScreen() override;

  CalendarScreenState* state() const { return state_; }

  // What shows now (the tests read these).
  bool sidebarShown() const;
  bool panelShown() const;
  QWidget* viewWidget() const { return view_; }
  CalendarSidebar* sidebar() const { return sidebar_; }
  ui::KivoPageBar* pageBar() const { return bar_; }
  QString periodTitle() const;

  // Calendar settings in a modal, then a load.
  QCoro::Task<> settings();
  // The due reminders in a modal; opening one shows its event.
  QCoro::Task<> showReminders();

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolbar(QVBoxLayout* column);
  void follow();
  void followLayout();
  void followReminders();
  void showView();
  void showPanel();
  void create(const QString& kind);
  void toast(const QString& text);
  void showDetails(const QCborMap& event);
  QCoro::Task<> detailsModal(QCborMap event);
  QCoro::Task<> editorModal(CalendarEditRequest request);
  bool panelAllowed() const;
  bool sidebarAllowed() const;
  int windowWidth() const;

  Params params_;
  QPointer<CalendarScreenState> state_;
  ui::KivoPageBar* bar_ = nullptr;
  ui::KitIconButton* refresh_ = nullptr;
  ui::KitIconButton* bell_ = nullptr;  // its badge counts the due reminders
  ui::KitIconButton* manage_ = nullptr;
  ui::KitButton* today_ = nullptr;
  ui::KitIconButton* previous_ = nullptr;
  ui::KitIconButton* next_ = nullptr;
  ui::Label* period_ = nullptr;
  ui::KivoSelect* viewSelect_ = nullptr;
  ui::KitButton* create_ = nullptr;
  ui::KivoMenuButton* createMenu_ = nullptr;
  ui::KivoBusyBar* busyBar_ = nullptr;
  ui::KitDivider* divider_ = nullptr;
  QWidget* banner_ = nullptr;
  ui::Label* bannerText_ = nullptr;
  QHBoxLayout* body_ = nullptr;
  CalendarSidebar* sidebar_ = nullptr;
  QWidget* viewHolder_ = nullptr;
  QWidget* view_ = nullptr;
  int viewFamily_ = -1;
  QWidget* panel_ = nullptr;
  QWidget* panelBody_ = nullptr;
  QString panelKey_;
  ui::Label* footer_ = nullptr;
  QPointer<QWidget> watchedWindow_;
  // Lets callbacks and coroutines tell whether the page still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kivo::features
