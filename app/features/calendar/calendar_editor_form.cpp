#include "features/calendar/calendar_editor_form.h"

#include <QBoxLayout>
#include <QCborMap>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTime>
#include <QTimeZone>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/calendar/calendar_editor_state.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/select.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace {

using ui::KitButton;
using ui::Label;

constexpr int kEditorChoosersSideBySide = 440;
const QColor kEditorDetailsAccent(0x32, 0x68, 0xC6);
const QColor kEditorDateAccent(0x28, 0x86, 0x7B);
const QColor kEditorPlaceAccent(0xB5, 0x80, 0x28);
const QColor kEditorNotesAccent(0x65, 0x65, 0xA8);

QString editorTr(const QString& key, const QCborMap& arguments = {}) { return Translations::current().call(key, arguments); }

// A column without margins; its children `spacing` apart.
QVBoxLayout* editorColumn(QWidget* owner, int spacing = 0) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// Deletes a container's children (later, as one of them may be handling the
// event that caused the rebuild).
void editorClear(QWidget* container) {
  QLayout* layout = container->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

ui::KivoMenuItem editorItem(const QVariant& value, const QString& text, bool enabled = true) {
  auto* label = new Label(text);
  return ui::KivoMenuItem{value, label, enabled};
}

// A check box tile lined up with the labels and fields of its card.
QWidget* editorTileRow(ui::KitListTile* tile, QWidget* parent) {
  auto* row = new ui::ListTileDefaults(QMargins(0, 0, 4, 0), parent);
  row->setObjectName(tile->objectName() + QStringLiteral("-row"));
  editorColumn(row)->addWidget(tile);
  tile->setParent(row);
  return row;
}

QString editorReminderLabel(int minutes) {
  if (minutes < 0) return editorTr(QStringLiteral("calendar.editor.reminder.none"));
  if (minutes == 0) return editorTr(QStringLiteral("calendar.editor.reminder.atStart"));
  if (minutes == 1440) return editorTr(QStringLiteral("calendar.editor.reminder.dayBefore"));
  return editorTr(QStringLiteral("calendar.editor.reminder.minutesBefore"), {{QStringLiteral("count"), minutes}});
}

}  // namespace

// ---- Section -----------------------------------------------------------------------

CalendarEventSection::CalendarEventSection(const QString& titleKey, const QString& icon, const QColor& accent,
                                           QWidget* parent)
    : KitWidget(parent), titleKey_(titleKey), accent_(accent) {
  setObjectName(QStringLiteral("editor-card-") + titleKey.section(QLatin1Char('.'), -1));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(18);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  iconBox_ = new QWidget(this);
  auto* boxLayout = new QHBoxLayout(iconBox_);
  boxLayout->setContentsMargins(8, 8, 8, 8);
  boxLayout->addWidget(new ui::IconView(icon, 19, accent, iconBox_));
  iconBox_->setAttribute(Qt::WA_StyledBackground, false);
  head->addWidget(iconBox_);
  title_ = new Label(QString(), this);
  head->addWidget(title_, 1);
  column->addLayout(head);
  body_ = new QVBoxLayout;
  body_->setSpacing(0);
  column->addLayout(body_);
  refreshEnvironment(true);
}

void CalendarEventSection::environmentChanged() {
  const ui::Theme& t = theme();
  ui::TextStyle style = t.text.titleSmall;
  style.weight = 600;
  title_->setTextStyle(style, t.scheme.onSurface);
  title_->setText(editorTr(titleKey_));
  update();
}

void CalendarEventSection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Theme& t = theme();
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.setBrush(t.scheme.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  QColor tint = accent_;
  tint.setAlphaF(0.09);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(QRectF(iconBox_->geometry()), 10, 10);
}

// ---- Swatch ------------------------------------------------------------------------

CalendarColorSwatch::CalendarColorSwatch(const QString& value, const QColor& colour, QWidget* parent)
    : KitControl(parent), value_(value), colour_(colour) {
  setCheckable(true);
  setFixedSize(28, 28);
  setCursor(Qt::PointingHandCursor);
  setObjectName(QStringLiteral("event-color-") + (value.isEmpty() ? QStringLiteral("default") : value));
  const QString label = i18n::text(CalendarEditorState::swatchLabel(value));
  setToolTip(label);
  setAccessibleName(label);
}

void CalendarColorSwatch::setChosen(bool chosen) {
  setChecked(chosen);
  update();
}

void CalendarColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(isChecked() ? QPen(theme().scheme.onSurface, 2) : Qt::NoPen);
  p.setBrush(colour_);
  p.drawEllipse(box);
  if (isChecked()) ui::icons::paint(&p, QRectF(rect()), QStringLiteral("check"), 14, Qt::white);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()), 14);
}

// ---- Form --------------------------------------------------------------------------

CalendarEditorForm::CalendarEditorForm(CalendarEditorState* state, std::function<void(bool)> chooseTime,
                                       QWidget* parent)
    : KitWidget(parent), state_(state), chooseTime_(std::move(chooseTime)) {
  setObjectName(QStringLiteral("editor-form"));
  titleText_ = new ui::TextController({}, this);
  descriptionText_ = new ui::TextController({}, this);
  locationText_ = new ui::TextController({}, this);
  untilText_ = new ui::TextController({}, this);
  searchText_ = new ui::TextController({}, this);

  column_ = editorColumn(this, 16);
  column_->setContentsMargins(20, 20, 20, 20);
  error_ = new Label(QString(), this);
  error_->setObjectName(QStringLiteral("editor-error"));
  error_->setWordWrap(true);
  column_->addWidget(error_);
  intro_ = new Label(QString(), this);
  intro_->setObjectName(QStringLiteral("editor-reminder-intro"));
  intro_->setWordWrap(true);
  column_->addWidget(intro_);
  column_->addWidget(buildDetails());
  column_->addWidget(buildDateTime());
  column_->addWidget(buildPlace());
  column_->addWidget(buildNotes());
  column_->addStretch(1);
  sync();
}

