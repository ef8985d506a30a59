// The activity screen over a real session on the test workspace: the first
// visit loads the demo notifications, the header and tabs follow the inbox,
// marking read under the unread tab drops the card, opening marks read and
// hands an approval to the shell or shows the detail sheet, whose web link
// stays on the workspace's own address. The date formats in a table.
#include "features/activity/activity_card.h"
#include "features/activity/activity_date.h"
#include "features/activity/activity_detail.h"
#include "features/activity/activity_screen.h"
#include "features/crm/crm_panels.h"
#include "features/procurement/procurement_widgets.h"
#include "features/record_links/record_links.h"

#include "app/features/screen_host.h"
#include "app/core/session/session_test_support.h"
#include "core/activity/activity_inbox.h"
#include "core/api/json_values.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/pull_refresh.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/tabs.h"
#include "ui/theme/theme.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

namespace kivo::activity {
namespace {

using workspace::Reply;

TEST(ActivityDates, FollowTheFormattingLocale) {
  const QLocale kept;
  struct Case {
    const char* locale;
    const char* text;
    QString activity;
    QString crm;
    QString crmDateOnly;
    QString procurement;
  };
  const QString dot = QStringLiteral(" \u00B7 ");
  const QList<Case> cases{
      {"en_US", "2024-03-05T15:07:00", "5 Mar 2024" + dot + "3:07 PM", "Mar 5, 2024 15:07", "Mar 5, 2024", "Mar 5, 2024"},
      {"en_GB", "2024-03-05T09:05:00", "5 Mar 2024" + dot + "9:05 am", "5 Mar 2024 09:05", "5 Mar 2024", "5 Mar 2024"},
      {"en_US", "2024-12-31", "31 Dec 2024" + dot + "12:00 AM", "Dec 31, 2024 00:00", "Dec 31, 2024", "Dec 31, 2024"},
      {"en_US", "not a date", "", "", "", QStringLiteral("\u2014")},
      {"en_US", "", "", "", "", QStringLiteral("\u2014")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.text);
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(activityDate(text), c.activity);
    EXPECT_EQ(crm_panels::crmWhen(text), c.crm);
    EXPECT_EQ(crm_panels::crmWhen(text, false), c.crmDateOnly);
    EXPECT_EQ(procurement_widgets::procurementDate(text), c.procurement);
  }
  // An instant with an offset is shown in local time.
  const QDateTime instant = QDateTime::fromString(QStringLiteral("2024-03-05T15:07:00Z"), Qt::ISODate).toLocalTime();
  QLocale::setDefault(QLocale(QStringLiteral("en_US")));
  const QString clock12 = QString::number((instant.time().hour() + 11) % 12 + 1) + instant.toString(QStringLiteral(":mm"));
  EXPECT_TRUE(activityDate(QStringLiteral("2024-03-05T15:07:00Z")).contains(clock12));
  QLocale::setDefault(kept);
}

class ActivityScreenTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {1000, 760});
    host = frame.host;
    nav = frame.nav;
    record_links::setExternalOpener([this](const QUrl& url) {
      opened.append(url);
      return openWorks;
    });
  }
  void TearDown() override {
    record_links::setExternalOpener([](const QUrl&) { return false; });
    delete screen;
    SessionFixture::TearDown();
  }
  void showScreen() {
    ActivityScreen::Params p;
    p.session = session.get();
    p.onOpenNotification = [this](const NotificationTarget& target) { targets.append(target); };
    p.onSettings = [this] { ++settings; };
    screen = new ActivityScreen(p);
    nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("activity")));
    ASSERT_TRUE(kivo::test::spinUntil([this] { return screen->inbox()->listLoaded() && !screen->inbox()->loading(); }));
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  ActivityCard* card(qint64 id) { return window.findChild<ActivityCard*>(QStringLiteral("activity-card-") + QString::number(id)); }
  QList<qint64> cardIds() {
    QList<qint64> ids;
    for (int index : screen->list()->liveIndexes())
      if (auto* c = qobject_cast<ActivityCard*>(screen->list()->widgetAt(index)))
        ids << JsonValues::number(c->params().item, QStringLiteral("id"));
    return ids;
  }
  // Waits for the inbox to be idle again.
  void idle() {
    ASSERT_TRUE(kivo::test::spinUntil([this] {
      ActivityInbox* i = screen->inbox();
      return !i->loading() && !i->writing() && !i->loadingMore() && !screen->opening();
    }));
    settle();
  }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QPointer<ActivityScreen> screen;
  QList<NotificationTarget> targets;
  QList<QUrl> opened;
  bool openWorks = true;
  int settings = 0;
};

