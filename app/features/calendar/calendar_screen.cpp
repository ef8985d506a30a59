#include "features/calendar/calendar_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMetaType>
#include <QPainter>
#include <QResizeEvent>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QVariant>

#include "core/async/detached_task.h"
#include "core/calendar/calendar_functions.h"
#include "core/i18n/text.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "features/calendar/calendar_screen_parts.h"
#include "features/calendar/calendar_sidebar.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/select.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/phone_actions.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace calendar_screen_detail {

constexpr CalendarView kViews[] = {CalendarView::month, CalendarView::week, CalendarView::day, CalendarView::agenda};
// Toasts keep to the bottom right: their left edge this far from the
// window's right edge once the window is wider than kToastWideFrom.
constexpr int kToastReach = 380;
constexpr int kToastWideFrom = 600;
constexpr int kToastMargin = 16;

// A one-pixel vertical line in the divider colour.
class VerticalRule : public ui::KitWidget {
 public:
  explicit VerticalRule(QWidget* parent = nullptr) : ui::KitWidget(parent) {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme().scheme.outlineVariant);
  }
};

std::optional<CalendarView> viewNamed(const QString& name) {
  for (CalendarView v : kViews)
    if (calendarViewName(v) == name) return v;
  return std::nullopt;
}

// A page shown in a modal: its bar with `titleKey`, then `body`.
ui::KitWidget* modalPage(const QString& name, const QString& titleKey, QWidget* body) {
  auto* page = new ui::KitWidget;
  page->setObjectName(name);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(ui::navigation::kivoPageBar({TranslationsScope::of(page)(titleKey)}));
  column->addWidget(body, 1);
  return page;
}

bool isCborMap(const QVariant& value) { return value.metaType() == QMetaType::fromType<QCborMap>(); }

}  // namespace calendar_screen_detail

// ---- CalendarScreen ------------------------------------------------------------

