#pragma once
// Who shares one calendar (a 540 × 650 modal page of the settings page):
// the owner, and the members with their roles. A user who may manage the
// calendar finds people (two characters at least), adds them with the
// chosen role, changes a member's role and removes a membership from the
// member's role menu. Closing it returns nothing.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>

#include "ui/kit/kit_widget.h"

class QVBoxLayout;

namespace kivo {
class CalendarMembersState;
class Session;
}  // namespace kivo

namespace kivo::ui {
class ContentCard;
class KitIconButton;
class KivoInput;
class KivoPageBar;
class KivoSelect;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT CalendarMembersScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  // `calendar` is the calendar's map from the settings list.
  CalendarMembersScreen(Session* session, QCborMap calendar, QWidget* parent = nullptr);
  ~CalendarMembersScreen() override;

  CalendarMembersState* state() const { return state_; }

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  void openRoleMenu(const QCborMap& member, QWidget* anchor);

  CalendarMembersState* state_;
  ui::KivoPageBar* bar_;
  ui::Label* error_;
  ui::ContentCard* accessCard_;
  ui::Label* owner_;
  QWidget* manage_;
  ui::TextController* search_;
  ui::KivoInput* searchInput_;
  ui::KitIconButton* searchButton_;
  ui::KivoSelect* roleSelect_;
  QWidget* results_;
  QVBoxLayout* resultsLayout_;
  ui::ContentCard* membersCard_;
  QWidget* members_;
  QVBoxLayout* membersLayout_;
};

}  // namespace kivo::features
