#include "features/calendar/calendar_import_page.h"

#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_import_state.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/content_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/kit/select.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace calendar_import_page_detail {

const QDate kFirstDate(1900, 1, 1);
const QDate kLastDate(2099, 12, 31);
const QString kDash = QStringLiteral(" – ");

CalendarImportScreen::FilePicker& picker() {
  static CalendarImportScreen::FilePicker installed;
  return installed;
}

QCoro::Task<std::optional<QString>> systemPicker(QWidget* context) {
  const Translations& t = TranslationsScope::of(context);
  const QString path = QFileDialog::getOpenFileName(context, t(QStringLiteral("calendar.import.chooseFile")), QString(),
                                                    QStringLiteral("iCalendar (*.ics)"));
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

QString mediumDate(QDate date) {
  return date_patterns::formatSkeleton(QDateTime(date, QTime(12, 0)), QStringLiteral("yMMMd"));
}

void clearBox(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

QCoro::Task<> pickFileFlow(QPointer<CalendarImportScreen> screen) {
  if (!screen) co_return;
  const CalendarImportScreen::FilePicker ask = picker() ? picker() : CalendarImportScreen::FilePicker(&systemPicker);
  auto asking = ask(screen);
  const std::optional<QString> path = co_await std::move(asking);
  if (!screen) co_return;
  auto reading = screen->state()->pick(path);
  co_await std::move(reading);
}

QCoro::Task<> pickDateFlow(QPointer<CalendarImportScreen> screen, bool from) {
  if (!screen) co_return;
  ui::DateTimePickers* pickers = ui::DateTimePickers::instance();
  if (!pickers) co_return;
  CalendarImportState* state = screen->state();
  auto asking = pickers->pickDate(screen, from ? state->from() : state->through(), kFirstDate, kLastDate);
  const std::optional<QDate> picked = co_await std::move(asking);
  if (!screen || !picked) co_return;
  if (from) screen->state()->setFrom(*picked);
  else screen->state()->setThrough(*picked);
}

QCoro::Task<> importFlow(QPointer<CalendarImportScreen> screen) {
  if (!screen) co_return;
  auto importing = screen->state()->import();
  const std::optional<QCborMap> reply = co_await std::move(importing);
  if (!screen || !reply) co_return;
  // Closes the modal page with the reply for the settings page.
  if (ui::Route* route = ui::Navigator::routeOf(screen); route && route->navigator())
    route->navigator()->removeRoute(route, QVariant::fromValue(*reply));
}

ui::KitButton* button(ui::KitButton::Variant variant, const QString& key, const QString& name, const QString& icon = {}) {
  ui::KitButton::Params params{variant, key};
  params.icon = icon;
  // Text buttons in a card line up with the texts above them.
  params.link = variant == ui::KitButton::Variant::Text;
  auto* b = new ui::KitButton(params);
  b->setObjectName(name);
  return b;
}

}  // namespace calendar_import_page_detail

void CalendarImportScreen::setFilePicker(FilePicker picker) { calendar_import_page_detail::picker() = std::move(picker); }

CalendarImportScreen::CalendarImportScreen(Session* session, QWidget* parent) : ui::KitWidget(parent) {
  namespace detail = calendar_import_page_detail;
  setObjectName(QStringLiteral("calendar-import"));
  state_ = new CalendarImportState(session ? session->client() : nullptr, QDate::currentDate(), this);
  const Translations& t = TranslationsScope::of(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = ui::navigation::kivoPageBar({t(QStringLiteral("calendar.import.title")), {}, {}}, this);
  column->addWidget(bar_);
  busyBar_ = new ui::KivoBusyBar(this);
  column->addWidget(busyBar_);

  introText_ = new ui::Label;
  introText_->setWordWrap(true);
  intro_ = new ui::ContentCard({introText_, t(QStringLiteral("calendar.import.introTitle")), QStringLiteral("event")});

  // The inputs.
  auto* file = new QWidget;
  auto* fileColumn = new QVBoxLayout(file);
  fileColumn->setContentsMargins(0, 0, 0, 0);
  fileColumn->setSpacing(12);
  fileButton_ = detail::button(ui::KitButton::Variant::Outlined, QString(), QStringLiteral("calendar-import-file"),
                               QStringLiteral("upload_file"));
  fileColumn->addWidget(fileButton_, 0, Qt::AlignLeft);
  noCalendars_ = new ui::Label(QString(), file);
  noCalendars_->setObjectName(QStringLiteral("calendar-import-no-calendars"));
  noCalendars_->setWordWrap(true);
  fileColumn->addWidget(noCalendars_);
  ui::KivoSelect::Params select;
  select.key = QStringLiteral("calendar-import-calendar");
  select.onChanged = [this](const QVariant& value) {
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    state_->setCalendar(ok ? id : 0);
  };
  calendarSelect_ = new ui::KivoSelect(select, file);
  fileColumn->addWidget(calendarSelect_);
  auto* dates = new QHBoxLayout;
  dates->setSpacing(8);
  fromButton_ = detail::button(ui::KitButton::Variant::Outlined, QString(), QStringLiteral("calendar-import-from"),
                               QStringLiteral("event"));
  throughButton_ = detail::button(ui::KitButton::Variant::Outlined, QString(), QStringLiteral("calendar-import-through"),
                                  QStringLiteral("event"));
  dates->addWidget(fromButton_);
  dates->addWidget(throughButton_);
  dates->addStretch(1);
  fileColumn->addLayout(dates);
  timezone_ = new ui::TextController(QString(), this);
  ui::KivoInput::Params zone;
  zone.controller = timezone_;
  zone.label = t(QStringLiteral("calendar.import.timezoneLabel"));
  zone.showCounter = false;
  zone.capitalization = ui::TextCapitalization::none;
  zone.key = QStringLiteral("calendar-import-timezone");
  zone.onChanged = [this](const QString& text) { state_->setTimezone(text); };
  timezoneInput_ = new ui::KivoInput(zone, file);
  fileColumn->addWidget(timezoneInput_);
  timezoneHint_ = new ui::Label(QString(), file);
  timezoneHint_->setWordWrap(true);
  fileColumn->addWidget(timezoneHint_);
  fileCard_ = new ui::ContentCard({file, t(QStringLiteral("calendar.import.fileTitle")), QStringLiteral("upload_file")});
  fileCard_->setObjectName(QStringLiteral("calendar-import-file-card"));
  connect(fileButton_, &QAbstractButton::clicked, this, [this] { pickFile(); });
  connect(fromButton_, &QAbstractButton::clicked, this, [this] { pickDate(true); });
  connect(throughButton_, &QAbstractButton::clicked, this, [this] { pickDate(false); });

  // The inputs in short, while a preview is shown.
  auto* chosen = new QWidget;
  auto* chosenColumn = new QVBoxLayout(chosen);
  chosenColumn->setContentsMargins(0, 0, 0, 0);
  chosenColumn->setSpacing(4);
  selectedName_ = new ui::Label(QString(), chosen);
  selectedName_->setObjectName(QStringLiteral("calendar-import-selected-name"));
  selectedLine_ = new ui::Label(QString(), chosen);
  selectedLine_->setObjectName(QStringLiteral("calendar-import-selected-line"));
  selectedLine_->setWordWrap(true);
  change_ = detail::button(ui::KitButton::Variant::Text, QStringLiteral("calendar.import.change"),
                           QStringLiteral("calendar-import-change"), QStringLiteral("edit"));
  chosenColumn->addWidget(selectedName_);
  chosenColumn->addWidget(selectedLine_);
  chosenColumn->addWidget(change_, 0, Qt::AlignLeft);
  selectedCard_ = new ui::ContentCard({chosen, t(QStringLiteral("calendar.import.selectedFile")), QStringLiteral("description")});
  selectedCard_->setObjectName(QStringLiteral("calendar-import-selected"));
  connect(change_, &QAbstractButton::clicked, this, [this] {
    if (!state_->locked()) state_->resetReview();
  });

  error_ = new ui::Label;
  error_->setObjectName(QStringLiteral("calendar-import-error"));
  error_->setWordWrap(true);

  preview_ = detail::button(ui::KitButton::Variant::Filled, QStringLiteral("calendar.import.preview"),
                            QStringLiteral("calendar-import-preview"), QStringLiteral("visibility"));
  connect(preview_, &QAbstractButton::clicked, this, [this] { state_->preview(); });

  // The review.
  auto* review = new QWidget;
  auto* reviewColumn = new QVBoxLayout(review);
  reviewColumn->setContentsMargins(0, 0, 0, 0);
  reviewColumn->setSpacing(10);
  summary_ = new ui::Label(QString(), review);
  summary_->setObjectName(QStringLiteral("calendar-import-summary"));
  reviewColumn->addWidget(summary_);
  noEvents_ = new ui::EmptyState({QString(), QString(), QStringLiteral("event_busy")}, review);
  noEvents_->setObjectName(QStringLiteral("calendar-import-no-events"));
  reviewColumn->addWidget(noEvents_);
  warnings_ = new QWidget(review);
  warningsLayout_ = new QVBoxLayout(warnings_);
  warningsLayout_->setContentsMargins(0, 0, 0, 0);
  warningsLayout_->setSpacing(4);
  reviewColumn->addWidget(warnings_);
  selectAll_ = detail::button(ui::KitButton::Variant::Text, QStringLiteral("calendar.import.selectAll"),
                              QStringLiteral("calendar-import-select-all"), QStringLiteral("done_all"));
  reviewColumn->addWidget(selectAll_, 0, Qt::AlignLeft);
  connect(selectAll_, &QAbstractButton::clicked, this, [this] { state_->selectAll(); });
  events_ = new QWidget(review);
  eventsLayout_ = new QVBoxLayout(events_);
  eventsLayout_->setContentsMargins(0, 0, 0, 0);
  eventsLayout_->setSpacing(0);
  reviewColumn->addWidget(events_);
  reviewCard_ = new ui::ContentCard({review, t(QStringLiteral("calendar.import.reviewTitle")), QStringLiteral("checklist")});
  reviewCard_->setObjectName(QStringLiteral("calendar-import-review"));

  import_ = detail::button(ui::KitButton::Variant::Filled, QString(), QStringLiteral("calendar-import-run"),
                           QStringLiteral("download"));
  import_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(import_, &QAbstractButton::clicked, this, [this] { runImport(); });

  // The loose lines stand in line with the cards' content.
  const auto inset = [](QWidget* child, bool stretch) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(18, 0, 18, 12);
    row->addWidget(child, stretch ? 1 : 0);
    if (!stretch) row->addStretch(1);
    return box;
  };
  errorBox_ = inset(error_, true);
  previewBox_ = inset(preview_, false);
  importBox_ = inset(import_, true);
  column->addWidget(new ui::KivoPageList({{intro_, fileCard_, selectedCard_, errorBox_, previewBox_, reviewCard_, importBox_},
                                          QMargins(24, 16, 24, 24)},
                                         this),
                    1);

  connect(state_, &CalendarImportState::changed, this, &CalendarImportScreen::rebuild);
  TranslationsScope::watch(this, [this] {
    const Translations& now = TranslationsScope::of(this);
    bar_->setParams({now(QStringLiteral("calendar.import.title")), {}, {}});
    const auto retitle = [](ui::ContentCard* card, const QString& title) {
      ui::ContentCard::Params params = card->params();
      params.title = title;
      card->setParams(params);
    };
    retitle(intro_, now(QStringLiteral("calendar.import.introTitle")));
    retitle(fileCard_, now(QStringLiteral("calendar.import.fileTitle")));
    retitle(selectedCard_, now(QStringLiteral("calendar.import.selectedFile")));
    retitle(reviewCard_, now(QStringLiteral("calendar.import.reviewTitle")));
    ui::KivoInput::Params zoneParams = timezoneInput_->params();
    zoneParams.label = now(QStringLiteral("calendar.import.timezoneLabel"));
    timezoneInput_->setParams(zoneParams);
    rebuild();
  });
  rebuild();
  state_->load();
}

CalendarImportScreen::~CalendarImportScreen() = default;

void CalendarImportScreen::showEvent(QShowEvent* event) {
  ui::KitWidget::showEvent(event);
  if (ui::Route* route = ui::Navigator::routeOf(this)) {
    const QPointer<CalendarImportScreen> self(this);
    route->willPop = [self] { return !self || !self->state()->busy(); };
  }
}

void CalendarImportScreen::environmentChanged() {
  rebuild();
  ui::KitWidget::environmentChanged();
}

void CalendarImportScreen::pickFile() {
  if (state_->locked()) return;
  async::runDetached(calendar_import_page_detail::pickFileFlow(this));
}

void CalendarImportScreen::pickDate(bool from) {
  if (state_->locked()) return;
  async::runDetached(calendar_import_page_detail::pickDateFlow(this, from));
}

void CalendarImportScreen::runImport() { async::runDetached(calendar_import_page_detail::importFlow(this)); }

void CalendarImportScreen::rebuildCalendars() {
  QList<qint64> ids;
  for (const QCborMap& calendar : state_->calendars()) ids.append(JsonValues::number(calendar, QStringLiteral("id")));
  ui::KivoSelect::Params params = calendarSelect_->params();
  const bool itemsChanged = ids != selectIds_;
  if (itemsChanged) {
    selectIds_ = ids;
    QList<ui::KivoMenuItem> items;
    for (const QCborMap& calendar : state_->calendars()) {
      items.append({QString::number(JsonValues::number(calendar, QStringLiteral("id"))),
                    new ui::Label(JsonValues::text(calendar, QStringLiteral("name")))});
    }
    params.items = items;
  }
  const QVariant value = state_->calendarId() ? QVariant(QString::number(*state_->calendarId())) : QVariant();
  if (itemsChanged || value != params.value) {
    params.value = value;
    calendarSelect_->setParams(params);
  }
  calendarSelect_->setEnabled(!state_->locked());
}

void CalendarImportScreen::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool locked = state_->locked();
  const bool review = state_->hasReview();
  busyBar_->setVisible(state_->loading() || state_->busy());

  introText_->setText(t(QStringLiteral("calendar.import.introBody")));
  introText_->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);

  fileCard_->setVisible(!review);
  ui::KitButton::Params fileParams = fileButton_->params();
  if (state_->fileName().isEmpty()) {
    fileParams.labelKey = QStringLiteral("calendar.import.chooseFile");
    fileParams.label.clear();
  } else {
    fileParams.labelKey.clear();
    fileParams.label = state_->fileName();
  }
  fileButton_->setParams(fileParams);
  fileButton_->setEnabled(!locked);
  noCalendars_->setText(t(QStringLiteral("calendar.import.noCalendars")));
  noCalendars_->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);
  noCalendars_->setVisible(!state_->loading() && state_->calendars().isEmpty());
  calendarSelect_->setVisible(!state_->calendars().isEmpty());
  rebuildCalendars();
  const auto dateButton = [&](ui::KitButton* b, const QString& key, QDate date) {
    ui::KitButton::Params params = b->params();
    params.labelKey.clear();
    params.label = t(key, QCborMap{{QStringLiteral("date"), calendar_import_page_detail::mediumDate(date)}});
    b->setParams(params);
    b->setEnabled(!locked);
  };
  dateButton(fromButton_, QStringLiteral("calendar.import.from"), state_->from());
  dateButton(throughButton_, QStringLiteral("calendar.import.through"), state_->through());
  if (timezone_->text() != state_->timezone()) timezone_->setText(state_->timezone());
  if (locked != lockedInput_) {
    ui::KivoInput::Params zone = timezoneInput_->params();
    zone.enabled = !locked;
    timezoneInput_->setParams(zone);
  }
  timezoneHint_->setText(t(QStringLiteral("calendar.import.timezoneHint")));
  timezoneHint_->setTextStyle(th.text.bodySmall, th.scheme.onSurfaceVariant);
  lockedInput_ = locked;

  selectedCard_->setVisible(review);
  selectedName_->setText(state_->fileName());
  selectedName_->setTextStyle(th.text.bodyLarge, th.scheme.onSurface);
  QString calendarName = state_->calendarName();
  bool known = false;
  for (const QCborMap& calendar : state_->calendars())
    known = known || (state_->calendarId() && JsonValues::number(calendar, QStringLiteral("id")) == *state_->calendarId());
  if (!known) calendarName = t(QStringLiteral("apps.calendar.title"));
  selectedLine_->setText(calendarName + QStringLiteral(" · ") + calendar_import_page_detail::mediumDate(state_->from()) +
                         calendar_import_page_detail::kDash + calendar_import_page_detail::mediumDate(state_->through()));
  selectedLine_->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);
  change_->setEnabled(!locked);

  error_->setText(t.orRaw(state_->error()));
  error_->setTextStyle(th.text.bodyMedium, th.scheme.error);
  errorBox_->setVisible(!state_->error().isEmpty());

  previewBox_->setVisible(!review && !state_->uncertain());
  preview_->setEnabled(state_->canPreview());

  reviewCard_->setVisible(review);
  importBox_->setVisible(review);
  if (review) rebuildReview();
}

