#include "features/activity/activity_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/activity/activity_inbox.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/activity/activity_card.h"
#include "features/activity/activity_detail.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/pull_refresh.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/tabs.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::activity {

namespace activity_screen_detail {

qint64 itemId(const QCborMap& item) { return JsonValues::number(item, QStringLiteral("id")); }

}  // namespace activity_screen_detail

using namespace activity_screen_detail;

ActivityScreen::ActivityScreen(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("activity-screen"));
  Session* session = params_.session;
  inbox_ = session ? session->activity() : nullptr;
  clock_ = session ? session->clock() : nullptr;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  settings_ = new ui::KitIconButton({QStringLiteral("settings"), QStringLiteral("activity.settings"), {}});
  settings_->setObjectName(QStringLiteral("activity-settings"));
  connect(settings_, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onSettings) fn();
  });
  refresh_ = new ui::KitIconButton({QStringLiteral("refresh"), QStringLiteral("activity.refresh"), {}});
  refresh_->setObjectName(QStringLiteral("activity-refresh"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] { reloadInbox(); });
  bar_ = ui::navigation::kivoPageBar({i18n::text(QStringLiteral("home.activity")), {settings_, refresh_}, {}, nullptr, true});
  outer->addWidget(bar_);

  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(10);
  // Everything above the list keeps the page's side margins; the list spans
  // the width so that its scroll bar runs along the page's edge.
  auto* head = new QVBoxLayout;
  head->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  head->setSpacing(10);
  column->addLayout(head);

  // Header: the count line and the subtitle, mark all read at the end.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  count_ = new ui::Label(QString(), body);
  count_->setObjectName(QStringLiteral("activity-count"));
  count_->setWordWrap(true);
  subtitle_ = new ui::Label(QString(), body);
  subtitle_->setObjectName(QStringLiteral("activity-subtitle"));
  subtitle_->setWordWrap(true);
  texts->addWidget(count_);
  texts->addWidget(subtitle_);
  header->addLayout(texts, 1);
  markAll_ = new ui::KitIconButton({QStringLiteral("done_all"), QStringLiteral("activity.markAllRead"), {}}, body);
  markAll_->setObjectName(QStringLiteral("activity-mark-all"));
  connect(markAll_, &QAbstractButton::clicked, this, [this] { markRead(); });
  header->addWidget(markAll_, 0, Qt::AlignVCenter);
  head->addLayout(header);

  tabs_ = new ui::KivoTabs({{}, 0, [this](const QVariant& value) { reloadInbox(value.toInt() == 1); }}, body);
  tabs_->setObjectName(QStringLiteral("activity-tabs"));
  head->addWidget(tabs_);

  busyHolder_ = new QWidget(body);
  busyHolder_->setObjectName(QStringLiteral("activity-busy"));
  auto* busyLayout = new QVBoxLayout(busyHolder_);
  busyLayout->setContentsMargins(0, 0, 0, 0);
  busyHolder_->setFixedHeight(2);
  head->addWidget(busyHolder_);

  ui::Notice::Params notice;
  notice.onRetry = [this] { reloadInbox(); };
  notice_ = new ui::Notice(notice, body);
  notice_->setObjectName(QStringLiteral("activity-error"));
  head->addWidget(notice_);

  changed_ = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("activity.changed"), {}, QStringLiteral("refresh")},
                               body);
  changed_->setObjectName(QStringLiteral("activity-changed"));
  connect(changed_, &QAbstractButton::clicked, this, [this] { reloadInbox(); });
  head->addWidget(changed_, 0, Qt::AlignLeft);

  // The list, or the empty state in its place, pulled down to reload.
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("activity-list-area"));
  auto* areaColumn = new QVBoxLayout(area);
  areaColumn->setContentsMargins(0, 0, 0, 0);
  areaColumn->setSpacing(0);
  empty_ = new ui::EmptyState({QString(), QString(), QStringLiteral("notifications")});
  empty_->setObjectName(QStringLiteral("activity-empty"));
  empty_->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  areaColumn->addWidget(empty_, 1);

  list_ = new ui::KivoLazyColumn;
  list_->setObjectName(QStringLiteral("activity-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSpacing(10);
  list_->setContentMargins(QMargins(kSideMargin, 4, kSideMargin, 24));
  list_->setScrollBarInMargin(true);
  list_->setBuilder([this](int index, int width) { return buildItem(index, width); });
  areaColumn->addWidget(list_, 1);
  pull_ = new ui::KivoPullRefresh({area, list_, [this] { return pulled(); }}, body);
  pull_->setObjectName(QStringLiteral("activity-pull"));
  column->addWidget(pull_, 1);
  outer->addWidget(body, 1);

  if (inbox_) {
    connect(inbox_, &ActivityInbox::changed, this, &ActivityScreen::rebuild);
    // The screen counts as showing activity while it is on screen and its
    // page is the current one of the app in front.
    QPointer<ActivityScreen> self(this);
    inbox_->setProbe(this, [self] { return self && self->isVisible() && ui::app_navigation::appPageVisible(self); });
    // Only a session's first visit loads the list; afterwards the inbox
    // already holds it.
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self && self->inbox_ && !self->inbox_->listLoaded()) self->reloadInbox();
        },
        Qt::QueuedConnection);
  }
  TranslationsScope::watch(this, [this] { retranslate(); });
  refreshEnvironment(true);
  retranslate();
  rebuild();
}

