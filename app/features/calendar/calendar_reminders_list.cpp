#include "features/calendar/calendar_reminders_list.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "features/calendar/calendar_reminder_parts.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/pull_refresh.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace calendar_reminders_list_detail {

QCoro::Task<> refreshReminders(QPointer<CalendarReminders> reminders) {
  if (!reminders) co_return;
  auto polling = reminders->refresh();
  co_await std::move(polling);
}

}  // namespace calendar_reminders_list_detail

CalendarRemindersList::CalendarRemindersList(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen,
                                             QWidget* parent)
    : ui::KitWidget(parent), reminders_(reminders), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("calendar-reminders-list"));
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("reminders-scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  error_ = new ui::Label(QString(), content);
  error_->setObjectName(QStringLiteral("reminder-error"));
  error_->setWordWrap(true);
  empty_ = new ui::Label(QString(), content);
  empty_->setObjectName(QStringLiteral("reminders-empty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  cards_ = new QWidget(content);
  cardsLayout_ = new QVBoxLayout(cards_);
  cardsLayout_->setContentsMargins(0, 0, 0, 0);
  cardsLayout_->setSpacing(12);
  column->addWidget(error_);
  column->addWidget(empty_);
  column->addWidget(cards_);
  column->addStretch(1);
  scroll_->setWidget(content);
  scroll_->viewport()->setAutoFillBackground(false);

  const QPointer<CalendarReminders> poller(reminders);
  ui::KivoPullRefresh::Params params;
  params.content = scroll_;
  params.list = scroll_;
  params.onRefresh = [poller]() { return calendar_reminders_list_detail::refreshReminders(poller); };
  pull_ = new ui::KivoPullRefresh(params, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pull_);

  if (reminders_) connect(reminders_, &CalendarReminders::changed, this, &CalendarRemindersList::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
}

void CalendarRemindersList::environmentChanged() {
  rebuild();
  ui::KitWidget::environmentChanged();
}

void CalendarRemindersList::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const QList<QCborMap> due = reminders_ ? reminders_->due() : QList<QCborMap>{};
  const QString error = reminders_ ? reminders_->error() : QString();
  error_->setText(error.isEmpty() ? QString() : t.orRaw(error));
  error_->setTextStyle(th.text.bodyMedium, th.scheme.error);
  error_->setVisible(!error.isEmpty());
  empty_->setText(t(QStringLiteral("calendar.details.remindersEmpty")));
  empty_->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);
  empty_->setVisible(due.isEmpty());

  while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  for (const QCborMap& reminder : due) {
    const qint64 id = JsonValues::number(reminder, QStringLiteral("id"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const ReminderControls controls = reminderControls(reminders_, reminder, onOpen_, false, body);
    column->addWidget(controls.title);
    column->addWidget(controls.timing);
    auto* actionsBox = new QWidget(body);
    // Side by side, wrapping onto a second line when narrow.
    auto* actions = new ui::FlowLayout(actionsBox, 8, 8);
    actions->setContentsMargins(0, 8, 0, 0);
    controls.dismiss->setParent(actionsBox);
    controls.snooze->setParent(actionsBox);
    actions->addWidget(controls.dismiss);
    actions->addWidget(controls.snooze);
    column->addWidget(actionsBox);
    auto* card = new ui::KivoCard({body, QMargins(16, 12, 16, 12)}, cards_);
    card->setObjectName(QStringLiteral("reminder-%1").arg(id));
    cardsLayout_->addWidget(card);
  }
}

}  // namespace kivo::features
