#include "features/calendar/calendar_event_details.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/api/json_values.h"
#include "core/calendar/calendar_event_details_state.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/calendar/calendar_guests.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/media/avatar.h"
#include "ui/media/sized_image.h"
#include "ui/shell/modal_page.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace cal_details_ui {

constexpr int kMargin = 18;
constexpr int kDialogWidth = 440;
constexpr int kGuestsWidth = 540;
constexpr int kGuestsHeight = 620;

// A divider with room above and below, between the view's blocks.
QWidget* detailsDivider() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 12, 0, 12);
  column->addWidget(new ui::KitDivider);
  return holder;
}

ui::Label* dialogBody(const QString& text, const QString& key) {
  auto* body = new ui::Label(text);
  body->setObjectName(key);
  body->setWordWrap(true);
  body->setFont(ui::Theme::font(14));
  return body;
}

}  // namespace cal_details_ui

// ---- Attendees ----------------------------------------------------------------

CalendarAttendeeList::CalendarAttendeeList(QList<Row> rows, QWidget* parent)
    : KitWidget(parent), rows_(std::move(rows)), pictures_(new ui::SizedImageLoader(this)) {
  setObjectName(QStringLiteral("details-attendees"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  QStringList names;
  for (const Row& row : rows_) names << row.name + QStringLiteral(", ") + row.answer;
  setAccessibleName(names.join(QStringLiteral("; ")));
  refreshEnvironment(true);
}

int CalendarAttendeeList::rowHeight() const {
  const QFontMetrics metrics(ui::Theme::font(13));
  return std::max(kAvatar, metrics.height()) + 8;
}

QSize CalendarAttendeeList::sizeHint() const { return {kAvatar + kGap + 120, int(rows_.size()) * rowHeight()}; }

QSize CalendarAttendeeList::minimumSizeHint() const { return {kAvatar + kGap + 40, int(rows_.size()) * rowHeight()}; }

void CalendarAttendeeList::environmentChanged() {
  updateGeometry();
  update();
}

void CalendarAttendeeList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Theme& th = theme();
  const int pitch = rowHeight();
  const QFont nameFont = ui::Theme::font(13);
  const QFont answerFont = ui::Theme::font(10);
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics answerMetrics(answerFont);
  for (int i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const int top = i * pitch;
    if (top > height()) break;
    ui::AvatarLook look;
    look.name = row.name;
    look.avatarUrl = row.avatarUrl;
    look.size = kAvatar;
    ui::paintAvatar(&p, QRectF(0, top + (pitch - kAvatar) / 2.0, kAvatar, kAvatar), look, th, pictures_);
    const int answerWidth = answerMetrics.horizontalAdvance(row.answer);
    const QRect answerBox(width() - answerWidth, top, answerWidth, pitch);
    p.setFont(answerFont);
    p.setPen(th.scheme.onSurfaceVariant);
    p.drawText(answerBox, Qt::AlignVCenter | Qt::AlignRight, row.answer);
    const int nameLeft = kAvatar + kGap;
    const int nameWidth = std::max(0, answerBox.left() - kGap - nameLeft);
    p.setFont(nameFont);
    p.setPen(th.scheme.onSurface);
    p.drawText(QRect(nameLeft, top, nameWidth, pitch), Qt::AlignVCenter | Qt::AlignLeft,
               nameMetrics.elidedText(row.name, Qt::ElideRight, nameWidth));
  }
}

// ---- Details ------------------------------------------------------------------

CalendarEventDetails::CalendarEventDetails(Session* session, QCborMap event, QList<QCborMap> calendars,
                                           CalendarDetailsCallbacks callbacks, QWidget* parent)
    : KitWidget(parent),
      state_(new CalendarEventDetailsState(session, std::move(event), std::move(calendars), this)),
      callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("calendar-event-details"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("details-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_);
  connect(state_, &CalendarEventDetailsState::changed, this, [this] { sync(); });
  TranslationsScope::watch(this, [this] { rebuild(); });
  refreshEnvironment(true);
  rebuild();
}

CalendarEventDetails::~CalendarEventDetails() = default;

void CalendarEventDetails::environmentChanged() {
  // Colours and fonts are chosen while building.
  if (content_) rebuild();
}

QWidget* CalendarEventDetails::detail(const QString& icon, const QString& text, const QString& key) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 7, 0, 7);
  line->setSpacing(9);
  // The 16-px glyph grows with the text it stands beside.
  auto* glyph = new ui::IconView(icon, 16 * textScale(), theme().scheme.onSurfaceVariant, row);
  line->addWidget(glyph, 0, Qt::AlignTop);
  auto* label = new ui::Label(text, row);
  label->setObjectName(key + QStringLiteral("-text"));
  label->setWordWrap(true);
  label->setFont(ui::Theme::font(13));
  label->setTextColor(theme().scheme.onSurface);
  line->addWidget(label, 1);
  return row;
}

