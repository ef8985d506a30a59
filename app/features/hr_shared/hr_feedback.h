#pragma once
// The rows an HR screen shows at the top of its page for its HrState, in
// order: the busy bar while loading or saving, the error text (key
// "hr-error"), after a failed load a "common.retry" button (key
// "hr-load-retry") that loads again, and while a write is uncertain the
// note "businessWidgets.uncertain" with a "common.retry" button (key
// "hr-retry") that repeats that write. Without rows it takes no room.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo {
class Clock;
class HrState;
}  // namespace kivo

namespace kivo::ui {
class KitButton;
class KivoBusyBar;
class Notice;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT HrFeedback : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit HrFeedback(HrState* state, QWidget* parent = nullptr, Clock* clock = nullptr);

  ui::KivoBusyBar* busyBar() const;
  ui::Notice* errorRow() const;
  ui::KitButton* loadRetry() const;
  ui::Notice* uncertainRow() const;
  ui::KitButton* writeRetry() const;

 private:
  void sync();
  QPointer<HrState> state_;
  Clock* clock_;
  QPointer<ui::KivoBusyBar> busy_;
  QPointer<ui::Notice> error_;
  QPointer<ui::KitButton> loadRetry_;
  QPointer<ui::Notice> uncertain_;
  QPointer<ui::KitButton> writeRetry_;
};

}  // namespace kivo::features