Label* CalendarEditorForm::note(const QString& name, QWidget* parent) {
  auto* label = new Label(QString(), parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextStyle(ui::TextStyle{11}, theme().scheme.onSurfaceVariant);
  return label;
}

Label* CalendarEditorForm::fieldLabel(const QString& key, const QString& name, QWidget* parent) {
  auto* label = new Label(editorTr(key), parent);
  label->setObjectName(name);
  label->setTextStyle(theme().text.labelLarge, theme().scheme.onSurface);
  return label;
}

QWidget* CalendarEditorForm::buildDetails() {
  auto* card = new CalendarEventSection(QStringLiteral("calendar.editor.details"), QStringLiteral("event_note"),
                                        kEditorDetailsAccent, this);
  QVBoxLayout* body = card->body();
  ui::KivoInput::Params title;
  title.controller = titleText_;
  title.label = editorTr(QStringLiteral("calendar.editor.title"));
  title.required = true;
  title.capitalization = ui::TextCapitalization::sentences;
  title.fontSize = 18;
  title.maxLength = 250;
  title.showCounter = false;
  title.key = QStringLiteral("editor-title");
  title.onChanged = [this](const QString& text) {
    if (!syncing_) state_->setTitle(text);
  };
  titleInput_ = new ui::KivoInput(title, card);
  body->addWidget(titleInput_);

  calendarBlock_ = new QWidget(card);
  auto* calendarColumn = editorColumn(calendarBlock_);
  calendarColumn->setContentsMargins(0, 10, 0, 0);
  calendarColumn->addWidget(fieldLabel(QStringLiteral("calendar.editor.calendar"), QStringLiteral("editor-calendar-label"),
                                       calendarBlock_));
  calendarColumn->addSpacing(8);
  ui::KivoSelect::Params calendar;
  calendar.key = QStringLiteral("editor-calendar");
  calendarSelect_ = new ui::KivoSelect(calendar, calendarBlock_);
  calendarColumn->addWidget(calendarSelect_);
  body->addWidget(calendarBlock_);

  colourBlock_ = new QWidget(card);
  auto* colourColumn = editorColumn(colourBlock_);
  colourColumn->setContentsMargins(0, 10, 0, 0);
  colourColumn->addWidget(fieldLabel(QStringLiteral("calendar.editor.color"), QStringLiteral("editor-color-label"),
                                     colourBlock_));
  colourColumn->addSpacing(8);
  swatchWrap_ = new QWidget(colourBlock_);
  swatchWrap_->setObjectName(QStringLiteral("editor-swatches"));
  new ui::FlowLayout(swatchWrap_, 8, 8);
  colourColumn->addWidget(swatchWrap_);
  colourSeries_ = note(QStringLiteral("editor-color-series"), colourBlock_);
  colourSeries_->setText(editorTr(QStringLiteral("calendar.editor.colorSeries")));
  colourColumn->addSpacing(6);
  colourColumn->addWidget(colourSeries_);
  body->addWidget(colourBlock_);
  return card;
}

QWidget* CalendarEditorForm::buildDateTime() {
  dateCard_ = new CalendarEventSection(QStringLiteral("calendar.editor.dateTime"), QStringLiteral("schedule"),
                                       kEditorDateAccent, this);
  QVBoxLayout* body = dateCard_->body();
  allDay_ = new ui::KitListTile({editorTr(QStringLiteral("calendar.editor.allDay")), {}, {},
                                 ui::KitListTile::Variant::Checkbox},
                                dateCard_);
  allDay_->setObjectName(QStringLiteral("editor-all-day"));
  connect(allDay_, &ui::KitListTile::toggled, this, [this](bool on) {
    if (!syncing_) state_->setAllDay(on);
  });
  body->addWidget(editorTileRow(allDay_, dateCard_));

  choosers_ = new QWidget(dateCard_);
  choosersLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, choosers_);
  choosersLayout_->setContentsMargins(0, 0, 0, 0);
  for (const bool isStart : {true, false}) {
    auto* block = new QWidget(choosers_);
    auto* blockColumn = editorColumn(block);
    Label* label = fieldLabel(isStart ? QStringLiteral("calendar.editor.starts") : QStringLiteral("calendar.editor.ends"),
                              isStart ? QStringLiteral("editor-start-label") : QStringLiteral("editor-end-label"), block);
    blockColumn->addWidget(label);
    blockColumn->addSpacing(8);
    auto* button = new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral(" "),
                                  isStart ? QStringLiteral("event") : QStringLiteral("event_available")},
                                 block);
    button->setObjectName(isStart ? QStringLiteral("editor-start") : QStringLiteral("editor-end"));
    connect(button, &KitButton::clicked, this, [this, isStart] {
      if (chooseTime_) chooseTime_(isStart);
    });
    blockColumn->addWidget(button);
    choosersLayout_->addWidget(block, 1);
    (isStart ? startLabel_ : endLabel_) = label;
    (isStart ? startButton_ : endButton_) = button;
  }
  body->addSpacing(10);
  body->addWidget(choosers_);
  body->addSpacing(10);
  zoneNote_ = note(QStringLiteral("editor-zone"), dateCard_);
  body->addWidget(zoneNote_);

  seriesBlock_ = new QWidget(dateCard_);
  auto* series = editorColumn(seriesBlock_);
  series->setContentsMargins(0, 10, 0, 0);
  meeting_ = new ui::KitListTile({editorTr(QStringLiteral("calendar.editor.videoMeeting")), {}, {},
                                  ui::KitListTile::Variant::Checkbox},
                                 seriesBlock_);
  meeting_->setObjectName(QStringLiteral("editor-meeting"));
  connect(meeting_, &ui::KitListTile::toggled, this, [this](bool on) {
    if (!syncing_) state_->setMeeting(on);
  });
  series->addWidget(editorTileRow(meeting_, seriesBlock_));
  ui::KivoSelect::Params entry;
  entry.key = QStringLiteral("editor-entry");
  entrySelect_ = new ui::KivoSelect(entry, seriesBlock_);
  series->addWidget(entrySelect_);
  series->addSpacing(16);
  series->addWidget(fieldLabel(QStringLiteral("calendar.editor.repeat"), QStringLiteral("editor-repeat-label"), seriesBlock_));
  series->addSpacing(8);
  ui::KivoSelect::Params repeat;
  repeat.key = QStringLiteral("editor-repeat");
  repeatSelect_ = new ui::KivoSelect(repeat, seriesBlock_);
  series->addWidget(repeatSelect_);
  recurrenceKept_ = note(QStringLiteral("editor-recurrence-kept"), seriesBlock_);
  recurrenceKept_->setText(editorTr(QStringLiteral("calendar.editor.recurrenceKept")));
  recurrenceKept_->setContentsMargins(0, 6, 0, 0);
  series->addWidget(recurrenceKept_);

  recurrenceBlock_ = new QWidget(seriesBlock_);
  auto* recurrence = editorColumn(recurrenceBlock_);
  recurrence->setContentsMargins(0, 10, 0, 0);
  weekdayWrap_ = new QWidget(recurrenceBlock_);
  weekdayWrap_->setObjectName(QStringLiteral("editor-weekdays"));
  new ui::FlowLayout(weekdayWrap_, 4, 4);
  recurrence->addWidget(weekdayWrap_);
  recurrence->addSpacing(12);
  ui::KivoInput::Params until;
  until.controller = untilText_;
  until.label = editorTr(QStringLiteral("calendar.editor.repeatUntil"));
  until.hint = QStringLiteral("YYYY-MM-DD");
  until.capitalization = ui::TextCapitalization::none;
  until.showCounter = false;
  until.key = QStringLiteral("editor-until");
  until.onChanged = [this](const QString& text) {
    if (!syncing_) state_->setRepeatUntil(text);
  };
  untilInput_ = new ui::KivoInput(until, recurrenceBlock_);
  recurrence->addWidget(untilInput_);
  series->addWidget(recurrenceBlock_);

  series->addSpacing(16);
  reminderLabel_ = fieldLabel(QStringLiteral("calendar.editor.remindMe"), QStringLiteral("editor-reminder-label"), seriesBlock_);
  series->addWidget(reminderLabel_);
  series->addSpacing(8);
  ui::KivoSelect::Params reminder;
  reminder.key = QStringLiteral("editor-reminder");
  reminderSelect_ = new ui::KivoSelect(reminder, seriesBlock_);
  series->addWidget(reminderSelect_);
  body->addWidget(seriesBlock_);
  return dateCard_;
}

