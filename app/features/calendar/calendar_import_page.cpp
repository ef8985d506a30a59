#include "features/calendar/calendar_import_page.h"

#include <QAbstractItemDelegate>
#include <QDate>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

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
#include "ui/kit/scope.h"
#include "ui/kit/select.h"
#include "ui/kit/tokens.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/icons.h"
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
  events_ = new CalendarImportPreviewList(state_, review);
  events_->setObjectName(QStringLiteral("calendar-import-events"));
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
    retranslate_ = true;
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
  else events_->refresh(std::exchange(retranslate_, false));  // lets a dropped preview's rows go
}

void CalendarImportScreen::rebuildReview() {
  namespace detail = calendar_import_page_detail;
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool locked = state_->locked();
  const QList<QCborMap>& events = state_->events();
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

  // One painted list over the events, read again (not rebuilt) on each
  // change.
  events_->setVisible(!events.isEmpty());
  events_->refresh(std::exchange(retranslate_, false));

  ui::KitButton::Params importParams = import_->params();
  importParams.labelKey.clear();
  if (state_->uncertain()) importParams.label = t(QStringLiteral("calendar.import.retry"));
  else if (selected.size() == 1) importParams.label = t(QStringLiteral("calendar.import.importOne"));
  else importParams.label = t(QStringLiteral("calendar.import.importMany"), QCborMap{{QStringLiteral("count"), qint64(selected.size())}});
  import_->setParams(importParams);
  import_->setEnabled(state_->canImport());
}

// ---- Preview list -------------------------------------------------------------------

namespace import_preview_list_detail {

// The check box's room at the row's end, as a check list tile has it.
constexpr int kIndicatorRoom = 36 + 12;
constexpr int kIndicatorSize = 16;

QMargins rowPadding(const QWidget* view) {
  if (auto* defaults = ui::findScope<ui::ListTileDefaults>(view)) return defaults->contentPadding();
  return ui::Theme::of(view).listTile.padding;
}

// Paints a row as the kit's check list tile does: title, two lines below
// it, the check box at the end; hover and focus fills; a disabled row's
// title dimmed. Lines too long for the row are elided.
class RowPainter final : public QAbstractItemDelegate {
 public:
  explicit RowPainter(CalendarImportPreviewList* view) : QAbstractItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), view_->rowHeight()};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = view_->previewModel();
    if (!index.isValid() || index.row() >= model->rowCount()) return;
    const ui::Theme& t = ui::Theme::of(view_);
    const ui::ListTileStyle& s = t.listTile;
    const CalendarImportPreviewModel::Row& row = model->row(index.row());
    const bool enabled = (model->flags(index) & Qt::ItemIsEnabled) != 0;
    const bool focused = view_->hasFocus() && view_->currentIndex() == index;
    const QRect r = option.rect;
    p->save();
    if (enabled && view_->hoveredRow() == index.row()) p->fillRect(r, t.tokensOrDefault().subtleFill);
    if (focused) p->fillRect(r, t.tokensOrDefault().focusRing);

    const QRect content = r.marginsRemoved(rowPadding(view_));
    const int textLeft = content.left();
    const int textWidth = std::max(1, r.right() + 1 - rowPadding(view_).right() - kIndicatorRoom - textLeft);
    const QFont titleFont = ui::Theme::font(s.titleSize);
    const QFont lineFont = ui::Theme::font(s.subtitleSize);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    const int block = titleMetrics.height() + 2 * lineMetrics.height();
    int y = r.top() + (r.height() - block) / 2;
    p->setFont(titleFont);
    p->setPen(enabled ? t.scheme.onSurface : ui::withOpacity(t.scheme.onSurface, 0.38));
    p->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height();
    p->setFont(lineFont);
    p->setPen(t.scheme.onSurfaceVariant);
    for (const QString& line : {row.date, row.note}) {
      p->drawText(QRect(textLeft, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                  lineMetrics.elidedText(line, Qt::ElideRight, textWidth));
      y += lineMetrics.height();
    }

    const bool on = model->checked(index.row());
    const QRectF box(content.right() + 1 - kIndicatorSize, r.center().y() + 1 - kIndicatorSize / 2.0, kIndicatorSize,
                     kIndicatorSize);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(on ? t.scheme.primary : t.checkboxBorder, focused ? 2 : 1));
    p->setBrush(on ? t.scheme.primary : t.scheme.surface);
    p->drawRoundedRect(box, 3, 3);
    if (on) ui::icons::paint(p, box, QStringLiteral("check"), 14, t.scheme.onPrimary);
    p->restore();
  }

 private:
  CalendarImportPreviewList* view_;
};

}  // namespace import_preview_list_detail

