#include "features/calendar/calendar_reminder_parts.h"

#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QtMath>

#include "core/api/json_values.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace calendar_reminder_parts_detail {

constexpr int kTitleWeight = 600;
constexpr int kMenuEntryHeight = 48;

QFont titleFont(const QWidget* widget) {
  const ui::Theme& th = ui::Theme::of(widget);
  return ui::Theme::font(th.text.bodyLarge.size, kTitleWeight);
}

}  // namespace calendar_reminder_parts_detail

namespace calendar_details {

QString reminderTiming(const QCborMap& alert, const Translations& t) {
  const qint64 m = JsonValues::number(alert, QStringLiteral("minutes_until_start"));
  if (m == 0) return t(QStringLiteral("meetings.reminders.startingNow"));
  if (m < 0) {
    return t(m == -1 ? QStringLiteral("calendar.details.timing.agoOne") : QStringLiteral("calendar.details.timing.agoOther"),
             QCborMap{{QStringLiteral("count"), -m}});
  }
  return t(m == 1 ? QStringLiteral("calendar.details.timing.inOne") : QStringLiteral("calendar.details.timing.inOther"),
           QCborMap{{QStringLiteral("count"), m}});
}

QString snoozeLabel(int minutes, const Translations& t) {
  if (minutes == -1) return t(QStringLiteral("meetings.reminders.snoozeOption.atStart"));
  const QString key = QStringLiteral("meetings.reminders.snoozeOption.m%1").arg(minutes);
  if (t.has(key)) return t(key);
  return t(QStringLiteral("calendar.details.minutes"), QCborMap{{QStringLiteral("count"), minutes}});
}

ui::KitButton* reminderSnooze(CalendarReminders* reminders, const QCborMap& alert, const Translations& t,
                              QWidget* parent) {
  const qint64 id = JsonValues::number(alert, QStringLiteral("id"));
  ui::KitButton::Params params;
  params.variant = ui::KitButton::Variant::Text;
  params.labelKey = QStringLiteral("meetings.reminders.snooze");
  params.icon = QStringLiteral("arrow_drop_down");
  params.iconAfterLabel = true;
  params.link = true;  // its text lines up with the title and timing above
  auto* button = new ui::KitButton(params, parent);
  button->setObjectName(QStringLiteral("reminder-snooze-%1").arg(id));
  button->setToolTip(t(QStringLiteral("calendar.details.snoozeReminder")));
  button->setEnabled(reminders && !reminders->acting().contains(id));
  const QPointer<CalendarReminders> poller(reminders);
  QObject::connect(button, &QAbstractButton::clicked, button, [poller, alert, button] {
    if (!poller) return;
    const Translations& now = TranslationsScope::of(button);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("reminder-snooze-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 20px; }")
                            .arg(calendar_reminder_parts_detail::kMenuEntryHeight));
    for (const int minutes : CalendarReminders::snoozes(alert)) {
      QAction* action = menu->addAction(snoozeLabel(minutes, now));
      action->setObjectName(QStringLiteral("snooze-%1").arg(minutes));
      QObject::connect(action, &QAction::triggered, menu, [poller, alert, minutes] {
        if (poller) poller->act(alert, minutes);
      });
    }
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  });
  return button;
}

}  // namespace calendar_details

ReminderTitleButton::ReminderTitleButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ReminderTitleButton::sizeHint() const {
  const QFontMetricsF fm(calendar_reminder_parts_detail::titleFont(this));
  return QSize(qCeil(fm.horizontalAdvance(text())) + 2, qMax(24, qCeil(fm.height()) + 4));
}

QSize ReminderTitleButton::minimumSizeHint() const { return QSize(24, sizeHint().height()); }

bool ReminderTitleButton::event(QEvent* e) {
  if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
    hovered_ = e->type() == QEvent::Enter;
    update();
  }
  return QAbstractButton::event(e);
}

void ReminderTitleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::Theme& th = ui::Theme::of(this);
  QFont font = calendar_reminder_parts_detail::titleFont(this);
  font.setUnderline(hovered_ || hasFocus());
  p.setFont(font);
  p.setPen(th.scheme.onSurface);
  const QFontMetricsF fm(font);
  const QString shown = fm.elidedText(text(), layoutDirection() == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight,
                                      width() - 2);
  p.drawText(rect().adjusted(1, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeading, shown);
}

ReminderControls reminderControls(CalendarReminders* reminders, const QCborMap& alert,
                                  const std::function<void(const QCborMap&)>& onOpen, bool filledDismiss,
                                  QWidget* parent) {
  const Translations& t = TranslationsScope::of(parent);
  const ui::Theme& th = ui::Theme::of(parent);
  const qint64 id = JsonValues::number(alert, QStringLiteral("id"));
  const bool acting = reminders && reminders->acting().contains(id);
  ReminderControls controls;
  controls.title = new ReminderTitleButton(JsonValues::text(alert, QStringLiteral("title")), parent);
  controls.title->setObjectName(QStringLiteral("reminder-open-%1").arg(id));
  QObject::connect(controls.title, &QAbstractButton::clicked, controls.title, [onOpen, alert] {
    if (onOpen) onOpen(alert);
  });
  controls.timing = new ui::Label(calendar_details::reminderTiming(alert, t), parent);
  controls.timing->setObjectName(QStringLiteral("reminder-timing-%1").arg(id));
  ui::TextStyle timingStyle = th.text.bodySmall;
  timingStyle.size = 12;
  controls.timing->setTextStyle(timingStyle, th.scheme.onSurfaceVariant);
  controls.dismiss = new ui::KitButton(
      {filledDismiss ? ui::KitButton::Variant::Filled : ui::KitButton::Variant::Outlined,
       QStringLiteral("meetings.reminders.dismiss")},
      parent);
  controls.dismiss->setObjectName(QStringLiteral("reminder-dismiss-%1").arg(id));
  controls.dismiss->setEnabled(reminders && !acting);
  const QPointer<CalendarReminders> poller(reminders);
  QObject::connect(controls.dismiss, &QAbstractButton::clicked, controls.dismiss, [poller, alert] {
    if (poller) poller->act(alert);
  });
  controls.snooze = calendar_details::reminderSnooze(reminders, alert, t, parent);
  return controls;
}

}  // namespace kivo::features
