#include "features/calendar/calendar_settings_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/calendar/calendar_settings_state.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/calendar/calendar_import_page.h"
#include "features/calendar/calendar_members_page.h"
#include "ui/kit/add_action.h"
#include "ui/kit/content_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/kit/select.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace calendar_settings_screen_detail {

constexpr qreal kEditorWidth = 350;
constexpr int kMarkBox = 36;

// A calendar mark in the calendar's colour on a lightly tinted square.
class CalendarMark : public QWidget {
 public:
  CalendarMark(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(kMarkBox, kMarkBox); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color_;
    tint.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    ui::icons::paint(&p, QRectF(rect()), QStringLiteral("calendar_month"), 20, color_);
  }

 private:
  QColor color_;
};

// A 12 × 12 swatch beside a colour's text, as a select's choice.
class SwatchChoice : public QWidget {
 public:
  SwatchChoice(const QString& color, QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* swatch = new QWidget(this);
    swatch->setFixedSize(12, 12);
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(CalendarSettingsState::swatchColor(color)));
    swatch->setPalette(palette);
    row->addWidget(swatch);
    row->addWidget(new ui::Label(color, this), 1);
  }
};

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A button of the old content may be the one whose click runs now.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

ui::KitButton* actionButton(const QString& key, const QString& icon, const QString& name,
                            ui::KitButton::Variant variant = ui::KitButton::Variant::Text) {
  ui::KitButton::Params params;
  params.variant = variant;
  params.labelKey = key;
  params.icon = icon;
  auto* button = new ui::KitButton(params);
  button->setObjectName(name);
  return button;
}

// The calendar editor: closes with the edit body, nothing when cancelled.
QWidget* buildEditor(const CalendarEditorStart& start, bool isNew) {
  const Translations& t = Translations::current();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* name = new ui::TextController(start.name, body);
  ui::KivoInput::Params input;
  input.controller = name;
  input.label = t(QStringLiteral("calendar.settings.name"));
  input.maxLength = CalendarSettingsState::kNameLimit;
  input.autofocus = true;
  input.key = QStringLiteral("calendar-editor-name");
  column->addWidget(new ui::KivoInput(input, body));

  auto chosen = std::make_shared<std::optional<QString>>(start.color);
  QList<ui::KivoMenuItem> items;
  for (const QString& color : start.colors) items.append({color, new SwatchChoice(color)});
  ui::KivoSelect::Params select;
  select.items = items;
  select.value = start.color ? QVariant(*start.color) : QVariant();
  select.label = t(QStringLiteral("calendar.settings.color"));
  select.key = QStringLiteral("calendar-editor-color");
  select.onChanged = [chosen](const QVariant& value) { *chosen = value.toString(); };
  column->addWidget(new ui::KivoSelect(select, body));

  ui::KitListTile* shared = nullptr;
  if (start.showShared) {
    shared = new ui::KitListTile({t(QStringLiteral("calendar.settings.shared")), QString(), QString(),
                                  ui::KitListTile::Variant::Checkbox, start.shared},
                                 body);
    shared->setObjectName(QStringLiteral("calendar-editor-shared"));
    column->addWidget(shared);
  }

  auto* cancel = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("common.cancel")});
  cancel->setObjectName(QStringLiteral("calendar-editor-cancel"));
  auto* save = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("common.save")});
  save->setObjectName(QStringLiteral("calendar-editor-save"));
  auto* dialog = new ui::KivoModal(
      {t(isNew ? QStringLiteral("calendar.settings.create") : QStringLiteral("calendar.settings.edit")), body,
       {cancel, save}, kEditorWidth});
  dialog->setObjectName(QStringLiteral("calendar-editor"));
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { ui::modal::closeDialog(dialog); });
  const QPointer<ui::KitListTile> tick(shared);
  const bool showShared = start.showShared;
  QObject::connect(save, &QAbstractButton::clicked, dialog, [dialog, name, chosen, tick, showShared] {
    const auto edit =
        CalendarSettingsState::editBody(name->text(), *chosen, showShared, tick && tick->params().checked);
    if (!edit) return;  // a name is required; the dialog stays
    ui::modal::closeDialog(dialog, QVariant::fromValue(*edit));
  });
  return dialog;
}