// ---- Model -------------------------------------------------------------------------

CalendarImportPreviewModel::CalendarImportPreviewModel(CalendarImportState* state, QObject* context, QObject* parent)
    : QAbstractListModel(parent), state_(state), context_(context) {
  refresh();
}

void CalendarImportPreviewModel::refresh(bool retranslate) {
  if (!state_) return;
  const QList<QCborMap>& events = state_->events();
  if (!events_.isSharedWith(events) || events_.size() != events.size()) {
    beginResetModel();
    events_ = events;
    rows_.assign(size_t(events_.size()), std::nullopt);
    rowOfKey_.clear();
    keysRead_ = false;
    endResetModel();
    return;
  }
  if (events_.isEmpty()) return;
  if (retranslate) std::fill(rows_.begin(), rows_.end(), std::nullopt);
  // The marks and the enabled rows follow the state; the view repaints the
  // rows in view.
  Q_EMIT dataChanged(index(0), index(int(events_.size()) - 1),
                     retranslate ? QList<int>{} : QList<int>{Qt::CheckStateRole});
}

int CalendarImportPreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(events_.size());
}

const CalendarImportPreviewModel::Row& CalendarImportPreviewModel::row(int r) const {
  std::optional<Row>& slot = rows_[size_t(r)];
  if (slot) return *slot;
  const Translations& t = TranslationsScope::of(context_);
  const QCborMap& event = events_.at(r);
  Row row;
  row.key = JsonValues::text(event, QStringLiteral("key"));
  row.title = JsonValues::text(event, QStringLiteral("title"));
  row.duplicate = CalendarImportState::isDuplicate(event);
  row.date = CalendarImportState::importDateLabel(event, t);
  if (row.duplicate) row.note = t(QStringLiteral("calendar.import.duplicate"));
  else if (JsonValues::flag(event, QStringLiteral("all_day"))) row.note = t(QStringLiteral("calendar.details.allDay"));
  else row.note = JsonValues::text(event, QStringLiteral("timezone"));
  if (JsonValues::flag(event, QStringLiteral("from_series")))
    row.note += QStringLiteral(" · ") + t(QStringLiteral("calendar.import.fromSeries"));
  slot = std::move(row);
  return *slot;
}

int CalendarImportPreviewModel::rowOf(const QString& key) const {
  if (!keysRead_) {
    // Only a look-up by key reads every row's key (the first one wins).
    rowOfKey_.reserve(events_.size());
    for (int r = int(events_.size()) - 1; r >= 0; --r)
      rowOfKey_.insert(JsonValues::text(events_.at(r), QStringLiteral("key")), r);
    keysRead_ = true;
  }
  return rowOfKey_.value(key, -1);
}

bool CalendarImportPreviewModel::checked(int r) const {
  return state_ && r >= 0 && r < events_.size() && state_->selected().contains(row(r).key);
}

QVariant CalendarImportPreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= events_.size()) return {};
  const Row& r = row(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return r.title;
    case Qt::AccessibleDescriptionRole: return r.date + QStringLiteral(", ") + r.note;
    // The whole texts, which a narrow row elides.
    case Qt::ToolTipRole: return r.title + QLatin1Char('\n') + r.date + QLatin1Char('\n') + r.note;
    case Qt::CheckStateRole: return checked(index.row()) ? Qt::Checked : Qt::Unchecked;
    case KeyRole: return r.key;
    case DateRole: return r.date;
    case NoteRole: return r.note;
    case DuplicateRole: return r.duplicate;
    default: return {};
  }
}

Qt::ItemFlags CalendarImportPreviewModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= events_.size()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
  if (state_ && !state_->locked() && !row(index.row()).duplicate) f |= Qt::ItemIsEnabled;
  return f;
}

bool CalendarImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !state_ || !(flags(index) & Qt::ItemIsEnabled)) return false;
  // The state decides; its change notice brings the mark back here.
  state_->toggle(row(index.row()).key, value.toInt() == Qt::Checked);
  return true;
}