QWidget* CalendarEditorForm::buildPlace() {
  auto* card = new CalendarEventSection(QStringLiteral("calendar.editor.placePeople"), QStringLiteral("place"),
                                        kEditorPlaceAccent, this);
  QVBoxLayout* body = card->body();
  ui::KivoInput::Params location;
  location.controller = locationText_;
  location.label = editorTr(QStringLiteral("calendar.editor.location"));
  location.capitalization = ui::TextCapitalization::sentences;
  location.maxLength = 250;
  location.showCounter = false;
  location.key = QStringLiteral("editor-location");
  location.onChanged = [this](const QString& text) {
    if (!syncing_) state_->setLocation(text);
  };
  locationInput_ = new ui::KivoInput(location, card);
  body->addWidget(locationInput_);
  body->addSpacing(16);

  auto* roomRow = new QHBoxLayout;
  roomRow->setSpacing(8);
  roomRow->addWidget(fieldLabel(QStringLiteral("calendar.editor.meetingRoom"), QStringLiteral("editor-room-label"), card), 1);
  checkRooms_ = new KitButton({KitButton::Variant::Text, QStringLiteral("calendar.editor.checkAvailability"), {},
                               QStringLiteral("event_available")},
                              card);
  checkRooms_->setObjectName(QStringLiteral("editor-check-rooms"));
  connect(checkRooms_, &KitButton::clicked, this, [this] { state_->checkRooms(); });
  roomRow->addWidget(checkRooms_);
  body->addLayout(roomRow);
  body->addSpacing(8);
  ui::KivoSelect::Params room;
  room.key = QStringLiteral("editor-room");
  roomSelect_ = new ui::KivoSelect(room, card);
  body->addWidget(roomSelect_);
  roomNote_ = note(QStringLiteral("editor-room-note"), card);
  roomNote_->setContentsMargins(0, 6, 0, 0);
  body->addWidget(roomNote_);

  attendeeBlock_ = new QWidget(card);
  auto* people = editorColumn(attendeeBlock_);
  people->setContentsMargins(0, 16, 0, 0);
  ui::KivoInput::Params search;
  search.controller = searchText_;
  search.label = editorTr(QStringLiteral("calendar.editor.attendees"));
  search.hint = editorTr(QStringLiteral("calendar.editor.searchPeople"));
  search.prefixIcon = QStringLiteral("person_search");
  search.capitalization = ui::TextCapitalization::none;
  search.showCounter = false;
  search.key = QStringLiteral("editor-search");
  search.onChanged = [this](const QString& text) {
    if (!syncing_) state_->search(text);
  };
  searchInput_ = new ui::KivoInput(search, attendeeBlock_);
  people->addWidget(searchInput_);
  searchBusy_ = new ui::KivoBusyBar(attendeeBlock_);
  searchBusy_->setObjectName(QStringLiteral("editor-search-busy"));
  people->addWidget(searchBusy_);
  resultList_ = new QWidget(attendeeBlock_);
  resultList_->setObjectName(QStringLiteral("editor-results"));
  editorColumn(resultList_);
  people->addWidget(resultList_);
  attendeeWrap_ = new QWidget(attendeeBlock_);
  attendeeWrap_->setObjectName(QStringLiteral("editor-attendees"));
  attendeeWrap_->setContentsMargins(0, 8, 0, 0);
  new ui::FlowLayout(attendeeWrap_, 6, 6);
  people->addWidget(attendeeWrap_);
  attendeesKept_ = note(QStringLiteral("editor-attendees-kept"), attendeeBlock_);
  attendeesKept_->setText(editorTr(QStringLiteral("calendar.editor.attendeesKept")));
  attendeesKept_->setContentsMargins(0, 6, 0, 0);
  people->addWidget(attendeesKept_);
  body->addWidget(attendeeBlock_);
  return card;
}

