// My activities against the test workspace: the buckets in their fixed
// order, rows and tags, complete and reopen through the page's one write
// (uncertain writes repeat under the same key), the empty state, a failed
// first load, and subject pages opened in the page's own stack.
#include "features/my_activities/my_activities.h"

#include "app/features/screen_host.h"
#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "features/finance/finance_sections.h"
#include "features/procurement/procurement_widgets.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QJsonArray>
#include <QTest>

namespace kivo::my_activities {
namespace {

using workspace::Reply;

QJsonObject activity(qint64 id, const char* subjectKey, bool overdue = false) {
  return QJsonObject{{"id", id},           {"type", "call"},         {"title", QStringLiteral("A%1").arg(id)},
                     {"is_overdue", overdue}, {"due_at", QJsonValue::Null}, {"subject_key", subjectKey},
                     {"subject_id", 5},     {"subject_label", "Subject"}};
}

class MyActivitiesTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {1000, 800});
    host = frame.host;
    nav = frame.nav;
  }
  void TearDown() override {
    delete page;
    SessionFixture::TearDown();
  }
  MyActivities* open() {
    page = new MyActivitiesPage(session.get());
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("my-activities")));
    settle();
    page->ensureBuilt();
    MyActivities* list = page->list();
    EXPECT_NE(list, nullptr);
    idle(list);
    return list;
  }
  void idle(MyActivities* list) {
    EXPECT_TRUE(kivo::test::spinUntil([list] { return !list->loading() && !list->writeRunning(); }));
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  template <typename T = QWidget>
  T* find(const QString& name) {
    for (T* w : window.findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  QList<workspace::Request> postsSent() const {
    QList<workspace::Request> out;
    for (const workspace::Request& r : server.journal())
      if (r.method == "POST") out << r;
    return out;
  }
  // The section keys shown, in order.
  QStringList sections() {
    QList<finance::FinanceSection*> found;
    for (auto* s : window.findChildren<finance::FinanceSection*>())
      if (s->isVisible()) found << s;
    std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) {
      return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QStringList keys;
    for (auto* s : found) keys << s->objectName();
    return keys;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QPointer<MyActivitiesPage> page;
};

TEST(MyActivityIcons, OnePerKind) {
  const QList<std::pair<QString, QString>> cases{{"call", "call"},     {"meeting", "groups"}, {"email", "mail"},
                                                 {"deadline", "alarm"}, {"follow_up", "reply"}, {"Call", "task_alt"},
                                                 {"", "task_alt"}};
  for (const auto& [type, icon] : cases) EXPECT_EQ(activityIcon(type), icon) << qPrintable(type);
}

TEST_F(MyActivitiesTest, DemoListInBucketsThenCompleteMovesItToDone) {
  MyActivities* list = open();
  EXPECT_EQ(sections(), (QStringList{"activities-overdue", "activities-today", "activities-upcoming",
                                     "activities-undated", "activities-done"}));
  EXPECT_EQ(find(QStringLiteral("my-activities-empty")), nullptr);
  // The overdue call: accent and semibold; its lead is a link with a tag.
  auto* when = find<ui::Label>(QStringLiteral("activity-when-101"));
  ASSERT_NE(when, nullptr);
  EXPECT_EQ(when->palette().color(QPalette::WindowText).rgba(), MyActivities::kAccent);
  EXPECT_NE(find<ui::KitButton>(QStringLiteral("activity-subject-101")), nullptr);
  auto* tag = find<procurement::ProcurementTag>(QStringLiteral("activity-tag-101"));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->text(), QStringLiteral("Lead"));
  // A kind without a page: plain text and the key as its tag.
  EXPECT_NE(find<ui::Label>(QStringLiteral("activity-subject-104")), nullptr);
  EXPECT_EQ(find<procurement::ProcurementTag>(QStringLiteral("activity-tag-104"))->text(), QStringLiteral("tender"));
  EXPECT_EQ(find<ui::Label>(QStringLiteral("activity-when-105"))->text(), QStringLiteral("No due date"));
  EXPECT_TRUE(find<ui::Label>(QStringLiteral("activity-outcome-106")) != nullptr);

  auto* complete = find<ui::KitButton>(QStringLiteral("activity-complete-102"));
  ASSERT_NE(complete, nullptr);
  QTest::mouseClick(complete, Qt::LeftButton);
  settle();
  EXPECT_TRUE(list->writeRunning());
  for (auto* b : window.findChildren<ui::KitButton*>())
    if (b->isVisible() && (b->objectName().startsWith("activity-complete-") || b->objectName().startsWith("activity-reopen-")))
      EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
  idle(list);
  EXPECT_EQ(find(QStringLiteral("activity-complete-102")), nullptr);
  EXPECT_NE(find(QStringLiteral("activity-reopen-102")), nullptr);
  EXPECT_FALSE(sections().contains("activities-today"));
  EXPECT_TRUE(list->message().isEmpty());
}

TEST_F(MyActivitiesTest, UncertainWriteRefusesOthersAndRepeatsUnderItsKey) {
  MyActivities* list = open();
  const QString path = QStringLiteral("/api/v1/sales/crm/my-activities/101/complete");
  server.script("POST", path, Reply::error(503, "Unavailable."));
  test::await(list->act(list->data().value(QStringLiteral("overdue")).toArray().at(0).toMap(), QStringLiteral("complete")));
  settle();
  EXPECT_EQ(list->message(), QStringLiteral("myActivities.uncertain"));
  auto* notice = find<finance::FinanceNotice>(QStringLiteral("my-activities-message"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->shownText(),
            QStringLiteral("The activity may or may not have changed. Reload the list before trying again."));
  const QByteArray key = server.lastRequest().header("Idempotency-Key");

  // Another activity: nothing is sent, the note stays.
  const auto posts = postsSent().size();
  QTest::mouseClick(find<ui::KitButton>(QStringLiteral("activity-complete-103")), Qt::LeftButton);
  idle(list);
  EXPECT_EQ(postsSent().size(), posts);
  EXPECT_EQ(list->message(), QStringLiteral("myActivities.uncertain"));

  // The same one again: the same key, then the list reloads.
  QTest::mouseClick(find<ui::KitButton>(QStringLiteral("activity-complete-101")), Qt::LeftButton);
  idle(list);
  EXPECT_EQ(postsSent().last().header("Idempotency-Key"), key);
  EXPECT_TRUE(list->message().isEmpty());
  EXPECT_NE(find(QStringLiteral("activity-reopen-101")), nullptr);
}

TEST_F(MyActivitiesTest, EmptyStateReadsTheCountNotTheBuckets) {
  server.script("GET", "/api/v1/sales/crm/my-activities",
                Reply::json(QJsonObject{{"open_count", 0}, {"today", QJsonArray{activity(1, "lead")}}, {"done", QJsonArray()}}));
  open();
  EXPECT_NE(find(QStringLiteral("my-activities-empty")), nullptr);
  EXPECT_EQ(sections(), QStringList{"activities-today"});
}

TEST_F(MyActivitiesTest, FailedFirstLoadShowsOnlyTheNoticeAndRetries) {
  server.script("GET", "/api/v1/sales/crm/my-activities", Reply::error(500, "sales.down"));
  MyActivities* list = open();
  auto* notice = find<ui::Notice>(QStringLiteral("my-activities-error"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(sections().isEmpty());
  QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
  idle(list);
  EXPECT_EQ(find(QStringLiteral("my-activities-error")), nullptr);
  EXPECT_EQ(sections().size(), 5);

  // A later failed load keeps the list on screen.
  server.script("GET", "/api/v1/sales/crm/my-activities", Reply::error(500, "sales.down"));
  test::await(list->load());
  settle();
  EXPECT_EQ(sections().size(), 5);
  EXPECT_FALSE(list->error().isEmpty());
}

TEST_F(MyActivitiesTest, SubjectOpensInThePagesOwnStackAndReloadsOnClose) {
  MyActivities* list = open();
  ASSERT_NE(page->navigator(), nullptr);
  const auto loads = server.journal("GET", QStringLiteral("/api/v1/sales/crm/my-activities")).size();
  QTest::mouseClick(find<ui::KitButton>(QStringLiteral("activity-subject-102")), Qt::LeftButton);
  settle();
  ASSERT_EQ(page->navigator()->routes().size(), 2);
  EXPECT_EQ(page->navigator()->routes().last()->name(), QStringLiteral("OpportunityView"));
  page->navigator()->pop();
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    return server.journal("GET", QStringLiteral("/api/v1/sales/crm/my-activities")).size() == loads + 1;
  }));
  idle(list);
}

}  // namespace
}  // namespace kivo::my_activities