void CalendarImportPreviewModel::toggle(int r) {
  if (r < 0 || r >= events_.size()) return;
  setData(index(r), checked(r) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---- View --------------------------------------------------------------------------

CalendarImportPreviewList::CalendarImportPreviewList(CalendarImportState* state, QWidget* parent) : QListView(parent) {
  model_ = new CalendarImportPreviewModel(state, this, this);
  setModel(model_);
  setItemDelegate(new import_preview_list_detail::RowPainter(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The card's surface shows through.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  refresh();
}

void CalendarImportPreviewList::refresh(bool retranslate) {
  const int before = model_->rowCount();
  model_->refresh(retranslate);
  const int height = measureRow();
  if (height != rowHeight_) {
    rowHeight_ = height;
    // Uniform rows: the view measures the first one again.
    scheduleDelayedItemsLayout();
  }
  if (before != model_->rowCount()) setHovered(std::nullopt);
  updateGeometry();
  viewport()->update();
}

int CalendarImportPreviewList::measureRow() const {
  const ui::ListTileStyle& s = ui::Theme::of(this).listTile;
  const int lines = QFontMetrics(ui::Theme::font(s.titleSize)).height() +
                    2 * QFontMetrics(ui::Theme::font(s.subtitleSize)).height();
  return std::max(s.dense ? 52 : 64, lines + 2 * s.minVerticalPadding);
}

QSize CalendarImportPreviewList::sizeHint() const { return {320, model_->rowCount() * rowHeight_}; }
QSize CalendarImportPreviewList::minimumSizeHint() const { return {0, sizeHint().height()}; }

QRect CalendarImportPreviewList::rowRect(const QString& key) const {
  const int r = model_->rowOf(key);
  return r < 0 ? QRect() : visualRect(model_->index(r));
}

int CalendarImportPreviewList::visibleHeight() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area->viewport()->height();
  return height();
}

void CalendarImportPreviewList::scrollTo(const QModelIndex& index, ScrollHint) {
  if (!index.isValid()) return;
  // The list is as tall as its rows: the page's scroll area brings the row
  // into view.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
    const QRect r = visualRect(index);
    const QPoint centre = viewport()->mapTo(area->widget(), r.center());
    area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + 8);
    return;
  }
}

QModelIndex CalendarImportPreviewList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (action != MovePageUp && action != MovePageDown) return QListView::moveCursor(action, modifiers);
  // A page is what the page's scroll area shows, not the list's own height.
  const int count = model_->rowCount();
  if (count == 0) return {};
  const int from = currentIndex().isValid() ? currentIndex().row() : 0;
  const int step = action == MovePageDown ? 1 : -1;
  const int rows = std::max(1, visibleHeight() / std::max(1, rowHeight_));
  const int target = std::clamp(from + step * rows, 0, count - 1);
  // The enabled row nearest the target, not beyond the current one.
  for (int r = target; r != from; r -= step)
    if (model_->flags(model_->index(r)) & Qt::ItemIsEnabled) return model_->index(r);
  return currentIndex();
}

void CalendarImportPreviewList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && event->modifiers() == Qt::NoModifier) {
    if (currentIndex().isValid()) model_->toggle(currentIndex().row());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void CalendarImportPreviewList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  pressed_.reset();
  if (event->button() == Qt::LeftButton && at.isValid() && (model_->flags(at) & Qt::ItemIsEnabled))
    pressed_ = at.row();
  QListView::mousePressEvent(event);
}

void CalendarImportPreviewList::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = std::exchange(pressed_, std::nullopt);
  const QModelIndex at = indexAt(event->position().toPoint());
  QListView::mouseReleaseEvent(event);
  if (pressed && event->button() == Qt::LeftButton && at.isValid() && at.row() == *pressed) model_->toggle(*pressed);
}

void CalendarImportPreviewList::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  const bool enabled = at.isValid() && (model_->flags(at) & Qt::ItemIsEnabled);
  setHovered(enabled ? std::optional<int>(at.row()) : std::nullopt);
  viewport()->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // No drag selection: the marks change only by click or key.
  if (!(event->buttons() & Qt::LeftButton)) QListView::mouseMoveEvent(event);
}

void CalendarImportPreviewList::leaveEvent(QEvent* event) {
  setHovered(std::nullopt);
  QListView::leaveEvent(event);
}

void CalendarImportPreviewList::setHovered(std::optional<int> row) {
  if (row == hovered_) return;
  const auto repaint = [this](std::optional<int> r) {
    if (r && *r < model_->rowCount()) viewport()->update(visualRect(model_->index(*r)));
  };
  repaint(hovered_);
  hovered_ = row;
  repaint(hovered_);
}

}  // namespace kivo::features