QWidget* buildDeleteQuestion(const QString& name) {
  const Translations& t = Translations::current();
  auto* text = new ui::Label(t(QStringLiteral("calendar.settings.deleteBody"), QCborMap{{QStringLiteral("name"), name}}));
  text->setWordWrap(true);
  auto* cancel = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("common.cancel")});
  cancel->setObjectName(QStringLiteral("calendar-delete-cancel"));
  ui::KitButton::Params confirmParams{ui::KitButton::Variant::Filled, QStringLiteral("calendar.settings.delete")};
  confirmParams.destructive = true;
  auto* confirm = new ui::KitButton(confirmParams);
  confirm->setObjectName(QStringLiteral("calendar-delete-confirm"));
  auto* dialog = new ui::KivoModal({t(QStringLiteral("calendar.settings.deleteTitle")), text, {cancel, confirm}, 400});
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { ui::modal::closeDialog(dialog); });
  QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog] { ui::modal::closeDialog(dialog, true); });
  return dialog;
}

QCoro::Task<> editFlow(QPointer<CalendarSettingsScreen> screen, std::optional<QCborMap> calendar) {
  if (!screen) co_return;
  const CalendarEditorStart start = CalendarSettingsState::editorStart(screen->state()->data(), calendar);
  const bool isNew = !calendar.has_value();
  auto shown = ui::modal::showKivoDialog(screen, [start, isNew] { return buildEditor(start, isNew); });
  const QVariant result = co_await std::move(shown);
  if (!screen || !result.canConvert<QCborMap>()) co_return;
  auto saving = screen->state()->save(calendar, result.value<QCborMap>());
  co_await std::move(saving);
}

QCoro::Task<> deleteFlow(QPointer<CalendarSettingsScreen> screen, QCborMap calendar) {
  if (!screen) co_return;
  const QString name = JsonValues::text(calendar, QStringLiteral("name"));
  auto shown = ui::modal::showKivoDialog(screen, [name] { return buildDeleteQuestion(name); });
  const QVariant result = co_await std::move(shown);
  if (!screen || !result.toBool()) co_return;
  auto removing = screen->state()->remove(calendar);
  co_await std::move(removing);
}

QCoro::Task<> importFlow(QPointer<CalendarSettingsScreen> screen, QPointer<Session> session) {
  if (!screen) co_return;
  auto shown = ui::navigation::showKivoModal(screen, [session] { return new CalendarImportScreen(session); });
  const QVariant result = co_await std::move(shown);
  if (!screen || !screen->isVisible() || !result.canConvert<QCborMap>()) co_return;
  const QCborMap reply = result.value<QCborMap>();
  const Translations& t = TranslationsScope::of(screen);
  ui::MessageBar::post(screen, t(QStringLiteral("calendar.settings.imported"),
                                 QCborMap{{QStringLiteral("imported"), JsonValues::number(reply, QStringLiteral("imported"))},
                                          {QStringLiteral("skipped"), JsonValues::number(reply, QStringLiteral("skipped"))}}));
  auto loading = screen->state()->load();
  co_await std::move(loading);
}

QCoro::Task<> membersFlow(QPointer<CalendarSettingsScreen> screen, QPointer<Session> session, QCborMap calendar) {
  if (!screen) co_return;
  auto shown = ui::navigation::showKivoModal(
      screen, [session, calendar] { return new CalendarMembersScreen(session, calendar); },
      CalendarSettingsScreen::kMembersWidth, CalendarSettingsScreen::kMembersHeight);
  co_await std::move(shown);
}

}  // namespace calendar_settings_screen_detail