CalendarScreen::CalendarScreen(Params params, QWidget* parent) : ui::KitWidget(parent), params_(std::move(params)) {
  namespace detail = calendar_screen_detail;
  setObjectName(QStringLiteral("calendar-screen"));
  state_ = new CalendarScreenState(params_.session, params_.reminders, params_.join, params_.eventId,
                                   params_.occurrenceStart, params_.clock, this);
  const Translations& t = TranslationsScope::of(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // 1. The page bar.
  refresh_ = new ui::KitIconButton({QStringLiteral("refresh"), QStringLiteral("calendar.refresh"), {}});
  refresh_->setObjectName(QStringLiteral("calendar-refresh"));
  bell_ = new ui::KitIconButton({QStringLiteral("notifications"), QStringLiteral("calendar.reminders"), {}});
  bell_->setObjectName(QStringLiteral("calendar-reminders"));
  manage_ = new ui::KitIconButton({QStringLiteral("settings"), QStringLiteral("calendar.manage"), {}});
  manage_->setObjectName(QStringLiteral("calendar-manage"));
  bar_ = ui::navigation::kivoPageBar(
      {t(QStringLiteral("apps.calendar.title")), {refresh_, bell_, manage_}, {}, nullptr, params_.tabRoot}, this);
  column->addWidget(bar_);

  // 2. The toolbar.
  buildToolbar(column);

  // 3. Busy bar or divider.
  busyBar_ = new ui::KivoBusyBar(this, params_.clock);
  busyBar_->setObjectName(QStringLiteral("calendar-busy"));
  busyBar_->setFixedHeight(2);
  divider_ = new ui::KitDivider(0, 1.0, this);
  divider_->setObjectName(QStringLiteral("calendar-divider"));
  column->addWidget(busyBar_);
  column->addWidget(divider_);

  // 4. The error banner.
  auto* dismiss = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("calendar.dismissMessage"), {}, 18});
  dismiss->setObjectName(QStringLiteral("calendar-dismiss-error"));
  auto* notice = new ui::Notice({QString(), ui::NoticeTone::error, {}, dismiss, QMargins(16, 8, 16, 8)}, this);
  notice->setObjectName(QStringLiteral("calendar-error"));
  banner_ = notice;
  banner_->hide();
  column->addWidget(banner_);
  connect(dismiss, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->dismissError();
  });

  // 5. The body: sidebar, view, details panel.
  auto* bodyWidget = new QWidget(this);
  body_ = new QHBoxLayout(bodyWidget);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  QPointer<CalendarScreen> self(this);
  sidebar_ = new CalendarSidebar(state_, [self] {
    if (self) async::runDetached(self->settings());
  }, bodyWidget);
  auto* sidebarRule = new detail::VerticalRule(bodyWidget);
  sidebarRule->setObjectName(QStringLiteral("calendar-sidebar-rule"));
  viewHolder_ = new QWidget(bodyWidget);
  viewHolder_->setObjectName(QStringLiteral("calendar-view-holder"));
  auto* holderLayout = new QVBoxLayout(viewHolder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  panel_ = new ui::KitWidget(bodyWidget);
  panel_->setObjectName(QStringLiteral("calendar-details-panel"));
  panel_->setFixedWidth(kPanelWidth + 1);
  auto* panelRow = new QHBoxLayout(panel_);
  panelRow->setContentsMargins(0, 0, 0, 0);
  panelRow->setSpacing(0);
  panelRow->addWidget(new detail::VerticalRule(panel_));
  auto* panelColumn = new QVBoxLayout;
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->setSpacing(0);
  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(16, 8, 8, 8);
  auto* panelTitle = new ui::Label(t(QStringLiteral("calendar.eventDetails")), panel_);
  panelTitle->setObjectName(QStringLiteral("calendar-details-heading"));
  auto* closePanel = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("calendar.closeDetails"), {}, 18}, panel_);
  closePanel->setObjectName(QStringLiteral("calendar-close-details"));
  connect(closePanel, &QAbstractButton::clicked, this, [this] {
    if (state_) state_->select(std::nullopt);
  });
  heading->addWidget(panelTitle, 1);
  heading->addWidget(closePanel);
  panelColumn->addLayout(heading);
  panelColumn->addWidget(new ui::KitDivider(0, 1.0, panel_));
  panelBody_ = new QWidget(panel_);
  auto* panelBodyLayout = new QVBoxLayout(panelBody_);
  panelBodyLayout->setContentsMargins(0, 0, 0, 0);
  panelColumn->addWidget(panelBody_, 1);
  panelRow->addLayout(panelColumn);
  panel_->hide();
  body_->addWidget(sidebar_);
  body_->addWidget(sidebarRule);
  body_->addWidget(viewHolder_, 1);
  body_->addWidget(panel_);
  column->addWidget(bodyWidget, 1);

  // 6. The footer.
  auto* footerRule = new ui::KitDivider(0, 1.0, this);
  column->addWidget(footerRule);
  footer_ = new ui::Label(QString(), this);
  footer_->setObjectName(QStringLiteral("calendar-timezone"));
  footer_->setContentsMargins(16, 6, 16, 6);
  footer_->setWordWrap(true);
  column->addWidget(footer_);

  connect(state_, &CalendarScreenState::changed, this, &CalendarScreen::follow);
  connect(state_, &CalendarScreenState::detailsReady, this, &CalendarScreen::showDetails);
  connect(state_, &CalendarScreenState::editRequested, this, [self](const CalendarEditRequest& request) {
    if (self) async::runDetached(self->editorModal(request));
  });
  connect(state_, &CalendarScreenState::toastRequested, this, &CalendarScreen::toast);
  connect(state_, &CalendarScreenState::errorShown, this, [this](const QString& text) { ui::theme::showError(this, text); });
  connect(refresh_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->load());
  });
  connect(bell_, &QAbstractButton::clicked, this, [self] {
    if (self) async::runDetached(self->showReminders());
  });
  connect(manage_, &QAbstractButton::clicked, this, [self] {
    if (self) async::runDetached(self->settings());
  });
  if (params_.reminders)
    connect(params_.reminders, &CalendarReminders::changed, this, &CalendarScreen::followReminders);
  TranslationsScope::watch(this, [this, panelTitle] {
    const Translations& tr = TranslationsScope::of(this);
    ui::KivoPageBar::Params p = bar_->params();
    p.title = tr(QStringLiteral("apps.calendar.title"));
    bar_->setParams(p);
    panelTitle->setText(tr(QStringLiteral("calendar.eventDetails")));
    follow();
  });

  followReminders();
  follow();
  refreshEnvironment(true);

  // Start: the window's events, then the event the page was opened for.
  async::runDetached(state_->load());
  if (params_.eventId) async::runDetached(state_->openById());
}

CalendarScreen::~CalendarScreen() {
  *alive_ = false;
  if (state_) state_->end();
}