QWidget* CalendarEditorForm::buildNotes() {
  auto* card = new CalendarEventSection(QStringLiteral("calendar.editor.notes"), QStringLiteral("notes"),
                                        kEditorNotesAccent, this);
  ui::KivoInput::Params description;
  description.controller = descriptionText_;
  description.label = editorTr(QStringLiteral("calendar.editor.description"));
  description.showLabel = false;
  description.hint = editorTr(QStringLiteral("calendar.editor.descriptionHint"));
  description.capitalization = ui::TextCapitalization::sentences;
  description.minLines = 3;
  description.maxLines = 5;
  description.showCounter = false;
  description.key = QStringLiteral("editor-description");
  description.onChanged = [this](const QString& text) {
    if (!syncing_) state_->setDescription(text);
  };
  descriptionInput_ = new ui::KivoInput(description, card);
  card->body()->addWidget(descriptionInput_);
  return card;
}

void CalendarEditorForm::syncText(ui::TextController* controller, const QString& text) {
  if (controller->text() != text) controller->setText(text);
}

void CalendarEditorForm::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeChoosers();
}

void CalendarEditorForm::placeChoosers() {
  // The card's inner width: the form's less its margins and the card's.
  const int inner = choosers_->width() > 0 ? choosers_->width() : width() - 40 - 36;
  const bool side = inner > kEditorChoosersSideBySide;
  const auto direction = side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (choosersLayout_->direction() != direction) choosersLayout_->setDirection(direction);
  choosersLayout_->setSpacing(side ? 16 : 12);
}