TEST_F(ActivityScreenTest, FirstVisitLoadsTheDemoFeedAndTheHeaderFollowsIt) {
  showScreen();
  ActivityInbox* inbox = screen->inbox();
  ASSERT_GE(inbox->items().size(), 5);
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/notifications")).size(), 1u);
  EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("%1 unread").arg(inbox->unreadCount()));
  EXPECT_TRUE(screen->markAllButton()->isEnabled());
  EXPECT_FALSE(screen->emptyState()->isVisible());
  EXPECT_FALSE(cardIds().isEmpty());
  // The newest first; unread cards are tinted and carry a mark-read button.
  const qint64 first = JsonValues::number(inbox->items().first(), QStringLiteral("id"));
  ASSERT_NE(card(first), nullptr);
  for (qint64 id : cardIds()) {
    ActivityCard* c = card(id);
    EXPECT_EQ(c->markReadButton() != nullptr, c->unread());
    EXPECT_EQ(c->background() != ui::Theme::of(c).scheme.surface, c->unread());
  }
  // The expense-claim approval shows the approval icon.
  bool approval = false;
  for (qint64 id : cardIds()) approval = approval || card(id)->approvalIcon();
  EXPECT_TRUE(approval);
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("activity-settings")), Qt::LeftButton);
  EXPECT_EQ(settings, 1);

  // Mark all read: caught up, the button disabled.
  QTest::mouseClick(screen->markAllButton(), Qt::LeftButton);
  idle();
  EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("You’re all caught up"));
  EXPECT_FALSE(screen->markAllButton()->isEnabled());

  // A second screen of the same session shows the list at once, without a load.
  delete screen;
  showScreen();
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/notifications")).size(), 1u);
}

TEST_F(ActivityScreenTest, PullingTheListDownReloadsWithoutOpeningTheCardItStartsOn) {
  showScreen();
  const size_t loads = server.journal("GET", QStringLiteral("/api/v1/notifications")).size();
  QPointer<ActivityCard> first = card(cardIds().first());
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->unread());
  const QPoint start(first->width() / 2, 20);
  const int distance = ui::KivoPullRefresh::kPullDistance + 10;
  QTest::mousePress(first, Qt::LeftButton, {}, start);
  for (int y = 10; y < distance; y += 10) QTest::mouseMove(first, start + QPoint(0, y));
  EXPECT_TRUE(screen->pullRefresh()->indicator()->isVisible());
  QTest::mouseRelease(first, Qt::LeftButton, {}, start + QPoint(0, distance));
  EXPECT_TRUE(screen->pullRefresh()->refreshing());
  EXPECT_FALSE(screen->opening());
  idle();
  EXPECT_FALSE(screen->pullRefresh()->refreshing());
  EXPECT_FALSE(screen->pullRefresh()->indicator()->isVisible());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/notifications")).size(), loads + 1);
  EXPECT_TRUE(targets.isEmpty());
  for (const workspace::Request& r : server.journal()) EXPECT_NE(r.method, "POST") << r.path.toStdString();

  // Scrolled down the list, the same drag only scrolls nothing and loads nothing.
  screen->resize(screen->width(), 300);
  settle();
  QScrollBar* bar = screen->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // The scroll bar runs along the page's edge: the cards keep the header's right edge.
  const auto rightEdge = [this](QWidget* w) { return w->mapTo(screen, QPoint(w->width(), 0)).x(); };
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(rightEdge(card(cardIds().first())), rightEdge(screen->markAllButton()));
  EXPECT_GT(bar->mapTo(screen, QPoint(0, 0)).x(), rightEdge(screen->markAllButton()));
  bar->setValue(bar->maximum());
  settle();
  QWidget* viewport = screen->list()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(8, 8));
  for (int y = 10; y <= distance; y += 10) QTest::mouseMove(viewport, QPoint(8, 8 + y));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(8, 8 + distance));
  EXPECT_FALSE(screen->pullRefresh()->refreshing());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/notifications")).size(), loads + 1);
}

TEST_F(ActivityScreenTest, TabsShareTheWidthOffTheDesktopLayout) {
  // A phone-sized window off the desktop platforms.
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Mobile);
  window.resize(420, 760);
  host->setGeometry(window.rect());
  nav->setGeometry(host->rect());
  showScreen();
  ui::KivoTabs* tabs = screen->tabs();
  EXPECT_TRUE(tabs->fills());
  QList<ui::SelectionTrackItem*> items = tabs->items();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->x(), 0);
  EXPECT_LE(std::abs(items[0]->width() - items[1]->width()), 1);
  EXPECT_GE(items[0]->width() + items[1]->width(), tabs->width() - 2);
  // The unread tab keeps sharing after the switch it causes.
  QTest::mouseClick(items[1], Qt::LeftButton);
  idle();
  EXPECT_TRUE(screen->inbox()->onlyUnread());
  EXPECT_TRUE(tabs->fills());

  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  settle();
  EXPECT_FALSE(tabs->fills());
  EXPECT_EQ(tabs->items()[0]->x(), 12);
  EXPECT_EQ(tabs->items()[0]->width(), tabs->items()[0]->sizeHint().width());
}

