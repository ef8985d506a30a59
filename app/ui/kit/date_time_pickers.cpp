#include "ui/kit/date_time_pickers.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <functional>

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/modal.h"

namespace kivo::ui {

namespace date_time_pickers_detail {

DateTimePickers* installed = nullptr;

DateTimePickers& dialogs() {
  static DateTimePickers pickers;
  return pickers;
}

// A picker dialog: `editor` over Cancel and OK; OK closes the dialog with
// what `value` reads from the editor.
QWidget* pickerDialog(const QString& titleKey, QWidget* editor, std::function<QVariant()> value) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor);
  auto* cancel = new KitButton(QStringLiteral("common.cancel"), KitButton::Variant::Text);
  cancel->setObjectName(QStringLiteral("picker-cancel"));
  auto* ok = new KitButton(QStringLiteral("kit.picker.done"), KitButton::Variant::Filled);
  ok->setObjectName(QStringLiteral("picker-done"));
  auto* dialog = new KivoModal({i18n::text(titleKey), body, {cancel, ok}, 360});
  QObject::connect(cancel, &KitButton::clicked, dialog, [dialog] { modal::closeDialog(dialog); });
  QObject::connect(ok, &KitButton::clicked, dialog, [dialog, value] { modal::closeDialog(dialog, value()); });
  return dialog;
}

}  // namespace date_time_pickers_detail

DateTimePickers* DateTimePickers::instance() {
  return date_time_pickers_detail::installed ? date_time_pickers_detail::installed : &date_time_pickers_detail::dialogs();
}

void DateTimePickers::setInstance(DateTimePickers* pickers) { date_time_pickers_detail::installed = pickers; }

QCoro::Task<std::optional<QDate>> DateTimePickers::pickDate(QWidget* context, QDate initial, QDate first, QDate last) {
  const QDate start = initial.isValid() ? std::clamp(initial, first, last) : first;
  const QVariant chosen = co_await modal::showKivoDialog(context, [start, first, last]() -> QWidget* {
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("picker-calendar"));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(start);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    return date_time_pickers_detail::pickerDialog(QStringLiteral("kit.picker.date"), calendar,
                                                  [calendar] { return QVariant(calendar->selectedDate()); });
  });
  if (!chosen.isValid()) co_return std::nullopt;
  co_return chosen.toDate();
}

QCoro::Task<std::optional<QTime>> DateTimePickers::pickTime(QWidget* context, QTime initial) {
  const QTime start = initial.isValid() ? initial : QTime(9, 0);
  const QVariant chosen = co_await modal::showKivoDialog(context, [start]() -> QWidget* {
    auto* edit = new QTimeEdit(start);
    edit->setObjectName(QStringLiteral("picker-time"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return date_time_pickers_detail::pickerDialog(QStringLiteral("kit.picker.time"), edit,
                                                  [edit] { return QVariant(edit->time()); });
  });
  if (!chosen.isValid()) co_return std::nullopt;
  co_return chosen.toTime();
}

}  // namespace kivo::ui