ActivityScreen::~ActivityScreen() {
  if (inbox_) inbox_->removeProbe(this);
}

ActivityInbox* ActivityScreen::inbox() const { return inbox_; }

bool ActivityScreen::busyShown() const { return busy_ != nullptr; }

QList<QCborMap> ActivityScreen::shownItems() const {
  if (!inbox_) return {};
  if (!inbox_->onlyUnread()) return inbox_->items();
  QList<QCborMap> out;
  for (const QCborMap& item : inbox_->items())
    if (!ActivityInbox::isRead(item)) out.append(item);
  return out;
}

void ActivityScreen::reloadInbox(std::optional<bool> onlyUnread) {
  if (inbox_) inbox_->reload(onlyUnread);
}

QCoro::Task<> ActivityScreen::pulled() {
  if (!inbox_) co_return;
  auto reload = inbox_->reload();
  co_await std::move(reload);
}

ui::KivoTabs::Params ActivityScreen::tabParams(QList<ui::KivoSegment> segments) const {
  // The desktop layout starts the tabs at the strip's start; elsewhere they
  // share its width.
  return {std::move(segments), inbox_ && inbox_->onlyUnread() ? 1 : 0, tabs_->params().onChanged, !desktopLayout()};
}

QCoro::Task<> ActivityScreen::markRead(std::optional<qint64> id) {
  if (!inbox_) co_return;
  QPointer<ActivityScreen> self(this);
  try {
    auto mark = inbox_->markRead(id);
    co_await std::move(mark);
  } catch (const std::exception& error) {
    if (self) ui::theme::showError(self, error);
  }
}

QCoro::Task<> ActivityScreen::open(QCborMap item) {
  if (opening_ || !inbox_ || inbox_->writing()) co_return;
  QPointer<ActivityScreen> self(this);
  opening_ = true;
  rebuild();
  try {
    // A failed mark read leaves the update unopened.
    if (!ActivityInbox::isRead(item)) {
      auto mark = inbox_->markRead(itemId(item));
      co_await std::move(mark);
    }
    if (self && self->params_.session) {
      Session* session = self->params_.session;
      const std::optional<NotificationTarget> target =
          NotificationTarget::parse(notification_target::activityPayload(item, session->me()));
      // No target: the me record lacks the workspace or the user.
      if (target && target->app == QLatin1String("activity")) {
        auto detail = showActivityDetail(self, session, item);
        co_await std::move(detail);
      } else if (target) {
        if (auto fn = self->params_.onOpenNotification) fn(*target);
      }
    }
  } catch (const std::exception& error) {
    if (self) ui::theme::showError(self, error);
  }
  if (!self) co_return;
  self->opening_ = false;
  self->rebuild();
}

QWidget* ActivityScreen::buildItem(int index, int width) {
  Q_UNUSED(width);
  if (index >= shown_.size()) {
    // The load-more row after the last card.
    const bool more = inbox_ && inbox_->loadingMore();
    auto* button = new ui::KitButton(more ? QStringLiteral("chat.loading") : QStringLiteral("activity.loadMore"),
                                     ui::KitButton::Variant::Text);
    button->setObjectName(QStringLiteral("activity-load-more"));
    updateLoadMore(button);
    connect(button, &QAbstractButton::clicked, this, [this] {
      if (inbox_) inbox_->more();
    });
    return new ui::KivoCentered({button});
  }
  const QCborMap item = shown_.at(index);
  const bool writing = inbox_ && inbox_->writing();
  ActivityCard::Params p;
  p.item = item;
  p.tapEnabled = !opening_ && !writing;
  p.markReadEnabled = !writing;
  QPointer<ActivityScreen> self(this);
  p.onOpen = [self, item] {
    if (self) self->open(item);
  };
  p.onMarkRead = [self, item] {
    if (self) self->markRead(itemId(item));
  };
  return new ActivityCard(p);
}