void CalendarEditorForm::sync() {
  const CalendarEditorState& s = *state_;
  const ui::Theme& t = theme();
  const bool editable = s.editable();
  const bool series = !s.occurrenceScope();
  syncing_ = true;

  // Top of the form.
  QString error;
  if (!s.error().isEmpty()) {
    error = Translations::current().orRaw(s.error());
    if (s.uncertain()) error += QLatin1Char(' ') + editorTr(QStringLiteral("calendar.editor.retryUncertain"));
  }
  error_->setTextStyle(t.text.bodyMedium, t.scheme.error);
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  intro_->setTextStyle(t.text.bodyMedium, t.scheme.onSurfaceVariant);
  intro_->setText(editorTr(QStringLiteral("calendar.editor.reminderIntro")));
  intro_->setVisible(s.request().reminder);

  // Details.
  syncText(titleText_, s.title());
  syncText(descriptionText_, s.description());
  syncText(locationText_, s.location());
  syncText(untilText_, s.repeatUntil());
  for (ui::KivoInput* input : {titleInput_, descriptionInput_, locationInput_, untilInput_, searchInput_}) {
    if (input->params().enabled != editable) {
      ui::KivoInput::Params p = input->params();
      p.enabled = editable;
      input->setParams(p);
    }
  }
  calendarBlock_->setVisible(series);
  colourBlock_->setVisible(!s.palette().isEmpty());
  colourSeries_->setVisible(!series);
  syncSwatches();

  // Date and time.
  allDay_->setChecked(s.allDay());
  allDay_->setEnabled(editable);
  endLabel_->setText(editorTr(s.allDay() ? QStringLiteral("calendar.editor.endsExclusive") : QStringLiteral("calendar.editor.ends")));
  const QString pattern = s.allDay() ? QStringLiteral("dd MMM yyyy") : QStringLiteral("dd MMM yyyy, HH:mm");
  for (const bool isStart : {true, false}) {
    KitButton* button = isStart ? startButton_ : endButton_;
    KitButton::Params p = button->params();
    const QString shown = date_patterns::formatPattern(isStart ? s.startsAt() : s.endsAt(), pattern);
    if (p.label != shown) {
      p.label = shown;
      button->setParams(p);
    }
    button->setEnabled(editable);
  }
  const QDateTime now = QDateTime::currentDateTime();
  QString zone = editorTr(QStringLiteral("calendar.editor.deviceZone"),
                          {{QStringLiteral("zone"), QTimeZone::systemTimeZone().displayName(now, QTimeZone::LongName)}});
  if (!s.seriesZone().isEmpty()) {
    zone += QLatin1Char(' ') +
            editorTr(QStringLiteral("calendar.editor.recurrenceZone"), {{QStringLiteral("zone"), s.seriesZone()}});
  }
  zoneNote_->setText(zone);
  seriesBlock_->setVisible(series);
  meeting_->setChecked(s.meeting());
  meeting_->setEnabled(editable);
  entrySelect_->setVisible(s.meeting());
  recurrenceKept_->setVisible(s.recurrenceKept());
  recurrenceBlock_->setVisible(s.showsRecurrenceSettings());
  weekdayWrap_->setVisible(s.showsWeekdays());
  syncWeekdays();
  const bool reminderAsked = s.isNew() || s.reminderChanged();
  reminderLabel_->setText(editorTr(reminderAsked ? QStringLiteral("calendar.editor.remindMe")
                                                 : QStringLiteral("calendar.editor.reminderKept")));

  // Place and people.
  KitButton::Params check = checkRooms_->params();
  const QString checkKey = s.checking() ? QStringLiteral("calendar.editor.checking")
                                        : QStringLiteral("calendar.editor.checkAvailability");
  if (check.labelKey != checkKey) {
    check.labelKey = checkKey;
    checkRooms_->setParams(check);
  }
  checkRooms_->setEnabled(!s.checking() && editable);
  QString roomNote;
  if (const auto counts = s.roomCounts()) {
    roomNote = editorTr(QStringLiteral("calendar.editor.roomCounts"),
                        {{QStringLiteral("available"), counts->first}, {QStringLiteral("busy"), counts->second}});
  } else if (!s.roomMessage().isEmpty()) {
    roomNote = Translations::current().orRaw(s.roomMessage());
  }
  roomNote_->setText(roomNote);
  roomNote_->setVisible(!roomNote.isEmpty());
  attendeeBlock_->setVisible(series);
  searchBusy_->setVisible(s.searching());
  syncResults();
  syncAttendees();
  attendeesKept_->setVisible(!s.existingAttendees().isEmpty());
  syncSelects();
  syncing_ = false;
  placeChoosers();
}

void CalendarEditorForm::syncSwatches() {
  const CalendarEditorState& s = *state_;
  const bool enabled = s.editable();
  QStringList key;
  const QList<std::pair<QString, QColor>> swatches = s.swatches();
  for (const auto& [value, colour] : swatches) key << value + QLatin1Char('=') + colour.name();
  const QString signature = key.join(QLatin1Char(','));
  if (shown_.value(QStringLiteral("swatches")) != signature || swatchWrap_->layout()->count() != swatches.size()) {
    shown_.insert(QStringLiteral("swatches"), signature);
    editorClear(swatchWrap_);
    for (const auto& [value, colour] : swatches) {
      auto* swatch = new CalendarColorSwatch(value, colour, swatchWrap_);
      const QString chosen = value;
      connect(swatch, &CalendarColorSwatch::clicked, this, [this, chosen] {
        if (state_->editable()) state_->setColour(chosen);
      });
      swatchWrap_->layout()->addWidget(swatch);
    }
  }
  for (int i = 0; i < swatchWrap_->layout()->count(); ++i) {
    if (auto* swatch = qobject_cast<CalendarColorSwatch*>(swatchWrap_->layout()->itemAt(i)->widget())) {
      swatch->setChosen(swatch->value() == s.colour());
      swatch->setEnabled(enabled);
    }
  }
}

