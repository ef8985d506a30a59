#include "features/calendar/calendar_reminder_alerts.h"

#include "core/api/json_values.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace kivo::features {

CalendarReminderAlerts::CalendarReminderAlerts(CalendarReminders* reminders,
                                               std::function<void(const QCborMap&)> onOpen, QWidget* parent)
    : ui::KitWidget(parent), reminders_(reminders), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("calendar-reminder-alerts"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  count_ = new ui::Label(QString(), this);
  count_->setObjectName(QStringLiteral("reminder-count"));
  error_ = new ui::Label(QString(), this);
  error_->setObjectName(QStringLiteral("reminder-error"));
  error_->setWordWrap(true);
  rows_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(10);
  column->addWidget(count_);
  column->addWidget(error_);
  column->addWidget(rows_);
  column->addStretch(1);
  setMinimumWidth(420);
  if (reminders_) connect(reminders_, &CalendarReminders::changed, this, &CalendarReminderAlerts::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
}

QString CalendarReminderAlerts::snoozeLabel(int minutes, const Translations& t) {
  if (minutes == -1) return t(QStringLiteral("meetings.reminders.snoozeOption.atStart"));
  const QString key = QStringLiteral("meetings.reminders.snoozeOption.m%1").arg(minutes);
  if (t.has(key)) return t(key);
  return t(QStringLiteral("calendar.details.minutes"), QCborMap{{QStringLiteral("count"), minutes}});
}

QString CalendarReminderAlerts::timing(qint64 minutesUntilStart, const Translations& t) {
  if (minutesUntilStart == 0) return t(QStringLiteral("meetings.reminders.startingNow"));
  const qint64 n = minutesUntilStart > 0 ? minutesUntilStart : -minutesUntilStart;
  const QString stem = minutesUntilStart > 0 ? QStringLiteral("meetings.reminders.startsIn")
                                             : QStringLiteral("meetings.reminders.started");
  return t(stem + (n == 1 ? QStringLiteral(".one") : QStringLiteral(".other")), QCborMap{{QStringLiteral("count"), n}});
}

void CalendarReminderAlerts::environmentChanged() {
  rebuild();
  ui::KitWidget::environmentChanged();
}

void CalendarReminderAlerts::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const QList<QCborMap> due = reminders_ ? reminders_->due() : QList<QCborMap>{};
  const qint64 n = due.size();
  count_->setTextStyle(th.text.titleMedium, th.scheme.onSurface);
  count_->setText(t(QStringLiteral("calendar.details.reminderCount.") + (n == 1 ? QStringLiteral("one") : QStringLiteral("other")),
                    QCborMap{{QStringLiteral("count"), n}}));
  const QString error = reminders_ ? reminders_->error() : QString();
  error_->setText(error.isEmpty() ? QString() : t.orRaw(error));
  error_->setTextColor(th.scheme.error);
  error_->setVisible(!error.isEmpty());

  // Old rows leave the view at once (a click may still be running in one).
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  for (const QCborMap& reminder : due) {
    const qint64 id = JsonValues::number(reminder, QStringLiteral("id"));
    const bool acting = reminders_ && reminders_->acting().contains(id);
    auto* row = new QWidget(rows_);
    row->setObjectName(QStringLiteral("reminder-%1").arg(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString title = JsonValues::text(reminder, QStringLiteral("title"));
    if (title.isEmpty()) title = t(QStringLiteral("meetings.reminders.untitled"));
    auto* name = new ui::Label(title, row);
    name->setTextStyle(th.text.bodyLarge, th.scheme.onSurface);
    name->setElideMode(Qt::ElideRight);
    auto* when = new ui::Label(timing(JsonValues::number(reminder, QStringLiteral("minutes_until_start")), t), row);
    when->setTextStyle(th.text.bodySmall, th.scheme.onSurfaceVariant);
    texts->addWidget(name);
    texts->addWidget(when);
    line->addLayout(texts, 1);
    auto* open = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("meetings.reminders.open")}, row);
    open->setObjectName(QStringLiteral("reminder-open-%1").arg(id));
    auto* snooze = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("meetings.reminders.snooze")}, row);
    snooze->setObjectName(QStringLiteral("reminder-snooze-%1").arg(id));
    auto* dismiss = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("meetings.reminders.dismiss")}, row);
    dismiss->setObjectName(QStringLiteral("reminder-dismiss-%1").arg(id));
    snooze->setEnabled(!acting);
    dismiss->setEnabled(!acting);
    line->addWidget(open);
    line->addWidget(snooze);
    line->addWidget(dismiss);
    connect(open, &QAbstractButton::clicked, this, [this, reminder] {
      if (onOpen_) onOpen_(reminder);
    });
    connect(snooze, &QAbstractButton::clicked, this, [this, reminder, snooze] { this->snooze(reminder, snooze); });
    connect(dismiss, &QAbstractButton::clicked, this, [this, reminder] {
      if (reminders_) reminders_->act(reminder);
    });
    rowsLayout_->addWidget(row);
  }
}

void CalendarReminderAlerts::snooze(const QCborMap& reminder, QWidget* anchor) {
  if (!reminders_) return;
  const Translations& t = TranslationsScope::of(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("reminder-snooze-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const int minutes : CalendarReminders::snoozes(reminder)) {
    QAction* action = menu->addAction(snoozeLabel(minutes, t));
    action->setObjectName(QStringLiteral("snooze-%1").arg(minutes));
    connect(action, &QAction::triggered, this, [this, reminder, minutes] {
      if (reminders_) reminders_->act(reminder, minutes);
    });
  }
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

}  // namespace kivo::features