void CalendarEventDetails::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const QCborMap& event = state_->event();
  const int scrolled = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  chips_.clear();
  busyButtons_.clear();

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("details-content"));
  auto* column = new QVBoxLayout(content);
  const int margin = cal_details_ui::kMargin;
  column->setContentsMargins(margin, margin, margin, margin);
  column->setSpacing(0);

  auto* error = new ui::Label;
  error->setObjectName(QStringLiteral("details-error"));
  error->setWordWrap(true);
  error->setFont(ui::Theme::font(13));
  error->setTextColor(th.scheme.error);
  error->setContentsMargins(0, 0, 0, 10);
  column->addWidget(error);
  error_ = error;

  auto* title = new ui::Label(JsonValues::text(event, QStringLiteral("title")));
  title->setObjectName(QStringLiteral("details-title"));
  title->setWordWrap(true);
  title->setFont(ui::Theme::font(19, 600));
  title->setTextColor(th.scheme.onSurface);
  title->setContentsMargins(0, 0, 0, 6);
  column->addWidget(title);

  column->addWidget(detail(QStringLiteral("schedule"), calendar::eventTimeLines(event, t).join(u'\n'),
                           QStringLiteral("details-time")));
  if (JsonValues::flag(event, QStringLiteral("is_recurring")))
    column->addWidget(detail(QStringLiteral("repeat"), calendar::eventRecurrenceText(event, t),
                             QStringLiteral("details-recurrence")));
  QCborMap organizer;
  organizer.insert(QStringLiteral("name"),
                   JsonValues::text(JsonValues::obj(event, QStringLiteral("owner")), QStringLiteral("name")));
  column->addWidget(detail(QStringLiteral("person"), t(QStringLiteral("calendar.details.organizedBy"), organizer),
                           QStringLiteral("details-organizer")));
  column->addWidget(detail(QStringLiteral("event"), calendar::eventCalendarText(event, t), QStringLiteral("details-calendar")));
  const QString place = JsonValues::text(event, QStringLiteral("location_text"));
  if (!place.isEmpty()) column->addWidget(detail(QStringLiteral("place"), place, QStringLiteral("details-place")));
  const QString room = JsonValues::text(JsonValues::obj(event, QStringLiteral("meeting_room")), QStringLiteral("name"));
  if (!room.isEmpty()) column->addWidget(detail(QStringLiteral("place"), room, QStringLiteral("details-room")));

  const QString description = JsonValues::text(event, QStringLiteral("description"));
  if (!description.isEmpty()) {
    auto* text = new ui::Label(description);
    text->setObjectName(QStringLiteral("details-description"));
    text->setWordWrap(true);
    text->setFont(ui::Theme::font(13));
    text->setTextColor(th.scheme.onSurface);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setContentsMargins(0, 14, 0, 14);
    column->addWidget(text);
  }

  QPointer<CalendarEventDetails> self(this);
  if (state_->canJoin()) {
    ui::KitButton::Params p;
    p.variant = ui::KitButton::Variant::Filled;
    p.labelKey = QStringLiteral("calendar.details.joinMeeting");
    p.icon = QStringLiteral("videocam");
    auto* join = new ui::KitButton(p);
    join->setObjectName(QStringLiteral("details-join"));
    connect(join, &QAbstractButton::clicked, this, [self] {
      if (!self) return;
      if (auto fn = self->callbacks_.onJoin) fn();
    });
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 10, 0, 4);
    line->addWidget(join);
    line->addStretch(1);
    column->addWidget(holder);
    busyButtons_ << join;
  }

  if (state_->asksForAnswer()) {
    column->addWidget(cal_details_ui::detailsDivider());
    auto* question = new ui::Label(t(QStringLiteral("calendar.details.attendQuestion")));
    question->setObjectName(QStringLiteral("details-attend-question"));
    question->setWordWrap(true);
    question->setFont(ui::Theme::font(13, 600));
    question->setTextColor(th.scheme.onSurface);
    question->setContentsMargins(0, 0, 0, 8);
    column->addWidget(question);
    QList<QWidget*> chips;
    for (const QString& answer : calendar::rsvpAnswers()) {
      auto* chip = new ui::KitChip({t(QStringLiteral("calendar.details.rsvp.") + answer)});
      chip->setObjectName(QStringLiteral("details-rsvp-") + answer);
      connect(chip, &QAbstractButton::clicked, this, [self, answer] {
        if (!self) return;
        // The chip follows the answer saved, not its own toggling.
        self->sync();
        self->rsvp(answer);
      });
      chips << chip;
      chips_ << chip;
    }
    column->addWidget(new ui::KivoFilterWrap({chips, 6, 6}));
    auto* saved = new ui::Label(t(QStringLiteral("calendar.details.responseSaved")));
    saved->setObjectName(QStringLiteral("details-response-saved"));
    saved->setWordWrap(true);
    saved->setFont(ui::Theme::font(12));
    saved->setTextColor(th.scheme.onSurfaceVariant);
    saved->setContentsMargins(0, 8, 0, 0);
    column->addWidget(saved);
    saved_ = saved;
  }

  column->addWidget(cal_details_ui::detailsDivider());
  const QList<QCborMap> participants = JsonValues::list(event, QStringLiteral("participants"));
  QCborMap count;
  count.insert(QStringLiteral("count"), qint64(participants.size()));
  auto* heading = new ui::Label(t(QStringLiteral("calendar.details.attendees"), count));
  heading->setObjectName(QStringLiteral("details-attendees-heading"));
  heading->setWordWrap(true);
  heading->setFont(ui::Theme::font(13, 600));
  heading->setTextColor(th.scheme.onSurface);
  heading->setContentsMargins(0, 0, 0, 6);
  column->addWidget(heading);
  QList<CalendarAttendeeList::Row> rows;
  for (const QCborMap& person : participants) {
    rows.append({JsonValues::text(person, QStringLiteral("name")), JsonValues::text(person, QStringLiteral("avatar_url")),
                 calendar::codedLabel(t, QStringLiteral("calendar.details.response"),
                                      JsonValues::text(person, QStringLiteral("response")))});
  }
  column->addWidget(new CalendarAttendeeList(rows));

  if (state_->managesGuests()) {
    ui::KitButton::Params p;
    p.variant = ui::KitButton::Variant::Text;
    p.labelKey = QStringLiteral("calendar.details.externalGuests");
    p.icon = QStringLiteral("person_add");
    auto* guests = new ui::KitButton(p);
    guests->setObjectName(QStringLiteral("details-guests"));
    connect(guests, &QAbstractButton::clicked, this, [self] {
      if (self) self->openGuests();
    });
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 8, 0, 0);
    line->addWidget(guests);
    line->addStretch(1);
    column->addWidget(holder);
  }

  if (state_->canEdit()) {
    column->addWidget(cal_details_ui::detailsDivider());
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("details-actions"));
    auto* flow = new ui::FlowLayout(actions, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const struct {
      const char* key;
      const char* label;
      ui::KitButton::Variant variant;
      const char* icon;
    } buttons[] = {{"details-edit", "calendar.details.editEvent", ui::KitButton::Variant::Outlined, "edit"},
                   {"details-cancel", "calendar.details.cancelEvent", ui::KitButton::Variant::Outlined, "event_busy"},
                   {"details-delete", "calendar.details.deleteEvent", ui::KitButton::Variant::Text, "delete_outline"}};
    for (const auto& b : buttons) {
      ui::KitButton::Params p;
      p.variant = b.variant;
      p.labelKey = QString::fromLatin1(b.label);
      p.icon = QString::fromLatin1(b.icon);
      p.destructive = b.variant == ui::KitButton::Variant::Text;
      auto* button = new ui::KitButton(p, actions);
      button->setObjectName(QString::fromLatin1(b.key));
      flow->addWidget(button);
      busyButtons_ << button;
    }
    connect(busyButtons_.last(), &QAbstractButton::clicked, this, [self] {
      if (self) self->remove(false);
    });
    connect(busyButtons_[busyButtons_.size() - 2], &QAbstractButton::clicked, this, [self] {
      if (self) self->remove(true);
    });
    connect(busyButtons_[busyButtons_.size() - 3], &QAbstractButton::clicked, this, [self] {
      if (self) self->edit();
    });
    column->addWidget(actions);
  }
  column->addStretch(1);

  if (QWidget* old = scroll_->takeWidget()) {
    // A control of the old content may be running its own click.
    old->hide();
    old->deleteLater();
  }
  scroll_->setWidget(content);
  content_ = content;
  sync();
  scroll_->verticalScrollBar()->setValue(scrolled);
}