void CalendarScreen::buildToolbar(QVBoxLayout* column) {
  namespace detail = calendar_screen_detail;
  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("calendar-toolbar"));
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  today_ = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("calendar.today")}, toolbar);
  today_->setObjectName(QStringLiteral("calendar-today"));
  previous_ = new ui::KitIconButton({QStringLiteral("chevron_left"), QStringLiteral("calendar.previous"), {}}, toolbar);
  previous_->setObjectName(QStringLiteral("calendar-previous"));
  next_ = new ui::KitIconButton({QStringLiteral("chevron_right"), QStringLiteral("calendar.next"), {}}, toolbar);
  next_->setObjectName(QStringLiteral("calendar-next"));
  period_ = new ui::Label(QString(), toolbar);
  period_->setObjectName(QStringLiteral("calendar-period"));
  period_->setElideMode(Qt::ElideRight);
  period_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  ui::KivoSelect::Params select;
  for (CalendarView v : detail::kViews)
    select.items.append({calendarViewName(v), new ui::Label(i18n::text(QStringLiteral("calendar.view.") + calendarViewName(v)))});
  select.value = calendarViewName(state_->view());
  select.key = QStringLiteral("calendar-view-select");
  select.onChanged = [this](const QVariant& value) {
    const std::optional<CalendarView> v = detail::viewNamed(value.toString());
    if (v && state_) async::runDetached(state_->setView(*v));
  };
  // A select that fills its width takes it back on every new value: its
  // holder keeps it 110 wide.
  auto* selectHolder = new QWidget(toolbar);
  selectHolder->setFixedWidth(kViewSelectWidth);
  auto* holderLayout = new QHBoxLayout(selectHolder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  viewSelect_ = new ui::KivoSelect(std::move(select), selectHolder);
  holderLayout->addWidget(viewSelect_);

  create_ = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("calendar.create"), {}, QStringLiteral("add")},
                              toolbar);
  create_->setObjectName(QStringLiteral("calendar-create"));
  create_->setToolTip(i18n::text(QStringLiteral("calendar.create")));
  // The menu opens under the labelled button; its own button never shows.
  ui::KivoMenuButton::Params menu;
  menu.icon = QStringLiteral("add");
  menu.tooltipKey = QStringLiteral("calendar.create");
  QPointer<CalendarScreen> self(this);
  menu.items = [self]() -> QList<ui::KivoMenuButton::Item> {
    QList<ui::KivoMenuButton::Item> items;
    const std::pair<const char*, const char*> entries[] = {{"event", "calendar.newEvent"},
                                                           {"meeting", "calendar.scheduleMeeting"},
                                                           {"reminder", "calendar.newReminder"},
                                                           {"now", "calendar.meetNow"}};
    for (const auto& [kind, key] : entries) {
      const QString name = QString::fromLatin1(kind);
      items.append({QStringLiteral("calendar-create-") + name, i18n::text(QString::fromLatin1(key)), true, [self, name] {
                      if (self) self->create(name);
                    }});
    }
    return items;
  };
  createMenu_ = new ui::KivoMenuButton(std::move(menu), toolbar);
  createMenu_->setObjectName(QStringLiteral("calendar-create-items"));
  createMenu_->hide();
  connect(create_, &QAbstractButton::clicked, this, [this] {
    if (createMenu_->isMenuOpen())
      createMenu_->closeMenu();
    else
      createMenu_->openMenu(create_);
  });

  connect(today_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->today());
  });
  connect(previous_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->navigate(-1));
  });
  connect(next_, &QAbstractButton::clicked, this, [this] {
    if (state_) async::runDetached(state_->navigate(1));
  });

  row->addWidget(today_);
  row->addWidget(previous_);
  row->addWidget(next_);
  row->addWidget(period_, 1);
  row->addWidget(selectHolder);
  row->addWidget(create_);
  column->addWidget(toolbar);
}

void CalendarScreen::create(const QString& kind) {
  if (!state_) return;
  if (kind == QLatin1String("now")) {
    async::runDetached(state_->meetNow());
    return;
  }
  CalendarEditRequest request;
  request.meeting = kind == QLatin1String("meeting");
  request.reminder = kind == QLatin1String("reminder");
  state_->edit(request);
}

QString CalendarScreen::periodTitle() const {
  if (!state_) return {};
  const QDateTime focus(state_->focusDate(), QTime(0, 0));
  return date_patterns::formatPattern(focus, state_->view() == CalendarView::day ? QStringLiteral("EEE, d MMM yyyy")
                                                                                 : QStringLiteral("MMMM yyyy"));
}

