#pragma once
// The date and time pickers: small dialogs over the window (a month
// calendar, a time field) that resume with the chosen value, or none when
// dismissed. Screens reach them through `DateTimePickers::instance()`, so
// tests install a scripted picker instead of driving the dialogs.
#include "app_export.h"

#include <QDate>
#include <QTime>
#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace kivo::ui {

class KIVO_APP_EXPORT DateTimePickers {
 public:
  virtual ~DateTimePickers() = default;

  // A date between `first` and `last` (both included), starting at
  // `initial` (held into that range).
  virtual QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last);
  // A time of day, starting at `initial`.
  virtual QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial);

  // The installed pickers, or the dialogs when none is installed.
  static DateTimePickers* instance();
  // Installs `pickers` (not owned); nullptr restores the dialogs.
  static void setInstance(DateTimePickers* pickers);
};

}  // namespace kivo::ui