void CalendarEventDetails::sync() {
  const Translations& t = TranslationsScope::of(this);
  const bool busy = state_->busy();
  if (error_) {
    error_->setText(state_->error().isEmpty() ? QString() : t.orRaw(state_->error()));
    error_->setVisible(!state_->error().isEmpty());
  }
  const QString chosen = state_->chosenAnswer();
  for (int i = 0; i < chips_.size() && i < calendar::rsvpAnswers().size(); ++i) {
    ui::KitChip* chip = chips_[i];
    if (!chip) continue;
    ui::KitChip::Params p = chip->params();
    p.selected = !chosen.isEmpty() && chosen == calendar::rsvpAnswers()[i];
    chip->setParams(p);
    chip->setEnabled(!busy);
  }
  if (saved_) saved_->setVisible(!state_->savedAnswer().isEmpty());
  for (const QPointer<ui::KitButton>& button : busyButtons_)
    if (button) button->setEnabled(!busy);
}

QCoro::Task<> CalendarEventDetails::edit() {
  QPointer<CalendarEventDetails> self(this);
  auto asked = calendar_details::askScope(this, state_->event(), QStringLiteral("edit"));
  const std::optional<QString> scope = co_await std::move(asked);
  if (!scope || !self) co_return;
  if (auto fn = self->callbacks_.onEdit) fn(*scope);
}

