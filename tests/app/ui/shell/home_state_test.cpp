// The home state without a window: where the user starts and lands, the
// page setter's return target, first builders staying, can-pop reports,
// opening a chat on the wide layout and stepping through conversations.
#include <QCborArray>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/global_search/global_search.h"
#include "core/global_search/global_search_controller.h"
#include "core/sidebar_order/sidebar_order.h"
#include "support/test_support.h"
#include "ui/shell/home_state.h"

namespace kivo::ui {
namespace {

QCborMap withDesktop(QCborMap me, const QJsonObject& desktop) {
  QCborMap preferences;
  preferences.insert(QStringLiteral("desktop"), kivo::test::cborObject(desktop));
  me.insert(QStringLiteral("preferences"), preferences);
  return me;
}

QCborMap withModules(QCborMap me, const QStringList& modules) {
  me.insert(QStringLiteral("modules"), QCborArray::fromStringList(modules));
  return me;
}

class HomeStateTest : public kivo::test::SessionFixture {
 protected:
  std::unique_ptr<HomeState> stateFor(const QCborMap& me) {
    session = makeSession(me);
    auto state = std::make_unique<HomeState>(session.get());
    kivo::test::await(state->sidebarOrder()->ready());
    return state;
  }
  std::unique_ptr<Session> session;
};

TEST_F(HomeStateTest, StartsOnChatOrWorkspaceAndLandsByTheSidebarRules) {
  // Hides every id the sidebar would show `me` by default.
  const auto hideAll = [](const QCborMap& me) {
    return withDesktop(me, {{"nav_hidden", QJsonArray::fromStringList(SidebarOrder::defaults(me))}});
  };
  struct Case {
    const char* name;
    QCborMap me;
    int startPage;
    QString wide;
    QString compact;
  };
  const QCborMap base = me();
  const Case cases[] = {
      {"defaults", base, HomeState::ChatPage, "dashboard", "dashboard"},
      {"stored start page",
       withDesktop(base, {{"nav_order", QJsonArray{"mail", "chat"}}, {"start_page", "chat"}}), HomeState::ChatPage,
       "chat", "chat"},
      {"start page hidden: the first visible id",
       withDesktop(base, {{"nav_order", QJsonArray{"mail", "chat"}}, {"nav_hidden", QJsonArray{"chat"}},
                          {"start_page", "chat"}}),
       HomeState::ChatPage, "mail", "mail"},
      {"everything hidden, chat among them", hideAll(base), HomeState::ChatPage,
       "workspace", "chat"},
      {"no chat module: workspace first", hideAll(withModules(base, {"mail"})), HomeState::WorkspacePage, "workspace",
       "workspace"},
  };
  for (const Case& c : cases) {
    auto state = stateFor(c.me);
    EXPECT_EQ(state->page(), c.startPage) << c.name;
    EXPECT_EQ(state->returnPage(), c.startPage) << c.name;
    EXPECT_EQ(state->landingApp(true), c.wide) << c.name;
    EXPECT_EQ(state->landingApp(false), c.compact) << c.name;
    EXPECT_FALSE(state->navigated()) << c.name;
  }
}

TEST_F(HomeStateTest, MeAndActivityRememberWhereBackReturns) {
  auto state = stateFor(me());
  state->showApp(QStringLiteral("mail"), [] { return nullptr; });
  EXPECT_EQ(state->activeApp(), "mail");
  state->setPage(HomeState::MePage);
  EXPECT_EQ(state->activeApp(), "me");
  EXPECT_EQ(state->returnApp(), std::optional<QString>("mail"));
  // Me → activity keeps the target from before the me page.
  state->setPage(HomeState::ActivityPage);
  EXPECT_EQ(state->returnApp(), std::optional<QString>("mail"));
  state->returnFromHomePage();
  EXPECT_EQ(state->activeApp(), "mail");
  EXPECT_EQ(state->page(), HomeState::ChatPage);

  state->setPage(HomeState::WorkspacePage);
  state->setPage(HomeState::ActivityPage);
  EXPECT_EQ(state->returnPage(), HomeState::WorkspacePage);
  EXPECT_EQ(state->returnApp(), std::nullopt);
  state->returnFromHomePage();
  EXPECT_EQ(state->activeApp(), "workspace");
  EXPECT_TRUE(state->navigated());

  // The page that came to the front heads the search palette's recent pages.
  const QStringList recent{global_search::searchAppKey(QStringLiteral("activity")),
                           global_search::searchAppKey(QStringLiteral("workspace"))};
  EXPECT_TRUE(kivo::test::spinUntil([&] { return state->globalSearch()->recents().mid(0, 2) == recent; }, 2000));
}

TEST_F(HomeStateTest, AnAppsFirstBuilderStaysUnlessReplaced) {
  auto state = stateFor(me());
  int built = 0;
  state->showApp(QStringLiteral("approvals"), [&] { built = 1; return nullptr; });
  state->showApp(QStringLiteral("approvals"), [&] { built = 2; return nullptr; });
  state->builders().value(QStringLiteral("approvals"))();
  EXPECT_EQ(built, 1);
  state->showApp(QStringLiteral("approvals"), [&] { built = 3; return nullptr; }, true);
  state->builders().value(QStringLiteral("approvals"))();
  EXPECT_EQ(built, 3);
  state->closeApp();
  EXPECT_EQ(state->activeApp(), "chat");
  EXPECT_TRUE(state->hasBuilder(QStringLiteral("approvals")));
}

TEST_F(HomeStateTest, CanPopReportsOnlyChangesAndCountAsNavigationInFront) {
  auto state = stateFor(me());
  int changes = 0;
  QObject::connect(state.get(), &HomeState::changed, [&] { ++changes; });
  EXPECT_FALSE(state->reportCanPop(QStringLiteral("mail"), false));
  EXPECT_TRUE(state->reportCanPop(QStringLiteral("mail"), true));
  EXPECT_FALSE(state->navigated());  // mail is not in front
  EXPECT_FALSE(state->reportCanPop(QStringLiteral("mail"), true));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(state->reportCanPop(QStringLiteral("chat"), true));
  EXPECT_TRUE(state->navigated());
  EXPECT_TRUE(state->canPop(QStringLiteral("mail")));
}

TEST_F(HomeStateTest, OpeningTheOpenChatAgainChangesNothingWithoutAMessage) {
  auto state = stateFor(me());
  const QCborMap c7{{QStringLiteral("id"), 7}};
  ASSERT_TRUE(state->openChatWide(c7, std::nullopt, std::nullopt));
  EXPECT_EQ(state->openChat()->counter, 1);
  EXPECT_FALSE(state->openChatWide(c7, std::nullopt, std::nullopt));
  EXPECT_TRUE(state->openChatWide(c7, 42, std::nullopt));
  EXPECT_EQ(state->openChat()->messageId, 42);
  EXPECT_EQ(state->openChat()->counter, 2);
  // From another app the same conversation opens again, on the chat page.
  state->showApp(QStringLiteral("mail"), [] { return nullptr; });
  EXPECT_TRUE(state->openChatWide(c7, std::nullopt, std::nullopt));
  EXPECT_EQ(state->activeApp(), "chat");
}

TEST(HomeStateStep, MovesThroughTheVisibleConversations) {
  const auto conv = [](qint64 id, int unread, bool marked = false) {
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("unread"), unread},
                    {QStringLiteral("marked_unread"), marked}};
  };
  const QList<QCborMap> list{conv(1, 0), conv(2, 3), conv(3, 0), conv(4, 0, true), conv(5, 0)};
  struct Case {
    const char* name;
    std::optional<qint64> open;
    int delta;
    bool unreadOnly;
    std::optional<qint64> to;
  };
  const Case cases[] = {
      {"none open, forward", std::nullopt, 1, false, 1},
      {"none open, back", std::nullopt, -1, false, 5},
      {"open not listed counts as none", 99, -1, false, 5},
      {"next", 2, 1, false, 3},
      {"previous from the first leaves the list", 1, -1, false, std::nullopt},
      {"next unread skips read ones", 2, 1, true, 4},
      {"previous unread", 4, -1, true, 2},
      {"next unread after the last unread", 4, 1, true, std::nullopt},
      {"first unread from none", std::nullopt, 1, true, 2},
  };
  for (const Case& c : cases) {
    const auto to = HomeState::stepTarget(list, c.open, c.delta, c.unreadOnly);
    EXPECT_EQ(to ? std::optional<qint64>(to->value(QStringLiteral("id")).toInteger()) : std::nullopt, c.to)
        << c.name;
  }
  EXPECT_FALSE(HomeState::stepTarget({}, std::nullopt, 1, false));
}

}  // namespace
}  // namespace kivo::ui