void CalendarImportScreen::rebuildReview() {
  namespace detail = calendar_import_page_detail;
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool locked = state_->locked();
  const QList<QCborMap> events = state_->events();
  const QSet<QString>& selected = state_->selected();

  ui::TextStyle summaryStyle = th.text.bodyLarge;
  summaryStyle.weight = 600;
  summary_->setText(t(QStringLiteral("calendar.import.summary"),
                      QCborMap{{QStringLiteral("count"), qint64(events.size())},
                               {QStringLiteral("selected"), qint64(selected.size())}}));
  summary_->setTextStyle(summaryStyle, th.scheme.onSurface);
  noEvents_->setParams({t(QStringLiteral("calendar.import.noEvents")), t(QStringLiteral("calendar.import.noEventsHint")),
                        QStringLiteral("event_busy")});
  noEvents_->setVisible(events.isEmpty());

  detail::clearBox(warningsLayout_);
  const QStringList warnings = state_->warnings();
  for (const QString& warning : warnings) {
    auto* line = new ui::Label(warning);
    line->setWordWrap(true);
    line->setTextStyle(th.text.bodySmall, th.scheme.error);
    warningsLayout_->addWidget(line);
  }
  warnings_->setVisible(!warnings.isEmpty());
  selectAll_->setVisible(!events.isEmpty());
  selectAll_->setEnabled(!locked);

  detail::clearBox(eventsLayout_);
  for (const QCborMap& event : events) {
    const QString key = JsonValues::text(event, QStringLiteral("key"));
    const bool duplicate = CalendarImportState::isDuplicate(event);
    QString kind;
    if (duplicate) kind = t(QStringLiteral("calendar.import.duplicate"));
    else if (JsonValues::flag(event, QStringLiteral("all_day"))) kind = t(QStringLiteral("calendar.details.allDay"));
    else kind = JsonValues::text(event, QStringLiteral("timezone"));
    if (JsonValues::flag(event, QStringLiteral("from_series")))
      kind += QStringLiteral(" · ") + t(QStringLiteral("calendar.import.fromSeries"));
    const QString subtitle = CalendarImportState::importDateLabel(event, t) + QLatin1Char('\n') + kind;
    auto* row = new ui::KitListTile({JsonValues::text(event, QStringLiteral("title")), subtitle, QString(),
                                     ui::KitListTile::Variant::Checkbox, selected.contains(key)});
    row->setObjectName(QStringLiteral("calendar-import-event-") + key);
    row->setEnabled(!locked && !duplicate);
    connect(row, &QAbstractButton::clicked, this, [this, key, row] { state_->toggle(key, row->params().checked); });
    eventsLayout_->addWidget(row);
  }

  ui::KitButton::Params importParams = import_->params();
  importParams.labelKey.clear();
  if (state_->uncertain()) importParams.label = t(QStringLiteral("calendar.import.retry"));
  else if (selected.size() == 1) importParams.label = t(QStringLiteral("calendar.import.importOne"));
  else importParams.label = t(QStringLiteral("calendar.import.importMany"), QCborMap{{QStringLiteral("count"), qint64(selected.size())}});
  import_->setParams(importParams);
  import_->setEnabled(state_->canImport());
}

}  // namespace kivo::features