QCoro::Task<> CalendarEventDetails::remove(bool cancel) {
  if (state_->busy()) co_return;
  QPointer<CalendarEventDetails> self(this);
  const QCborMap event = state_->event();
  auto asked = calendar_details::askScope(this, event, cancel ? QStringLiteral("cancel") : QStringLiteral("delete"));
  const std::optional<QString> scope = co_await std::move(asked);
  if (!scope || !self) co_return;
  auto confirming = calendar_details::confirmRemoval(self.data(), event, *scope, cancel);
  const bool confirmed = co_await std::move(confirming);
  if (!confirmed || !self) co_return;
  auto running = self->state_->remove(*scope, cancel);
  const bool done = co_await std::move(running);
  if (!done || !self) co_return;
  // The host may close this view from here.
  if (auto fn = self->callbacks_.onChanged) fn();
}

QCoro::Task<> CalendarEventDetails::rsvp(QString answer) {
  auto running = state_->rsvp(answer);
  co_await std::move(running);
}

QCoro::Task<> CalendarEventDetails::openGuests() {
  const QPointer<Session> session(state_->session());
  const QCborMap event = state_->event();
  // Named first: a capturing lambda inside a co_await expression is
  // destroyed twice by GCC 12.
  const std::function<QWidget*()> build = [session, event] { return new CalendarGuests(session.data(), event); };
  auto shown = ui::navigation::showKivoModal(this, build, cal_details_ui::kGuestsWidth, cal_details_ui::kGuestsHeight);
  co_await std::move(shown);
}