CalendarSettingsScreen::CalendarSettingsScreen(Session* session, QWidget* parent)
    : ui::KitWidget(parent), session_(session) {
  namespace detail = calendar_settings_screen_detail;
  setObjectName(QStringLiteral("calendar-settings"));
  state_ = new CalendarSettingsState(session ? session->client() : nullptr, this);
  const Translations& t = TranslationsScope::of(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = ui::navigation::kivoPageBar({t(QStringLiteral("calendar.settings.title")), {}, {}}, this);
  column->addWidget(bar_);
  busyBar_ = new ui::KivoBusyBar(this);
  busyBar_->setObjectName(QStringLiteral("calendar-settings-busy"));
  column->addWidget(busyBar_);

  error_ = new ui::Label;
  error_->setObjectName(QStringLiteral("calendar-settings-error"));
  error_->setWordWrap(true);

  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  // In line with the cards' content below.
  headerRow->setContentsMargins(18, 0, 18, 0);
  headerRow->setSpacing(8);
  heading_ = new ui::Label(QString(), header);
  headerRow->addWidget(heading_, 1);
  import_ = new ui::KitIconButton({QStringLiteral("upload_file"), QStringLiteral("calendar.settings.importIcs")}, header);
  import_->setObjectName(QStringLiteral("calendar-settings-import"));
  headerRow->addWidget(import_);
  add_ = new ui::KivoAddAction({t(QStringLiteral("calendar.settings.newCalendar")), [this] { openEditor(std::nullopt); }},
                               header);
  add_->setObjectName(QStringLiteral("calendar-settings-new"));
  headerRow->addWidget(add_);
  connect(import_, &QAbstractButton::clicked, this, [this] { openImport(); });

  calendars_ = new QWidget;
  calendarsLayout_ = new QVBoxLayout(calendars_);
  calendarsLayout_->setContentsMargins(0, 0, 0, 0);
  calendarsLayout_->setSpacing(0);  // each card keeps its own gap below

  empty_ = new ui::EmptyState({t(QStringLiteral("calendar.settings.empty")), t(QStringLiteral("calendar.settings.emptyHint")),
                               QStringLiteral("calendar_month")});
  empty_->setObjectName(QStringLiteral("calendar-settings-empty"));

  auto* feed = new QWidget;
  auto* feedColumn = new QVBoxLayout(feed);
  feedColumn->setContentsMargins(0, 0, 0, 0);
  feedColumn->setSpacing(10);
  feedHint_ = new ui::Label(QString(), feed);
  feedHint_->setWordWrap(true);
  feedColumn->addWidget(feedHint_);
  feedUrl_ = new ui::Label(QString(), feed);
  feedUrl_->setObjectName(QStringLiteral("calendar-feed-url"));
  feedUrl_->setWordWrap(true);
  feedUrl_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  feedColumn->addWidget(feedUrl_);
  auto* feedActions = new QWidget(feed);
  auto* feedFlow = new ui::FlowLayout(feedActions, 8, 8);
  showLink_ = detail::actionButton(QStringLiteral("calendar.settings.showLink"), QStringLiteral("link"),
                                   QStringLiteral("calendar-feed-show"), ui::KitButton::Variant::Outlined);
  copy_ = detail::actionButton(QStringLiteral("calendar.settings.copy"), QStringLiteral("content_copy"),
                               QStringLiteral("calendar-feed-copy"));
  replace_ = detail::actionButton(QStringLiteral("calendar.settings.replaceLink"), QStringLiteral("autorenew"),
                                  QStringLiteral("calendar-feed-replace"));
  revoke_ = detail::actionButton(QStringLiteral("calendar.settings.revoke"), QStringLiteral("link_off"),
                                 QStringLiteral("calendar-feed-revoke"));
  for (ui::KitButton* b : {showLink_, copy_, replace_, revoke_}) {
    b->setParent(feedActions);
    feedFlow->addWidget(b);
  }
  feedColumn->addWidget(feedActions);
  connect(showLink_, &QAbstractButton::clicked, this, [this] { state_->subscription(QStringLiteral("GET")); });
  connect(replace_, &QAbstractButton::clicked, this, [this] { state_->subscription(QStringLiteral("POST")); });
  connect(revoke_, &QAbstractButton::clicked, this, [this] { state_->subscription(QStringLiteral("DELETE")); });
  connect(copy_, &QAbstractButton::clicked, this, [this] {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(state_->feedUrl());
  });
  feedCard_ = new ui::ContentCard({feed, t(QStringLiteral("calendar.settings.subscription")), QStringLiteral("rss_feed")});
  feedCard_->setObjectName(QStringLiteral("calendar-feed-card"));

  list_ = new ui::KivoPageList({{error_, header, calendars_, empty_, feedCard_}, QMargins(24, 16, 24, 24)}, this);
  column->addWidget(list_, 1);

  connect(state_, &CalendarSettingsState::changed, this, &CalendarSettingsScreen::rebuild);
  TranslationsScope::watch(this, [this] {
    const Translations& now = TranslationsScope::of(this);
    bar_->setParams({now(QStringLiteral("calendar.settings.title")), {}, {}});
    add_->setParams({now(QStringLiteral("calendar.settings.newCalendar")), [this] { openEditor(std::nullopt); }});
    empty_->setParams({now(QStringLiteral("calendar.settings.empty")), now(QStringLiteral("calendar.settings.emptyHint")),
                       QStringLiteral("calendar_month")});
    ui::ContentCard::Params card = feedCard_->params();
    card.title = now(QStringLiteral("calendar.settings.subscription"));
    feedCard_->setParams(card);
    rebuild();
  });
  rebuild();
  state_->load();
}

CalendarSettingsScreen::~CalendarSettingsScreen() = default;

void CalendarSettingsScreen::environmentChanged() {
  rebuild();
  ui::KitWidget::environmentChanged();
}

void CalendarSettingsScreen::rebuild() {
  namespace detail = calendar_settings_screen_detail;
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool busy = state_->busy();
  busyBar_->setVisible(state_->loading() || busy);

  error_->setText(t.orRaw(state_->error()));
  error_->setTextStyle(th.text.bodyMedium, th.scheme.error);
  error_->setVisible(!state_->error().isEmpty());

  heading_->setText(t(QStringLiteral("calendar.settings.calendars")));
  heading_->setTextStyle(th.text.titleMedium, th.scheme.onSurface);
  import_->setEnabled(!busy);
  add_->setVisible(state_->canCreate());
  add_->setEnabled(!busy);

  detail::clearLayout(calendarsLayout_);
  const QList<QCborMap> calendars = state_->calendars();
  for (const QCborMap& calendar : calendars) calendarsLayout_->addWidget(calendarCard(calendar));
  calendars_->setVisible(!calendars.isEmpty());
  empty_->setVisible(!state_->loading() && state_->error().isEmpty() && calendars.isEmpty());
  rebuildFeed();
}

QWidget* CalendarSettingsScreen::calendarCard(const QCborMap& calendar) {
  namespace detail = calendar_settings_screen_detail;
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool busy = state_->busy();
  const qint64 id = JsonValues::number(calendar, QStringLiteral("id"));
  const QString suffix = QString::number(id);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new detail::CalendarMark(
      QColor::fromRgba(CalendarSettingsState::listColor(JsonValues::text(calendar, QStringLiteral("color")))), body));
  auto* name = new ui::Label(JsonValues::text(calendar, QStringLiteral("name")), body);
  ui::TextStyle nameStyle = th.text.bodyLarge;
  nameStyle.weight = 600;
  name->setTextStyle(nameStyle, th.scheme.onSurface);
  name->setElideMode(Qt::ElideRight);
  top->addWidget(name, 1);
  auto* role = new ui::Label(CalendarSettingsState::roleLine(calendar, t), body);
  role->setObjectName(QStringLiteral("calendar-role-") + suffix);
  role->setTextStyle(th.text.bodySmall, th.scheme.onSurfaceVariant);
  top->addWidget(role);
  column->addLayout(top);

  auto* actions = new QWidget(body);
  auto* flow = new ui::FlowLayout(actions, 4, 4);
  const auto add = [&](ui::KitButton* button, bool enabled) {
    button->setParent(actions);
    button->setEnabled(enabled);
    flow->addWidget(button);
    return button;
  };
  const bool hidden = JsonValues::flag(calendar, QStringLiteral("is_hidden"));
  auto* visibility =
      add(detail::actionButton(hidden ? QStringLiteral("calendar.settings.show") : QStringLiteral("calendar.settings.hide"),
                               hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                               QStringLiteral("calendar-visibility-") + suffix),
          !busy);
  connect(visibility, &QAbstractButton::clicked, this, [this, calendar] { state_->toggleVisibility(calendar); });
  const bool canEdit = JsonValues::flag(calendar, QStringLiteral("can_edit_settings"));
  const bool personal = JsonValues::flag(calendar, QStringLiteral("is_personal"));
  if (canEdit) {
    auto* edit = add(detail::actionButton(QStringLiteral("calendar.settings.editAction"), QStringLiteral("edit"),
                                          QStringLiteral("calendar-edit-") + suffix),
                     !busy);
    connect(edit, &QAbstractButton::clicked, this, [this, calendar] { openEditor(calendar); });
  }
  if (JsonValues::flag(calendar, QStringLiteral("can_share"))) {
    // Members are read, not written, here: open while a write runs.
    auto* members = add(detail::actionButton(QStringLiteral("calendar.settings.members"), QStringLiteral("group"),
                                             QStringLiteral("calendar-members-") + suffix),
                        true);
    connect(members, &QAbstractButton::clicked, this, [this, calendar] { openMembers(calendar); });
  }
  if (canEdit && !personal) {
    const bool active = JsonValues::flag(calendar, QStringLiteral("is_active"));
    auto* archive = add(
        detail::actionButton(active ? QStringLiteral("calendar.settings.archive") : QStringLiteral("calendar.settings.restore"),
                             active ? QStringLiteral("archive") : QStringLiteral("unarchive"),
                             QStringLiteral("calendar-archive-") + suffix),
        !busy);
    connect(archive, &QAbstractButton::clicked, this, [this, calendar] { state_->toggleArchived(calendar); });
  }
  if (JsonValues::flag(calendar, QStringLiteral("can_delete"))) {
    auto* remove = add(detail::actionButton(QStringLiteral("calendar.settings.delete"), QStringLiteral("delete"),
                                            QStringLiteral("calendar-delete-") + suffix),
                       !busy);
    connect(remove, &QAbstractButton::clicked, this, [this, calendar] { askDelete(calendar); });
  }
  column->addWidget(actions);
  auto* card = new ui::ContentCard({body, QString(), QString()});
  card->setObjectName(QStringLiteral("calendar-card-") + suffix);
  return card;
}

