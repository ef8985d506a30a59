#include "features/calendar/calendar_reminder_alerts.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "features/calendar/calendar_reminder_parts.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

CalendarReminderAlerts::CalendarReminderAlerts(CalendarReminders* reminders,
                                               std::function<void(const QCborMap&)> onOpen, QWidget* parent)
    : ui::KitWidget(parent), reminders_(reminders), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("calendar-reminder-alerts"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  error_ = new ui::Label(QString(), this);
  error_->setObjectName(QStringLiteral("reminder-error"));
  error_->setWordWrap(true);
  rows_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(16);
  column->addWidget(error_);
  column->addWidget(rows_);
  column->addStretch(1);
  setFixedWidth(kContentWidth);
  if (reminders_) connect(reminders_, &CalendarReminders::changed, this, &CalendarReminderAlerts::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
}

void CalendarReminderAlerts::environmentChanged() {
  rebuild();
  ui::KitWidget::environmentChanged();
}

void CalendarReminderAlerts::close() {
  // Once, and only while shown: a dialog the user closed meanwhile, or one
  // closing already, is left alone.
  if (closing_ || !isVisible()) return;
  closing_ = true;
  const QPointer<CalendarReminderAlerts> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible()) return;
    ui::Navigator* nav = ui::Navigator::of(self);
    if (nav && nav->canPop()) ui::modal::closeDialog(self);
  });
}

void CalendarReminderAlerts::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const QList<QCborMap> due = reminders_ ? reminders_->due() : QList<QCborMap>{};
  if (due.isEmpty()) close();
  const qint64 n = due.size();
  const QString title = t(n == 1 ? QStringLiteral("calendar.details.reminderCount.one")
                                 : QStringLiteral("calendar.details.reminderCount.other"),
                          QCborMap{{QStringLiteral("count"), n}});
  if (title != title_) {
    title_ = title;
    Q_EMIT titleChanged(title_);
  }
  const QString error = reminders_ ? reminders_->error() : QString();
  error_->setText(error.isEmpty() ? QString() : t.orRaw(error));
  error_->setTextStyle(th.text.bodyMedium, th.scheme.error);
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
    auto* row = new QWidget(rows_);
    row->setObjectName(QStringLiteral("reminder-%1").arg(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* bell = new ui::IconView(QStringLiteral("notifications"), 22, th.scheme.primary, row);
    line->addWidget(bell, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    const ReminderControls controls = reminderControls(reminders_, reminder, onOpen_, true, row);
    texts->addWidget(controls.title);
    texts->addWidget(controls.timing);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(controls.snooze);
    actions->addWidget(controls.dismiss);
    actions->addStretch(1);
    texts->addLayout(actions);
    line->addLayout(texts, 1);
    rowsLayout_->addWidget(row);
  }
}

}  // namespace kivo::features