void CalendarScreen::follow() {
  if (!state_) return;
  const Translations& t = TranslationsScope::of(this);
  refresh_->setEnabled(!state_->loading());
  const bool working = state_->loading() || state_->busy();
  busyBar_->setVisible(working);
  divider_->setVisible(!working);
  auto* notice = static_cast<ui::Notice*>(banner_);
  const QString error = state_->error();
  if (notice->params().message != error) {
    ui::Notice::Params p = notice->params();
    p.message = error;
    notice->setParams(p);
  }
  banner_->setVisible(!error.isEmpty());
  period_->setText(periodTitle());
  const QString viewName = calendarViewName(state_->view());
  if (viewSelect_->params().value.toString() != viewName) {
    ui::KivoSelect::Params p = viewSelect_->params();
    p.value = viewName;
    viewSelect_->setParams(std::move(p));
  }
  const QDateTime now = state_->now();
  const QString zone = QTimeZone::systemTimeZone().displayName(now, QTimeZone::LongName, QLocale());
  footer_->setText(t(QStringLiteral("calendar.timezoneNote"), QCborMap{{QStringLiteral("zone"), zone}}));
  showView();
  followLayout();
}

void CalendarScreen::followReminders() {
  // In the wide shell the bar's stand-in follows the badge.
  ui::KitIconButton::Params bell = bell_->params();
  const qint64 count = params_.reminders ? params_.reminders->due().size() : 0;
  if (bell.badge == count) return;
  bell.badge = count;
  bell_->setParams(bell);
}

void CalendarScreen::showView() {
  const int family = calendar_parts::viewFamily(state_->view());
  if (family == viewFamily_ && view_) return;
  viewFamily_ = family;
  if (view_) {
    view_->hide();
    view_->deleteLater();
  }
  view_ = calendar_parts::makeView(state_, state_->view());
  view_->setParent(viewHolder_);
  viewHolder_->layout()->addWidget(view_);
  view_->show();
}

int CalendarScreen::windowWidth() const { return window() ? window()->width() : width(); }

bool CalendarScreen::sidebarAllowed() const { return desktopLayout() && windowWidth() >= kSidebarFrom; }

bool CalendarScreen::panelAllowed() const { return desktopLayout() && windowWidth() >= kPanelFrom; }

bool CalendarScreen::sidebarShown() const { return sidebar_->isVisibleTo(this); }

bool CalendarScreen::panelShown() const { return panel_->isVisibleTo(this); }

void CalendarScreen::followLayout() {
  if (QWidget* win = window(); win != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = win;
    if (win && win != this) win->installEventFilter(this);
  }
  const bool sidebar = sidebarAllowed();
  sidebar_->setVisible(sidebar);
  if (QWidget* rule = sidebar_->parentWidget()->findChild<QWidget*>(QStringLiteral("calendar-sidebar-rule")))
    rule->setVisible(sidebar);
  showPanel();
}