// ---- Dialogs ------------------------------------------------------------------

namespace calendar_details {

QCoro::Task<std::optional<QString>> askScope(QWidget* context, QCborMap event, QString action) {
  if (!JsonValues::flag(event, QStringLiteral("is_recurring"))) co_return QStringLiteral("series");
  if (!context) co_return std::nullopt;
  const Translations& t = TranslationsScope::of(context);
  const QString title = t(QStringLiteral("calendar.details.scope.") + action);
  const QString body = t(QStringLiteral("calendar.details.scopeBody"));
  const bool occurrence = !JsonValues::text(event, QStringLiteral("occurrence_start")).isEmpty();
  const std::function<QWidget*()> build = [title, body, occurrence] {
    QList<QWidget*> actions;
    auto* cancel = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("common.cancel")});
    cancel->setObjectName(QStringLiteral("scope-cancel"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { ui::modal::closeDialog(cancel); });
    actions << cancel;
    if (occurrence) {
      auto* one = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("calendar.details.thisOccurrence")});
      one->setObjectName(QStringLiteral("scope-occurrence"));
      QObject::connect(one, &QAbstractButton::clicked, one,
                       [one] { ui::modal::closeDialog(one, QStringLiteral("occurrence")); });
      actions << one;
    }
    auto* series = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("calendar.details.entireSeries")});
    series->setObjectName(QStringLiteral("scope-series"));
    QObject::connect(series, &QAbstractButton::clicked, series,
                     [series] { ui::modal::closeDialog(series, QStringLiteral("series")); });
    actions << series;
    auto* modal = new ui::KivoModal({title, cal_details_ui::dialogBody(body, QStringLiteral("scope-body")), actions, cal_details_ui::kDialogWidth});
    modal->setObjectName(QStringLiteral("calendar-scope-dialog"));
    return modal;
  };
  const QVariant answer = co_await ui::modal::showKivoDialog(context, build);
  if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
  co_return answer.toString();
}

QCoro::Task<bool> confirmRemoval(QWidget* context, QCborMap event, QString scope, bool cancel) {
  if (!context) co_return false;
  const calendar::EventRemovalConfirmation confirmation =
      calendar::removalConfirmation(event, scope, cancel, TranslationsScope::of(context));
  const QString title = TranslationsScope::of(context)(confirmation.titleKey);
  const QString body = confirmation.body;
  const QString confirmKey = confirmation.confirmKey;
  const std::function<QWidget*()> build = [title, body, confirmKey] {
    auto* keep = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("calendar.details.keepEvent")});
    keep->setObjectName(QStringLiteral("confirm-keep"));
    QObject::connect(keep, &QAbstractButton::clicked, keep, [keep] { ui::modal::closeDialog(keep, false); });
    ui::KitButton::Params p{ui::KitButton::Variant::Filled, confirmKey};
    p.destructive = true;
    auto* yes = new ui::KitButton(p);
    yes->setObjectName(QStringLiteral("confirm-remove"));
    QObject::connect(yes, &QAbstractButton::clicked, yes, [yes] { ui::modal::closeDialog(yes, true); });
    auto* modal = new ui::KivoModal({title, cal_details_ui::dialogBody(body, QStringLiteral("confirm-body")), {keep, yes}, cal_details_ui::kDialogWidth});
    modal->setObjectName(QStringLiteral("calendar-remove-dialog"));
    return modal;
  };
  const QVariant answer = co_await ui::modal::showKivoDialog(context, build);
  co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

}  // namespace calendar_details

}  // namespace kivo::features
