// The chat search views: the snippet and highlight rules, the count line,
// and the results pane and conversation search driven headless against the
// test workspace with real clicks and key presses.
#include "features/search/chat_search_results.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "features/scoped_search/scoped_search.h"
#include "features/search/search_category_tabs.h"
#include "features/search/search_highlight.h"
#include "features/search/search_snippet.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/tabs.h"

namespace kivo::ui {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

QString letters(int count, int offset = 0) {
  QString out;
  for (int i = 0; i < count; ++i) out.append(QChar(u'a' + (i + offset) % 26));
  return out;
}

TEST(SearchSnippet, ShowsFortyCharactersOfLeadInAndAtMost180) {
  const QString tail = QString(300, QLatin1Char('x'));
  QString at10 = tail;
  at10.replace(10, 3, QStringLiteral("HIT"));
  QString at100 = tail;
  at100.replace(100, 3, QStringLiteral("HIT"));
  const QChar dots(0x2026);
  const struct {
    const char* name;
    QString text;
    QString query;
    QString snippet;
  } cases[] = {
      {"hit near the start", at10, QStringLiteral("hit"), at10.left(180) + dots},
      {"hit far in", at100, QStringLiteral("hit"), dots + at100.mid(60, 180) + dots},
      {"short body whole", letters(50), QStringLiteral("q"), letters(50)},
      {"white space runs", QStringLiteral("  one\t\ttwo\n\nthree  "), QStringLiteral("two"), QStringLiteral("one two three")},
      {"no hit: the start", at100, QStringLiteral("absent"), at100.left(180) + dots},
      {"hit at the very end", tail + QStringLiteral("end"), QStringLiteral("END"), dots + (tail + QStringLiteral("end")).right(43)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search::searchSnippet(c.text, c.query), c.snippet);
  }
}

TEST(SearchHighlight, MarksEveryLiteralCaseFoldedHit) {
  using Spans = QList<std::pair<qsizetype, qsizetype>>;
  const struct {
    QString text;
    QString query;
    Spans spans;
  } cases[] = {
      {QStringLiteral("Anna and Dan"), QStringLiteral("an"), {{0, 2}, {5, 2}, {10, 2}}},
      {QStringLiteral("a+b or ab or aab"), QStringLiteral("a+b"), {{0, 3}}},
      {QStringLiteral("f(x) and (x)"), QStringLiteral("(x)"), {{1, 3}, {9, 3}}},
      {QStringLiteral("ÄRGER über Ärger"), QStringLiteral("ärger"), {{0, 5}, {11, 5}}},
      {QStringLiteral("ΣΟΦΟΣ σοφος"), QStringLiteral("σοφοσ"), {{0, 5}, {6, 5}}},
      {QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 2}}},
      {QStringLiteral("anything"), QString(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " / " + c.query.toStdString());
    EXPECT_EQ(search_highlight::matches(c.text, c.query), c.spans);
  }
}

TEST(SearchHighlight, WrapsOntoItsLinesAndElidesTheLast) {
  SearchHighlight::Params p;
  p.text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
  p.query = QStringLiteral("eta");
  p.lines = 2;
  SearchHighlight view(p);
  view.resize(120, view.heightForWidth(120));
  const QStringList lines = view.shownText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_EQ(view.marks().size(), 4);  // beta, zeta, eta, theta
  EXPECT_GT(view.heightForWidth(120), view.heightForWidth(2000));
}