void ActivityScreen::rebuild() {
  if (!inbox_) return;
  ActivityInbox& inbox = *inbox_;
  const bool loading = inbox.loading();
  bool appended = false;
  refresh_->setEnabled(!loading);
  markAll_->setEnabled(inbox.unreadCount() != 0 && !inbox.writing());

  const bool busy = loading || opening_;
  if (busy && !busy_) {
    busy_ = new ui::KivoBusyBar(nullptr, clock_);
    busyHolder_->layout()->addWidget(busy_);
  } else if (!busy && busy_) {
    delete busy_;
  }

  if (notice_->params().message != inbox.error()) {
    ui::Notice::Params notice = notice_->params();
    notice.message = inbox.error();
    notice_->setParams(notice);
  }
  notice_->setVisible(!inbox.error().isEmpty());
  changed_->setVisible(inbox.hasChanged());

  // The cards are built again only when what they show changed; a next page
  // starting or failing only touches the load-more row.
  const ListKey key{inbox.items().constData(), inbox.items().size(), inbox.onlyUnread(), inbox.hasMore(),
                    inbox.writing(), opening_};
  const bool same = key == listKey_;
  const qsizetype previous = shown_.size();
  if (!same) {
    QList<QCborMap> next = shownItems();
    // Under the same generation only a next page changes the list, and it
    // only appends.
    appended = shownCount_ > 0 && inbox.generation() == builtGeneration_ && key.onlyUnread == listKey_.onlyUnread &&
               key.writing == listKey_.writing && key.opening == listKey_.opening && next.size() > previous;
    shown_ = std::move(next);
  }
  listKey_ = key;
  builtGeneration_ = inbox.generation();
  const bool none = shown_.isEmpty() && !loading && inbox.error().isEmpty();
  empty_->setVisible(none);
  list_->setVisible(!none);
  const int rows = int(shown_.size()) + (inbox.hasMore() ? 1 : 0);
  if (same && rows == shownCount_) {
    if (auto* more = list_->findChild<ui::KitButton*>(QStringLiteral("activity-load-more"))) updateLoadMore(more);
  } else if (rows == shownCount_) {
    list_->refresh();
  } else if (appended) {
    // A next page: the cards read so far stay as they are, where they are;
    // only the load-more row gives way to the new ones.
    list_->replaceFrom(int(previous), rows);
  } else {
    list_->setCount(rows);
  }
  shownCount_ = rows;
  updateTexts();
}

void ActivityScreen::updateLoadMore(ui::KitButton* button) const {
  const bool more = inbox_ && inbox_->loadingMore();
  ui::KitButton::Params p = button->params();
  p.labelKey = more ? QStringLiteral("chat.loading") : QStringLiteral("activity.loadMore");
  button->setParams(p);
  button->setEnabled(inbox_ && !inbox_->loadingMore() && !inbox_->loading());
}

void ActivityScreen::updateTexts() {
  const Translations& t = TranslationsScope::of(this);
  const int unread = inbox_ ? inbox_->unreadCount() : 0;
  QCborMap count;
  count.insert(QStringLiteral("count"), QString::number(unread));
  const QString countText =
      unread < 1 ? t(QStringLiteral("activity.caughtUp")) : t(QStringLiteral("activity.unreadCount"), count);
  if (count_->text() != countText) count_->setText(countText);
  const ui::KivoTabs::Params tabs = tabParams(tabs_->params().segments);
  if (tabs_->params().value != tabs.value || tabs_->fills() != tabs.fill) tabs_->setParams(tabs);
  const QString emptyTitle =
      t(inbox_ && inbox_->onlyUnread() ? QStringLiteral("activity.emptyUnread") : QStringLiteral("activity.empty"));
  if (empty_->params().title != emptyTitle)
    empty_->setParams({emptyTitle, t(QStringLiteral("activity.emptyHint")), QStringLiteral("notifications")});
}

void ActivityScreen::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  ui::KivoPageBar::Params bar = bar_->params();
  bar.title = t(QStringLiteral("home.activity"));
  bar_->setParams(bar);
  subtitle_->setText(t(QStringLiteral("activity.subtitle")));
  tabs_->setParams(tabParams({{0, t(QStringLiteral("activity.tab.all")), {}, true, QStringLiteral("activity-tab-all")},
                              {1, t(QStringLiteral("activity.tab.unread")), {}, true, QStringLiteral("activity-tab-unread")}}));
  empty_->setParams({QString(), QString(), QStringLiteral("notifications")});
  updateTexts();
}

void ActivityScreen::environmentChanged() {
  const ui::Theme& th = theme();
  count_->setFont(ui::Theme::font(22, 600));
  count_->setTextColor(th.scheme.onSurface);
  subtitle_->setFont(ui::Theme::font(13));
  subtitle_->setTextColor(th.scheme.onSurfaceVariant);
  updateTexts();
  update();
}

void ActivityScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::activity
