#pragma once
// The calendar settings page (a 680 × 720 modal page of the calendar
// screen): the user's calendars with hide or show, edit, members, archive
// or restore and delete; a new calendar; the iCalendar import; and the
// subscription feed's address, fetched only when asked for, shown and
// copied, replaced or revoked. Every write goes through the state's one
// BusinessWrite and is followed by a reload.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <optional>

#include "ui/kit/kit_widget.h"

class QVBoxLayout;

namespace kivo {
class CalendarSettingsState;
class Session;
}  // namespace kivo

namespace kivo::ui {
class ContentCard;
class EmptyState;
class KitButton;
class KitIconButton;
class KivoAddAction;
class KivoBusyBar;
class KivoPageBar;
class KivoPageList;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT CalendarSettingsScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 680;
  static constexpr int kHeight = 720;
  static constexpr int kMembersWidth = 540;
  static constexpr int kMembersHeight = 650;

  explicit CalendarSettingsScreen(Session* session, QWidget* parent = nullptr);
  ~CalendarSettingsScreen() override;

  CalendarSettingsState* state() const { return state_; }

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  QWidget* calendarCard(const QCborMap& calendar);
  void rebuildFeed();
  void openEditor(std::optional<QCborMap> calendar);
  void askDelete(const QCborMap& calendar);
  void openMembers(const QCborMap& calendar);
  void openImport();

  QPointer<Session> session_;
  CalendarSettingsState* state_;
  ui::KivoPageBar* bar_;
  ui::KivoBusyBar* busyBar_;
  ui::KivoPageList* list_;
  ui::Label* error_;
  ui::Label* heading_;
  ui::KitIconButton* import_;
  ui::KivoAddAction* add_;
  QWidget* calendars_;
  QVBoxLayout* calendarsLayout_;
  ui::EmptyState* empty_;
  ui::ContentCard* feedCard_;
  ui::Label* feedHint_;
  ui::Label* feedUrl_;
  ui::KitButton* showLink_;
  ui::KitButton* copy_;
  ui::KitButton* replace_;
  ui::KitButton* revoke_;
};

}  // namespace kivo::features