TEST(ChatSearchCountLine, ReadsLimitedOnlyAtTheLimit) {
  EXPECT_EQ(chat_search_results::countLine(0, false), QStringLiteral("0 results"));
  EXPECT_EQ(chat_search_results::countLine(1, false), QStringLiteral("1 result"));
  EXPECT_EQ(chat_search_results::countLine(29, false), QStringLiteral("29 results"));
  EXPECT_EQ(chat_search_results::countLine(30, true), QStringLiteral("First 30 matches · Refine your search for more"));
  EXPECT_EQ(chat_search_results::details(ChatSearchCategory::people, QCborMap{{QStringLiteral("id"), 1}}, false, 1),
            QStringLiteral("Notes to self"));
  EXPECT_EQ(chat_search_results::details(ChatSearchCategory::groups,
                                         QCborMap{{QStringLiteral("is_member"), true}, {QStringLiteral("member_count"), 4}},
                                         false, 1),
            QStringLiteral("Joined · 4 members"));
  EXPECT_EQ(chat_search_results::details(ChatSearchCategory::messages,
                                         QCborMap{{QStringLiteral("parent_message_id"), 0},
                                                  {QStringLiteral("author"), QCborMap{{QStringLiteral("name"), QStringLiteral("Ana")}}}},
                                         false, 1),
            QStringLiteral("Ana"));
  const QCborMap reply{{QStringLiteral("parent_message_id"), 7}, {QStringLiteral("conversation_title"), QStringLiteral("Ops")}};
  EXPECT_TRUE(chat_search_results::details(ChatSearchCategory::messages, reply, true, 1).endsWith(QStringLiteral("Thread reply")));
  EXPECT_EQ(chat_search_results::title(ChatSearchCategory::messages, reply, false), QStringLiteral("Ops"));
  EXPECT_EQ(chat_search_results::title(ChatSearchCategory::messages, reply, true), QStringLiteral("Unknown"));
}

TEST(ScopedSearchHeight, FollowsTheResultsWithinItsBounds) {
  EXPECT_EQ(scoped_search::resultsHeight(0, true, 1.0), 200);
  EXPECT_EQ(scoped_search::resultsHeight(1, false, 1.0), 176);
  EXPECT_EQ(scoped_search::resultsHeight(2, false, 1.0), 304);
  EXPECT_EQ(scoped_search::resultsHeight(2, false, 1.5), 432);
  EXPECT_EQ(scoped_search::resultsHeight(30, false, 1.0), 440);
}

class ChatSearchResultsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override { kivo::test::await(session->close()); }
  void settle(ChatSearchController& c) {
    clock.advance(300ms);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return !c.loading(); }));
    QCoreApplication::processEvents();
  }
  std::unique_ptr<Session> session;
};