void CalendarEditorForm::syncWeekdays() {
  const CalendarEditorState& s = *state_;
  if (weekdayWrap_->layout()->count() == 0) {
    for (int day = 1; day <= 7; ++day) {
      // 1 to 7 January 2024 run from a Monday to a Sunday.
      const QString name = date_patterns::formatPattern(QDateTime(QDate(2024, 1, day), QTime(12, 0)), QStringLiteral("E"));
      auto* chip = new ui::KitChip({name}, weekdayWrap_);
      chip->setObjectName(QStringLiteral("editor-day-%1").arg(day));
      connect(chip, &ui::KitChip::clicked, this, [this, day] {
        if (!syncing_) state_->toggleRecurrenceDay(day);
      });
      weekdayWrap_->layout()->addWidget(chip);
    }
  }
  for (int day = 1; day <= 7; ++day) {
    auto* chip = qobject_cast<ui::KitChip*>(weekdayWrap_->layout()->itemAt(day - 1)->widget());
    const bool selected = s.recurrenceDays().count(day) > 0;
    if (chip->params().selected != selected || chip->isChecked() != selected) {
      ui::KitChip::Params p = chip->params();
      p.selected = selected;
      chip->setParams(p);
      chip->setChecked(selected);
    }
    chip->setEnabled(s.editable());
  }
}

void CalendarEditorForm::syncResults() {
  const CalendarEditorState& s = *state_;
  const QList<QCborMap>& results = s.searchResults();
  QStringList key;
  for (int i = 0; i < results.size() && i < CalendarEditorState::kSearchRowsShown; ++i) {
    key << JsonValues::text(results[i], QStringLiteral("value")) + QLatin1Char('=') +
               JsonValues::text(results[i], QStringLiteral("label"));
  }
  const QString signature = key.join(QChar(0x1F));
  if (shown_.value(QStringLiteral("results")) == signature) return;
  shown_.insert(QStringLiteral("results"), signature);
  editorClear(resultList_);
  for (int i = 0; i < results.size() && i < CalendarEditorState::kSearchRowsShown; ++i) {
    const QCborMap result = results[i];
    auto* row = new ui::KitListTile({JsonValues::text(result, QStringLiteral("label")), {}, QStringLiteral("person_add")},
                                    resultList_);
    row->setObjectName(QStringLiteral("editor-result-") + JsonValues::text(result, QStringLiteral("value")));
    // Picking stays possible whatever the form's state.
    connect(row, &ui::KitListTile::clicked, this, [this, result] {
      state_->pick(result);
      syncing_ = true;
      searchText_->setText(QString());
      syncing_ = false;
    });
    resultList_->layout()->addWidget(row);
  }
}

void CalendarEditorForm::syncAttendees() {
  const CalendarEditorState& s = *state_;
  QStringList key;
  for (const QCborMap& a : s.attendees()) {
    key << JsonValues::text(a, QStringLiteral("value")) + QLatin1Char('=') + JsonValues::text(a, QStringLiteral("label")) +
               (s.removable(a) ? QStringLiteral("+x") : QString());
  }
  const QString signature = key.join(QChar(0x1F));
  attendeeWrap_->setVisible(!s.attendees().isEmpty());
  if (shown_.value(QStringLiteral("attendees")) == signature) return;
  shown_.insert(QStringLiteral("attendees"), signature);
  editorClear(attendeeWrap_);
  const ui::Theme& t = theme();
  for (const QCborMap& a : s.attendees()) {
    const qint64 value = JsonValues::number(a, QStringLiteral("value"));
    auto* chip = new QWidget(attendeeWrap_);
    chip->setObjectName(QStringLiteral("editor-attendee-%1").arg(value));
    chip->setAttribute(Qt::WA_StyledBackground, true);
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(chip->objectName(), t.scheme.surfaceContainerHigh.name(), t.scheme.outlineVariant.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 4, s.removable(a) ? 4 : 12, 4);
    row->setSpacing(4);
    auto* label = new Label(JsonValues::text(a, QStringLiteral("label")), chip);
    label->setTextStyle(t.text.labelLarge, t.scheme.onSurface);
    row->addWidget(label);
    if (s.removable(a)) {
      auto* remove = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("calendar.editor.removeAttendee"), {}, 16}, chip);
      remove->setObjectName(QStringLiteral("editor-attendee-remove-%1").arg(value));
      connect(remove, &ui::KitIconButton::clicked, this, [this, value] { state_->removeAttendee(value); });
      row->addWidget(remove);
    }
    attendeeWrap_->layout()->addWidget(chip);
  }
}

