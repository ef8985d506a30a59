#pragma once
// The event editor page: a page bar, the form in four titled cards (details,
// date and time, place and people, notes) over a `CalendarEditorState`, and
// a bottom bar with Cancel and Save. It stands in a 720 × 740 modal and
// closes it with the server's reply to a successful save
// (`QVariant::fromValue(QCborMap)`), or with nothing when cancelled. While
// a save runs, or after one whose outcome is uncertain, the page refuses to
// close.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

#include "core/calendar/calendar_editor_state.h"

class QScrollArea;
class QVBoxLayout;

namespace kivo {
class Session;
}

namespace kivo::ui {
class KitButton;
class KivoBusyBar;
class KivoPageBar;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class CalendarEditorForm;

class KIVO_APP_EXPORT CalendarEventEditor : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr qreal kModalWidth = 720;
  static constexpr qreal kModalHeight = 740;

  // Starts loading at once.
  CalendarEventEditor(Session* session, CalendarEditRequest request, QWidget* parent = nullptr);
  ~CalendarEventEditor() override;

  CalendarEditorState* state() const { return state_; }

  // Lets the user pick the start or the end: a date, then (unless all day)
  // a time, through the kit's date and time pickers.
  QCoro::Task<> chooseTime(bool isStart);

 protected:
  void showEvent(QShowEvent* event) override;
  void environmentChanged() override;

 private:
  void refresh();
  void scheduleRefresh();
  void close(const std::optional<QCborMap>& reply);

  CalendarEditorState* state_;
  ui::KivoPageBar* bar_ = nullptr;
  ui::KivoBusyBar* busy_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  CalendarEditorForm* form_ = nullptr;
  ui::KitButton* cancel_ = nullptr;
  ui::KitButton* save_ = nullptr;
  bool refreshPending_ = false;
};

// Opens the editor in its modal over `context`'s window and resumes with
// the save's reply, or none when the user cancelled.
KIVO_APP_EXPORT QCoro::Task<std::optional<QCborMap>> showCalendarEventEditor(QWidget* context, Session* session,
                                                                            CalendarEditRequest request);

}  // namespace kivo::features