TEST_F(ChatSearchResultsTest, TabsCountsRowsAndOpeningAResult) {
  ChatSearchController controller(session.get(), std::nullopt, nullptr, &clock);
  std::optional<ChatSearchDestination> opened;
  ChatSearchResults pane(&controller, [&](const ChatSearchDestination& d) { opened = d; });
  pane.resize(480, 600);
  pane.show();
  ASSERT_NE(pane.tabs(), nullptr);
  ASSERT_EQ(pane.tabs()->tabs()->items().size(), 3);
  // A third of the row inside the strip's track, never below 76 on the desktop layout.
  EXPECT_EQ(pane.tabs()->tabWidth(480), 157);
  EXPECT_EQ(pane.tabs()->tabWidth(150), 76);

  controller.setQuery(QStringLiteral("Message 15"));
  EXPECT_TRUE(pane.searchingLabel()->isVisible());
  EXPECT_EQ(pane.searchingLabel()->text(), QStringLiteral("Searching messages…"));
  settle(controller);
  EXPECT_EQ(pane.countLabel()->text(), QStringLiteral("10 results"));
  ASSERT_EQ(pane.list()->count(), 10);
  QWidget* first = pane.findChild<QWidget*>(QStringLiteral("search-result-messages:159"));
  ASSERT_NE(first, nullptr);
  auto* title = first->findChild<SearchHighlight*>(QStringLiteral("search-result-title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->params().text, QStringLiteral("Product"));
  auto* snippet = first->findChild<SearchHighlight*>(QStringLiteral("search-result-snippet"));
  ASSERT_NE(snippet, nullptr);
  EXPECT_EQ(snippet->marks().size(), 1);

  QTest::mouseClick(first, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return opened.has_value(); }));
  EXPECT_EQ(opened->conversation.value(QStringLiteral("id")).toInteger(), 16);
  EXPECT_EQ(opened->messageId, 159);
  EXPECT_EQ(controller.openedKey(), QStringLiteral("messages:159"));

  // People: the signed-in user reads as notes to self.
  QTest::mouseClick(pane.tabs()->tabs()->items().at(1), Qt::LeftButton);
  EXPECT_EQ(controller.category(), ChatSearchCategory::people);
  controller.setQuery(QStringLiteral("demo"));
  settle(controller);
  QWidget* self = pane.findChild<QWidget*>(QStringLiteral("search-result-people:1"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->findChild<Label*>(QStringLiteral("search-result-details"))->text(), QStringLiteral("Notes to self"));

  // Nothing found: the empty state with the category's texts.
  controller.setQuery(QStringLiteral("nobody at all"));
  settle(controller);
  EXPECT_TRUE(pane.emptyState()->isVisible());
  EXPECT_EQ(pane.countLabel()->text(), QStringLiteral("0 results"));
  EXPECT_FALSE(pane.list()->isVisible());
  controller.dispose();
}

TEST_F(ChatSearchResultsTest, AFailureShowsItsTextAndTryAgainSearchesAgain) {
  ChatSearchController controller(session.get(), std::nullopt, nullptr, &clock);
  ChatSearchResults pane(&controller, {});
  pane.resize(480, 600);
  pane.show();
  server.script("GET", QStringLiteral("/api/v1/chat/search"), Reply::error(500, "Search is down."));
  controller.setQuery(QStringLiteral("welcome"));
  settle(controller);
  EXPECT_TRUE(pane.failure()->isVisible());
  EXPECT_EQ(pane.failureTitle()->text(), QStringLiteral("Unable to search messages"));
  EXPECT_EQ(pane.failureText()->text(), QStringLiteral("Search is down."));
  EXPECT_FALSE(pane.countLabel()->isVisible());
  EXPECT_FALSE(pane.list()->isVisible());
  server.clearScripts();
  QTest::mouseClick(pane.retryButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !controller.loading(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(pane.failure()->isVisible());
  EXPECT_EQ(pane.countLabel()->text(), QStringLiteral("1 result"));

  // An open that fails shows above the list, which stays.
  server.script("GET", QStringLiteral("/api/v1/chat/conversations/{id}"), Reply::error(404, "Not found."));
  QWidget* row = pane.findChild<QWidget*>(QStringLiteral("search-result-messages:7"));
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !controller.openError().isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(pane.openNotice()->isVisible());
  EXPECT_TRUE(pane.list()->isVisible());
  controller.dispose();
}

TEST_F(ChatSearchResultsTest, TheConversationSearchTypesAndClosesWithTheChosenMessage) {
  Navigator navigator;
  navigator.resize(900, 700);
  auto* root = new QWidget;
  navigator.push(new Route(Route::Kind::Page, root));
  navigator.show();
  auto shown = scoped_search::searchConversation(root, session.get(), 12);
  QCoreApplication::processEvents();
  auto* dialog = navigator.window()->findChild<ScopedSearch*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->window()->findChild<QWidget*>(QStringLiteral("conversation-search-panel")) != nullptr, true);
  EXPECT_EQ(dialog->results()->tabs(), nullptr);
  EXPECT_TRUE(dialog->hint()->isVisible());
  QLineEdit* field = dialog->input()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("thanks"));
  EXPECT_EQ(dialog->controller()->query(), QStringLiteral("thanks"));
  settle(*dialog->controller());
  EXPECT_FALSE(dialog->hint()->isVisible());
  EXPECT_EQ(dialog->resultsBox()->height(), 176);
  QWidget* row = dialog->findChild<QWidget*>(QStringLiteral("search-result-messages:8"));
  ASSERT_NE(row, nullptr);
  // Inside a conversation a message's title is its author.
  EXPECT_EQ(row->findChild<SearchHighlight*>(QStringLiteral("search-result-title"))->params().text,
            QStringLiteral("Dana Demo"));
  QTest::mouseClick(row, Qt::LeftButton);
  const auto destination = kivo::test::await(std::move(shown));
  ASSERT_TRUE(destination.has_value());
  EXPECT_EQ(destination->conversation.value(QStringLiteral("id")).toInteger(), 12);
  EXPECT_EQ(destination->messageId, 8);
  const auto searched = server.journal("GET", QStringLiteral("/api/v1/chat/search"));
  ASSERT_EQ(searched.size(), 1);
  EXPECT_EQ(searched.first().query(QStringLiteral("conversation_id")), QStringLiteral("12"));
}

}  // namespace
}  // namespace kivo::ui