void CalendarScreen::showPanel() {
  // The selection outlives a narrow window; the panel only shows when there is room.
  const std::optional<QCborMap>& selected = state_ ? state_->selected() : std::nullopt;
  const bool shown = selected && panelAllowed();
  const QString key = selected ? calendar::eventKey(*selected) : QString();
  if (!selected) {
    panelKey_.clear();
    if (QLayoutItem* item = panelBody_->layout()->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
  } else if (shown && key != panelKey_) {
    panelKey_ = key;
    if (QLayoutItem* item = panelBody_->layout()->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    QPointer<CalendarScreenState> state = state_;
    const QCborMap event = *selected;
    calendar_parts::DetailsHooks hooks;
    hooks.onEdit = [state, event](QString scope) {
      if (!state) return;
      CalendarEditRequest request;
      request.event = event;
      request.scope = scope;
      state->edit(request);
    };
    hooks.onChanged = [state] {
      if (!state) return;
      state->select(std::nullopt);
      async::runDetached(state->load());
    };
    hooks.onJoin = [state, event] {
      if (state) async::runDetached(state->join(event));
    };
    QWidget* details = calendar_parts::makeDetails(params_.session, event, state_->calendars(), std::move(hooks));
    details->setParent(panelBody_);
    panelBody_->layout()->addWidget(details);
    details->show();
  }
  panel_->setVisible(shown);
}

void CalendarScreen::showDetails(const QCborMap& event) {
  if (!state_) return;
  if (panelAllowed()) {
    state_->select(event);
    return;
  }
  async::runDetached(detailsModal(event));
}

QCoro::Task<> CalendarScreen::detailsModal(QCborMap event) {
  namespace detail = calendar_screen_detail;
  QPointer<CalendarScreenState> state = state_;
  Session* session = params_.session;
  const QList<QCborMap> calendars = state_->calendars();
  auto page = std::make_shared<QPointer<QWidget>>();
  const std::function<QWidget*()> builder = [page, state, session, event, calendars]() -> QWidget* {
    calendar_parts::DetailsHooks hooks;
    hooks.onEdit = [page, state, event](QString scope) {
      const QPointer<QWidget> shown = *page;
      if (shown) ui::modal::closeDialog(shown);
      if (!state) return;
      CalendarEditRequest request;
      request.event = event;
      request.scope = scope;
      state->edit(request);
    };
    hooks.onChanged = [page, state] {
      const QPointer<QWidget> shown = *page;
      if (shown) ui::modal::closeDialog(shown);
      if (state) async::runDetached(state->load());
    };
    hooks.onJoin = [state, event] {
      if (state) async::runDetached(state->join(event));
    };
    ui::KitWidget* made = detail::modalPage(QStringLiteral("calendar-details-modal"), QStringLiteral("calendar.eventDetails"),
                                            calendar_parts::makeDetails(session, event, calendars, std::move(hooks)));
    *page = made;
    return made;
  };
  auto shown = ui::navigation::showKivoModal(this, builder, kDetailsModal.width(), kDetailsModal.height());
  co_await std::move(shown);
}

QCoro::Task<> CalendarScreen::editorModal(CalendarEditRequest request) {
  namespace detail = calendar_screen_detail;
  QPointer<CalendarScreenState> state = state_;
  Session* session = params_.session;
  const bool existing = request.event.has_value();
  const std::function<QWidget*()> builder = [session, request]() -> QWidget* {
    return calendar_parts::makeEditor(session, request);
  };
  auto shown = ui::navigation::showKivoModal(this, builder, kEditorModal.width(), kEditorModal.height());
  const QVariant result = co_await std::move(shown);
  if (!state || state->ended()) co_return;
  std::optional<QCborMap> reply;
  if (detail::isCborMap(result)) reply = result.value<QCborMap>();
  auto edited = state->edited(reply, existing);
  co_await std::move(edited);
}

QCoro::Task<> CalendarScreen::settings() {
  QPointer<CalendarScreenState> state = state_;
  Session* session = params_.session;
  const std::function<QWidget*()> builder = [session]() -> QWidget* { return calendar_parts::makeSettings(session); };
  auto shown = ui::navigation::showKivoModal(this, builder, kSettingsModal.width(), kSettingsModal.height());
  co_await std::move(shown);
  if (!state || state->ended()) co_return;
  auto loaded = state->load();
  co_await std::move(loaded);
}

QCoro::Task<> CalendarScreen::showReminders() {
  namespace detail = calendar_screen_detail;
  QPointer<CalendarScreenState> state = state_;
  CalendarReminders* reminders = params_.reminders;
  auto page = std::make_shared<QPointer<QWidget>>();
  const std::function<QWidget*()> builder = [page, state, reminders]() -> QWidget* {
    auto open = [page, state](const QCborMap& reminder) {
      const QPointer<QWidget> shown = *page;
      const QCborMap chosen = reminder;
      if (shown) ui::modal::closeDialog(shown);
      if (state && !state->ended()) async::runDetached(state->openReminder(chosen));
    };
    ui::KitWidget* made = detail::modalPage(QStringLiteral("calendar-reminders-modal"), QStringLiteral("calendar.reminders"),
                                            calendar_parts::makeRemindersList(reminders, open));
    *page = made;
    return made;
  };
  auto shown = ui::navigation::showKivoModal(this, builder, kRemindersModal.width(), kRemindersModal.height());
  co_await std::move(shown);
}

void CalendarScreen::toast(const QString& text) {
  namespace detail = calendar_screen_detail;
  ui::MessageBar::Placement placement;
  placement.closable = true;
  placement.margins = [](QSize host) {
    const int left = host.width() > detail::kToastWideFrom ? host.width() - detail::kToastReach : detail::kToastMargin;
    return QMargins(left, 0, detail::kToastMargin, detail::kToastMargin);
  };
  ui::MessageBar::post(this, TranslationsScope::of(this).orRaw(text), params_.clock, std::move(placement));
}

void CalendarScreen::environmentChanged() {
  const ui::Theme& th = theme();
  period_->setTextStyle(th.text.titleMedium, th.scheme.onSurface);
  footer_->setTextStyle(th.text.bodySmall, th.scheme.onSurfaceVariant);
  if (auto* title = panel_->findChild<ui::Label*>(QStringLiteral("calendar-details-heading")))
    title->setTextStyle(th.text.titleSmall, th.scheme.onSurface);
  followLayout();
  update();
}

void CalendarScreen::resizeEvent(QResizeEvent* event) {
  ui::KitWidget::resizeEvent(event);
  followLayout();
}

bool CalendarScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) followLayout();
  return ui::KitWidget::eventFilter(watched, event);
}

}  // namespace kivo::features
