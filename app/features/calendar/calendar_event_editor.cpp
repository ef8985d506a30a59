#include "features/calendar/calendar_event_editor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QTime>
#include <QVBoxLayout>
#include <functional>

#include "core/calendar/calendar_functions.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "features/calendar/calendar_editor_form.h"
#include "ui/kit/calendar_time_selection.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/navigator.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"

namespace kivo::features {

namespace {

// The bar under the form: its own background, a hairline above.
class CalendarEditorBottomBar : public ui::KitWidget {
 public:
  using KitWidget::KitWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ui::Theme& t = theme();
    p.fillRect(rect(), t.scheme.surfaceContainerLow);
    p.setPen(t.scheme.outlineVariant);
    p.drawLine(rect().topLeft(), rect().topRight());
  }
};

// The page's own background behind the cards.
class CalendarEditorCanvas : public ui::KitWidget {
 public:
  using KitWidget::KitWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme().scheme.surfaceContainerLowest.isValid() ? theme().scheme.surfaceContainer
                                                                       : theme().scheme.background);
  }
};

}  // namespace

CalendarEventEditor::CalendarEventEditor(Session* session, CalendarEditRequest request, QWidget* parent)
    : KitWidget(parent) {
  setObjectName(QStringLiteral("calendar-event-editor"));
  state_ = new CalendarEditorState(session ? session->client() : nullptr, std::move(request),
                                   session ? session->clock() : nullptr, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ui::KivoPageBar::Params bar;
  bar.title = i18n::text(state_->titleKey());
  bar_ = new ui::KivoPageBar(bar, this);
  column->addWidget(bar_);
  busy_ = new ui::KivoBusyBar(this, session ? session->clock() : nullptr);
  busy_->setObjectName(QStringLiteral("editor-loading"));
  column->addWidget(busy_);

  auto* canvas = new CalendarEditorCanvas(this);
  auto* canvasColumn = new QVBoxLayout(canvas);
  canvasColumn->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(canvas);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  form_ = new CalendarEditorForm(state_, [this](bool isStart) { chooseTime(isStart); });
  form_->setAutoFillBackground(false);
  scroll_->setWidget(form_);
  canvasColumn->addWidget(scroll_);
  column->addWidget(canvas, 1);

  auto* bottom = new CalendarEditorBottomBar(this);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(20, 12, 20, 12);
  row->setSpacing(10);
  row->addStretch(1);
  cancel_ = new ui::KitButton(QStringLiteral("common.cancel"), ui::KitButton::Variant::Outlined, bottom);
  cancel_->setObjectName(QStringLiteral("editor-cancel"));
  connect(cancel_, &ui::KitButton::clicked, this, [this] {
    if (state_->canClose()) close(std::nullopt);
  });
  row->addWidget(cancel_);
  save_ = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("common.save"), {}, QStringLiteral("check")},
                            bottom);
  save_->setObjectName(QStringLiteral("editor-save"));
  connect(save_, &ui::KitButton::clicked, this, [this] { state_->save(); });
  row->addWidget(save_);
  column->addWidget(bottom);

  connect(state_, &CalendarEditorState::changed, this, &CalendarEventEditor::scheduleRefresh);
  connect(state_, &CalendarEditorState::saved, this, [this](const QCborMap& reply) { close(reply); });
  refresh();
  refreshEnvironment(true);
  state_->load();
}

CalendarEventEditor::~CalendarEventEditor() {
  // Late replies of the load, a check or a search change nothing now.
  state_->end();
}

void CalendarEventEditor::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (ui::Route* route = ui::Navigator::routeOf(this)) {
    const QPointer<CalendarEventEditor> self(this);
    // A save that runs or whose outcome is uncertain keeps the page open.
    route->willPop = [self] { return !self || self->state_->canClose(); };
  }
}

void CalendarEventEditor::environmentChanged() { scheduleRefresh(); }

void CalendarEventEditor::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  // After the event that changed the state: a control is never rebuilt
  // while it handles its own click.
  QMetaObject::invokeMethod(this, &CalendarEventEditor::refresh, Qt::QueuedConnection);
}

void CalendarEventEditor::refresh() {
  refreshPending_ = false;
  const QString title = i18n::text(state_->titleKey());
  if (bar_->params().title != title) {
    ui::KivoPageBar::Params p = bar_->params();
    p.title = title;
    bar_->setParams(p);
  }
  busy_->setVisible(state_->loading());
  cancel_->setEnabled(state_->canClose());
  ui::KitButton::Params save = save_->params();
  if (save.labelKey != state_->saveLabelKey()) {
    save.labelKey = state_->saveLabelKey();
    save_->setParams(save);
  }
  save_->setEnabled(state_->canSave());
  form_->sync();
}

void CalendarEventEditor::close(const std::optional<QCborMap>& reply) {
  ui::Route* route = ui::Navigator::routeOf(parentWidget() ? parentWidget() : this);
  if (!route) route = ui::Navigator::routeOf(this);
  if (!route || !route->navigator()) return;
  route->navigator()->removeRoute(route, reply ? QVariant::fromValue(*reply) : QVariant());
}

QCoro::Task<> CalendarEventEditor::chooseTime(bool isStart) {
  if (!state_->editable()) co_return;
  const QPointer<CalendarEventEditor> self(this);
  ui::DateTimePickers* pickers = ui::DateTimePickers::instance();
  const QDateTime current = isStart ? state_->startsAt() : state_->endsAt();
  const std::optional<QDate> date = co_await pickers->pickDate(this, current.date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
  if (!date || !self || self->state_->ended()) co_return;
  QDateTime chosen;
  if (self->state_->allDay()) {
    chosen = calendar::localMidnight(*date);
  } else {
    const std::optional<QTime> time = co_await pickers->pickTime(self, QTime(current.time().hour(), current.time().minute()));
    if (!time || !self || self->state_->ended()) co_return;
    // The chosen wall-clock time on that day, whatever its length.
    chosen = ui::CalendarTimeSelection::wallClock(QDateTime(*date, QTime(0, 0)), time->hour() * 60 + time->minute());
  }
  if (isStart) {
    self->state_->chooseStart(chosen);
  } else {
    self->state_->chooseEnd(chosen);
  }
}

namespace {

QCoro::Task<std::optional<QCborMap>> calendarEditorReply(QCoro::Task<QVariant> shown) {
  const QVariant result = co_await std::move(shown);
  if (!result.canConvert<QCborMap>()) co_return std::nullopt;
  co_return result.value<QCborMap>();
}

}  // namespace

// Not a coroutine itself: the request (an aggregate with default member
// values) is never a coroutine's parameter, which GCC 12 may destroy twice.
QCoro::Task<std::optional<QCborMap>> showCalendarEventEditor(QWidget* context, Session* session,
                                                            CalendarEditRequest request) {
  std::function<QWidget*()> builder = [session, request = std::move(request)] {
    return new CalendarEventEditor(session, request);
  };
  return calendarEditorReply(ui::navigation::showKivoModal(context, std::move(builder), CalendarEventEditor::kModalWidth,
                                                           CalendarEventEditor::kModalHeight));
}

}  // namespace kivo::features