void CalendarEditorForm::syncSelects() {
  const CalendarEditorState& s = *state_;
  const bool editable = s.editable();
  auto apply = [this, editable](ui::KivoSelect* select, const QString& name, const QString& signature,
                                const std::function<QList<ui::KivoMenuItem>()>& items, const QVariant& value,
                                std::function<void(const QVariant&)> onChanged) {
    const QString full = signature + QStringLiteral("|") + value.toString() + (editable ? QStringLiteral("|e") : QString());
    if (shown_.value(name) == full) return;
    shown_.insert(name, full);
    ui::KivoSelect::Params p = select->params();
    p.items = items();
    p.value = value;
    p.onChanged = editable ? std::move(onChanged) : nullptr;
    select->setParams(p);
  };

  // Calendars.
  {
    QStringList key;
    for (const QCborMap& c : s.calendars()) key << JsonValues::text(c, QStringLiteral("id")) + JsonValues::text(c, QStringLiteral("name"));
    apply(
        calendarSelect_, QStringLiteral("calendar"), key.join(QChar(0x1F)),
        [&s] {
          QList<ui::KivoMenuItem> items;
          for (const QCborMap& c : s.calendars()) {
            items.append(editorItem(QVariant::fromValue(qint64(JsonValues::number(c, QStringLiteral("id")))),
                                    JsonValues::text(c, QStringLiteral("name"))));
          }
          return items;
        },
        s.calendarListed() ? QVariant::fromValue(qint64(*s.calendarId())) : QVariant(),
        [this](const QVariant& v) { state_->setCalendarId(v.toLongLong()); });
  }
  // Entry mode.
  apply(
      entrySelect_, QStringLiteral("entry"), QStringLiteral("entry"),
      [] {
        return QList<ui::KivoMenuItem>{
            editorItem(CalendarEditorState::kWaitingRoom, editorTr(QStringLiteral("calendar.editor.entry.waiting_room"))),
            editorItem(CalendarEditorState::kOpenEntry, editorTr(QStringLiteral("calendar.editor.entry.open")))};
      },
      s.entryMode(), [this](const QVariant& v) { state_->setEntryMode(v.toString()); });
  // Repetition.
  apply(
      repeatSelect_, QStringLiteral("repeat"), QStringLiteral("repeat"),
      [] {
        QList<ui::KivoMenuItem> items;
        for (const QString& kind : {QString(), QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("biweekly"),
                                    QStringLiteral("monthly")}) {
          items.append(editorItem(kind, editorTr(QStringLiteral("calendar.editor.recurrence.") +
                                                 (kind.isEmpty() ? QStringLiteral("none") : kind))));
        }
        return items;
      },
      s.recurrenceKind(), [this](const QVariant& v) { state_->setRecurrenceKind(v.toString()); });
  // Reminder.
  {
    const QList<int> options = s.reminderOptions();
    QStringList key;
    for (const int m : options) key << QString::number(m);
    apply(
        reminderSelect_, QStringLiteral("reminder"), key.join(QLatin1Char(',')),
        [options] {
          QList<ui::KivoMenuItem> items;
          for (const int m : options) items.append(editorItem(m, editorReminderLabel(m)));
          return items;
        },
        s.reminder(), [this](const QVariant& v) { state_->setReminder(v.toInt()); });
  }
  // Rooms.
  {
    QStringList key;
    for (const QCborMap& r : s.rooms()) {
      key << JsonValues::text(r, QStringLiteral("id")) + JsonValues::text(r, QStringLiteral("name")) +
                 (JsonValues::flag(r, QStringLiteral("requires_approval")) ? QStringLiteral("a") : QString()) +
                 (JsonValues::flag(r, QStringLiteral("unavailable")) ? QStringLiteral("u") : QString());
    }
    apply(
        roomSelect_, QStringLiteral("room"), key.join(QChar(0x1F)),
        [&s] {
          QList<ui::KivoMenuItem> items;
          items.append(editorItem(qint64(0), editorTr(QStringLiteral("calendar.editor.noRoom"))));
          for (const QCborMap& r : s.rooms()) {
            QString label = JsonValues::text(r, QStringLiteral("name"));
            if (JsonValues::flag(r, QStringLiteral("requires_approval")))
              label += QStringLiteral(" · ") + editorTr(QStringLiteral("calendar.editor.roomApproval"));
            const bool unavailable = JsonValues::flag(r, QStringLiteral("unavailable"));
            if (unavailable) label += QStringLiteral(" · ") + editorTr(QStringLiteral("calendar.editor.roomUnavailable"));
            items.append(editorItem(QVariant::fromValue(qint64(JsonValues::number(r, QStringLiteral("id")))), label,
                                    !unavailable));
          }
          return items;
        },
        QVariant::fromValue(qint64(s.roomId().value_or(0))), [this](const QVariant& v) { state_->setRoomId(v.toLongLong()); });
  }
}

}  // namespace kivo::features
