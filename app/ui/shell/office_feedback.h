#pragma once
// The widget side of OfficeWrites (core/business/office_writes.h): the rows
// that show a screen's write state, the confirm dialog and the flash.
//
// A screen owns its writes and places the rows once:
//   writes_ = ui::createOfficeWrites(session, this);
//   column->addWidget(new ui::OfficeFeedback(writes_));
// The rows follow `OfficeWrites::changed()` by themselves.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace kivo {
class Clock;
class OfficeWrites;
class Session;
}  // namespace kivo

namespace kivo::ui {

class KivoBusyBar;
class Notice;

// An OfficeWrites for `screen` (its child, so it goes with the screen),
// writing through `session`, whose confirm asks with officeConfirm over
// `screen` and whose flash posts a message bar in the screen's host (4 s on
// `clock`; nothing once the screen is gone).
KIVO_APP_EXPORT OfficeWrites* createOfficeWrites(Session* session, QWidget* screen, Clock* clock = nullptr);

// A dialog over the nearest navigator of `context`: `message` (shown as
// is), a text button "common.cancel" (key "office-confirm-cancel") and a
// filled button `confirmLabel` ("common.confirm" when empty; key
// "office-confirm-ok"). True only when the confirming button closed it; a
// tap outside, Escape, the close button or no navigator give false.
KIVO_APP_EXPORT QCoro::Task<bool> officeConfirm(QWidget* context, QString message, QString confirmLabel);

// The feedback rows of one OfficeWrites, top to bottom: the busy bar while a
// send runs (visible after its 250 ms delay), the failure text (key
// "office-error") and the uncertain-write note (key "office-uncertain").
// Rows come and go with the state; with none the widget takes no room.
class KIVO_APP_EXPORT OfficeFeedback : public KitWidget {
  Q_OBJECT
 public:
  static constexpr char kErrorKey[] = "office-error";
  static constexpr char kUncertainKey[] = "office-uncertain";

  explicit OfficeFeedback(OfficeWrites* writes, QWidget* parent = nullptr, Clock* clock = nullptr);

  // The rows shown now (null when absent).
  KivoBusyBar* busyBar() const;
  Notice* errorRow() const;
  Notice* uncertainRow() const;

 private:
  void sync();
  QPointer<OfficeWrites> writes_;
  Clock* clock_;
  QPointer<KivoBusyBar> busy_;
  QPointer<Notice> error_;
  QPointer<Notice> uncertain_;
};

}  // namespace kivo::ui