void CalendarSettingsScreen::rebuildFeed() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool busy = state_->busy();
  const QString url = state_->feedUrl();
  feedHint_->setText(t(QStringLiteral("calendar.settings.subscriptionHint")));
  feedHint_->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);
  feedUrl_->setText(url);
  feedUrl_->setTextStyle(th.text.bodySmall, th.scheme.onSurface);
  feedUrl_->setVisible(!url.isEmpty());
  showLink_->setEnabled(!busy);
  copy_->setVisible(!url.isEmpty());
  replace_->setVisible(!url.isEmpty());
  replace_->setEnabled(!busy);
  revoke_->setVisible(!url.isEmpty());
  revoke_->setEnabled(!busy);
}

void CalendarSettingsScreen::openEditor(std::optional<QCborMap> calendar) {
  if (state_->busy()) return;
  async::runDetached(calendar_settings_screen_detail::editFlow(this, std::move(calendar)));
}

void CalendarSettingsScreen::askDelete(const QCborMap& calendar) {
  if (state_->busy()) return;
  async::runDetached(calendar_settings_screen_detail::deleteFlow(this, calendar));
}

void CalendarSettingsScreen::openMembers(const QCborMap& calendar) {
  async::runDetached(calendar_settings_screen_detail::membersFlow(this, session_, calendar));
}

void CalendarSettingsScreen::openImport() {
  if (state_->busy()) return;
  async::runDetached(calendar_settings_screen_detail::importFlow(this, session_));
}

}  // namespace kivo::features