TEST_F(ActivityScreenTest, UnreadTabEmptiesAtOnceAndDropsCardsMarkedRead) {
  showScreen();
  ActivityInbox* inbox = screen->inbox();
  const int unread = inbox->unreadCount();
  ASSERT_GE(unread, 2);
  ui::SelectionTrackItem* tab = screen->tabs()->itemFor(1);
  ASSERT_NE(tab, nullptr);
  QTest::mouseClick(tab, Qt::LeftButton);
  EXPECT_TRUE(inbox->items().isEmpty());
  EXPECT_TRUE(screen->busyShown());
  EXPECT_FALSE(screen->emptyState()->isVisible());  // no empty state while loading
  idle();
  EXPECT_EQ(cardIds().size(), unread);

  const qint64 id = cardIds().first();
  QTest::mouseClick(card(id)->markReadButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(cardIds().contains(id));  // at once, before the server answers
  idle();
  EXPECT_EQ(cardIds().size(), unread - 1);
  EXPECT_EQ(inbox->unreadCount(), unread - 1);
}

TEST_F(ActivityScreenTest, OpeningMarksReadThenHandsTheApprovalToTheShell) {
  showScreen();
  qint64 approvalId = 0;
  for (const QCborMap& item : screen->inbox()->items())
    if (notification_target::approvalRoute(JsonValues::text(item, QStringLiteral("url")))) approvalId = JsonValues::number(item, QStringLiteral("id"));
  ASSERT_GT(approvalId, 0);
  ASSERT_NE(card(approvalId), nullptr);
  QTest::mouseClick(card(approvalId), Qt::LeftButton, {}, QPoint(60, 20));
  EXPECT_TRUE(screen->opening());
  // A second tap while the first opens does nothing.
  QCborMap other = screen->inbox()->items().first();
  test::await(screen->open(other));
  idle();
  ASSERT_EQ(targets.size(), 1);
  EXPECT_TRUE(targets.first().approval);
  EXPECT_EQ(targets.first().workspaceId, QStringLiteral("ws-demo"));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/notifications/%1/read").arg(approvalId)).size(), 1u);
  int posts = 0;
  for (const workspace::Request& r : server.journal()) posts += r.method == "POST";
  EXPECT_EQ(posts, 1);
}

TEST_F(ActivityScreenTest, UnconfirmedReadLeavesTheUpdateUnopened) {
  showScreen();
  QCborMap unreadItem;
  for (const QCborMap& item : screen->inbox()->items())
    if (!ActivityInbox::isRead(item)) unreadItem = item;
  const qint64 id = JsonValues::number(unreadItem, QStringLiteral("id"));
  server.script("POST", QStringLiteral("/api/v1/notifications/%1/read").arg(id), Reply::json(QJsonObject{{"ok", true}}));
  test::await(screen->open(unreadItem));
  settle();
  EXPECT_TRUE(targets.isEmpty());
  EXPECT_FALSE(screen->opening());
  EXPECT_TRUE(card(id)->unread());
  EXPECT_EQ(screen->errorNotice()->shownText(), QStringLiteral("The read status could not be confirmed. Refresh to check."));
  EXPECT_TRUE(screen->errorNotice()->isVisible());
}

TEST_F(ActivityScreenTest, AnUpdateWithoutAnAppPageOpensTheDetailSheet) {
  showScreen();
  QCborMap item;
  item.insert(QStringLiteral("id"), 77);
  item.insert(QStringLiteral("read"), true);
  item.insert(QStringLiteral("body"), QStringLiteral("Policy text"));
  item.insert(QStringLiteral("created_at"), QStringLiteral("soon"));
  item.insert(QStringLiteral("url"), QStringLiteral("https://elsewhere.example/policies/x?y=1#z"));
  QCoro::Task<> opening = screen->open(item);
  ASSERT_TRUE(kivo::test::spinUntil([this] { return window.findChild<ActivityDetailPage*>() != nullptr; }));
  settle();
  auto* page = window.findChild<ActivityDetailPage*>();
  EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Workspace update"));
  EXPECT_EQ(page->dateLabel()->text(), QString());
  ASSERT_NE(page->openWebButton(), nullptr);
  // Another host's link opens its path, query and fragment on the workspace.
  QTest::mouseClick(page->openWebButton(), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first().host(), server.baseUrl().host());
  EXPECT_EQ(opened.first().port(), server.baseUrl().port());
  EXPECT_EQ(opened.first().path(), QStringLiteral("/policies/x"));
  EXPECT_EQ(opened.first().fragment(), QStringLiteral("z"));
  EXPECT_TRUE(targets.isEmpty());
  nav->popUntil([](ui::Route* r) { return r->name() == QLatin1String("activity"); });
  test::await(std::move(opening));

  // A link that is no page of the web app offers no button.
  ActivityDetailPage plain(session.get(), QCborMap{{QStringLiteral("url"), QStringLiteral("mailto:x@y")}});
  EXPECT_EQ(plain.openWebButton(), nullptr);
}

}  // namespace
}  // namespace kivo::activity
